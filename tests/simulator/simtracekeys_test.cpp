/*
 * Checks, by typing keys through the user driver, that Home and End move the trace chart's
 * horizontal scroll bar to its minimum and maximum, while Right still scrolls by itself.
 */
#include "simulator/simtrace.h"
#include "simulator/simtracemainwidget.h"

#include "simfixture.h"
#include "testmain.h"
#include "userdriver.h"

#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>

namespace {

class SimTraceKeysTest : public SimTest {};

// Home and End on the chart scroll to its start and its end; other keys stay the view's.
TEST_F(SimTraceKeysTest, HomeAndEndScrollToTheStartAndTheEnd)
{
    SimTraceMainWidget view;
    view.resize(400, 300);
    view.Trace(mSim.Trace());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Sixty steps make the chart wider than the 400-pixel view, so the bar has a range and minimum
    // and maximum differ.
    mSim.Step(60);
    QScrollBar* bar = view.View()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), bar->minimum());
    QApplication::setActiveWindow(&view);
    view.View()->setFocus();
    // Keys typed before the view holds focus would go to another widget, so the test waits up to
    // 5000 ms for the focus.
    ASSERT_TRUE(UserDriver::WaitFor([&] { return view.View()->hasFocus(); }, 5000));

    ASSERT_TRUE(UserDriver::Type("<Home>"));
    EXPECT_EQ(bar->value(), bar->minimum());
    ASSERT_TRUE(UserDriver::Type("<Right>"));
    EXPECT_GT(bar->value(), bar->minimum());
    ASSERT_TRUE(UserDriver::Type("<End>"));
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_TRUE(UserDriver::Type("<Home>"));
    EXPECT_EQ(bar->value(), bar->minimum());
}

} // namespace
