/*
 * Tests the side pane that lists a trace's events and components as checkable rows and turns their
 * ticks into restrictions on the SimTrace it is attached to. Unticking a row restricts the trace
 * at once. The tables are filled anew only once pending events are processed, and the ticks
 * survive that refill. A check box in the pane switches the recording. One test drives the pane by
 * keyboard beside a main chart on the same trace.
 */
#include "simulator/simtrace.h"
#include "simulator/simtracesatelitewidget.h"

#include "simfixture.h"
#include "testmain.h"
#include "userdriver.h"

#include "simulator/simtracemainwidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <QCheckBox>
#include <QTableWidget>

namespace {

class SimTraceSateliteWidgetTest : public SimTest {
protected:
    // Finds a row by its exact text: null when no cell matches, the first match when several do,
    // so callers check it before use.
    QTableWidgetItem* Row(QTableWidget* table, const QString& name)
    {
        const QList<QTableWidgetItem*> found = table->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(SimTraceSateliteWidgetTest, ListsEventsSortedAndComponentsInOrder)
{
    SimTraceSateliteWidget pane;
    pane.Trace(mSim.Trace());
    QStringList events;
    for (int row = 0; row < pane.EventsTable()->rowCount(); ++row)
        events.append(pane.EventsTable()->item(row, 0)->text());
    // The fixture's events come out sorted by name, while the components keep their order in the
    // trace.
    EXPECT_EQ(events, (QStringList{"done", "go", "x", "y"}));
    EXPECT_EQ(pane.ComponentsTable()->item(0, 0)->text(), "M");
    EXPECT_EQ(pane.ComponentsTable()->item(1, 0)->text(), "N");
    const Qt::ItemFlags flags = pane.EventsTable()->item(0, 0)->flags();
    EXPECT_TRUE(flags & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(flags & Qt::ItemIsEditable);
    // Attaching the pane to the trace does not by itself tick the recording box.
    EXPECT_FALSE(pane.EnableBox()->isChecked());
}

// Unchecking restricts the trace; the lists are filled anew once the table has finished
// reporting, and keep the mark.
TEST_F(SimTraceSateliteWidgetTest, UncheckingRestrictsAndSurvivesTheRefill)
{
    SimTrace* trace = mSim.Trace();
    // Recording is on before the step, so executing go leaves samples that the restriction can
    // then drop.
    trace->TraceEnable(true);
    SimTraceSateliteWidget pane;
    pane.Trace(trace);
    Execute("go");
    QTableWidgetItem* go = Row(pane.EventsTable(), "go");
    ASSERT_TRUE(go);
    go->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(trace->EventRestricted("go"));
    EXPECT_EQ(trace->Samples().size(), 1);
    // Right after the tick the row is still the same item: the refill waits for the event loop,
    // which ProcessEvents runs next.
    EXPECT_EQ(Row(pane.EventsTable(), "go"), go);
    ProcessEvents();
    ASSERT_TRUE(Row(pane.EventsTable(), "go"));
    EXPECT_EQ(Row(pane.EventsTable(), "go")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(pane.EnableBox()->isChecked());

    Row(pane.ComponentsTable(), "N")->setCheckState(Qt::Unchecked);
    // Unticking N leaves only component index 0, M, shown.
    EXPECT_EQ(trace->ShownComponents(), QList<int>{0});
    ProcessEvents();
    EXPECT_EQ(Row(pane.ComponentsTable(), "N")->checkState(), Qt::Unchecked);

    // The check box switches the recording.
    pane.EnableBox()->click();
    EXPECT_FALSE(trace->TraceEnabled());
}

// After a run, unticking an event with the keyboard in the open trace window draws the
// chart anew from the first step; ticking it again brings its labels back.
TEST_F(SimTraceSateliteWidgetTest, KeyboardRestrictionAfterARunKeepsTheHistory)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* chart = new SimTraceMainWidget;
    auto* pane = new SimTraceSateliteWidget;
    layout->addWidget(chart);
    layout->addWidget(pane);
    chart->Trace(mSim.Trace());
    pane->Trace(mSim.Trace());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 40; ++i)
        Execute(i % 2 ? "y" : "x");
    SimTrace* trace = mSim.Trace();
    // Forty steps plus the sample of the initial state give 41 samples.
    ASSERT_EQ(trace->Samples().size(), 41);

    QTableWidget* events = pane->EventsTable();
    QApplication::setActiveWindow(&window);
    events->setFocus();
    events->setCurrentItem(Row(events, "x"));
    ASSERT_TRUE(UserDriver::WaitFor([&] { return events->hasFocus(); }, 5000));
    // A space typed on the current item toggles its tick, as a user would.
    ASSERT_TRUE(UserDriver::Type(" "));
    EXPECT_TRUE(trace->EventRestricted("x"));
    EXPECT_EQ(trace->StepBegin(), 0);
    EXPECT_EQ(trace->StepEnd(), 41);
    // The restriction keeps the step range 0 to 41 but drops the samples of x: i = 0, 2, …, 38
    // gives 20 x steps, and 41 − 20 = 21.
    EXPECT_EQ(trace->Samples().size(), 21);
    // The table is refilled after the event loop runs, so the test waits until a new x row exists
    // and shows it unticked.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return Row(pane->EventsTable(), "x") &&
                                                  Row(pane->EventsTable(), "x")->checkState() == Qt::Unchecked; }));

    events->setFocus();
    events->setCurrentItem(Row(events, "x"));
    ASSERT_TRUE(UserDriver::WaitFor([&] { return events->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type(" "));
    EXPECT_FALSE(trace->EventRestricted("x"));
    EXPECT_EQ(trace->Samples().size(), 41);
}

} // namespace
