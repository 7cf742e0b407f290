#pragma once

#include "orvane/sim/loggingexecutor.h"

#include <QGraphicsItem>
#include <QRectF>
#include <QVector>

class SimDuration;
class SimEvent;
class SimState;
class SimTrace;

// One column of the trace chart: consecutive steps of the executor's trace that end with
// at most one shown event. Steps whose event is restricted merge into the column, which
// stays open until a shown event closes it. The column lays out its time span along x and
// owns its event label, its time row and the state boxes it opened; a state that goes on
// into the next columns keeps one box whose width grows. The column draws nothing itself.
//
// Rows in the column's coordinates: the events at y = 0, shown component r at
// y = 35 (r + 1), the time row at y = 35 n + 45 for n shown components.
class SimSample : public QGraphicsItem {
public:
    using TraceSample = orvane::LoggingExecutor::TraceSample;

    explicit SimSample(SimTrace* trace);

    // Starts the column at a sample, behind the trace's last column.
    void Init(const TraceSample& sample);
    // The merge rule: true when the sample now belongs to the column (or already did),
    // false when the trace must open a new column for it.
    bool AppendSample(const TraceSample& sample);
    // Opens the state boxes of a new column, before it joins the trace.
    void UpdateStates();
    void UpdateRect();
    void UpdateEventItems();
    // Becomes the first column when the column before it is dropped: takes over the boxes
    // of the dropped column that this column still shows, moved to this column's start so
    // that their names stay in the chart, and joins no label to the dropped one.
    void Adopt(SimSample* dropped);

    const TraceSample& FirstSample() const { return mFirstSample; }
    const TraceSample& LastSample() const { return mLastSample; }
    int FirstStep() const { return mFirstSample.Step; }
    int LastStep() const { return mLastSample.Step; }
    orvane::tpTime::Type EndTime() const;
    double Position() const { return mPosition; }
    double EventOffset() const { return mEventOffset; }
    double EventLabelEnd() const { return mEventLabelEnd; }
    double TimeLabelEnd() const { return mTimeLabelEnd; }
    // The right end (scene x) of the last step label shown up to this column.
    double StepLabelEnd() const { return mStepLabelEnd; }
    SimEvent* EventItem() const { return mpEvent; }
    SimDuration* DurationItem() const { return mpDuration; }
    const QVector<SimState*>& OpenStates() const { return mOpenStates; }
    const QVector<SimState*>& States() const { return mStates; }

    QRectF boundingRect() const override { return mBoundingRect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    int type() const override { return UserType + 10; }

private:
    bool ShowsStepLabel();

    TraceSample mFirstSample;
    TraceSample mLastSample;
    double mPosition = 0;
    double mEventOffset = 0;
    double mDurationWidth = 0;
    double mEventLabelEnd = 0;
    double mTimeLabelEnd = 0;
    bool mHasPredecessor = false;
    double mPrevPosition = 0;
    double mPrevEventLabelEnd = 0;
    double mPrevTimeLabelEnd = 0;
    double mPrevStepLabelEnd;
    double mStepLabelEnd;
    SimEvent* mpEvent = nullptr;
    SimDuration* mpDuration = nullptr;
    QVector<SimState*> mOpenStates;
    QVector<SimState*> mStates;
    QRectF mBoundingRect;
    double mScale = 10.0;
    int mTickInterval = 1;
    SimTrace* mpTrace;
};
