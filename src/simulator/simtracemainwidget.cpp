/*
 * Builds the trace chart from a row header and a SimTraceView set side by side, and turns wheel
 * turns on the view's viewport, Home and End keys, and the trace's scroll requests into zooming
 * and scrolling. Trace() swaps the attached trace: it cuts the old trace's scroll signals, hands
 * the new trace to the view and the row header, switches its recording on and puts its scene in
 * the view. Zooming works in two ways: ZoomView rescales the view's transform, bounded below by
 * FitZoom, and ZoomTime rescales the trace's own time axis. SimTraceView paints each row's state
 * name over the scene at the left edge.
 */
#include "simtracemainwidget.h"

#include "simtrace.h"
#include "simitem.h"
#include "simtracerowheader.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

SimTraceMainWidget::SimTraceMainWidget(QWidget* parent) : QWidget(parent)
{
    mpView = new SimTraceView(this);
    mpView->setMinimumWidth(300);
    mpView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The filter lets this widget see wheel turns before QGraphicsView scrolls by them;
    // eventFilter below takes them.
    mpView->viewport()->installEventFilter(this);
    // The row header gets the view so that it can map each row's scene height through the view's
    // scroll and zoom.
    mpRowHeader = new SimTraceRowHeader(mpView, this);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(mpRowHeader);
    row->addWidget(mpView);
    mpLayout = new QVBoxLayout(this);
    mpLayout->setSpacing(0);
    mpLayout->setContentsMargins(0, 0, 0, 0);
    mpLayout->addLayout(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SimTraceMainWidget::Trace(SimTrace* trace)
{
    // With a trace attached, its three scroll requests are cut first, so that only the current
    // trace moves the view.
    if (mpTrace) {
        disconnect(mpTrace, &SimTrace::RequestScrollEnd, this, &SimTraceMainWidget::ScrollEnd);
        disconnect(mpTrace, &SimTrace::RequestScrollTime, this, &SimTraceMainWidget::ScrollTime);
        disconnect(mpTrace, &SimTrace::RequestScrollStep, this, &SimTraceMainWidget::ScrollStep);
        // Detaching to nothing switches the old trace's recording off; switching to another trace
        // leaves the old one's recording as it was.
        if (!trace) {
            mpTrace->TraceEnable(false);
            mpView->setScene(nullptr);
            mpView->Trace(nullptr);
            mpScene = nullptr;
            mpTrace = nullptr;
            mpRowHeader->Trace(nullptr);
            return;
        }
    }
    // The old scene leaves the view before the new trace is set; with a null trace and none
    // before, the view simply stays empty.
    mpView->setScene(nullptr);
    mpScene = nullptr;
    mpTrace = trace;
    mpView->Trace(trace);
    mpRowHeader->Trace(trace);
    if (!trace)
        return;
    // Recording goes on on attach, the counterpart of TraceEnable(false) on detach above.
    trace->TraceEnable(true);
    mpScene = trace->Scene();
    mpView->setScene(mpScene);
    connect(trace, &SimTrace::RequestScrollEnd, this, &SimTraceMainWidget::ScrollEnd);
    connect(trace, &SimTrace::RequestScrollTime, this, &SimTraceMainWidget::ScrollTime);
    connect(trace, &SimTrace::RequestScrollStep, this, &SimTraceMainWidget::ScrollStep);
}

bool SimTraceMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only wheel turns on the viewport are taken; returning true keeps QGraphicsView from
    // scrolling by them as well. Any other event goes the usual way.
    if (watched == mpView->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The view passes on the keys it does not use, as these two.
void SimTraceMainWidget::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = mpView->horizontalScrollBar();
    // Home and End drive the horizontal bar to its ends; any other key goes to QWidget, which
    // passes it on to the parent.
    if (event->key() == Qt::Key_Home)
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->key() == Qt::Key_End)
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        QWidget::keyPressEvent(event);
}

// One notch (120) scales by 1.1 or 0.9; a larger turn at once by at most 1.2 or 0.8.
void SimTraceMainWidget::wheelEvent(QWheelEvent* event)
{
    if (!mpTrace)
        return;
    // angleDelta counts eighths of a degree, so one notch of 120 is 15 degrees; the clamp to plus
    // or minus 30 allows at most two notches per event.
    const double degrees = std::min(30.0, std::max(-30.0, event->angleDelta().y() / 8.0));
    // The factor is 1 + degrees / 150: 15 gives 1.1, -15 gives 0.9, 30 gives 1.2.
    const double factor = 1 + degrees * 20 / 3000;
    const double zoom = mpView->transform().m11();
    // Ctrl, or a chart whose time spans nothing, zooms both axes. Otherwise a view already shrunk
    // along time (zoom below 1) grows back first, capped at 1: at 0.95 a factor of 1.1 becomes
    // min(1.1, 1.0526), which lands exactly on 1. Zooming out while shrunk keeps shrinking the
    // view; only at zoom 1 or more does the time axis itself scale.
    if ((event->modifiers() & Qt::ControlModifier) || mpTrace->TimeEnd() == mpTrace->TimeBegin())
        ZoomView(factor);
    else if (factor > 1 && zoom < 1)
        ZoomView(std::min(factor, 1 / zoom), false);
    else if (factor < 1 && zoom < 1)
        ZoomView(factor, false);
    else
        ZoomTime(factor);
    // Accepting keeps the turn from reaching the parent widget.
    event->accept();
}

// Up to four times the chart's own size and down to a twentieth of it, or further where
// only that shows the whole chart; the rows with it, or, for an overview of time, not.
void SimTraceMainWidget::ZoomView(double factor, bool rows)
{
    // The floor is min(0.05, FitZoom()): a 30000 units wide scene in a 600 pixel viewport gives
    // FitZoom 0.02, so the view may shrink to 0.02 instead of stopping at 0.05. The ceiling is 4.
    const double zoom = std::min(4.0, std::max(std::min(0.05, FitZoom()), mpView->transform().m11() * factor));
    // With rows false the vertical scale m22 is kept, so only time is squeezed. fromScale drops
    // any other part of the old transform.
    mpView->setTransform(QTransform::fromScale(zoom, rows ? zoom : mpView->transform().m22()));
    // The header maps its rows through the view's transform, so it repaints at once.
    mpRowHeader->update();
}

double SimTraceMainWidget::FitZoom() const
{
    const double width = mpTrace ? mpTrace->SceneRect().width() : 0;
    // No trace or an empty scene gives 1. Otherwise, viewport 600 over a 1200 wide scene gives
    // 0.5, and over a 400 wide one 1.5, capped at 1.
    return width > 0 ? std::min(1.0, mpView->viewport()->width() / width) : 1.0;
}

// Where the labels, not the time, set the columns' widths (many short steps), a narrower
// time axis leaves the chart as wide as it was: the view shrinks instead.
void SimTraceMainWidget::ZoomTime(double factor)
{
    const double before = mpTrace->SceneRect().width();
    mpTrace->Scale(factor * mpTrace->Scale());
    // The scene counts as following time if it narrowed by at least a quarter of the asked shrink:
    // with factor 0.9 and width 1000, the limit is 975; a width still above 975 means the labels
    // hold the columns, and the view shrinks by 0.9 instead.
    if (factor < 1 && mpTrace->SceneRect().width() > before * (1 - (1 - factor) / 4))
        ZoomView(factor, false);
}

void SimTraceMainWidget::ScrollStep(int step)
{
    if (!mpTrace)
        return;
    // The x position of the step's column in the scene.
    const double x = mpTrace->PositionAtStep(step);
    const int rows = mpTrace->Executor().Size();
    // A 10 units wide strip at x, from scene y -77 over one 35 units row per executor component
    // plus one; ensureVisible keeps 50 pixels around it where the viewport allows.
    mpView->ensureVisible(QRectF(x, -77, 10, (rows + 1) * 35.0), 50, 50);
}

void SimTraceMainWidget::ScrollEnd()
{
    // While the user holds the horizontal bar, requests to follow the end are dropped so the drag
    // is not pulled away.
    if (!mpTrace || mpView->horizontalScrollBar()->isSliderDown())
        return;
    ScrollStep(mpTrace->StepEnd());
}

void SimTraceMainWidget::ScrollTime(orvane::tpTime::Type time)
{
    // The trace turns the time into a step, which then scrolls like ScrollStep.
    if (mpTrace)
        ScrollStep(mpTrace->StepAtTime(time));
}

SimTraceView::SimTraceView(QWidget* parent) : QGraphicsView(parent)
{
    // Both hints smooth the boxes and any scaled pixmaps at fractional zooms.
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The names at the left edge move with every scroll.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

QVector<const SimState*> SimTraceView::LeftEdgeBoxes() const
{
    QVector<const SimState*> boxes;
    if (!mpTrace)
        return boxes;
    // The scene x of the viewport's left edge.
    const double left = mapToScene(QPoint(0, 0)).x();
    // One entry per row, null included, so that indexes match the row header's rows. A box counts
    // only when it starts more than 6 scene units left of the edge; one starting nearer still
    // shows its own name.
    for (const SimState* box : mpTrace->StatesAtPosition(left))
        boxes << (box && box->scenePos().x() + 6 < left ? box : nullptr);
    return boxes;
}

QStringList SimTraceView::LeftEdgeStates() const
{
    QStringList names;
    // A null box becomes an empty string, keeping one entry per row.
    for (const SimState* box : LeftEdgeBoxes())
        names << (box ? box->mText : QString());
    return names;
}

QVector<SimTraceView::EdgeLabel> SimTraceView::LeftEdgeLabels() const
{
    const QVector<const SimState*> boxes = LeftEdgeBoxes();
    // Labels start empty; the early return below yields that many empty labels, which
    // drawForeground skips.
    QVector<EdgeLabel> labels(boxes.size());
    const QFontMetrics metrics(font());
    // Rows closer than a line of text would cover each other.
    if (35 * transform().m22() < metrics.height())
        return labels;
    const double left = mapToScene(QPoint(0, 0)).x();
    // U+2026, the ellipsis that elidedText leaves when not even one letter fits.
    const QString ellipsis(QChar(0x2026));
    for (int row = 0; row < boxes.size(); ++row) {
        const SimState* box = boxes.at(row);
        if (!box)
            continue;
        // A closed box ends where the row's next box begins: the name ends 2 pixels
        // before, clear of that box and its own name.
        int room = viewport()->width() - 4;
        // Only a box with mFlag set limits the room by its end mapped to viewport pixels; any
        // other box may run to the viewport's right edge.
        if (box->mFlag)
            room = mapFromScene(QPointF(box->scenePos().x() + box->mWidth, 0)).x() - 4;
        // The 8 pixels of padding stay inside room: a 300 pixel viewport gives room 296 and text
        // up to 288 pixels.
        const QString text = metrics.elidedText(box->mText, Qt::ElideRight, room - 8);
        // A name cut to nothing or to the ellipsis alone gets no label.
        if (text.isEmpty() || text == ellipsis)
            continue;
        // The row's centre lies at scene y 35 * (row + 1) and is mapped into viewport pixels.
        const QPoint at = mapFromScene(QPointF(left, 35.0 * (row + 1)));
        // The rectangle starts 2 pixels from the edge, is centred on the row with one pixel above
        // and below the text, and is 8 pixels wider than the text.
        labels[row] = {text, QRect(2, at.y() - metrics.height() / 2 - 1, metrics.horizontalAdvance(text) + 8,
                                   metrics.height() + 2)};
    }
    return labels;
}

void SimTraceView::drawForeground(QPainter* painter, const QRectF&)
{
    const QVector<EdgeLabel> labels = LeftEdgeLabels();
    painter->save();
    // Resetting the transform draws the rectangles in viewport pixels, not scene units; save and
    // restore hand the painter back to the view unchanged.
    painter->resetTransform();
    for (const EdgeLabel& label : labels) {
        if (label.mText.isEmpty())
            continue;
        // The base fill hides the chart beneath the label so the name stays readable.
        painter->fillRect(label.mRect, palette().base());
        painter->setPen(palette().text().color());
        painter->drawText(label.mRect, Qt::AlignCenter, label.mText);
    }
    painter->restore();
}
