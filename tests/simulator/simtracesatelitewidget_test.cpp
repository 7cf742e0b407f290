#include "simulator/simtrace.h"
#include "simulator/simtracesatelitewidget.h"

#include "simfixture.h"
#include "testmain.h"

#include <QCheckBox>
#include <QTableWidget>

namespace {

class SimTraceSateliteWidgetTest : public SimTest {
protected:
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
    EXPECT_EQ(events, (QStringList{"done", "go", "x", "y"}));
    EXPECT_EQ(pane.ComponentsTable()->item(0, 0)->text(), "M");
    EXPECT_EQ(pane.ComponentsTable()->item(1, 0)->text(), "N");
    const Qt::ItemFlags flags = pane.EventsTable()->item(0, 0)->flags();
    EXPECT_TRUE(flags & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(flags & Qt::ItemIsEditable);
    EXPECT_FALSE(pane.EnableBox()->isChecked());
}

// Unchecking restricts the trace; the lists are filled anew once the table has finished
// reporting, and keep the mark.
TEST_F(SimTraceSateliteWidgetTest, UncheckingRestrictsAndSurvivesTheRefill)
{
    SimTrace* trace = mSim.Trace();
    trace->TraceEnable(true);
    SimTraceSateliteWidget pane;
    pane.Trace(trace);
    Execute("go");
    QTableWidgetItem* go = Row(pane.EventsTable(), "go");
    ASSERT_TRUE(go);
    go->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(trace->EventRestricted("go"));
    EXPECT_EQ(trace->Samples().size(), 1);
    EXPECT_EQ(Row(pane.EventsTable(), "go"), go);
    ProcessEvents();
    ASSERT_TRUE(Row(pane.EventsTable(), "go"));
    EXPECT_EQ(Row(pane.EventsTable(), "go")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(pane.EnableBox()->isChecked());

    Row(pane.ComponentsTable(), "N")->setCheckState(Qt::Unchecked);
    EXPECT_EQ(trace->ShownComponents(), QList<int>{0});
    ProcessEvents();
    EXPECT_EQ(Row(pane.ComponentsTable(), "N")->checkState(), Qt::Unchecked);

    // The check box switches the recording.
    pane.EnableBox()->click();
    EXPECT_FALSE(trace->TraceEnabled());
}

} // namespace
