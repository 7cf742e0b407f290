#include "simulator/simwidget.h"

#include "simpanelfixture.h"
#include "testmain.h"
#include "userdriver.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <string>

namespace {

// The components' names from top to bottom.
std::string Names(const QTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << (table->item(row, 0) ? table->item(row, 0)->text() : QString());
    return names.join(' ').toStdString();
}

// The System State table lists the components in the order of the pool, which the trace,
// the log and the conditions share, until the user clicks a header; that sort then stays
// through the steps.
TEST_F(SimWidgetTest, StateTableKeepsThePoolOrderUntilAHeaderIsClicked)
{
    AddGenerator("Aux", NewCycle("Aux", "a", "f"), true, false);
    Animate(false, true);
    ASSERT_EQ(mSim.ComponentNames().join(QLatin1Char(' ')).toStdString(), "P1 P2 Aux");
    mSim.resize(400, 600);
    mSim.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mSim));
    auto* table = mSim.findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    EXPECT_EQ(Names(table), "P1 P2 Aux");
    EXPECT_EQ(header->sortIndicatorSection(), -1);

    QPushButton* step = nullptr;
    for (QPushButton* button : mSim.findChildren<QPushButton*>())
        if (button->text() == "Step")
            step = button;
    ASSERT_NE(step, nullptr);
    QTest::mouseClick(step, Qt::LeftButton);
    ASSERT_TRUE(UserDriver::WaitFor([&] { return mSim.StepTimeText() == "1"; }, 5000));
    EXPECT_EQ(Names(table), "P1 P2 Aux");

    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    clickHeader(0);
    EXPECT_EQ(Names(table), "Aux P1 P2");
    QTest::mouseClick(step, Qt::LeftButton);
    ASSERT_TRUE(UserDriver::WaitFor([&] { return mSim.StepTimeText() == "2"; }, 5000));
    EXPECT_EQ(Names(table), "Aux P1 P2");
    clickHeader(0);
    EXPECT_EQ(Names(table), "P2 P1 Aux");
}

} // namespace
