#include "simtracemainwidget.h"

#include "simtrace.h"
#include "simtracerowheader.h"

#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    if (mpTrace) {
        disconnect(mpTrace, &SimTrace::RequestScrollEnd, this, &SimTraceMainWidget::ScrollEnd);
        disconnect(mpTrace, &SimTrace::RequestScrollTime, this, &SimTraceMainWidget::ScrollTime);
        disconnect(mpTrace, &SimTrace::RequestScrollStep, this, &SimTraceMainWidget::ScrollStep);
        if (!trace) {
            mpTrace->TraceEnable(false);
            mpView->setScene(nullptr);
            mpScene = nullptr;
            mpTrace = nullptr;
            mpRowHeader->Trace(nullptr);
            return;
        }
    }
    mpView->setScene(nullptr);
    mpScene = nullptr;
    mpTrace = trace;
    mpRowHeader->Trace(trace);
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

// The view passes on the keys it does not use, as these two.
void SimTraceMainWidget::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = mpView->horizontalScrollBar();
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
    const double degrees = std::min(30.0, std::max(-30.0, event->angleDelta().y() / 8.0));
    const double factor = 1 + degrees * 20 / 3000;
    if ((event->modifiers() & Qt::ControlModifier) || mpTrace->TimeEnd() == mpTrace->TimeBegin())
        ZoomView(factor);
    else
        mpTrace->Scale(factor * mpTrace->Scale());
    event->accept();
}

// Both axes alike, from a twentieth up to four times the chart's own size.
void SimTraceMainWidget::ZoomView(double factor)
{
    const double zoom = std::min(4.0, std::max(0.05, mpView->transform().m11() * factor));
    mpView->setTransform(QTransform::fromScale(zoom, zoom));
    mpRowHeader->update();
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
