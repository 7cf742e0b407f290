#include "simulator/simitem.h"
#include "simulator/simtrace.h"
#include "simulator/simtracemainwidget.h"
#include "simulator/simtracerowheader.h"

#include "simfixture.h"
#include "testmain.h"
#include "userdriver.h"

#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

class SimTraceMainWidgetTest : public SimTest {
protected:
    // Shows the view at that size on the simulator's trace.
    void Show(SimTraceMainWidget& view, int width, int height)
    {
        view.resize(width, height);
        view.Trace(mSim.Trace());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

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
    Show(view, 600, 400);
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

// However long the run, turning the wheel out comes to a view of the whole chart: first
// the time axis narrows; where the labels hold the columns apart, the view shrinks. Turning
// back in restores the view before the time axis widens again.
TEST_F(SimTraceMainWidgetTest, WheelOutShowsTheWholeRun)
{
    struct Case {
        orvane::tpTime::Type delay;
        bool timeNarrows;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{200, true}}) {
        mSim.Reset();
        mSim.Trace()->Scale(10.0);
        SimTraceMainWidget view;
        Show(view, 600, 400);
        for (int i = 0; i < 300; ++i)
            Execute(i % 2 ? "y" : "x", c.delay);
        auto turn = [&](int delta) {
            QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.View()->viewport(), &wheel);
        };
        auto whole = [&] {
            return view.View()->mapFromScene(mSim.Trace()->SceneRect()).boundingRect().width() <=
                   view.View()->viewport()->width();
        };
        turn(-120);
        EXPECT_EQ(view.View()->transform().m11() < 1.0, !c.timeNarrows) << c.delay;
        if (c.timeNarrows) {
            EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), 9.0);
        }
        int notches = 1;
        for (; !whole() && notches < 300; ++notches)
            turn(-120);
        EXPECT_TRUE(whole()) << c.delay << ": " << notches << " notches";
        // Along time only: the rows keep their height.
        if (c.delay > 0) {
            EXPECT_EQ(view.View()->transform().m22(), 1.0);
        }
        EXPECT_GE(mSim.Trace()->StepEnd(), 301);

        const double scale = mSim.Trace()->Scale();
        for (int k = 0; k < 300 && view.View()->transform().m11() < 1.0; ++k)
            turn(120);
        EXPECT_EQ(mSim.Trace()->Scale(), scale) << c.delay;
        // A chart with time stops at its own size before the time axis widens again.
        if (c.delay > 0) {
            EXPECT_EQ(view.View()->transform().m11(), 1.0) << c.delay;
            turn(120);
            EXPECT_DOUBLE_EQ(mSim.Trace()->Scale(), scale * 1.1) << c.delay;
        }
    }
}

// Scrolled on, each row names at the view's left edge the state its box began with, also
// a component that never leaves its first state; at the start the boxes name themselves.
TEST_F(SimTraceMainWidgetTest, EachRowNamesItsStateAtTheLeftEdge)
{
    AddCycle("P", {"Still", "Moving"}, {"p1", "p2"});
    mSim.Reset();
    SimTraceMainWidget view;
    Show(view, 500, 400);
    for (int i = 0; i < 101; ++i)
        Execute(i % 2 ? "y" : "x");
    QScrollBar* bar = view.View()->horizontalScrollBar();
    ASSERT_GT(bar->value(), bar->minimum());
    // N is in B after the last x; the left edge lies some columns before the end.
    const QStringList atEnd = view.View()->LeftEdgeStates();
    ASSERT_EQ(atEnd.size(), 3);
    EXPECT_EQ(atEnd.at(0), "Idle");
    EXPECT_EQ(atEnd.at(2), "Still");
    QApplication::setActiveWindow(&view);
    view.View()->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return view.View()->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Home>"));
    EXPECT_EQ(view.View()->LeftEdgeStates(), (QStringList{"", "", ""}));
    ASSERT_TRUE(UserDriver::Type("<End>"));
    EXPECT_EQ(view.View()->LeftEdgeStates(), atEnd);
}

// The name at the left edge used to be drawn over the row's next box when that began just
// right of the edge ("Idle" over "Busy": "Idle usy"); it ends before that box now, elided
// or left out where there is no room, and is whole where there is.
TEST_F(SimTraceMainWidgetTest, TheLeftEdgeNameEndsBeforeTheNextBox)
{
    SimTraceMainWidget view;
    Show(view, 400, 300);
    for (int i = 0; i < 4; ++i)
        Execute(i % 2 ? "done" : "go", 20);
    SimTraceView* chart = view.View();
    QScrollBar* bar = chart->horizontalScrollBar();
    bool whole = false;
    bool shortened = false;
    for (int value = bar->minimum(); value <= bar->maximum(); value += 2) {
        bar->setValue(value);
        const double left = chart->mapToScene(QPoint(0, 0)).x();
        const QVector<const SimState*> boxes = mSim.Trace()->StatesAtPosition(left);
        const QVector<SimTraceView::EdgeLabel> labels = chart->LeftEdgeLabels();
        ASSERT_EQ(labels.size(), boxes.size());
        const SimState* box = boxes.at(0);
        if (!box || !box->mFlag || box->scenePos().x() + 6 >= left)
            continue;
        const int next = chart->mapFromScene(QPointF(box->scenePos().x() + box->mWidth, 0)).x();
        const QString& text = labels.at(0).mText;
        if (!text.isEmpty()) {
            EXPECT_LT(labels.at(0).mRect.right(), next) << value << " " << text.toStdString();
        }
        whole = whole || text == box->mText;
        shortened = shortened || text != box->mText;
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(shortened);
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
