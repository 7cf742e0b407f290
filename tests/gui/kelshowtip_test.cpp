#include "gui/kelshowtip.h"

#include <gtest/gtest.h>

#include <QStandardItem>
#include <QToolTip>
#include <QWidget>

TEST(KelShowTip, ShowsTheSendersOwnTip)
{
    QWidget widget;
    widget.setToolTip("widget tip");
    widget.resize(100, 50);
    widget.show();
    QObject::connect(&widget, &QWidget::customContextMenuRequested, &gKelShowTip,
                     qOverload<const QPoint&>(&KelShowTip::Show));
    emit widget.customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(QToolTip::text(), "widget tip");

    // A sender that is not a widget is ignored.
    QObject plain;
    QObject::connect(&plain, &QObject::objectNameChanged, &gKelShowTip, [] { gKelShowTip.Show(QPoint(1, 1)); });
    plain.setObjectName("x");
    EXPECT_EQ(QToolTip::text(), "widget tip");
}

TEST(KelShowTip, ShowsAnItemsTip)
{
    QStandardItem item;
    item.setData("item tip", Qt::ToolTipRole);
    gKelShowTip.Show(&item);
    EXPECT_EQ(QToolTip::text(), "item tip");
}
