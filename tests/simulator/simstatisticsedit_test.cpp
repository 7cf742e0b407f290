#include "simulator/simconditionseteditor.h"
#include "simulator/simstatistics.h"
#include "simulator/simstatisticsmainwidget.h"
#include "simulator/simstatisticssatelitewidget.h"

#include "simfixture.h"
#include "testmain.h"
#include "userdriver.h"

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
// the simulator's conditions c1, c2 and c3.
class SimStatisticsEditTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        orvane::SimConditionSet conditions;
        for (const char* name : {"c1", "c2", "c3"}) {
            orvane::SimConditionAttribute condition;
            condition.Enabled(true);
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

} // namespace
