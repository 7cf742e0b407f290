// The shortcuts that the Animation tab's hint and help promise work while the tab is
// shown, wherever the focus is in the main window, and clash with no other command.
#include "browserfixture.h"

#include "simulator/simwidget.h"

#include "userdriver.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

using AnimationKeysTest = BrowserTest;

TEST_F(AnimationKeysTest, InitStepAndRevertKeysWorkWhileTheTabIsShown)
{
    mpBrowser->LoadProject(kExample);
    SimWidget* simulator = mpBrowser->Simulator();
    ShowActive();
    auto* tabs = mpBrowser->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    ASSERT_EQ(tabs->tabText(0), "Variables");
    ASSERT_EQ(tabs->tabText(2), "Animation");

    // On another tab the keys leave the animation alone.
    bar->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return bar->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I>"));
    EXPECT_TRUE(simulator->ComponentNames().isEmpty());

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
    ASSERT_TRUE(UserDriver::WaitFor([&] { return simulator->isVisible(); }, 5000));
    // The focus is outside the panel, on the tab bar.
    bar->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return bar->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I>"));
    ASSERT_FALSE(simulator->ComponentNames().isEmpty());
    EXPECT_EQ(simulator->Executor().CurrentStep(), 0);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N><Ctrl+N>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 2);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+Shift+N>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 1);

    // And within the panel, on its state table and in the steps field.
    auto* states = simulator->findChild<QTableWidget*>();
    ASSERT_NE(states, nullptr);
    states->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return states->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 2);
    QLineEdit* steps = nullptr;
    for (QLineEdit* field : simulator->findChildren<QLineEdit*>())
        if (field->isVisible() && !field->isReadOnly())
            steps = field;
    ASSERT_NE(steps, nullptr);
    steps->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return steps->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+Shift+N>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 1);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 0);

    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    ASSERT_TRUE(UserDriver::WaitFor([&] { return !simulator->isVisible(); }, 5000));
    bar->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return bar->hasFocus(); }, 5000));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N>"));
    EXPECT_EQ(simulator->Executor().CurrentStep(), 0);
}

} // namespace
