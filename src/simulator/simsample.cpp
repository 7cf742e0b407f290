/*
 * Lays out one column of the execution-trace chart: a stretch of samples that ends in at most one
 * shown event, with the state boxes of the shown components, the time row and the event label.
 * Init() sets a column up from its first sample and from the trace's last column, whose position
 * and label ends it carries on. AppendSample() then takes samples until one with a shown event
 * arrives, and refuses any after it. UpdateStates() and UpdateEventItems() build the child items
 * from these numbers, and UpdateRect() gives the column's bounds. A state box stays open across
 * columns until a later column finds another state in its row.
 */
#include "simsample.h"

#include "simitem.h"
#include "simtrace.h"

#include "mokrel/mokstyle.h"

#include <algorithm>
#include <limits>

namespace {

double RowY(int row)
{
    // Component rows are 35 apart, with row 0 at 35, below the event labels at 0.
    return 35.0 * (row + 1);
}

double TimeRowY(int rows)
{
    // The time row sits 10 below where another row would go: three rows at 35, 70 and 105 put it
    // at 150.
    return 35.0 * rows + 45;
}

QString EventName(const SimTrace* trace, orvane::Idx event)
{
    return MokStyle::QStrFromStr(trace->Executor().ParallelExecutor::Alphabet().SymbolicName(event));
}

// Step labels of narrow columns would run into each other: a label is shown only with
// this much room after the last shown one.
const double kStepLabelGap = 6;

} // namespace

// With the lowest double as the last step label's end, a column without a predecessor finds room
// for its step label.
SimSample::SimSample(SimTrace* trace)
    : mPrevStepLabelEnd(-std::numeric_limits<double>::max()), mStepLabelEnd(mPrevStepLabelEnd), mpTrace(trace)
{
    setZValue(-10);
}

orvane::tpTime::Type SimSample::EndTime() const
{
    return orvane::tpTime::Sum(mLastSample.Time, mLastSample.Duration);
}

void SimSample::Init(const TraceSample& sample)
{
    mFirstSample = sample;
    // The column starts without an event even when its first sample has one; an event comes in
    // only through AppendSample().
    mFirstSample.Event = 0;
    mLastSample = mFirstSample;
    mScale = mpTrace->Scale();
    mTickInterval = mpTrace->TickInterval();
    mPosition = 0;
    mEventOffset = 0;
    // A following column starts where the previous one's event sits, and keeps that column's
    // position and the ends of its event, time and step labels, so that its own labels clear them.
    if (const SimSample* previous = mpTrace->LastSample()) {
        mHasPredecessor = true;
        mPosition = previous->mPosition + previous->mEventOffset;
        mPrevPosition = previous->mPosition;
        mPrevEventLabelEnd = previous->mEventLabelEnd;
        mPrevTimeLabelEnd = previous->mTimeLabelEnd;
        mPrevStepLabelEnd = previous->mStepLabelEnd;
        mStepLabelEnd = mPrevStepLabelEnd;
    }
    setPos(mPosition, 0);
}

bool SimSample::AppendSample(const TraceSample& sample)
{
    // A repeat of the event already taken is accepted and ignored.
    if (sample.Event != 0 && sample.Step == mLastSample.Step && sample.Event == mLastSample.Event)
        return true;
    // A column that has an event is complete; false tells the caller to start a new column.
    if (mLastSample.Event != 0)
        return false;
    mLastSample.Step = sample.Step;
    mLastSample.Time = sample.Time;
    mLastSample.Duration = sample.Duration;
    // An event outside the trace's shown set leaves the column open, so later samples extend it.
    if (sample.Event != 0 && mpTrace->ShownEvents().Exists(sample.Event))
        mLastSample.Event = sample.Event;

    // The width runs from the first sample's time to the last one's end: a first time of 10, a
    // last time of 14 with duration 3 and a scale of 5 give span 7 and width 35.
    const double span = double(mLastSample.Time) + double(mLastSample.Duration) - double(mFirstSample.Time);
    mDurationWidth = span * mScale;
    mEventOffset = mDurationWidth;
    mEventLabelEnd = mDurationWidth;
    mTimeLabelEnd = mDurationWidth;
    if (mLastSample.Event != 0) {
        // The first column of the chart keeps room for its label left of the event.
        if (mLastSample.Duration <= 9 && mPosition == 0)
            mEventOffset = 10 * mScale;
        const double half = mpTrace->LabelHalfWidth(mLastSample.Event);
        if (mHasPredecessor)
            mEventOffset = std::max(mEventOffset, mPrevPosition + mPrevEventLabelEnd - mPosition + half);
        mEventLabelEnd = mEventOffset + half;
    }

    QRectF times = MokStyle::TextCP(QStringLiteral("%1").arg(mLastSample.Time), QPointF(0, 0));
    const QRectF end = MokStyle::TextCP(QStringLiteral("%1").arg(EndTime()), QPointF(mDurationWidth, 0));
    // This is the time row's test for its end label, so only a label that is drawn counts.
    if (mDurationWidth - 20 > end.width())
        times = times.united(end);
    mTimeLabelEnd = times.x() + times.width();

    for (SimState* box : qAsConst(mOpenStates)) {
        if (!box)
            continue;
        // Each open box stretches from its own scene x to this column's event.
        box->mWidth = mPosition + mEventOffset - box->scenePos().x();
        box->UpdateGeometry();
    }
    if (mpEvent)
        mpEvent->setPos(mEventOffset, 0);
    return true;
}

void SimSample::UpdateRect()
{
    prepareGeometryChange();
    const double right = std::max({mEventOffset, mEventLabelEnd, mTimeLabelEnd});
    const int rows = mpTrace->ShownComponents().size();
    // 50 px of margin on either side of the furthest label; from y = -35 a height of 35 per row
    // plus 115 covers the event row, the component rows and the time row below them.
    mBoundingRect = QRectF(-50, -35, right + 100, 35.0 * rows + 115);
}

void SimSample::UpdateStates()
{
    const SimSample* previous = mpTrace->LastSample();
    const QList<int>& shown = mpTrace->ShownComponents();
    const int rows = shown.size();
    // Open boxes come from the previous column only while the number of rows stays the same;
    // otherwise every row starts a fresh box.
    mOpenStates = previous && previous->mOpenStates.size() == rows ? previous->mOpenStates
                                                                    : QVector<SimState*>(rows, nullptr);
    // Boxes made by an earlier call are detached and deleted, so the column can be rebuilt.
    for (SimState* box : qAsConst(mStates)) {
        if (box) {
            box->setParentItem(nullptr);
            delete box;
        }
    }
    mStates = QVector<SimState*>(rows, nullptr);
    for (int row = 0; row < rows; ++row) {
        const int component = shown.at(row);
        // A component without an entry in the first sample's state gets no box, and its row's open
        // box is left as it is.
        if (component < 0 || std::size_t(component) >= mFirstSample.State.State.size())
            continue;
        const orvane::Idx state = mFirstSample.State.State.at(std::size_t(component));
        if (SimState* box = mOpenStates.at(row)) {
            // The open box is stretched to this column's start; the same state keeps it open, and
            // another closes it so a new box begins here.
            box->mWidth = mPosition - box->scenePos().x();
            box->UpdateGeometry();
            const bool goesOn = box->mState == state;
            box->mFlag = !goesOn;
            box->UpdateGeometry();
            if (goesOn)
                continue;
        }
        auto* box = new SimState;
        const orvane::TimedGenerator* generator = mpTrace->Executor().ComponentGenerator(component);
        // The box is named by the component's generator, or by the state number when there is
        // none; the tool tip keeps the full name that a closed box elides.
        box->mText = generator ? MokStyle::QStrFromStr(generator->SStr(state)) : QString::number(state);
        box->mState = state;
        box->setToolTip(box->mText);
        box->setPos(0, RowY(row));
        box->setParentItem(this);
        box->UpdateGeometry();
        // The column owns the new box, which stays its row's open box until a later column closes
        // it.
        mStates[row] = box;
        mOpenStates[row] = box;
    }
}

void SimSample::UpdateEventItems()
{
    const int rows = mpTrace->ShownComponents().size();
    // The time row item is made once and refilled on each call.
    if (!mpDuration)
        mpDuration = new SimDuration;
    mpDuration->setPos(0, TimeRowY(rows));
    mpDuration->mStartTime = mFirstSample.Time;
    mpDuration->mWidth = mDurationWidth;
    mpDuration->mScale = mScale;
    mpDuration->mTickInterval = std::max(1, mTickInterval);
    if (mHasPredecessor)
        mpDuration->mLabelLimit = mPrevPosition + mPrevTimeLabelEnd - mPosition;
    mpDuration->mRight = mEventOffset;
    mpDuration->mFlag = mDurationWidth > 0;
    if (mLastSample.Event != 0)
        mpDuration->mStep = ShowsStepLabel() ? mLastSample.Step : -1;
    mpDuration->UpdateGeometry();
    mpDuration->setParentItem(this);
    if (mLastSample.Event == 0)
        return;
    if (!mpEvent)
        mpEvent = new SimEvent;
    mpEvent->mText = EventName(mpTrace, mLastSample.Event);
    mpEvent->mHalfWidth = mpTrace->LabelHalfWidth(mLastSample.Event);
    mpEvent->setPos(mEventOffset, 0);
    if (mHasPredecessor)
        mpEvent->mLeft = mPrevPosition + mPrevEventLabelEnd - (mPosition + mEventOffset);
    mpEvent->UpdateGeometry();
    mpEvent->setParentItem(this);
}

// The column's own step label, when it has room after the last one shown before it.
bool SimSample::ShowsStepLabel()
{
    const QRectF label = MokStyle::TextCP(QStringLiteral("%1").arg(mLastSample.Step), QPointF(mPosition + mEventOffset, 0));
    // A hidden label leaves the last shown end in place: with that end at 100, a label starting at
    // 104 is hidden, because it must start past 106.
    const bool room = label.left() > mPrevStepLabelEnd + kStepLabelGap;
    mStepLabelEnd = room ? label.right() : mPrevStepLabelEnd;
    return room;
}

void SimSample::Adopt(SimSample* dropped)
{
    for (int row = 0; row < mOpenStates.size() && row < mStates.size(); ++row) {
        SimState* box = mOpenStates.at(row);
        if (!box || box->parentItem() != dropped)
            continue;
        // The box moves from its own scene x to this column's x; shrinking its width by the same
        // amount keeps its right end in place.
        box->mWidth -= pos().x() - box->scenePos().x();
        box->setParentItem(this);
        box->setPos(0, RowY(row));
        box->UpdateGeometry();
        // This column now owns the box and deletes it when it rebuilds its states.
        mStates[row] = box;
    }
    // With its predecessor dropped there is no previous label to clear, so the event's row line to
    // the left goes.
    mHasPredecessor = false;
    if (mpEvent) {
        mpEvent->mLeft = 0;
        mpEvent->UpdateGeometry();
    }
}
