// The "Script" tab: its controls call the run control, and it passes the editor's texts
// and changes on.
#include "editorfixture.h"

#include "script/scrprogbrowser.h"
#include "userdriver.h"

#include "mokrel/mokluaview.h"
#include "orvane/base/type.h"

#include <Qsci/qsciscintilla.h>

#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class ScrProgBrowserTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        mBrowser = std::make_unique<ScrProgBrowser>(&mVariables, &mFunctions);
    }

    void TearDown() override
    {
        mBrowser.reset();
        EditorTest::TearDown();
    }

    QPushButton* Button(const QString& text) const
    {
        for (QPushButton* button : mBrowser->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    std::unique_ptr<ScrProgBrowser> mBrowser;
};

TEST_F(ScrProgBrowserTest, OperationsAboveControls)
{
    const QList<QGroupBox*> boxes = mBrowser->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0)->title(), QStringLiteral("List of Operations"));
    EXPECT_EQ(boxes.at(1)->title(), QStringLiteral("Controls"));
    EXPECT_EQ(mBrowser->ProgWidget()->parentWidget(), boxes.at(0));
    for (const char* text : {"Init.", "Step", "Exec."})
        EXPECT_NE(Button(QString::fromLatin1(text)), nullptr) << text;
}

TEST_F(ScrProgBrowserTest, ButtonsInitialiseStepAndRun)
{
    ScrProgram* program = mBrowser->ProgWidget()->Program();
    for (const char* name : {"S1", "S2"}) {
        AddScript(QString::fromLatin1(name), QStringLiteral("local x = 1"));
        program->Insert(program->Size(), QString::fromLatin1(name));
    }
    QSignalSpy messages(mBrowser.get(), &ScrProgBrowser::TextMessage);
    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    EXPECT_EQ(program->At(0)->State(), ScrOperation::Ready);
    EXPECT_TRUE(messages.isEmpty());
    QTest::mousePress(Button(QStringLiteral("Step")), Qt::LeftButton);
    EXPECT_EQ(program->At(0)->State(), ScrOperation::Done);
    EXPECT_EQ(program->At(1)->State(), ScrOperation::Ready);
    QTest::mousePress(Button(QStringLiteral("Exec.")), Qt::LeftButton);
    EXPECT_EQ(program->At(1)->State(), ScrOperation::Done);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("Running script: done."));
}

// After Init. an operation whose Lua code is not in the interpreter says why, on its
// status line: the Lua message of the code that failed, and for the code after it that it
// did not run. Mended, both run at the next Init.
TEST_F(ScrProgBrowserTest, InitTellsWhyLuaCodeIsNotInstalled)
{
    ScrProgram* program = mBrowser->ProgWidget()->Program();
    AddScript(QStringLiteral("Broken"), QStringLiteral("local x = = 1"));
    AddScript(QStringLiteral("Later"), QStringLiteral("local y = 2"));
    for (const char* name : {"Broken", "Later"})
        program->Insert(program->Size(), QString::fromLatin1(name));
    mBrowser->show();
    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    ScrOperation* first = program->At(0);
    ScrOperation* second = program->At(1);
    EXPECT_EQ(first->State(), ScrOperation::Error);
    EXPECT_EQ(first->StateMessage(), QStringLiteral("error in Lua script: Broken: line 1: unexpected symbol near '='"));
    EXPECT_EQ(second->State(), ScrOperation::Error);
    EXPECT_EQ(second->StateMessage(), QStringLiteral("code not run: \"Broken\" failed before it"));
    EXPECT_TRUE(second->StateDetail().contains(QStringLiteral("mend \"Broken\" and press Init. again")))
        << qPrintable(second->StateDetail());
    const QStringList shown = UserDriver::Texts(mBrowser.get());
    EXPECT_TRUE(shown.contains(first->StateMessage())) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains(second->StateMessage())) << qPrintable(shown.join('|'));

    qobject_cast<MokLuaModel*>(mFunctions.At(QStringLiteral("Broken"))->Model())->Code(QStringLiteral("local x = 1"));
    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    EXPECT_EQ(first->State(), ScrOperation::Ready);
    EXPECT_EQ(second->State(), ScrOperation::Ready);
}

// A Lua error marks the line it names in the function's editor: at Init. the code that
// runs as the function is installed, at a step the function's body; in the editor open at
// the time and in one opened later, until the code changes.
TEST_F(ScrProgBrowserTest, LuaErrorsMarkTheirLineInTheEditor)
{
    const orvane::Signature one = IntegerInOut();
    WspFunction* function = AddLuaFunction(
        "Bad", "function Bad(a)\n  local t = nil\n  return t.x\nend\nerror(\"at load\")\n", {one});
    AddVariable("A", "Integer", new orvane::Integer(1));
    ScrProgram* program = mBrowser->ProgWidget()->Program();
    ScrOperation* op = program->At(program->Insert(0, "Bad"));
    op->ParameterVar("A", 0);
    op->ParameterVar("R", 1);
    mBrowser->show();
    std::unique_ptr<QWidget> window(function->NewMainWidget());
    auto* editor = qobject_cast<MokLuaView*>(window.get());
    ASSERT_TRUE(editor);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(editor->MarkedLines().isEmpty());

    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    EXPECT_EQ(op->State(), ScrOperation::Error);
    EXPECT_EQ(editor->MarkedLines(), QList<int>{5});

    // Types into the code from the start of a line (from 0).
    const auto typeAt = [&](int line, const QString& keys) {
        QApplication::setActiveWindow(window.get());
        editor->Editor()->setFocus();
        editor->Editor()->setCursorPosition(line, 0);
        return UserDriver::WaitFor([&] { return editor->Editor()->hasFocus(); }) && UserDriver::Type(keys);
    };
    // The user deletes the failing line; the next Init. takes the code and the mark goes.
    ASSERT_TRUE(typeAt(4, QStringLiteral("<Shift+End><Del>")));
    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    ASSERT_EQ(op->State(), ScrOperation::Ready) << qPrintable(op->StateDetail());
    EXPECT_TRUE(editor->MarkedLines().isEmpty());

    QTest::mousePress(Button(QStringLiteral("Step")), Qt::LeftButton);
    EXPECT_EQ(op->State(), ScrOperation::Error);
    ASSERT_TRUE(UserDriver::WaitFor([&] { return editor->MarkedLines() == QList<int>{3}; }))
        << qPrintable(op->StateDetail());
    std::unique_ptr<QWidget> later(function->NewMainWidget());
    auto* laterEditor = qobject_cast<MokLuaView*>(later.get());
    EXPECT_EQ(laterEditor->MarkedLines(), QList<int>{3});

    ASSERT_TRUE(typeAt(0, QStringLiteral("-- t may be nil<Return>")));
    function->Flush();
    EXPECT_TRUE(editor->MarkedLines().isEmpty());
    EXPECT_TRUE(laterEditor->MarkedLines().isEmpty());
}

TEST_F(ScrProgBrowserTest, ModifiedFlagFollowsTheEditor)
{
    QSignalSpy modified(mBrowser.get(), &ScrProgBrowser::NotifyModified);
    mBrowser->ProgWidget()->OperationAppend(QStringLiteral("Parallel"));
    EXPECT_TRUE(mBrowser->Modified());
    ASSERT_EQ(modified.size(), 1);
    mBrowser->Modified(false);
    EXPECT_FALSE(mBrowser->ProgWidget()->Modified());
    EXPECT_EQ(modified.size(), 2);
    mBrowser->Modified(false);
    EXPECT_EQ(modified.size(), 2);
}

} // namespace
