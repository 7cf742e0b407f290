/*
 * Tests the statistics object that counts the simulator's conditions, the main view that shows one
 * pair of charts per condition, and the side pane with its enable box and condition-set editor.
 * The fixture's helper puts three conditions into the simulator and resets it, and the tests then
 * read the set back from the executor. The checks cover the reset and update signals as the switch
 * changes, rows in the executor's order with disabled conditions left out, views switching
 * statistics on and off, the editor following the set through Clear, Quit and Reset, reverted
 * steps giving back their figures, and presses on a chart naming their condition.
 */
#include "simulator/simconditionseteditor.h"
#include "simulator/simdensitywidget.h"
#include "simulator/simstatistics.h"
#include "simulator/simstatisticsmainwidget.h"
#include "simulator/simstatisticssatelitewidget.h"

#include "simfixture.h"
#include "testmain.h"

#include "mokrel/mokwidget.h"
#include "orvane/sim/simconditionset.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// Adds only DefineConditions; a test that calls it gets a simulator that has been reset with the
// new set.
class SimStatisticsTest : public SimTest {
protected:
    // Conditions c1, c2 and c3, c2 disabled; c1 holds while M is Busy.
    void DefineConditions()
    {
        orvane::SimConditionSet conditions;
        for (const char* name : {"c1", "c2", "c3"}) {
            orvane::SimConditionAttribute condition;
            condition.Enabled(std::string(name) != "c2");
            // Insert returns the new condition's index and Attribute(index, value) stores the
            // attribute there, so only c2 ends up disabled.
            conditions.Attribute(conditions.Insert(name), condition);
        }
        // busy is held by value, so the Busy state set takes effect only through the write-back
        // below; component 0 is M.
        orvane::SimConditionAttribute busy = conditions.Attribute(conditions.Index("c1"));
        orvane::IndexSet states;
        states.Insert(mSim.ComponentGenerator(0)->StateIndex("Busy"));
        busy.StateSet(0, states);
        conditions.Attribute(conditions.Index("c1"), busy);
        mSim.Conditions(conditions);
        mSim.Reset();
    }
};

// With statistics off, Update emits nothing, but Reset still emits NotifyReset; switching on emits
// no reset, and switching off emits one, taking the count from 1 to 2.
TEST_F(SimStatisticsTest, SignalsFollowTheSwitch)
{
    SimStatistics statistics(&mSim);
    EXPECT_EQ(statistics.Name(), "Statistics");
    EXPECT_EQ(statistics.type(), TypeSimStatistics);
    QSignalSpy updates(&statistics, &SimStatistics::NotifyUpdate);
    QSignalSpy resets(&statistics, &SimStatistics::NotifyReset);
    EXPECT_FALSE(statistics.StatisticsEnabled());
    statistics.Update();
    statistics.Reset();
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(resets.count(), 1);

    statistics.StatisticsEnable(true);
    EXPECT_EQ(resets.count(), 1);
    statistics.Update();
    EXPECT_EQ(updates.count(), 1);
    statistics.StatisticsEnable(false);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(SimStatisticsTest, OneRowPerEnabledConditionInTheExecutorsOrder)
{
    SimStatisticsMainWidget view;
    view.Statistics(mSim.Statistics());
    // Before any condition exists, the view's single row is the label that explains why it is
    // empty.
    ASSERT_EQ(view.Rows().size(), 1);
    auto* label = qobject_cast<QLabel*>(view.Rows().first());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "No conditions defined/enabled/initialised");
    view.Update();

    DefineConditions();
    // Two rows rather than three, because c2 is disabled; their order and indices come from the
    // executor's set.
    ASSERT_EQ(view.Rows().size(), 2);
    const orvane::SimConditionSet& conditions = mSim.Executor().Conditions();
    const auto* first = qobject_cast<SimConditionStatisticsWidget*>(view.Rows().at(0));
    const auto* second = qobject_cast<SimConditionStatisticsWidget*>(view.Rows().at(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ConditionIndex(), conditions.Index("c1"));
    EXPECT_EQ(second->ConditionIndex(), conditions.Index("c3"));
    EXPECT_EQ(first->Name(), "c1");
    EXPECT_EQ(second->Name(), "c3");

    // Each step redraws the charts from compiled copies.
    for (int i = 0; i < 6; ++i)
        Execute(i % 2 ? "done" : "go", 2);
    EXPECT_FALSE(first->LeftChart()->Scene()->items().isEmpty());
    // Six steps later the executor's own c1 duration density still has no entries, so drawing the
    // charts has not compiled it in place.
    EXPECT_EQ(mSim.Executor().Condition(conditions.Index("c1")).mDurationDensity.Entries().size(), 0u);
}

TEST_F(SimStatisticsTest, ViewsSwitchTheStatistics)
{
    SimStatistics* statistics = mSim.Statistics();
    {
        SimStatisticsMainWidget view;
        view.Statistics(statistics);
        SimStatisticsSateliteWidget pane;
        pane.Statistics(statistics);
        // Attaching the views switches statistics on without an explicit enable; once both go out
        // of scope, it is off again.
        EXPECT_TRUE(statistics->StatisticsEnabled());
        EXPECT_TRUE(pane.EnableBox()->isChecked());
        pane.EnableBox()->click();
        EXPECT_FALSE(statistics->StatisticsEnabled());
        EXPECT_FALSE(pane.EnableBox()->isChecked());
        pane.EnableBox()->click();
        EXPECT_TRUE(statistics->StatisticsEnabled());
    }
    EXPECT_FALSE(statistics->StatisticsEnabled());
}

// The editor edits the simulator's set in place and takes it up again when the simulator
// replaces it, so that an edit never writes an old copy back.
TEST_F(SimStatisticsTest, EditorFollowsTheSimulatorsConditions)
{
    SimConditionSetEditor::Register();
    SimStatisticsSateliteWidget pane;
    pane.Statistics(mSim.Statistics());
    auto* editor = qobject_cast<SimConditionSetEditor*>(pane.Editor()->View());
    ASSERT_TRUE(editor);
    QSignalSpy modified(&mSim, &SimWidget::NotifyModified);
    // UserAdd writes to the simulator's set directly, which shows up as one NotifyModified.
    editor->UserAdd();
    ProcessEvents();
    EXPECT_EQ(mSim.Conditions()->Size(), 1u);
    EXPECT_EQ(modified.count(), 1);

    DefineConditions();
    ProcessEvents();
    EXPECT_EQ(editor->Table()->rowCount(), 3);
    mSim.Clear();
    ProcessEvents();
    EXPECT_EQ(editor->Table()->rowCount(), 0);
    editor->UserAdd();
    ProcessEvents();
    // One condition rather than four: after Clear the editor works on the emptied set and does not
    // write the earlier three back.
    EXPECT_EQ(mSim.Conditions()->Size(), 1u);
}

// Going back and stepping again to the same place gives the figures of the straight run.
TEST_F(SimStatisticsTest, RevertTakesBackTheFiguresOfTheRevertedSteps)
{
    DefineConditions();
    const orvane::Idx c1 = mSim.Executor().Conditions().Index("c1");
    auto figures = [&] {
        std::vector<long long> counts;
        for (orvane::SampledDensityFunction d : {mSim.Executor().Condition(c1).mDurationDensity,
                                                 mSim.Executor().Condition(c1).mPeriodDensity}) {
            d.Compile();
            counts.push_back(d.Count());
            counts.push_back(d.MaxSample());
        }
        return counts;
    };
    // Ten go/done pairs lasting 3 and 5 time units; the expected {10, 5, 9, 8} are the count and
    // largest sample of the duration density and then of the period density, where 8 = 3 + 5.
    for (int i = 0; i < 20; ++i)
        Execute(i % 2 ? "done" : "go", i % 2 ? 5 : 3);
    const std::vector<long long> straight = figures();
    EXPECT_EQ(straight, (std::vector<long long>{10, 5, 9, 8}));
    // Back(-2) goes from step 20 to 18, and the same two events with the same times are then
    // executed again.
    mSim.Back(-2);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 18);
    Execute("go", 3);
    Execute("done", 5);
    EXPECT_EQ(figures(), straight);
}

// Before the first Init of a loaded project the simulator has no components: the editor
// says why its rows read #1 and state numbers, and names them once the simulator is reset.
TEST_F(SimStatisticsTest, EditorNamesEveryComponentOrSaysWhyItCannot)
{
    // A second component P gives the states table three rows, with P's name in the last one.
    AddCycle("P", {"Up", "Down"}, {"rise", "fall"});
    mSim.Reset();
    DefineConditions();
    SimConditionSetEditor::Register();
    SimStatisticsSateliteWidget pane;
    pane.Statistics(mSim.Statistics());
    pane.resize(400, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* editor = qobject_cast<SimConditionSetEditor*>(pane.Editor()->View());
    ASSERT_TRUE(editor);
    editor->Table()->setCurrentCell(0, 0);
    ProcessEvents();
    QTableWidget* states = editor->StatesTable();
    ASSERT_EQ(states->rowCount(), 3);
    EXPECT_FALSE(editor->Hint()->isVisible());
    EXPECT_EQ(states->item(2, 0)->text(), "P");
    EXPECT_EQ(states->item(0, 1)->text(), "Busy");
    // All three rows in view.
    EXPECT_LE(states->visualRect(states->model()->index(2, 0)).bottom(), states->viewport()->height());

    // After Quit the simulator has no components; attaching the editor again shows the hint and
    // the numbered row name until Reset brings the names back.
    mSim.Quit();
    editor->Simulator(&mSim);
    ProcessEvents();
    EXPECT_TRUE(editor->Hint()->isVisible());
    editor->Table()->setCurrentCell(0, 0);
    EXPECT_EQ(states->item(0, 0)->text(), "#1");
    mSim.Reset();
    ProcessEvents();
    EXPECT_FALSE(editor->Hint()->isVisible());
    editor->Table()->setCurrentCell(0, 0);
    EXPECT_EQ(states->item(0, 0)->text(), "M");
}

TEST_F(SimStatisticsTest, PressOnAChartReportsItsCondition)
{
    DefineConditions();
    SimStatisticsMainWidget view;
    view.Statistics(mSim.Statistics());
    // QSignalSpy can only record orvane::Idx arguments once the type is registered.
    qRegisterMetaType<orvane::Idx>("orvane::Idx");
    QSignalSpy presses(&view, &SimStatisticsMainWidget::MousePressCondition);
    auto* row = qobject_cast<SimConditionStatisticsWidget*>(view.Rows().at(1));
    ASSERT_TRUE(row);
    view.resize(600, 400);
    view.show();
    // Row 1 holds c3, because c2 is disabled, so the press must report c3's index.
    QTest::mouseClick(row->RightChart()->viewport(), Qt::LeftButton);
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.first().first().value<orvane::Idx>(), mSim.Executor().Conditions().Index("c3"));
}

} // namespace
