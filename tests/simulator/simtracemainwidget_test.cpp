#include "simulator/simtrace.h"
#include "simulator/simtracemainwidget.h"

#include "simfixture.h"
#include "testmain.h"

#include <QGraphicsView>
#include <QScrollBar>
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
    const WheelCase cases[] = {{120, 1.1}, {-120, 0.9}, {960, 1.2}, {-960, 0.8}, {60, 1.05}};
    for (const WheelCase& c : cases) {
        mSim.Trace()->Scale(10.0);
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.View()->viewport(), &wheel);
        EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), 10.0 * c.factor) << c.delta;
        EXPECT_TRUE(wheel.isAccepted());
    }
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
