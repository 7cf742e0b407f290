#include "mokgraphlayout.h"

#include "moklayoutthread.h"
#include "mokmodule.h"

#include "orvane/base/exception.h"

#include <QFontMetricsF>
#include <QGuiApplication>

qreal MokGraphLayout::NodeRadius(const MokGraph::Node& node)
{
    static const QFontMetricsF metrics(QGuiApplication::font());
    qreal radius = qMax(15.0, metrics.horizontalAdvance(node.mLabel) / 2 + 6);
    return node.mMarked ? radius + msMarkedGap : radius;
}

MokGraphLayout MokGraphLayout::Compute(const MokGraph& graph, const QVector<qreal>& radii)
{
    // Graphviz keeps global state: a call from a second thread would corrupt it.
    if (!MokLayoutThread::Current())
        throw orvane::Exception("MokGraphLayout::Compute", "Graphviz runs in the layout thread only", 2);
    using Layout = MokGraphLayout (*)(const MokGraph&, const QVector<qreal>&);
    static const auto layout = reinterpret_cast<Layout>(MokModuleFunction("libmokgraphviz.so", "MokGraphvizLayout"));
    return layout(graph, radii);
}
