#pragma once

#include "orvane/sets/tptime.h"

#include <QGraphicsView>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QGraphicsScene;
class QKeyEvent;
class QVBoxLayout;
class QWheelEvent;
class SimState;
class SimTrace;
class SimTraceRowHeader;

// The graphics view of a trace chart. Each row whose state box begins left of the view
// shows that state's name at the view's left edge, so that a row always names its state
// however far the chart is scrolled.
class SimTraceView : public QGraphicsView {
    Q_OBJECT

public:
    explicit SimTraceView(QWidget* parent = nullptr);

    void Trace(SimTrace* trace) { mpTrace = trace; }
    // Per shown row, the state name shown at the left edge, or "" where the box's own
    // name is in view.
    QStringList LeftEdgeStates() const;
    // Per shown row, the name as it is drawn at the left edge (elided where the row's next
    // box begins soon after the edge, "" where none is drawn) and its place in the viewport.
    struct EdgeLabel {
        QString mText;
        QRect mRect;
    };
    QVector<EdgeLabel> LeftEdgeLabels() const;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Per shown row, the box that began left of the view's left edge, else null.
    QVector<const SimState*> LeftEdgeBoxes() const;

    SimTrace* mpTrace = nullptr;
};

// The chart of a trace: an antialiased view on the trace's scene that follows the end of
// the trace (unless the user holds the horizontal scroll bar), with the names of the
// component rows beside it. The mouse wheel zooms the time axis; a chart without time
// (a run of events only) or a turn with Ctrl held zooms the whole view instead. Attaching
// a trace switches its recording on; detaching without another one switches it off.
// Home and End scroll to the start and the end of the chart.
//
// Zooming out narrows the time axis while the columns follow time; once the labels set
// their widths (many short steps), the wheel shrinks the view along time instead, the rows
// keeping their height, down to the width that shows the whole chart. Zooming in undoes
// that first.
class SimTraceMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimTraceMainWidget(QWidget* parent = nullptr);

    void Trace(SimTrace* trace);
    SimTrace* Trace() const { return mpTrace; }
    SimTraceView* View() const { return mpView; }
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
    void ZoomView(double factor, bool rows = true);
    // The view zoom at which the whole chart fits the view's width (at most 1).
    double FitZoom() const;
    void ZoomTime(double factor);

    SimTrace* mpTrace = nullptr;
    SimTraceView* mpView;
    SimTraceRowHeader* mpRowHeader;
    QGraphicsScene* mpScene = nullptr;
    QVBoxLayout* mpLayout;
};
