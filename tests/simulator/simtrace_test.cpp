#include "simulator/simitem.h"
#include "simulator/simsample.h"
#include "simulator/simtrace.h"

#include "simfixture.h"
#include "testmain.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <algorithm>

namespace {

class SimTraceTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        mpTrace = mSim.Trace();
        mpTrace->TraceEnable(true);
    }

    SimTrace* mpTrace = nullptr;
};

struct ScaleCase {
    double requested;
    double scale;
    int interval;
};

TEST(SimTraceScale, ClampsAndPicksTheTickInterval)
{
    SimWidget sim;
    const ScaleCase cases[] = {{0.2, 0.2, 10}, {0.1, 0.1, 100}, {10.0, 10.0, 1},       {2.0, 2.0, 1},
                               {0.0, 1e-6, 1000000}, {5e6, 1e6, 1}, {0.02, 0.02, 100}};
    for (const ScaleCase& c : cases) {
        sim.Trace()->Scale(c.requested);
        EXPECT_DOUBLE_EQ(sim.Trace()->Scale(), c.scale) << c.requested;
        EXPECT_EQ(sim.Trace()->TickInterval(), c.interval) << c.requested;
    }
}

TEST(SimTraceEmpty, LookupsOfAnEmptyChart)
{
    SimWidget sim;
    const SimTrace* trace = sim.Trace();
    EXPECT_TRUE(trace->Samples().isEmpty());
    EXPECT_EQ(trace->StepEnd(), 0);
    EXPECT_EQ(trace->StepAtTime(7), -1);
    EXPECT_DOUBLE_EQ(trace->PositionAtStep(3), 0.0);
    EXPECT_EQ(trace->SceneRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(trace->SampleAtStep(0), nullptr);
    EXPECT_EQ(trace->Name(), "Trace");
    EXPECT_EQ(trace->type(), TypeSimTrace);
    EXPECT_FALSE(trace->TraceEnabled());
}

TEST_F(SimTraceTest, InvalidSamplesAreDropped)
{
    mpTrace->Clear();
    TraceSample negative = Sample(0, 0, -1);
    TraceSample shortState = Sample(0, 0, 1);
    shortState.State.State.pop_back();
    TraceSample noState = Sample(0, 0, 1);
    noState.State.State.clear();
    for (const TraceSample& sample : {negative, shortState, noState})
        mpTrace->AppendSample(sample);
    EXPECT_TRUE(mpTrace->Samples().isEmpty());
}

TEST_F(SimTraceTest, EventsCloseColumnsAndTimeGrowsTheOpenOne)
{
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    Execute("go");
    ASSERT_EQ(mpTrace->Samples().size(), 2);
    EXPECT_EQ(mpTrace->Samples().first()->LastSample().Event, Event("go"));
    EXPECT_EQ(mpTrace->Samples().last()->FirstStep(), 1);
    EXPECT_EQ(mpTrace->StepEnd(), 2);

    mSim.ExecuteTime(5, true);
    ASSERT_EQ(mpTrace->Samples().size(), 2);
    EXPECT_EQ(mpTrace->Samples().last()->EndTime(), 5);
    EXPECT_EQ(mpTrace->StepAtTime(5), 1);
    EXPECT_EQ(mpTrace->StepAtTime(-3), 0);
}

TEST_F(SimTraceTest, ColumnLookupByStep)
{
    Execute("go");
    Execute("x");
    ASSERT_EQ(mpTrace->Samples().size(), 3);
    for (int step : {0, 2, 1})
        EXPECT_EQ(mpTrace->SampleAtStep(step), mpTrace->Samples().at(step)) << step;
    EXPECT_EQ(mpTrace->SampleAtStep(3), nullptr);
    const SimSample* last = mpTrace->Samples().last();
    EXPECT_DOUBLE_EQ(mpTrace->PositionAtStep(9), last->Position() + last->EventOffset());
}

// A snapshot of steps 5, 6 and 8 on a chart that expects step 6: 5 again, then 6; 8 lies
// beyond a gap.
TEST_F(SimTraceTest, CopiedSamplesStopAtAGap)
{
    for (const char* event : {"go", "x", "done", "y", "go"})
        Execute(event);
    ASSERT_EQ(mpTrace->StepEnd(), 6);
    const std::vector<TraceSample> samples{Sample(5, 0, 2, "done"), Sample(6, 2, 1), Sample(8, 3, 1)};
    mpTrace->AppendSamples(samples);
    EXPECT_EQ(mpTrace->StepEnd(), 7);
    EXPECT_EQ(mpTrace->Samples().last()->FirstStep(), 6);

    // A gap inside one sample's own append starts the chart over at that sample.
    mpTrace->AppendSample(Sample(20, 9, 0));
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    EXPECT_EQ(mpTrace->StepBegin(), 20);

    mpTrace->TraceEnable(false);
    mpTrace->AppendSamples({Sample(1, 0, 0)});
    EXPECT_EQ(mpTrace->Samples().size(), 1);
}

TEST_F(SimTraceTest, RevertDropsColumnsFromTheEnd)
{
    for (const char* event : {"go", "x", "done", "y", "go"})
        Execute(event);
    mSim.Back(-2);
    ASSERT_EQ(mSim.Executor().CurrentStep(), 3);
    EXPECT_EQ(mpTrace->StepEnd(), 4);
    EXPECT_EQ(mpTrace->Samples().last()->FirstStep(), 3);
    EXPECT_EQ(mpTrace->Samples().last()->LastSample().Event, 0u);
    Execute("y");
    EXPECT_EQ(mpTrace->Samples().at(3)->LastSample().Event, Event("y"));
}

TEST_F(SimTraceTest, RestrictionsResetOnlyWhenTheyChange)
{
    QSignalSpy clears(mpTrace, &SimTrace::NotifyClear);
    mpTrace->RestrictEvent("go", true);
    mpTrace->RestrictEvent("go", true);
    mpTrace->RestrictEvent("x", false);
    mpTrace->RestrictComponent("N", false);
    EXPECT_EQ(clears.count(), 1);
    EXPECT_TRUE(mpTrace->EventRestricted("go"));

    // The restricted event merges its step into the open column.
    Execute("go");
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    EXPECT_EQ(mpTrace->Samples().first()->LastStep(), 1);

    mpTrace->RestrictComponent("N", true);
    EXPECT_EQ(clears.count(), 2);
    EXPECT_EQ(mpTrace->ShownComponents(), QList<int>{0});
    EXPECT_FALSE(mpTrace->ShownEvents().Exists(Event("go")));
    EXPECT_TRUE(mpTrace->ShownEvents().Exists(Event("done")));
}

// A restriction chosen after a run draws the chart anew from every step the executor
// logs; lifting it brings the columns back.
TEST_F(SimTraceTest, RestrictingAfterARunKeepsItsHistory)
{
    for (int i = 0; i < 10; ++i)
        Execute(i % 2 ? "y" : "x");
    ASSERT_EQ(mpTrace->Samples().size(), 11);
    mpTrace->RestrictEvent("x", true);
    EXPECT_EQ(mpTrace->StepBegin(), 0);
    EXPECT_EQ(mpTrace->StepEnd(), 11);
    // Each x merges into the column that its y closes.
    EXPECT_EQ(mpTrace->Samples().size(), 6);
    mpTrace->RestrictComponent("M", true);
    EXPECT_EQ(mpTrace->ShownComponents(), QList<int>{1});
    EXPECT_EQ(mpTrace->StepBegin(), 0);
    EXPECT_EQ(mpTrace->Samples().size(), 6);
    mpTrace->RestrictEvent("x", false);
    mpTrace->RestrictComponent("M", false);
    EXPECT_EQ(mpTrace->Samples().size(), 11);
    EXPECT_EQ(mpTrace->StepEnd(), 11);
}

TEST_F(SimTraceTest, DisabledTraceHoldsOnlyTheCurrentStep)
{
    Execute("go");
    Execute("x");
    mpTrace->TraceEnable(false);
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    EXPECT_EQ(mpTrace->StepBegin(), 2);
    Execute("done");
    EXPECT_EQ(mpTrace->StepEnd(), 3);
    // Switched on again, the next update appends what the executor logged meanwhile.
    mpTrace->TraceEnable(true);
    Execute("y");
    EXPECT_EQ(mpTrace->StepBegin(), 2);
    EXPECT_EQ(mpTrace->StepEnd(), 5);
}

// A long run keeps as many steps as the executor logs; the columns still in the chart
// keep their boxes when older columns go.
TEST_F(SimTraceTest, LongRunsKeepTheChartBounded)
{
    mSim.Executor().TraceClear(20);
    mpTrace->Reset();
    mSim.Step(300);
    EXPECT_EQ(mpTrace->StepEnd(), 301);
    EXPECT_LE(mpTrace->Samples().size(), 21);
    EXPECT_GE(mpTrace->StepBegin(), 280);
    const int items = mpTrace->Scene()->items().size();
    mSim.Step(300);
    EXPECT_EQ(mpTrace->Scene()->items().size(), items);
    const QList<QGraphicsItem*> shown = mpTrace->Scene()->items();
    for (const SimSample* column : mpTrace->Samples())
        for (SimState* box : column->OpenStates())
            EXPECT_TRUE(shown.contains(box));
    QImage image(800, 300, QImage::Format_ARGB32);
    QPainter painter(&image);
    mpTrace->Scene()->render(&painter, QRectF(), mpTrace->SceneRect());
}

TEST_F(SimTraceTest, SceneRectSpansTheFirstAndTheLastColumn)
{
    Execute("go");
    Execute("x");
    const SimSample* first = mpTrace->Samples().first();
    const SimSample* last = mpTrace->Samples().last();
    const QRectF rect = mpTrace->SceneRect();
    EXPECT_DOUBLE_EQ(rect.left(), first->pos().x() + first->boundingRect().left() - 30);
    EXPECT_DOUBLE_EQ(rect.right(), last->pos().x() + last->boundingRect().right() + 30);
    // The event row above y = 0 belongs to the chart.
    EXPECT_LT(rect.top(), -17);
}

// The drawn labels of the chart in scene coordinates: event labels, state names and the
// labels of the time rows.
QVector<QRectF> LabelRects(QGraphicsScene* scene)
{
    QVector<QRectF> rects;
    for (QGraphicsItem* item : scene->items()) {
        auto* chartItem = dynamic_cast<SimItem*>(item);
        if (!chartItem)
            continue;
        chartItem->UpdatePaths();
        if (dynamic_cast<SimEvent*>(item)) {
            rects.append(item->mapRectToScene(chartItem->mCoreRect));
        } else if (auto* box = dynamic_cast<SimState*>(item)) {
            const QRectF text = chartItem->mPaths.at(0).boundingRect();
            if (box->mFlag && !text.isEmpty()) {
                EXPECT_LE(text.right(), box->mWidth) << box->mText.toStdString();
            }
            rects.append(item->mapRectToScene(text));
        } else {
            for (int i = 2; i < chartItem->mPaths.size(); ++i)
                rects.append(item->mapRectToScene(chartItem->mPaths.at(i).boundingRect()));
        }
    }
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const QRectF& r) { return r.isEmpty(); }), rects.end());
    return rects;
}

int Overlaps(QVector<QRectF> rects)
{
    std::sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    int overlaps = 0;
    for (int i = 0; i < rects.size(); ++i)
        for (int j = i + 1; j < rects.size() && rects.at(j).left() < rects.at(i).right(); ++j)
            if (rects.at(i).intersects(rects.at(j)))
                ++overlaps;
    return overlaps;
}

// A run of events only, longer than the executor logs, with a state that lasts throughout
// and a state name longer than its boxes are wide: every name stays in the chart, whole or elided, and no label runs into
// another, five-digit step numbers included.
TEST_F(SimTraceTest, LongUntimedRunStaysReadable)
{
    AddCycle("Q", {"WaitingForMaterial", "I1"}, {"q1", "q2"});
    // R never moves: its one box outlasts every dropped column.
    AddCycle("R", {"Resting", "Running"}, {"r1", "r2"});
    mSim.Reset();
    mpTrace->Reset();
    const char* events[] = {"go", "x", "q1", "done", "y", "q2"};
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            Execute(events[i % 6]);
    };
    run(0, 1200);
    ASSERT_EQ(mpTrace->StepEnd(), 1201);
    const QRectF rect = mpTrace->Scene()->sceneRect();
    // Nothing reaches left of the first column, where no step is shown any more.
    const double first = mpTrace->Samples().first()->pos().x();
    for (QGraphicsItem* item : mpTrace->Scene()->items()) {
        if (dynamic_cast<SimState*>(item) || dynamic_cast<SimEvent*>(item)) {
            EXPECT_TRUE(rect.contains(item->sceneBoundingRect())) << static_cast<SimItem*>(item)->mText.toStdString();
            EXPECT_GE(item->sceneBoundingRect().left(), first - 2) << static_cast<SimItem*>(item)->mText.toStdString();
        }
    }

    run(1200, 10005);
    ASSERT_EQ(mpTrace->StepEnd(), 10006);
    const QVector<QRectF> labels = LabelRects(mpTrace->Scene());
    EXPECT_GT(labels.size(), 2000);
    EXPECT_EQ(Overlaps(labels), 0);
    int elided = 0;
    for (QGraphicsItem* item : mpTrace->Scene()->items()) {
        if (auto* box = dynamic_cast<SimState*>(item)) {
            EXPECT_EQ(box->toolTip(), box->mText);
            elided += box->ShownText() != box->mText;
        }
    }
    EXPECT_GT(elided, 0);
}

// However long the chart grows at the highest zoom, it stays within what a view scrolls.
TEST_F(SimTraceTest, HighZoomStaysScrollable)
{
    mpTrace->Scale(1e6);
    QSignalSpy messages(mpTrace, &SimTrace::TextMessage);
    for (int i = 0; i < 40; ++i)
        Execute(i % 2 ? "done" : "go", 1000);
    EXPECT_LE(mpTrace->Scene()->sceneRect().width(), 1e7);
    EXPECT_LT(mpTrace->Scale(), 1e6);
    EXPECT_EQ(mpTrace->StepEnd(), 41);
    EXPECT_FALSE(messages.isEmpty());
}

} // namespace
