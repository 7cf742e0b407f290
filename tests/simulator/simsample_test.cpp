#include "simulator/simitem.h"
#include "simulator/simsample.h"
#include "simulator/simtrace.h"

#include "simfixture.h"
#include "testmain.h"

#include "mokrel/mokstyle.h"

namespace {

// Columns fed by hand, at the default scale of 10 pixels per time unit.
class SimSampleTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        mpTrace = mSim.Trace();
        mpTrace->Clear();
    }

    const SimSample* Column(int i) const { return mpTrace->Samples().at(i); }

    SimTrace* mpTrace = nullptr;
};

TEST_F(SimSampleTest, FirstColumnKeepsRoomForItsLabel)
{
    mpTrace->AppendSample(Sample(0, 0, 3, "go"));
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    EXPECT_DOUBLE_EQ(Column(0)->EventOffset(), 100.0);
    ASSERT_TRUE(Column(0)->EventItem());
    EXPECT_DOUBLE_EQ(Column(0)->EventItem()->pos().x(), 100.0);
    EXPECT_DOUBLE_EQ(Column(0)->EventLabelEnd(), 100.0 + mpTrace->LabelHalfWidth(Event("go")));
    EXPECT_EQ(Column(0)->DurationItem()->mStep, 0);
}

TEST_F(SimSampleTest, RestrictedEventKeepsTheColumnOpen)
{
    mpTrace->RestrictEvent("x", true);
    mpTrace->Clear();
    mpTrace->AppendSample(Sample(0, 0, 2, "x"));
    TraceSample next = Sample(1, 2, 3);
    next.State.State.at(1) += 1;
    mpTrace->AppendSample(next);
    ASSERT_EQ(mpTrace->Samples().size(), 1);
    EXPECT_EQ(Column(0)->FirstStep(), 0);
    EXPECT_EQ(Column(0)->LastStep(), 1);
    EXPECT_EQ(Column(0)->EndTime(), 5);
    EXPECT_EQ(Column(0)->LastSample().State.State, Sample(0, 0, 0).State.State);
    EXPECT_EQ(Column(0)->EventItem(), nullptr);
}

TEST_F(SimSampleTest, ClosedColumnTakesOnlyItsOwnStepAgain)
{
    mpTrace->AppendSample(Sample(0, 0, 1, "go"));
    SimSample* column = mpTrace->Samples().first();
    const double offset = column->EventOffset();
    EXPECT_TRUE(column->AppendSample(Sample(0, 0, 4, "go")));
    EXPECT_DOUBLE_EQ(column->EventOffset(), offset);
    EXPECT_FALSE(column->AppendSample(Sample(1, 1, 0, "go")));
    // The same event at the next step opens a column of its own.
    mpTrace->AppendSample(Sample(1, 1, 0, "go"));
    EXPECT_EQ(mpTrace->Samples().size(), 2);
}

// A short second column pushes its label right until it meets the first label's end, and
// a line joins the two labels.
TEST_F(SimSampleTest, ShortColumnPushesItsLabel)
{
    mpTrace->AppendSample(Sample(0, 0, 0, "go"));
    mpTrace->AppendSample(Sample(1, 0, 1, "done"));
    ASSERT_EQ(mpTrace->Samples().size(), 2);
    const double go = mpTrace->LabelHalfWidth(Event("go"));
    const double done = mpTrace->LabelHalfWidth(Event("done"));
    EXPECT_DOUBLE_EQ(Column(1)->Position(), 100.0);
    EXPECT_DOUBLE_EQ(Column(1)->EventOffset(), go + done);
    EXPECT_DOUBLE_EQ(Column(1)->EventItem()->mLeft, -done);
    // Too narrow for its end time: only the start time counts for the label extent.
    EXPECT_DOUBLE_EQ(Column(1)->TimeLabelEnd(), MokStyle::TextCP("0", QPointF(0, 0)).right());
}

TEST_F(SimSampleTest, UnchangedStateKeepsOneBoxAcrossColumns)
{
    mpTrace->AppendSample(Sample(0, 0, 0, "go"));
    mpTrace->AppendSample(Sample(1, 0, 5, "done"));
    mpTrace->AppendSample(Sample(2, 5, 5));
    ASSERT_EQ(mpTrace->Samples().size(), 3);
    SimState* box = Column(0)->States().at(0);
    ASSERT_TRUE(box);
    EXPECT_EQ(Column(1)->States().at(0), nullptr);
    EXPECT_EQ(Column(2)->States().at(0), nullptr);
    EXPECT_EQ(Column(2)->OpenStates().at(0), box);
    EXPECT_FALSE(box->mFlag);
    EXPECT_DOUBLE_EQ(box->mWidth, Column(2)->Position() + Column(2)->EventOffset());
    EXPECT_EQ(box->mText, "Idle");

    // A changed state closes the box and opens a new one in the new column.
    TraceSample busy = Sample(2, 5, 5, "x");
    mpTrace->AppendSample(busy);
    TraceSample changed = Sample(3, 10, 0);
    changed.State.State.at(0) = mSim.ComponentGenerator(0)->StateIndex("Busy");
    mpTrace->AppendSample(changed);
    EXPECT_TRUE(box->mFlag);
    ASSERT_TRUE(Column(3)->States().at(0));
    EXPECT_EQ(Column(3)->States().at(0)->mText, "Busy");
    EXPECT_DOUBLE_EQ(Column(3)->States().at(0)->pos().y(), 35.0);
    EXPECT_DOUBLE_EQ(Column(3)->DurationItem()->pos().y(), 35.0 * 2 + 45);
}

} // namespace
