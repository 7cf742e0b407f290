// Where a user gets stuck, the program says what to do: the console tells when a Lua
// function it cannot call yet was made or changed, and an Animation tab with nothing
// to animate says how to start.
#include "browserfixture.h"

#include "lua/wspconsole.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simwidget.h"

#include "mokrel/mokconsolewidget.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

using HintsTest = BrowserTest;

TEST_F(HintsTest, TheConsoleSaysWhenAFunctionNeedsAReset)
{
    // Reading the project's script installs its functions: nothing to tell.
    mpBrowser->LoadProject(kExample);
    MokConsoleWidget* console = mpBrowser->Console()->ConsoleWidget();
    const QString sum = WspConsole::FunctionHint("Sum");
    EXPECT_FALSE(console->Transcript().contains("is new or changed"));

    // Changed code: told once until the interpreter is reset, then again.
    WspFunction* function = mpBrowser->FunctionPool()->At("Sum");
    for (int change = 0; change < 2; ++change) {
        function->Modified(true);
        function->Modified(false);
    }
    EXPECT_EQ(console->Transcript().count(sum), 1);
    mpBrowser->Console()->LuaReset();
    function->Modified(true);
    EXPECT_EQ(console->Transcript().count(sum), 2);

    // A new function is told as soon as it is there; a plain script is run, not called.
    mpBrowser->FunctionPool()->Append("Twice");
    EXPECT_TRUE(console->Transcript().contains(WspConsole::FunctionHint("Twice")));
    mpBrowser->FunctionPool()->At("Report")->Modified(true);
    EXPECT_FALSE(console->Transcript().contains(WspConsole::FunctionHint("Report")));
}

TEST_F(HintsTest, AnEmptyAnimationSaysToPressInit)
{
    mpBrowser->LoadProject(kExample);
    SimWidget* simulator = mpBrowser->Simulator();
    mpBrowser->show();
    mpBrowser->ShowSimulator();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mpBrowser.get()));
    auto* states = simulator->findChild<QTableWidget*>();
    QLabel* placeholder = nullptr;
    for (QLabel* label : states->findChildren<QLabel*>())
        if (label->text().contains("Init."))
            placeholder = label;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(states->rowCount(), 0);
    EXPECT_TRUE(placeholder->isVisible());

    // Its text as the user reads it: once the Alt keys are installed it carries one.
    QPushButton* init = nullptr;
    for (QPushButton* button : simulator->findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == "Init.")
            init = button;
    ASSERT_NE(init, nullptr);
    QTest::mouseClick(init, Qt::LeftButton);
    EXPECT_GT(states->rowCount(), 0);
    EXPECT_FALSE(placeholder->isVisible());
    // The column header is not cut: it has the width its text and sort mark need.
    EXPECT_GE(states->columnWidth(0), states->horizontalHeader()->sectionSizeHint(0));
}

} // namespace
