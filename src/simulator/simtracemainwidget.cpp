#include "simtracemainwidget.h"

#include "simtrace.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

SimTraceMainWidget::SimTraceMainWidget(QWidget* parent) : QWidget(parent)
{
    mpView = new QGraphicsView(this);
    mpView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    mpView->setMinimumWidth(300);
    mpView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mpView->viewport()->installEventFilter(this);
    mpLayout = new QVBoxLayout(this);
    mpLayout->setSpacing(0);
    mpLayout->setContentsMargins(0, 0, 0, 0);
    mpLayout->addWidget(mpView);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SimTraceMainWidget::Trace(SimTrace* trace)
{
    if (mpTrace) {
        disconnect(mpTrace, &SimTrace::RequestScrollEnd, this, &SimTraceMainWidget::ScrollEnd);
        disconnect(mpTrace, &SimTrace::RequestScrollTime, this, &SimTraceMainWidget::ScrollTime);
        disconnect(mpTrace, &SimTrace::RequestScrollStep, this, &SimTraceMainWidget::ScrollStep);
        if (!trace) {
            mpTrace->TraceEnable(false);
            mpView->setScene(nullptr);
            mpScene = nullptr;
            mpTrace = nullptr;
            return;
        }
    }
    mpView->setScene(nullptr);
    mpScene = nullptr;
    mpTrace = trace;
    if (!trace)
        return;
    trace->TraceEnable(true);
    mpScene = trace->Scene();
    mpView->setScene(mpScene);
    connect(trace, &SimTrace::RequestScrollEnd, this, &SimTraceMainWidget::ScrollEnd);
    connect(trace, &SimTrace::RequestScrollTime, this, &SimTraceMainWidget::ScrollTime);
    connect(trace, &SimTrace::RequestScrollStep, this, &SimTraceMainWidget::ScrollStep);
}

bool SimTraceMainWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mpView->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// One notch (120) scales by 1.1 or 0.9; a larger turn at once by at most 1.2 or 0.8.
void SimTraceMainWidget::wheelEvent(QWheelEvent* event)
{
    if (!mpTrace)
        return;
    const double degrees = std::min(30.0, std::max(-30.0, event->angleDelta().y() / 8.0));
    mpTrace->Scale((1 + degrees * 20 / 3000) * mpTrace->Scale());
    event->accept();
}

void SimTraceMainWidget::ScrollStep(int step)
{
    if (!mpTrace)
        return;
    const double x = mpTrace->PositionAtStep(step);
    const int rows = mpTrace->Executor().Size();
    mpView->ensureVisible(QRectF(x, -77, 10, (rows + 1) * 35.0), 50, 50);
}

void SimTraceMainWidget::ScrollEnd()
{
    if (!mpTrace || mpView->horizontalScrollBar()->isSliderDown())
        return;
    ScrollStep(mpTrace->StepEnd());
}

void SimTraceMainWidget::ScrollTime(orvane::tpTime::Type time)
{
    if (mpTrace)
        ScrollStep(mpTrace->StepAtTime(time));
}
