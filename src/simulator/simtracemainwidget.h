#pragma once

#include "orvane/sets/tptime.h"

#include <QWidget>

class QGraphicsScene;
class QGraphicsView;
class QKeyEvent;
class QVBoxLayout;
class QWheelEvent;
class SimTrace;
class SimTraceRowHeader;

// The chart of a trace: an antialiased view on the trace's scene that follows the end of
// the trace (unless the user holds the horizontal scroll bar), with the names of the
// component rows beside it. The mouse wheel zooms the time axis; a chart without time
// (a run of events only) or a turn with Ctrl held zooms the whole view instead. Attaching
// a trace switches its recording on; detaching without another one switches it off.
// Home and End scroll to the start and the end of the chart.
class SimTraceMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimTraceMainWidget(QWidget* parent = nullptr);

    void Trace(SimTrace* trace);
    SimTrace* Trace() const { return mpTrace; }
    QGraphicsView* View() const { return mpView; }
    SimTraceRowHeader* RowHeader() const { return mpRowHeader; }
    // Room for a few dozen steps; with the restriction tables beside it the window still
    // fits a 1024 pixels wide screen.
    QSize sizeHint() const override { return QSize(720, 450); }

public slots:
    void ScrollEnd();
    void ScrollTime(orvane::tpTime::Type time);
    void ScrollStep(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ZoomView(double factor);

    SimTrace* mpTrace = nullptr;
    QGraphicsView* mpView;
    SimTraceRowHeader* mpRowHeader;
    QGraphicsScene* mpScene = nullptr;
    QVBoxLayout* mpLayout;
};
