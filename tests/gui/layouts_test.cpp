/*
 * Checks how FlowLayout wraps items into rows and TableLayout sets them in equal-width columns, by
 * filling each with fixed-size spacers and reading back each item's top-left corner and size after
 * setGeometry.
 */
#include "gui/flowlayout.h"
#include "gui/tablelayout.h"

#include <gtest/gtest.h>

#include <QSpacerItem>

namespace {

// Fixed policies in both directions keep each spacer at the size given, so expected geometries
// follow straight from the list.
void AddFixed(QLayout& layout, const QList<QSize>& sizes)
{
    for (const QSize& size : sizes)
        layout.addItem(new QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
}

QList<QPoint> Positions(const QLayout& layout)
{
    QList<QPoint> positions;
    for (int i = 0; i < layout.count(); ++i)
        positions << layout.itemAt(i)->geometry().topLeft();
    return positions;
}

} // namespace

TEST(FlowLayout, WrapsIntoRows)
{
    // At width 100 and spacing 6 the second item starts at 40 + 6 = 46; a third would end at 92 +
    // 40 = 132 > 100, so it wraps to y = 20 + 6 = 26, giving 46 in all.
    FlowLayout layout(nullptr, 0, 6);
    AddFixed(layout, {{40, 20}, {40, 20}, {40, 20}});
    layout.setGeometry(QRect(0, 0, 100, 200));
    EXPECT_EQ(Positions(layout), (QList<QPoint>{{0, 0}, {46, 0}, {0, 26}}));
    EXPECT_EQ(layout.itemAt(2)->geometry().size(), (QSize(40, 20)));
    EXPECT_EQ(layout.heightForWidth(100), 46);
    EXPECT_EQ(layout.heightForWidth(200), 20);
    EXPECT_EQ(layout.heightForWidth(45), 20 + 6 + 20 + 6 + 20 + 6);  // each item on a row of its own, below an empty first row
    EXPECT_TRUE(layout.hasHeightForWidth());
    EXPECT_EQ(layout.expandingDirections(), Qt::Vertical);
}

TEST(FlowLayout, AnItemWiderThanTheRowStartsANewRow)
{
    FlowLayout layout(nullptr, 0, 0);
    AddFixed(layout, {{80, 30}});
    layout.setGeometry(QRect(0, 0, 50, 100));
    EXPECT_EQ(Positions(layout), (QList<QPoint>{{0, 0}}));
    EXPECT_EQ(layout.heightForWidth(50), 30);
}

TEST(FlowLayout, PlacesInsideTheRectangleAndCountsTheMarginOnlyInTheMinimum)
{
    FlowLayout layout(nullptr, 5, 4);
    AddFixed(layout, {{30, 10}, {30, 12}});
    // Placement starts at the rectangle's corner (10, 20) with no margin inside it: 10 + 30 + 4 =
    // 44; the minimum is the largest width and height plus the margin on both sides.
    layout.setGeometry(QRect(10, 20, 100, 50));
    EXPECT_EQ(Positions(layout), (QList<QPoint>{{10, 20}, {44, 20}}));
    EXPECT_EQ(layout.minimumSize(), (QSize(30 + 10, 12 + 10)));
    EXPECT_EQ(layout.sizeHint(), layout.minimumSize());
}

TEST(TableLayout, EqualColumnsFromTheWidestItem)
{
    TableLayout layout(nullptr, 0, 6);
    AddFixed(layout, {{90, 20}, {100, 30}, {80, 25}, {70, 20}});
    // Each row is as high as its tallest item: row one's 30 plus spacing 6 puts the fourth item at
    // y = 36 and gives 30 + 6 + 20 = 56; columns step by 101 + 6 = 107, while each item keeps its
    // own height.
    layout.setGeometry(QRect(0, 0, 300, 200));
    EXPECT_EQ(Positions(layout), (QList<QPoint>{{0, 0}, {107, 0}, {214, 0}, {0, 36}}));
    for (int i = 0; i < layout.count(); ++i)
        EXPECT_EQ(layout.itemAt(i)->geometry().width(), 101) << i;
    EXPECT_EQ(layout.itemAt(2)->geometry().height(), 25);
    EXPECT_EQ(layout.heightForWidth(300), 56);
    // Two columns at 200, one row each pair: rows 30 and 25 high.
    EXPECT_EQ(layout.heightForWidth(200), 30 + 6 + 25);
}

TEST(TableLayout, NarrowerThanItsWidestItemGivesOneColumn)
{
    TableLayout layout(4);
    layout.setContentsMargins(0, 0, 0, 0);
    AddFixed(layout, {{90, 20}, {60, 10}});
    layout.setGeometry(QRect(0, 0, 50, 100));
    EXPECT_EQ(Positions(layout), (QList<QPoint>{{0, 0}, {0, 24}}));
    EXPECT_EQ(layout.itemAt(0)->geometry().width(), 51);
    EXPECT_EQ(layout.heightForWidth(50), 34);
}

TEST(ItemListLayouts, EmptyLayoutsAndItemAccess)
{
    FlowLayout flow(nullptr, 5, 3);
    TableLayout table(nullptr, 5, 3);
    for (QLayout* layout : {static_cast<QLayout*>(&flow), static_cast<QLayout*>(&table)}) {
        EXPECT_EQ(layout->heightForWidth(120), 0);
        EXPECT_EQ(layout->minimumSize(), (QSize(9, 9)));
        AddFixed(*layout, {{10, 10}});
        // Indices outside 0..count-1 give null from itemAt and takeAt and leave the item in place;
        // takeAt(0) hands the item to the caller, here the unique_ptr.
        EXPECT_EQ(layout->itemAt(-1), nullptr);
        EXPECT_EQ(layout->itemAt(1), nullptr);
        EXPECT_EQ(layout->takeAt(-1), nullptr);
        EXPECT_EQ(layout->takeAt(1), nullptr);
        ASSERT_EQ(layout->count(), 1);
        std::unique_ptr<QLayoutItem> taken(layout->takeAt(0));
        EXPECT_NE(taken, nullptr);
        EXPECT_EQ(layout->count(), 0);
    }
}
