#include "mokgraphview.h"

#include "mokgraphscene.h"
#include "mokstyle.h"

#include "orvane/base/exception.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWheelEvent>

MokGraphView::MokGraphView(QWidget* parent)
    : QGraphicsView(parent), mpScene(new MokGraphScene(this)), mpLayoutTimer(new QTimer(this))
{
    setScene(mpScene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(Qt::white);
    mpLayoutTimer->setSingleShot(true);
    connect(mpLayoutTimer, &QTimer::timeout, this, &MokGraphView::LayoutNow);

    auto add = [this](const QString& text, QKeySequence::StandardKey key, void (MokGraphView::*slot)()) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        mZoomActions << action;
    };
    add(tr("Zoom &In"), QKeySequence::ZoomIn, &MokGraphView::ZoomIn);
    add(tr("Zoom &Out"), QKeySequence::ZoomOut, &MokGraphView::ZoomOut);
    add(tr("Zoom &Fit"), QKeySequence::UnknownKey, &MokGraphView::ZoomFit);
}

void MokGraphView::Graph(const MokGraph& graph)
{
    bool same = !mLayoutPending && SameStructure(graph, mGraph);
    mGraph = graph;
    if (same) {
        mpScene->Relabel(mGraph);
        return;
    }
    mLayoutPending = true;
    ScheduleLayout();
}

void MokGraphView::Highlite(const QSet<MokElement>& elements)
{
    mHighlites = elements;
    if (!mLayoutPending)
        mpScene->Highlite(mHighlites);
}

void MokGraphView::LayoutNow()
{
    if (!mLayoutPending)
        return;
    mLayoutPending = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        mpScene->Build(mGraph, MokGraphLayout::Compute(mGraph));
    } catch (const orvane::Exception& e) {
        mpScene->Build(MokGraph(), MokGraphLayout());
        emit ErrorMessage(MokStyle::QStrFromStr(e.Message()));
    }
    QApplication::restoreOverrideCursor();
    mpScene->Highlite(mHighlites);
    if (mFitPending && isVisible()) {
        mFitPending = false;
        ZoomFit();
    }
}

void MokGraphView::ZoomIn()
{
    mAutoFit = false;
    scale(1.25, 1.25);
}

void MokGraphView::ZoomOut()
{
    mAutoFit = false;
    scale(0.8, 0.8);
}

void MokGraphView::ZoomFit()
{
    mAutoFit = true;
    // Fit a small graph without blowing it up beyond its natural size.
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    if (transform().m11() > 1.5)
        setTransform(QTransform::fromScale(1.5, 1.5));
}

void MokGraphView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    ScheduleLayout();
    if (!mLayoutPending && mFitPending) {
        mFitPending = false;
        ZoomFit();
    }
}

void MokGraphView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    event->angleDelta().y() > 0 ? ZoomIn() : ZoomOut();
    event->accept();
}

void MokGraphView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (mAutoFit && !mFitPending)
        ZoomFit();
}

bool MokGraphView::SameStructure(const MokGraph& a, const MokGraph& b)
{
    if (a.mNodes.size() != b.mNodes.size() || a.mEdges.size() != b.mEdges.size())
        return false;
    for (int i = 0; i < a.mNodes.size(); ++i) {
        const MokGraph::Node& x = a.mNodes[i];
        const MokGraph::Node& y = b.mNodes[i];
        if (x.mState != y.mState || x.mInitial != y.mInitial || x.mMarked != y.mMarked ||
            MokGraphLayout::NodeRadius(x) != MokGraphLayout::NodeRadius(y))
            return false;
    }
    for (int i = 0; i < a.mEdges.size(); ++i) {
        const MokGraph::Edge& x = a.mEdges[i];
        const MokGraph::Edge& y = b.mEdges[i];
        if (x.mFrom != y.mFrom || x.mTo != y.mTo || x.mEvent != y.mEvent || x.mLabel.size() != y.mLabel.size())
            return false;
    }
    return true;
}

void MokGraphView::ScheduleLayout()
{
    // A large graph takes a noticeable moment: wait until a burst of edits is over.
    mpLayoutTimer->setInterval(mGraph.mNodes.size() > 200 ? 400 : 0);
    if (mLayoutPending && isVisible())
        mpLayoutTimer->start();
}
