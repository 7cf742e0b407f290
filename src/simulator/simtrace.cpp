/*
 * Keeps the trace chart in a graphics scene as SimSample columns in step order, together with a
 * map from column end time to last step. Samples arrive through AppendSample, fed one at a time by
 * Update, AppendLogged and AppendSamples. Each sample either merges into the last column or opens
 * a new one, after which DropOldest trims the front to the executor's log capacity. Clear empties
 * the scene and the indexes and recomputes label widths, filter and capacity, so a change of scale
 * or restrictions redraws from scratch through Scale or Rebuild. The lookups by step, position and
 * time rely on the columns staying sorted.
 */
#include "simtrace.h"

#include "simitem.h"
#include "simsample.h"
#include "simtracemainwidget.h"
#include "simtracesatelitewidget.h"
#include "simwidget.h"

#include "mokrel/mokstyle.h"

#include <QGraphicsScene>

#include <algorithm>

namespace {
// Far below the integer range of a view's scroll bars, and of its painter's coordinates.
const double kMaxSceneWidth = 1e7;
} // namespace

SimTrace::SimTrace(SimWidget* simulator) : WspItem(simulator), mpSimWidget(simulator)
{
    mType = TypeSimTrace;
    mName = QStringLiteral("Trace");
    HelpPage(QStringLiteral("kelnora_trace.html"));
    mPersistent = false;
    mVisual = true;
    mSatelite = true;
    mpScene = new QGraphicsScene(this);
    Scale(10.0);
    Reset();
}

QWidget* SimTrace::NewMainWidget()
{
    auto* widget = new SimTraceMainWidget;
    // The simulator's commands work from this window too, where one watches the run.
    widget->addActions(mpSimWidget->ControlActions());
    widget->Trace(this);
    return widget;
}

QWidget* SimTrace::NewSateliteWidget()
{
    auto* widget = new SimTraceSateliteWidget;
    widget->Trace(this);
    return widget;
}

const orvane::DeviceExecutor& SimTrace::Executor() const
{
    return mpSimWidget->Executor();
}

QStringList SimTrace::EventNames() const
{
    return mpSimWidget->EventNames();
}

QStringList SimTrace::ComponentNames() const
{
    return mpSimWidget->ComponentNames();
}

void SimTrace::Scale(double scale)
{
    // The scale is clamped to the range 1e-6 to 1e6.
    mScale = std::min(std::max(scale, 1e-6), 1e6);
    // Ticks at the greatest power of ten below the time span of 20 pixels.
    const double span = 20 / mScale;
    // Worked numbers: at scale 10 the span is 2, and the interval stays 1 because 10 is not below
    // 2. At scale 0.1 the span is 200, and the interval grows from 1 to 10 to 100, then stops
    // because 1000 is not below 200. Spans of 1e6 or more take 1e6 directly.
    if (span >= 1e6) {
        mTickInterval = 1000000;
    } else {
        mTickInterval = 1;
        while (mTickInterval * 10.0 < span)
            mTickInterval *= 10;
    }
    // A new scale discards every column, and Update lays the chart out again from the executor.
    Clear();
    Update();
    UpdateSceneRect();
}

void SimTrace::Clear()
{
    mpScene->clear();
    mSamples.clear();
    mStepAtTime.clear();
    mLabelHalfWidths.clear();
    const orvane::EventSet& alphabet = Executor().ParallelExecutor::Alphabet();
    SimEvent measure;
    for (auto it = alphabet.Begin(); it != alphabet.End(); ++it) {
        measure.mText = MokStyle::QStrFromStr(alphabet.SymbolicName(*it));
        // The right edge of each event's measured label rectangle is stored as that label's half
        // width.
        mLabelHalfWidths.insert(*it, measure.LabelRect().right());
    }
    // The capacity is at least 1, so DropOldest has a positive window even when the executor logs
    // nothing.
    mCapacity = std::max(1, Executor().TraceCapacity());
    UpdateFilter();
    UpdateSceneRect();
    emit NotifyClear();
    emit RequestScrollEnd();
}

void SimTrace::Reset()
{
    Clear();
    // When the executor has no current sample, the chart stays empty.
    if (const TraceSample* current = Executor().TraceCurrent())
        AppendSample(*current);
    emit RequestScrollEnd();
}

// A recording chart keeps its history: it is drawn again from the steps the executor logs.
void SimTrace::Rebuild()
{
    if (!mEnabled) {
        Reset();
        return;
    }
    Clear();
    AppendLogged(FirstLoggedStep());
}

void SimTrace::UpdateFilter()
{
    const orvane::DeviceExecutor& executor = Executor();
    const orvane::EventSet& alphabet = executor.ParallelExecutor::Alphabet();
    mShownEvents.Clear();
    for (auto it = alphabet.Begin(); it != alphabet.End(); ++it)
        if (!mRestrictedEvents.contains(MokStyle::QStrFromStr(alphabet.SymbolicName(*it))))
            mShownEvents.Insert(*it);
    mShownComponents.clear();
    for (int i = 0; i < executor.Size(); ++i) {
        const QString& name = mpSimWidget->ComponentName(i);
        if (!name.isEmpty() && !mRestrictedComponents.contains(name))
            mShownComponents.append(i);
    }
}

double SimTrace::LabelHalfWidth(orvane::Idx event)
{
    auto it = mLabelHalfWidths.find(event);
    if (it == mLabelHalfWidths.end())
        it = mLabelHalfWidths.insert(event, 0.0);
    return it.value();
}

void SimTrace::AppendSample(const TraceSample& sample)
{
    const std::size_t components = std::size_t(Executor().Size());
    // The sample is rejected when its duration is negative, its state is empty, or its state
    // length differs from the executor's component count.
    if (sample.Duration < 0 || sample.State.State.empty() || sample.State.State.size() != components)
        return;
    // A gap starts the chart over at the sample itself: the executor may be running, so
    // the restart must not read its current sample.
    if (SimSample* last = LastSample())
        if (sample.Step != last->LastStep() && sample.Step != last->LastStep() + 1)
            Clear();
    SimSample* column = LastSample();
    // A fresh column opens its state boxes before it joins the scene and the list; the second
    // AppendSample then takes the sample into it.
    if (!column || !column->AppendSample(sample)) {
        column = new SimSample(this);
        column->Init(sample);
        column->UpdateStates();
        mpScene->addItem(column);
        mSamples.append(column);
        column->AppendSample(sample);
    }
    column->UpdateRect();
    column->UpdateEventItems();
    // Keyed by end time, so a later column with the same end time replaces the earlier entry.
    mStepAtTime.insert(column->EndTime(), column->LastStep());
    DropOldest();
}

void SimTrace::DropOldest()
{
    // Example: with capacity 1000 and StepEnd 1500, first is 500, and columns ending before step
    // 500 go; the last column always stays.
    const int first = StepEnd() - mCapacity;
    while (mSamples.size() > 1 && mSamples.first()->LastStep() < first) {
        SimSample* dropped = mSamples.takeFirst();
        // The next column takes over the dropped column's boxes before the dropped column is
        // deleted.
        mSamples.first()->Adopt(dropped);
        mpScene->removeItem(dropped);
        delete dropped;
    }
    const int kept = mSamples.isEmpty() ? 0 : mSamples.first()->FirstStep();
    // The time-ordered map is pruned from its earliest entry while that entry's step lies before
    // the first kept column.
    while (!mStepAtTime.isEmpty() && mStepAtTime.first() < kept)
        mStepAtTime.erase(mStepAtTime.begin());
}

void SimTrace::Update()
{
    if (!mEnabled)
        return;
    const orvane::DeviceExecutor& executor = Executor();
    // When the chart's last step already equals the current step, only the current sample is
    // appended, which AppendSample accepts as a repeat of the last step.
    if (StepEnd() - 1 == executor.CurrentStep()) {
        if (const TraceSample* current = executor.TraceCurrent()) {
            AppendSample(*current);
            UpdateSceneRect();
        }
        emit RequestScrollEnd();
        return;
    }
    int from = StepEnd() - 1;
    // When the log no longer holds the chart's last step (including -1 for an empty chart), the
    // chart restarts at the first logged step.
    if (!executor.TraceAtStep(from)) {
        Clear();
        from = FirstLoggedStep();
    }
    AppendLogged(from);
}

int SimTrace::FirstLoggedStep() const
{
    // This is 0 when the log is empty.
    return Executor().TraceLength() > 0 ? Executor().TraceBegin()->Step : 0;
}

void SimTrace::AppendLogged(int from)
{
    const orvane::DeviceExecutor& executor = Executor();
    emit TextMessage(tr("updating trace"), 0);
    for (int step = from; step <= executor.CurrentStep(); ++step) {
        const TraceSample* sample = executor.TraceAtStep(step);
        // Appending stops at the first step the log does not hold.
        if (!sample)
            return;
        AppendSample(*sample);
    }
    UpdateSceneRect();
    emit RequestScrollEnd();
}

void SimTrace::AppendSamples(const std::vector<TraceSample>& samples)
{
    if (!mEnabled)
        return;
    for (const TraceSample& sample : samples) {
        // Only samples from the chart's last step on are taken; the first one past StepEnd would
        // leave a gap and ends the loop. With last step 7, samples 7 and 8 are taken, after which
        // StepEnd becomes 9, so a following 9 is accepted too.
        if (sample.Step < StepEnd() - 1)
            continue;
        if (sample.Step > StepEnd())
            break;
        AppendSample(sample);
    }
    UpdateSceneRect();
    emit RequestScrollEnd();
}

void SimTrace::Revert()
{
    const int step = Executor().CurrentStep();
    if (!mEnabled || !SampleAtStep(step))
        return;
    // Columns ending at or after the current step go, keeping at least one; Update then appends
    // from the log again.
    while (mSamples.size() > 1 && mSamples.last()->LastStep() >= step) {
        SimSample* dropped = mSamples.takeLast();
        mpScene->removeItem(dropped);
        delete dropped;
    }
    Update();
    emit RequestScrollEnd();
}

void SimTrace::RestrictEvent(const QString& name, bool restrict)
{
    // QSet::remove reports whether the name was present, so repeating a restriction or a release
    // does not rebuild the chart.
    const bool changed = restrict ? !mRestrictedEvents.contains(name) : mRestrictedEvents.remove(name);
    if (!changed)
        return;
    if (restrict)
        mRestrictedEvents.insert(name);
    Rebuild();
}

void SimTrace::RestrictComponent(const QString& name, bool restrict)
{
    const bool changed = restrict ? !mRestrictedComponents.contains(name) : mRestrictedComponents.remove(name);
    if (!changed)
        return;
    if (restrict)
        mRestrictedComponents.insert(name);
    Rebuild();
}

void SimTrace::TraceEnable(bool on)
{
    mEnabled = on;
    // Switching off cuts the chart down to the current step.
    if (!on)
        Reset();
}

SimSample* SimTrace::SampleAtStep(int step) const
{
    if (mSamples.isEmpty() || step < mSamples.first()->FirstStep() || step > mSamples.last()->LastStep())
        return nullptr;
    // The first column whose last step is not below the step; with columns 3..5 and 6..9, step 6
    // finds the second column.
    const auto it = std::lower_bound(mSamples.begin(), mSamples.end(), step,
                                     [](const SimSample* column, int s) { return column->LastStep() < s; });
    return it == mSamples.end() ? nullptr : *it;
}

int SimTrace::StepBegin() const
{
    return mSamples.isEmpty() ? 0 : mSamples.first()->FirstStep();
}

int SimTrace::StepEnd() const
{
    return mSamples.isEmpty() ? 0 : mSamples.last()->LastStep() + 1;
}

orvane::tpTime::Type SimTrace::TimeBegin() const
{
    return mSamples.isEmpty() ? 0 : mSamples.first()->FirstSample().Time;
}

orvane::tpTime::Type SimTrace::TimeEnd() const
{
    return mSamples.isEmpty() ? 0 : mSamples.last()->EndTime();
}

int SimTrace::StepAtTime(orvane::tpTime::Type time) const
{
    // With an empty map this gives the last step, or -1 when there are no columns.
    if (mStepAtTime.isEmpty())
        return StepEnd() - 1;
    auto it = mStepAtTime.upperBound(time);
    // A time before the earliest entry maps to step 0.
    if (it == mStepAtTime.begin())
        return 0;
    // The step of the last entry whose time is not after the given time.
    return (--it).value();
}

SimSample* SimTrace::SampleAtPosition(double x) const
{
    if (mSamples.isEmpty())
        return nullptr;
    const auto it = std::upper_bound(mSamples.begin(), mSamples.end(), x,
                                     [](double at, const SimSample* column) { return at < column->Position(); });
    // The last column whose position is not right of x; an x left of the chart gives the first
    // column.
    return it == mSamples.begin() ? mSamples.first() : *(it - 1);
}

QVector<const SimState*> SimTrace::StatesAtPosition(double x) const
{
    // One entry per shown component, filled from the column's open boxes up to the shorter of the
    // two lengths.
    QVector<const SimState*> states(mShownComponents.size(), nullptr);
    if (const SimSample* column = SampleAtPosition(x))
        for (int row = 0; row < states.size() && row < column->OpenStates().size(); ++row)
            states[row] = column->OpenStates().at(row);
    return states;
}

double SimTrace::PositionAtStep(int step) const
{
    const SimSample* column = SampleAtStep(step);
    // A step outside the chart falls back to the last column's event position.
    if (!column)
        column = LastSample();
    return column ? column->Position() + column->EventOffset() : 0.0;
}

// The first and the last column in scene coordinates, with room at both ends.
QRectF SimTrace::SceneRect() const
{
    if (mSamples.isEmpty())
        return QRectF(0, 0, 100, 100);
    const SimSample* first = mSamples.first();
    const SimSample* last = mSamples.last();
    QRectF rect = first->mapRectToScene(first->boundingRect()).united(last->mapRectToScene(last->boundingRect()));
    // The names of the states that last to the end, beyond the last column.
    for (const SimState* box : last->OpenStates())
        if (box)
            rect = rect.united(box->sceneBoundingRect());
    // 30 pixels of room at each end.
    return rect.adjusted(-30, 0, 30, 0);
}

void SimTrace::UpdateSceneRect()
{
    const QRectF rect = SceneRect();
    // The scale floor ends the recursion through Scale. Example: a width of 4e7 at scale 10 gives
    // a new scale of 10 * 1e7 / 4e7 / 2 = 1.25.
    if (rect.width() > kMaxSceneWidth && mScale > 1e-6) {
        emit TextMessage(tr("Trace: zoomed out, the chart would be too wide to scroll"), 5000);
        // Half the room, so that the next steps do not rebuild the chart again at once.
        Scale(mScale * kMaxSceneWidth / rect.width() / 2);
        return;
    }
    mpScene->setSceneRect(rect);
}
