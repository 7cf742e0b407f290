#include "simulator/simtrace.h"
#include "simulator/simtracemainwidget.h"
#include "simulator/simtracerowheader.h"

#include "simfixture.h"
#include "testmain.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

class SimTraceMainWidgetTest : public SimTest {};

struct WheelCase {
    int delta;
    double factor;
};

TEST_F(SimTraceMainWidgetTest, WheelScalesByAtMostOneNotchAndAHalf)
{
    SimTraceMainWidget view;
    view.Trace(mSim.Trace());
    Execute("go", 4);
    const WheelCase cases[] = {{120, 1.1}, {-120, 0.9}, {960, 1.2}, {-960, 0.8}, {60, 1.05}};
    for (const WheelCase& c : cases) {
        mSim.Trace()->Scale(10.0);
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.View()->viewport(), &wheel);
        EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), 10.0 * c.factor) << c.delta;
        EXPECT_TRUE(wheel.isAccepted());
    }
    EXPECT_EQ(view.View()->transform().m11(), 1.0);
}

// Without time in the chart, or with Ctrl held, the wheel zooms the whole view; the row
// names follow their rows.
TEST_F(SimTraceMainWidgetTest, WheelZoomsTheViewOfAChartWithoutTime)
{
    SimTraceMainWidget view;
    view.resize(600, 400);
    view.Trace(mSim.Trace());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 30; ++i)
        Execute(i % 2 ? "y" : "x");
    auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.View()->viewport(), &wheel);
    };
    const QVector<SimTraceRowHeader::Row> rows = view.RowHeader()->Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).mName, "M");
    EXPECT_EQ(rows.at(1).mName, "N");
    const int before = view.RowHeader()->RowAt(view.View()->mapFromScene(0, rows.at(1).mY).y() + view.View()->y());
    EXPECT_EQ(before, 1);

    turn(-120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.View()->transform().m11(), 0.9);
    EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), 10.0);
    Execute("go", 4);
    turn(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.View()->transform().m11(), 0.9 * 1.1);
    EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), 10.0);
    // The second row's name stands where the zoomed view shows the row.
    const QPoint inView = view.View()->viewport()->mapTo(&view, view.View()->mapFromScene(0, rows.at(1).mY));
    EXPECT_EQ(view.RowHeader()->RowAt(view.RowHeader()->mapFrom(&view, inView).y()), 1);
}

TEST_F(SimTraceMainWidgetTest, AttachingRecordsDetachingStops)
{
    SimTrace* trace = mSim.Trace();
    {
        SimTraceMainWidget view;
        view.Trace(trace);
        EXPECT_TRUE(trace->TraceEnabled());
        EXPECT_EQ(view.View()->scene(), trace->Scene());
        Execute("go");
        EXPECT_EQ(trace->Samples().size(), 2);
    }
    // Deleting the view leaves the recording on.
    EXPECT_TRUE(trace->TraceEnabled());
    SimTraceMainWidget view;
    view.Trace(trace);
    view.Trace(nullptr);
    EXPECT_FALSE(trace->TraceEnabled());
    EXPECT_EQ(view.View()->scene(), nullptr);
}

TEST_F(SimTraceMainWidgetTest, FollowsTheEndUnlessTheSliderIsHeld)
{
    SimTraceMainWidget view;
    view.resize(400, 300);
    view.Trace(mSim.Trace());
    view.show();
    mSim.Step(60);
    QScrollBar* bar = view.View()->horizontalScrollBar();
    EXPECT_GT(bar->value(), bar->maximum() - view.width());
    bar->setSliderDown(true);
    bar->setValue(0);
    mSim.Step(5);
    EXPECT_EQ(bar->value(), 0);
    bar->setSliderDown(false);
}

} // namespace
