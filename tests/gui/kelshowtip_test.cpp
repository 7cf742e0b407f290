/*
 * Checks that the shared gKelShowTip shows a sending widget's own tool tip, ignores a sender that
 * is not a widget, shows an item's text as given, and keeps a tip asked from a menu visible after
 * that menu is deleted.
 */
#include "gui/kelshowtip.h"

#include "userdriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

TEST(KelShowTip, ShowsTheSendersOwnTip)
{
    QWidget widget;
    widget.setToolTip("widget tip");
    widget.resize(100, 50);
    widget.show();
    // Show(QPoint) takes its text from the signal's sender, so the widget's own tip appears.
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
    gKelShowTip.Show(QString("item tip"));
    EXPECT_EQ(QToolTip::text(), "item tip");
}

// Asked from a context menu, the tip stays once the menu has closed and gone.
TEST(KelShowTip, AnItemsTipAskedFromAMenuOutlivesTheMenu)
{
    // Hiding any earlier tip first keeps a tip left by another test from passing the visibility
    // check.
    QToolTip::hideText();
    auto* menu = new QMenu;
    QAction* entry = menu->addAction("Show Statistics");
    QObject::connect(entry, &QAction::triggered, &gKelShowTip, [entry] { gKelShowTip.Show(QString("statistics"), entry->parentWidget()); });
    menu->popup(QPoint(300, 200));
    entry->trigger();
    menu->close();
    delete menu;
    EXPECT_TRUE(UserDriver::WaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "statistics");
}
