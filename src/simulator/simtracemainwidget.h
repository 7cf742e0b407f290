#pragma once

#include "orvane/sets/tptime.h"

#include <QWidget>

class QGraphicsScene;
class QGraphicsView;
class QVBoxLayout;
class QWheelEvent;
class SimTrace;

// The chart of a trace: an antialiased view on the trace's scene that follows the end of
// the trace (unless the user holds the horizontal scroll bar) and zooms the time axis with
// the mouse wheel. Attaching a trace switches its recording on; detaching without another
// one switches it off.
class SimTraceMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimTraceMainWidget(QWidget* parent = nullptr);

    void Trace(SimTrace* trace);
    SimTrace* Trace() const { return mpTrace; }
    QGraphicsView* View() const { return mpView; }
    // Room for a few dozen steps; with the restriction tables beside it the window still
    // fits a 1024 pixels wide screen.
    QSize sizeHint() const override { return QSize(720, 450); }

public slots:
    void ScrollEnd();
    void ScrollTime(orvane::tpTime::Type time);
    void ScrollStep(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    SimTrace* mpTrace = nullptr;
    QGraphicsView* mpView;
    QGraphicsScene* mpScene = nullptr;
    QVBoxLayout* mpLayout;
};
