/*
 * Shows a generator's graph through a MokGraphScene and gets its layouts from MokLayoutThread. A
 * graph arrives through Graph: an unchanged structure only relabels the scene, a changed one sets
 * mLayoutPending and goes to ScheduleLayout, which waits until the view is visible and then either
 * starts mpLayoutTimer or, for a graph not drawable yet, empties the scene and shows the notice
 * with "Draw Graph". StartLayout sends the graph tagged with the current serial, and the result
 * reaches Draw only while that serial is current; Draw builds the scene, restores the highlights
 * and fits or centres the view. Drawable decides from mDrawLarge, mStopped and mFailure whether a
 * pending graph may be laid out.
 */
#include "mokgraphview.h"

#include "mokgraphscene.h"
#include "moklayoutthread.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

MokGraphView::MokGraphView(QWidget* parent)
    : QGraphicsView(parent), mpScene(new MokGraphScene(this)), mpLayoutTimer(new QTimer(this)),
      mpNotice(new QWidget(this)), mpNoticeText(new QLabel(mpNotice)), mpDrawButton(new QPushButton(tr("Draw Graph"), mpNotice)),
      mpStopButton(new QPushButton(tr("Stop"), mpNotice)), mpRunningTimer(new QTimer(this))
{
    setScene(mpScene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(Qt::white);
    // Single-shot: each ScheduleLayout restarts it, so a burst of changes ends in one StartLayout.
    mpLayoutTimer->setSingleShot(true);
    connect(mpLayoutTimer, &QTimer::timeout, this, &MokGraphView::StartLayout);
    auto* notice = new QVBoxLayout(mpNotice);
    notice->addWidget(mpNoticeText, 0, Qt::AlignHCenter);
    notice->addWidget(mpDrawButton, 0, Qt::AlignHCenter);
    notice->addWidget(mpStopButton, 0, Qt::AlignHCenter);
    mpNoticeText->setAlignment(Qt::AlignCenter);
    mpNoticeText->setWordWrap(true);
    mpNotice->setAutoFillBackground(true);
    mpNotice->hide();
    connect(mpDrawButton, &QPushButton::clicked, this, &MokGraphView::DrawGraph);
    connect(mpStopButton, &QPushButton::clicked, this, &MokGraphView::StopLayout);
    mpRunningTimer->setSingleShot(true);
    mpRunningTimer->setInterval(300);
    connect(mpRunningTimer, &QTimer::timeout, this, &MokGraphView::ShowRunning);

    auto add = [this](const QString& text, QKeySequence::StandardKey key, void (MokGraphView::*slot)()) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        // The shortcuts act only while the focus is in the view or its children, so several views
        // do not compete for them.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        mZoomActions << action;
    };
    add(tr("Zoom &In"), QKeySequence::ZoomIn, &MokGraphView::ZoomIn);
    add(tr("Zoom &Out"), QKeySequence::ZoomOut, &MokGraphView::ZoomOut);
    add(tr("Zoom &Fit"), QKeySequence::UnknownKey, &MokGraphView::ZoomFit);
}

MokGraphView::~MokGraphView()
{
    // Existing rather than Instance, so a view that never laid out does not create the thread just
    // to cancel; the callback of a request captures this.
    if (MokLayoutThread* thread = MokLayoutThread::Existing())
        thread->Cancel(this);
}

void MokGraphView::Graph(const MokGraph& graph)
{
    Graph([graph] { return graph; }, graph.mNodes.size(), graph.mEdges.size());
}

void MokGraphView::Graph(const std::function<MokGraph()>& source, int states, int transitions)
{
    mStates = states;
    mTransitions = transitions;
    // While a layout is pending mGraph is not current anyway, so the source is kept and only
    // called by StartLayout; the last source given wins.
    if (mLayoutPending) {
        mSource = source;
    } else {
        mSource = nullptr;
        MokGraph graph = source();
        bool same = SameStructure(graph, mGraph);
        mGraph = graph;
        // An equal structure means the current layout still fits, so only labels and dash styles
        // change.
        if (same) {
            mpScene->Relabel(mGraph);
            return;
        }
    }
    mLayoutPending = true;
    // Lets StartLayout send the new structure even while an older request runs; that older result
    // is dropped by the serial check.
    mRequested = false;
    // A layout on its way is of an older structure now.
    ++mSerial;
    ScheduleLayout();
}

void MokGraphView::Highlite(const QSet<MokElement>& elements)
{
    // A new drawing takes the highlites itself.
    if (elements == mHighlites)
        return;
    mHighlites = elements;
    mpScene->Highlite(mHighlites);
}

void MokGraphView::LayoutNow()
{
    if (!mLayoutPending || !Drawable())
        return;
    mpLayoutTimer->stop();
    // A request not yet sent goes out at once, without the timer's delay, before handing over to
    // the thread's Finish.
    if (!mRequested)
        StartLayout();
    MokLayoutThread::Instance().Finish(this);
}

void MokGraphView::DrawGraph()
{
    // mDrawLarge makes Drawable true whatever the size; clearing mStopped and mFailure keeps later
    // notices from citing them.
    mDrawLarge = true;
    mStopped = false;
    mFailure.clear();
    if (mLayoutPending && !mRequested)
        StartLayout();
}

void MokGraphView::StopLayout()
{
    if (!mRequested)
        return;
    MokLayoutThread::Instance().Cancel(this);
    mRequested = false;
    mDrawLarge = false;
    // With mDrawLarge off and mStopped on, Drawable is false, so ScheduleLayout shows the
    // "stopped" notice with "Draw Graph" while mLayoutPending stays set.
    mStopped = true;
    mpRunningTimer->stop();
    ScheduleLayout();
}

bool MokGraphView::LaysOutUnasked(int states, int transitions)
{
    // Both limits must hold: 500 states with 150 transitions is laid out unasked, 50 states with
    // 250 transitions is not.
    return states <= msAutoStates && transitions <= msAutoTransitions;
}

bool MokGraphView::Drawable() const
{
    return mDrawLarge || (!mStopped && mFailure.isEmpty() && LaysOutUnasked(mStates, mTransitions));
}

void MokGraphView::StartLayout()
{
    if (!mLayoutPending || mRequested || !Drawable())
        return;
    mRequested = true;
    // Each request gets a serial of its own, so a result is drawn only if no later Graph or
    // StartLayout has moved mSerial on.
    const int serial = ++mSerial;
    if (mSource) {
        // The deferred source is called only now, once, and mGraph becomes the graph that is laid
        // out and later built.
        mGraph = mSource();
        mSource = nullptr;
    }
    // A large graph says at once that it is being laid out, a small one once it takes a
    // moment.
    mpNotice->hide();
    if (LaysOutUnasked(mStates, mTransitions))
        mpRunningTimer->start();
    else
        ShowRunning();
    MokLayoutThread::Instance().Request(this, mGraph, [this, serial](const MokGraphLayout& layout, const QString& error) {
        if (serial == mSerial)
            Draw(layout, error);
    });
}

void MokGraphView::Draw(const MokGraphLayout& layout, const QString& error)
{
    mRequested = false;
    mpRunningTimer->stop();
    mpNotice->hide();
    if (!error.isEmpty()) {
        // No drawing: the pane says why, and the graph waits for "Draw Graph" to try again.
        mFailure = error;
        // With mDrawLarge off, mFailure makes Drawable false, so ScheduleLayout shows the failure
        // notice instead of trying again at once.
        mDrawLarge = false;
        emit ErrorMessage(error);
        ScheduleLayout();
        return;
    }
    mLayoutPending = false;
    // Build makes fresh items without the highlight, so the highlights are applied again.
    mpScene->Build(mGraph, layout);
    mpScene->Highlite(mHighlites);
    // A drawing made while hidden keeps mFitPending for showEvent; a taken-over centre is used
    // once and then cleared.
    if (mFitPending && isVisible()) {
        mFitPending = false;
        mAutoFit = true;
        Fit();
    } else if (!mCenter.isNull()) {
        centerOn(mCenter);
        mCenter = QPointF();
    }
}

void MokGraphView::ShowRunning()
{
    if (mRequested)
        Notice(tr("Laying out %1 states and %2 transitions ...").arg(mStates).arg(mTransitions), mpStopButton);
}

void MokGraphView::Notice(const QString& text, QPushButton* button)
{
    mpNoticeText->setText(text);
    mpDrawButton->setVisible(button == mpDrawButton);
    mpStopButton->setVisible(button == mpStopButton);
    mpNotice->show();
    mpNotice->raise();
    PlaceNotice();
}

void MokGraphView::PlaceNotice()
{
    // The notice keeps 10 points clear on each side, but never gets narrower than 200.
    mpNotice->setMaximumWidth(qMax(200, width() - 20));
    mpNotice->adjustSize();
    mpNotice->move((width() - mpNotice->width()) / 2, (height() - mpNotice->height()) / 2);
}

QVariant MokGraphView::Zoom() const
{
    if (mAutoFit)
        return QVariant();
    // Every transform this view sets scales both axes alike, so m11 alone gives the scale.
    return QVariantList{transform().m11(), mapToScene(viewport()->rect().center())};
}

void MokGraphView::Zoom(const QVariant& zoom)
{
    const QVariantList parts = zoom.toList();
    // An invalid value, as Zoom returns while fitting, is ignored, and the view keeps fitting.
    if (parts.size() != 2)
        return;
    mAutoFit = false;
    // The next drawing keeps this zoom instead of fitting, and mCenter holds the centre for it, as
    // the scene may still be empty.
    mFitPending = false;
    setTransform(QTransform::fromScale(parts[0].toReal(), parts[0].toReal()));
    mCenter = parts[1].toPointF();
    centerOn(mCenter);
}

void MokGraphView::ZoomIn()
{
    mAutoFit = false;
    mFitAll = false;
    // 1.25 and 0.8 undo each other, so in then out returns to the same scale.
    scale(1.25, 1.25);
}

void MokGraphView::ZoomOut()
{
    mAutoFit = false;
    mFitAll = false;
    scale(0.8, 0.8);
}

void MokGraphView::ZoomFit()
{
    mAutoFit = true;
    mFitAll = true;
    Fit();
}

void MokGraphView::Fit()
{
    // Fit a small graph without blowing it up beyond its natural size.
    fitInView(sceneRect(), Qt::KeepAspectRatio);
    // A drawing that would fit at a factor of 3 is cut back to 1.5.
    if (transform().m11() > 1.5)
        setTransform(QTransform::fromScale(1.5, 1.5));
    // A drawing that fits only at 0.5 opens at 0.8 instead, centred on its start.
    if (mFitAll || transform().m11() >= msReadableScale)
        return;
    // Too large to fit readably: at its initial state, where a user starts to read it (dot
    // ranks a chain from its first state on, so the initial one may lie far inside), else
    // from its left edge, in the middle of its height.
    setTransform(QTransform::fromScale(msReadableScale, msReadableScale));
    const QRectF start = mpScene->Start();
    if (!start.isNull()) {
        centerOn(start.center());
        return;
    }
    // Centring sets the vertical middle; the scroll bar then shows the left edge.
    centerOn(sceneRect().center());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void MokGraphView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // ScheduleLayout does nothing while hidden, so a change made then starts its layout now.
    ScheduleLayout();
    // A drawing made while the view was hidden fits now; the first one to come fits then.
    if (!mLayoutPending && mFitPending && !mpScene->items().isEmpty()) {
        mFitPending = false;
        mAutoFit = true;
        Fit();
    }
}

void MokGraphView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // A positive vertical delta zooms in; anything else, a purely horizontal turn included, zooms
    // out.
    event->angleDelta().y() > 0 ? ZoomIn() : ZoomOut();
    event->accept();
}

void MokGraphView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    PlaceNotice();
    // While a first fit is still due, Draw or showEvent makes it once the drawing is there.
    if (mAutoFit && !mFitPending)
        Fit();
}

bool MokGraphView::SameStructure(const MokGraph& a, const MokGraph& b)
{
    // Labels are not compared: node labels count through their radius, edge labels through their
    // length, so renaming "a" to "b" relabels while "a" to "ab" lays out again; the uncontrollable
    // flag is left to Relabel.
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
    if (!mLayoutPending || !isVisible())
        return;
    if (!Drawable()) {
        // An empty graph and layout clear the scene, so the notice stands on a blank pane rather
        // than over the old drawing.
        mpScene->Build(MokGraph(), MokGraphLayout());
        const auto sized = [this](const QString& text) { return text.arg(mStates).arg(mTransitions); };
        QString text = sized(tr("%1 states and %2 transitions are too many to draw at once."));
        // A failure's text takes precedence over a stop's, and both over the size notice.
        if (!mFailure.isEmpty())
            text = sized(tr("%1 states and %2 transitions were not drawn.")) + "\n" + mFailure;
        else if (mStopped)
            text = sized(tr("The layout of %1 states and %2 transitions was stopped."));
        Notice(text, mpDrawButton);
        return;
    }
    // A large graph takes a noticeable moment: wait until a burst of edits is over.
    mpLayoutTimer->setInterval(mStates > 200 ? 400 : 0);
    mpLayoutTimer->start();
}
