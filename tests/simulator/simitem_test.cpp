#include "simulator/simitem.h"

#include "testmain.h"

#include "mokrel/mokstyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <set>

namespace {

class SimItemTest : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9)); }
};

// The x of every vertical stroke from y = -3 to 3 (the ticks) of a path.
std::set<double> Ticks(const QPainterPath& path)
{
    std::set<double> xs;
    for (int i = 0; i + 1 < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i);
        const QPainterPath::Element b = path.elementAt(i + 1);
        if (a.isMoveTo() && b.isLineTo() && a.x == b.x && a.y == -3 && b.y == 3)
            xs.insert(a.x);
    }
    return xs;
}

TEST_F(SimItemTest, EventLabelIsAHexagonAroundTheName)
{
    SimEvent event;
    event.mText = QStringLiteral("alpha_1");
    const double w = MokStyle::TextCP(event.mText, QPointF(0, 0)).width() + 20;
    EXPECT_EQ(event.LabelRect(), QRectF(-w / 2, -15, w, 30));
    event.mHalfWidth = w / 2;
    event.UpdateGeometry();
    EXPECT_EQ(event.boundingRect(), QRectF(-w / 2 - 2, -17, w + 4, 34));
    event.UpdatePaths();
    EXPECT_EQ(event.boundingRect(), QRectF(-w / 2 - 2, -17, w + 4, 34));
    EXPECT_DOUBLE_EQ(event.mWidth, w / 2);
    ASSERT_EQ(event.mPaths.size(), 2);
    EXPECT_EQ(event.mPens.at(0).style(), Qt::NoPen);
    EXPECT_EQ(event.mBrushes.at(1).style(), Qt::NoBrush);

    // A line to the left end the column asks for.
    event.mLeft = -80;
    event.UpdatePaths();
    EXPECT_DOUBLE_EQ(event.mExtentRect.left(), -80);
    EXPECT_DOUBLE_EQ(event.mExtentRect.right(), w / 2);
    EXPECT_TRUE(event.mPaths.at(1).intersects(QRectF(-79, -0.5, 1, 1)));
}

TEST_F(SimItemTest, StateBoxIsOpenWhileTheStateLasts)
{
    SimState state;
    state.mText = QStringLiteral("Busy");
    state.mWidth = 50;
    state.UpdatePaths();
    const QRectF open = state.mPaths.at(1).controlPointRect();
    EXPECT_EQ(open, QRectF(1, -15, 68, 30));
    EXPECT_EQ(state.mPaths.at(1).elementCount(), 4);
    state.mFlag = true;
    state.UpdatePaths();
    EXPECT_EQ(state.mPaths.at(1).controlPointRect(), QRectF(1, -15, 48, 30));
    EXPECT_EQ(state.mPaths.at(1).elementCount(), 5);
    state.UpdateGeometry();
    EXPECT_EQ(state.boundingRect(), QRectF(-2, -17, 54, 34));

    // Too narrow for even an ellipsis: neither box nor name, the tool tip names it.
    state.mWidth = 2;
    state.UpdatePaths();
    EXPECT_TRUE(state.mPaths.at(1).isEmpty());
    EXPECT_TRUE(state.mPaths.at(0).isEmpty());
}

struct TickCase {
    orvane::tpTime::Type start;
    double width;
    double scale;
    int interval;
    bool duration;
    std::set<double> ticks;  // the axis ends included
};

TEST_F(SimItemTest, TimeRowTicksAtMultiplesOfTheInterval)
{
    const TickCase cases[] = {
        {0, 100, 10, 1, true, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {7, 30, 1, 10, true, {0, 3, 13, 23, 30, 33}},
        // No duration: a 20 pixel axis without end tick, one tick nearest the start.
        {12, 0, 10, 10, false, {-20, 0}},
    };
    for (const TickCase& c : cases) {
        SimDuration row;
        row.mStartTime = c.start;
        row.mWidth = c.width;
        row.mScale = c.scale;
        row.mTickInterval = c.interval;
        row.mFlag = c.duration;
        row.UpdatePaths();
        EXPECT_EQ(Ticks(row.mPaths.at(0)), c.ticks) << c.start;
        EXPECT_EQ(row.mPaths.at(1).isEmpty(), c.width == 0) << c.start;
    }
}

TEST_F(SimItemTest, TimeRowDropsLabelsWithoutRoom)
{
    SimDuration row;
    row.mStartTime = 1000;
    row.mScale = 1;
    row.mWidth = 50;
    row.mFlag = true;
    row.UpdatePaths();
    // Without a predecessor's limit no start label; the end label needs 20 pixels more
    // than its own width.
    EXPECT_TRUE(row.mPaths.at(2).isEmpty());
    const double endWidth = MokStyle::TextCP("1050", QPointF(50, 10)).width();
    EXPECT_EQ(row.mPaths.at(3).isEmpty(), !(50 - 20 > endWidth));
    row.mLabelLimit = -100;
    row.mStep = 4;
    row.mRight = 70;
    row.UpdatePaths();
    EXPECT_FALSE(row.mPaths.at(2).isEmpty());
    EXPECT_FALSE(row.mPaths.at(4).isEmpty());
    EXPECT_GE(row.mExtentRect.right(), 70);

    // Painting draws every path once and empties the lists.
    QImage image(200, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    row.paint(&painter, &option, nullptr);
    EXPECT_TRUE(row.mPaths.isEmpty());
}

} // namespace
