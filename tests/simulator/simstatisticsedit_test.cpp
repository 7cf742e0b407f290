#include "simulator/simconditionseteditor.h"
#include "simulator/simstatistics.h"
#include "simulator/simstatisticsmainwidget.h"
#include "simulator/simstatisticssatelitewidget.h"

#include "simfixture.h"
#include "simlogevents.h"
#include "testmain.h"
#include "userdriver.h"
#include "../workspace/signalrecorder.h"

#include "mokrel/mokwidget.h"
#include "orvane/sim/simconditionset.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>

namespace {

// The conditions whose charts the window shows.
std::string RowNames(const SimStatisticsMainWidget& view)
{
    QStringList names;
    for (QWidget* row : view.Rows())
        if (auto* condition = qobject_cast<SimConditionStatisticsWidget*>(row))
            names << condition->Name();
    return names.join(' ').toStdString();
}

// The statistics window as the user has it: the charts, and beside them the editor of
// the simulator's conditions c1 (M is Busy), c2 and c3.
class SimStatisticsEditTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        orvane::SimConditionSet conditions;
        for (const char* name : {"c1", "c2", "c3"}) {
            orvane::SimConditionAttribute condition;
            condition.Enabled(true);
            if (name == std::string("c1")) {
                orvane::IndexSet busy;
                busy.Insert(mSim.ComponentGenerator(0)->StateIndex("Busy"));
                condition.StateSet(0, busy);
            }
            conditions.Attribute(conditions.Insert(name), condition);
        }
        mSim.Conditions(conditions);
        mSim.Reset();
        SimConditionSetEditor::Register();
        mpPane = std::make_unique<SimStatisticsSateliteWidget>();
        mView.Statistics(mSim.Statistics());
        mpPane->Statistics(mSim.Statistics());
        mView.show();
        mpPane->resize(400, 600);
        mpPane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mpPane.get()));
        ASSERT_NE(mpPane->Editor(), nullptr);
        mpEditor = qobject_cast<SimConditionSetEditor*>(mpPane->Editor()->View());
        ASSERT_NE(mpEditor, nullptr);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return mpEditor->Table()->rowCount() == 3; }, 5000));
    }

    QWidget* Button(const QString& text) const
    {
        for (QPushButton* button : mpPane->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    void DeleteCondition(int row)
    {
        QTableWidget* table = mpEditor->Table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(table->model()->index(row, 0)).center());
        ASSERT_EQ(table->currentRow(), row);
        QTest::mouseClick(Button("Delete"), Qt::LeftButton);
    }

    // Toggles the check box of a condition's row in that column with the keyboard.
    void Toggle(int row, int column)
    {
        QTableWidget* table = mpEditor->Table();
        const Qt::CheckState before = table->item(row, column)->checkState();
        QApplication::setActiveWindow(mpPane.get());
        table->setFocus();
        ASSERT_TRUE(UserDriver::WaitFor([&] { return table->hasFocus(); }, 5000));
        table->setCurrentCell(row, column);
        ASSERT_TRUE(UserDriver::Type(" "));
        // The editor shows the edit once it has refilled its table.
        ASSERT_TRUE(UserDriver::WaitFor([&] { return table->item(row, column)->checkState() != before; }, 5000));
    }

    long long Held(const char* condition)
    {
        const orvane::DeviceExecutor& executor = mSim.Executor();
        const orvane::Idx index = executor.Conditions().Index(condition);
        orvane::SampledDensityFunction density = executor.Condition(index).mDurationDensity;
        density.Compile();
        return density.Count();
    }

    SimStatisticsMainWidget mView;
    // Made once the editor is registered.
    std::unique_ptr<SimStatisticsSateliteWidget> mpPane;
    SimConditionSetEditor* mpEditor = nullptr;
};

// A deleted condition's charts go at once, not at the next step, and the next steps draw
// the others' charts from their own figures; undoing the delete brings its charts back.
TEST_F(SimStatisticsEditTest, DeletedConditionLosesItsChartsAtOnce)
{
    ASSERT_EQ(RowNames(mView), "c1 c2 c3");
    DeleteCondition(1);
    EXPECT_EQ(RowNames(mView), "c1 c3");
    ASSERT_TRUE(UserDriver::WaitFor([&] { return mpEditor->Table()->rowCount() == 2; }, 5000));
    Execute("go", 2);
    const orvane::SimConditionSet& executed = mSim.Executor().Conditions();
    ASSERT_EQ(mView.Rows().size(), 2);
    EXPECT_EQ(qobject_cast<SimConditionStatisticsWidget*>(mView.Rows().at(1))->ConditionIndex(), executed.Index("c3"));

    QApplication::setActiveWindow(mpPane.get());
    mpEditor->Table()->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return mpEditor->Table()->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+Z>"));
    EXPECT_EQ(RowNames(mView), "c1 c2 c3");

    // Deleting them all leaves the label that says so.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(UserDriver::WaitFor([&] { return mpEditor->Table()->rowCount() == 3 - i; }, 5000));
        DeleteCondition(0);
    }
    ASSERT_EQ(mView.Rows().size(), 1);
    EXPECT_TRUE(RowNames(mView).empty());
}

// Unticking a condition's Enabled box used to throw the run away at the next step; it
// only stops counting that condition now, and ticking it again counts it from the current
// step, each said at once. A break condition, on which the run depends, still starts the
// run again at the next step, which names it and what was dropped.
TEST_F(SimStatisticsEditTest, TheEnabledBoxKeepsTheRunABreakStartsItAgain)
{
    const QString log = TestTempDir() + "/conditions.log";
    mSim.LogFile(log);
    mSim.Reset();
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    SignalRecorder status(mSim.Statistics(), &WspItem::StatusMessage);
    Execute("go", 1);
    Execute("done", 3);
    Execute("go", 1);
    ASSERT_EQ(Held("c1"), 1);

    Toggle(1, 2);
    EXPECT_EQ(RowNames(mView), "c1 c3");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back().at(0).toString(), "c2 no longer counted: the simulation goes on");
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.back().at(0).toString(), "c2 no longer counted: the simulation goes on");
    EXPECT_EQ(mSim.Executor().CurrentStep(), 3);
    Execute("done", 2);
    EXPECT_EQ(Held("c1"), 2);
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 5);
    EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");

    Toggle(1, 2);
    EXPECT_EQ(RowNames(mView), "c1 c2 c3");
    EXPECT_EQ(messages.back().at(0).toString(), "Statistics of c2 start at step 5: the simulation goes on");
    EXPECT_EQ(Held("c1"), 2);

    const int said = messages.size();
    Toggle(2, 3);
    EXPECT_EQ(messages.size(), said);
    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(messages.back().at(0).toString(),
              "Break condition c3 changed: the simulation starts again, 5 steps dropped. Simulation: done");
    mSim.LogFile(QString());
    const QStringList events = SimLogEvents(log);
    ASSERT_EQ(events.size(), 8) << events.join(' ').toStdString();
    EXPECT_EQ(events.at(0), "reset");
    EXPECT_EQ(events.at(6), "reset");
}

} // namespace
