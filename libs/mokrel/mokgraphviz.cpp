#include "mokgraphviz.h"

#include "orvane/base/exception.h"

#include <QByteArray>
#include <QLineF>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <memory>

namespace {

// One Graphviz context for the whole run: creating one loads the plug-in list.
GVC_t* Context()
{
    static GVC_t* context = gvContext();
    return context;
}

QPointF Point(const pointf& p, qreal top)
{
    return QPointF(p.x, top - p.y);
}

void Set(void* object, const char* name, const QString& value)
{
    agsafeset(object, const_cast<char*>(name), value.toUtf8().data(), const_cast<char*>(""));
}

MokGraphLayout::EdgeGeometry EdgeGeometryOf(Agedge_t* edge, qreal top, bool dotLabel)
{
    MokGraphLayout::EdgeGeometry geometry;
    splines* spl = ED_spl(edge);
    if (!spl)
        return geometry;
    for (int i = 0; i < spl->size; ++i) {
        const bezier& bz = spl->list[i];
        if (bz.size == 0)
            continue;
        geometry.mPath.moveTo(Point(bz.list[0], top));
        for (int k = 1; k + 2 < bz.size; k += 3)
            geometry.mPath.cubicTo(Point(bz.list[k], top), Point(bz.list[k + 1], top), Point(bz.list[k + 2], top));
        if (bz.eflag) {
            // The arrow head runs from the end of the curve to the tip.
            QPointF base = Point(bz.list[bz.size - 1], top);
            QPointF tip = Point(bz.ep, top);
            QPointF along = tip - base;
            QPointF across(-along.y() * 0.45, along.x() * 0.45);
            geometry.mArrow = QPolygonF({tip, base + across, base - across});
        }
    }
    textlabel_t* label = ED_label(edge);
    if (dotLabel && label) {
        geometry.mLabelCenter = Point(label->pos, top);
    } else if (!geometry.mPath.isEmpty()) {
        // Above the middle of the curve, on the side its normal points to.
        geometry.mLabelCenter = geometry.mPath.pointAtPercent(0.5);
        QLineF normal = QLineF::fromPolar(1, geometry.mPath.angleAtPercent(0.5) + 90);
        geometry.mLabelSide = normal.p2() - normal.p1();
    }
    return geometry;
}

} // namespace

MokGraphLayout MokGraphvizLayout(const MokGraph& graph, const QVector<qreal>& radii)
{
    std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> g(agopen(const_cast<char*>("g"), Agdirected, nullptr), agclose);
    if (!g)
        throw orvane::Exception("MokGraphvizLayout", "cannot create a graph", 2);
    Set(g.get(), "rankdir", "LR");
    Set(g.get(), "nodesep", "0.3");
    Set(g.get(), "ranksep", "0.4");
    // Dot places edge labels as nodes of their own, which makes a large graph ten times
    // slower to lay out; there the labels go to the middle of their curves instead. The
    // crossing minimisation and the network simplex of the placement are bounded as well,
    // which takes a 2000-state layout from a minute to seconds.
    const bool dotLabels = graph.mEdges.size() <= MokGraphLayout::msDotLabelLimit;
    if (graph.mNodes.size() > 300) {
        Set(g.get(), "mclimit", "0.3");
        Set(g.get(), "nslimit", "1");
    }
    agattr(g.get(), AGNODE, const_cast<char*>("shape"), const_cast<char*>("circle"));
    agattr(g.get(), AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(g.get(), AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    agattr(g.get(), AGEDGE, const_cast<char*>("fontsize"), const_cast<char*>("10"));
    agattr(g.get(), AGEDGE, const_cast<char*>("arrowsize"), const_cast<char*>("0.7"));

    QVector<Agnode_t*> nodes;
    QVector<Agedge_t*> entries;
    nodes.reserve(graph.mNodes.size());
    for (int i = 0; i < graph.mNodes.size(); ++i) {
        Agnode_t* node = agnode(g.get(), QByteArray("n").append(QByteArray::number(i)).data(), 1);
        QString inches = QString::number(2 * radii.value(i) / 72.0);
        Set(node, "width", inches);
        Set(node, "height", inches);
        nodes << node;
        if (!graph.mNodes[i].mInitial)
            continue;
        Agnode_t* entry = agnode(g.get(), QByteArray("i").append(QByteArray::number(i)).data(), 1);
        Set(entry, "shape", "point");
        Set(entry, "width", "0.05");
        Set(entry, "style", "invis");
        entries << agedge(g.get(), entry, node, QByteArray("ie").append(QByteArray::number(i)).data(), 1);
    }
    QVector<Agedge_t*> edges;
    edges.reserve(graph.mEdges.size());
    for (int i = 0; i < graph.mEdges.size(); ++i) {
        const MokGraph::Edge& e = graph.mEdges[i];
        Agedge_t* edge = agedge(g.get(), nodes.value(e.mFrom), nodes.value(e.mTo),
                                QByteArray("e").append(QByteArray::number(i)).data(), 1);
        if (dotLabels)
            Set(edge, "label", e.mLabel);
        edges << edge;
    }

    if (gvLayout(Context(), g.get(), "dot") != 0)
        throw orvane::Exception("MokGraphvizLayout", "Graphviz cannot lay out the graph", 2);
    MokGraphLayout layout;
    boxf bb = GD_bb(g.get());
    qreal top = bb.UR.y;
    layout.mBounds = QRectF(QPointF(bb.LL.x, 0), QPointF(bb.UR.x, bb.UR.y - bb.LL.y));
    for (int i = 0; i < nodes.size(); ++i)
        layout.mNodes.append({Point(ND_coord(nodes[i]), top), radii.value(i)});
    for (Agedge_t* edge : edges)
        layout.mEdges << EdgeGeometryOf(edge, top, dotLabels);
    for (Agedge_t* edge : entries)
        layout.mEntries << EdgeGeometryOf(edge, top, false);
    gvFreeLayout(Context(), g.get());
    return layout;
}
