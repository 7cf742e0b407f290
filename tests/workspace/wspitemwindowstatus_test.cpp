#include "testitem.h"
#include "testmain.h"
#include "userdriver.h"

#include "workspace/wspitemwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

// A status text cut at the window's width shows whole as the status bar's tool tip when
// the mouse rests on the bar; one that fits shows no tip.
TEST(WspItemWindowStatus, ACutTextShowsWholeAsToolTip)
{
    TestPool pool;
    pool.InsertItem(0, new TestItem("G", "value"));
    WspItem* item = pool.At(0);
    auto* window = new WspItemWindow(item);
    window->resize(320, 200);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStatusBar* bar = window->statusBar();
    const struct {
        const char* text;
        bool tip;
    } cases[] = {
        {"\"Parallel\" is no valid name: a name consists of letters, digits and underscores and begins with a "
         "letter or an underscore",
         true},
        {"Saved", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QToolTip::hideText();
        ASSERT_TRUE(UserDriver::WaitFor([] { return !QToolTip::isVisible(); }));
        emit item->ErrorMessage(c.text);
        ASSERT_EQ(bar->currentMessage(), c.text);
        const QPoint at(bar->width() / 2, bar->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &help);
        EXPECT_EQ(QToolTip::isVisible(), c.tip);
        if (c.tip) {
            EXPECT_EQ(QToolTip::text(), c.text);
        }
    }

    // The mouse resting on the bar asks for the tip as a user meets it.
    emit item->ErrorMessage(cases[0].text);
    QToolTip::hideText();
    ASSERT_TRUE(UserDriver::WaitFor([] { return !QToolTip::isVisible(); }));
    UserDriver::MouseMove(bar, QPoint(bar->width() / 3, bar->height() / 2));
    UserDriver::MouseMove(bar, QPoint(bar->width() / 3 + 1, bar->height() / 2));
    EXPECT_TRUE(UserDriver::WaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == cases[0].text; }));
    QToolTip::hideText();
    window->close();
}
