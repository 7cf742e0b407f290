// The program editor: rows under points, selection by mouse, deleting, drops, and the run
// control's steps with their texts and saves.
#include "editorfixture.h"
#include "userdriver.h"

#include "script/scropwidget.h"

#include "luaorvane/luastate.h"
#include "orvane/base/consoleout.h"

#include "coretest.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class ScrProgWidgetTest : public EditorTest {
protected:
    // Three operations without function, shown.
    void ThreeOperations()
    {
        for (int i = 0; i < 3; ++i)
            Program()->Insert(i);
        ShowEditor();
    }

    QStringList RowNames() const
    {
        QStringList names;
        for (int row = 0; row < Program()->Size(); ++row)
            names.append(Program()->At(row)->Name());
        return names;
    }

    // A drop of the text at a point of the list widget; whether the editor accepted it.
    bool Drop(const QString& text, const QPoint& listPoint, Qt::DropAction action = Qt::MoveAction)
    {
        QMimeData data;
        data.setText(text);
        // Drops reach a scroll area through its viewport.
        QWidget* viewport = mEditor->viewport();
        const QPoint pos = viewport->mapFromGlobal(mEditor->ListWidget()->mapToGlobal(listPoint));
        // As a drag does: it enters first, and drops only where it was taken in.
        QDragEnterEvent enter(pos, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(pos, action, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }

    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(mEditor->OpWidget(row), Qt::LeftButton, modifiers, QPoint(5, 5));
    }

    QPoint SpacerPoint() const
    {
        const QRect list = mEditor->ListWidget()->rect();
        return QPoint(list.center().x(), list.bottom() - 2);
    }
};

TEST_F(ScrProgWidgetTest, IndexAtTellsRowsSpacerAndOutside)
{
    ThreeOperations();
    EXPECT_EQ(mEditor->IndexAt(RowCentre(0)), 0);
    EXPECT_EQ(mEditor->IndexAt(RowCentre(2)), 2);
    EXPECT_EQ(mEditor->IndexAt(SpacerPoint()), 3);
    EXPECT_EQ(mEditor->IndexAt(QPoint(-5, -5)), -1);
    EXPECT_EQ(mEditor->OpWidgetAt(RowCentre(1)), mEditor->OpWidget(1));
    EXPECT_EQ(mEditor->OpWidget(3), nullptr);
}

TEST_F(ScrProgWidgetTest, ClicksSelectToggleAndClear)
{
    ThreeOperations();
    Click(1);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{1});
    EXPECT_EQ(mEditor->Position(), 1);
    Click(2, Qt::ControlModifier);
    Click(0, Qt::ControlModifier);
    EXPECT_EQ(mEditor->Selection(), (QSet<int>{0, 1, 2}));
    EXPECT_TRUE(mEditor->OpWidget(2)->Selected());
    Click(2, Qt::ControlModifier);
    Click(1, Qt::ControlModifier);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{0});
    EXPECT_FALSE(mEditor->OpWidget(1)->Selected());
    Click(2);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{2});
    QTest::mouseClick(mEditor->ListWidget(), Qt::LeftButton, Qt::NoModifier, SpacerPoint());
    EXPECT_TRUE(mEditor->Selection().isEmpty());
    EXPECT_EQ(mEditor->Position(), -1);
}

TEST_F(ScrProgWidgetTest, DeleteKeyRemovesTheSelectionKeepingTheOrder)
{
    for (int i = 0; i < 5; ++i)
        Program()->Insert(i);
    ShowEditor();
    const QStringList names = RowNames();
    mEditor->Select(3);
    mEditor->Select(1);
    mEditor->Select(4);
    QTest::keyClick(mEditor.get(), Qt::Key_Backspace);
    EXPECT_EQ(RowNames(), (QStringList{names.at(0), names.at(2)}));
    EXPECT_TRUE(mEditor->Modified());
    mEditor->Select(0);
    QTest::keyClick(mEditor.get(), Qt::Key_Delete);
    EXPECT_EQ(RowNames(), QStringList{names.at(2)});
}

// With the keyboard in the list, Up, Down, Home and End move the current operation, whose
// frame shows it in the highlight colour; the Menu key's Insert Operation puts the new one
// behind the current one, and makes it current.
TEST_F(ScrProgWidgetTest, KeysMoveTheCurrentOperationAndInsertBehindIt)
{
    ThreeOperations();
    mEditor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mEditor.get()));
    mEditor->setFocus();
    const auto marked = [this](int row) {
        const QImage frame = mEditor->OpWidget(row)->parentWidget()->grab().toImage();
        return frame.pixelColor(0, frame.height() / 2) == mEditor->palette().color(QPalette::Highlight);
    };
    const struct {
        const char* mKey;
        int mPosition;
    } moves[] = {{"<Down>", 1}, {"<Down>", 2}, {"<Down>", 2}, {"<Up>", 1}, {"<Home>", 0}, {"<End>", 2}, {"<Up>", 1}};
    for (const auto& move : moves) {
        ASSERT_TRUE(UserDriver::Type(QString::fromLatin1(move.mKey)));
        EXPECT_EQ(mEditor->Position(), move.mPosition) << move.mKey;
        EXPECT_EQ(mEditor->Selection(), QSet<int>{move.mPosition}) << move.mKey;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(marked(row), row == move.mPosition) << move.mKey << " " << row;
    }

    const QStringList before = RowNames();
    UserDriver driver;
    driver.Choose({"Insert Operation", "CoreOrvane", "Parallel"});
    ASSERT_TRUE(UserDriver::Type(QStringLiteral("<Shift+F10>")));
    ASSERT_TRUE(UserDriver::WaitFor([&driver] { return driver.AllAnswered(); })) << qPrintable(driver.Missed());
    ASSERT_EQ(Program()->Size(), 4);
    EXPECT_EQ(RowNames().at(0), before.at(0));
    EXPECT_EQ(RowNames().at(1), before.at(1));
    EXPECT_EQ(Program()->At(2)->FunctionName(), QStringLiteral("Parallel"));
    EXPECT_EQ(RowNames().at(3), before.at(2));
    EXPECT_EQ(mEditor->Position(), 2);
    EXPECT_TRUE(mEditor->hasFocus());
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(mEditor->Modified());

    // Without the keyboard the list marks no operation.
    mEditor->clearFocus();
    EXPECT_FALSE(marked(2));
}

TEST_F(ScrProgWidgetTest, EveryRebuildResetsThePosition)
{
    ThreeOperations();
    Click(2);
    ASSERT_EQ(mEditor->Position(), 2);
    mEditor->OperationMove(2, 0);
    EXPECT_EQ(mEditor->Position(), 0);
    Click(1);
    mEditor->OperationRemove(0);
    EXPECT_EQ(mEditor->Position(), 0);
    Click(1);
    mEditor->OperationAppend(QStringLiteral("Parallel"));
    EXPECT_EQ(mEditor->Position(), 0);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{2});
    EXPECT_EQ(Program()->At(2)->FunctionName(), QStringLiteral("Parallel"));
}

// Where a drop of an operation lands: the row under the point, the last row below the
// operations, row 0 outside the list; other texts and actions are refused.
TEST_F(ScrProgWidgetTest, DropsMoveTheDraggedOperation)
{
    struct Case {
        const char* mWhat;
        int mSource;
        QString mText;
        int mTarget;  // row to drop on; -1 the spacer, -2 outside the list
        Qt::DropAction mAction;
        bool mAccepted;
        QList<int> mOrder;  // the old rows in their new order
    };
    const QString drag = QStringLiteral("DragScrOperation");
    const QList<Case> cases = {
        {"on a row", 0, drag, 2, Qt::MoveAction, true, {1, 2, 0}},
        {"on the spacer", 0, drag, -1, Qt::MoveAction, true, {1, 2, 0}},
        {"outside", 2, drag, -2, Qt::MoveAction, true, {2, 0, 1}},
        {"on its own row", 1, drag, 1, Qt::MoveAction, true, {0, 1, 2}},
        {"a foreign text", 0, QStringLiteral("hello"), 2, Qt::MoveAction, false, {0, 1, 2}},
        {"a link", 0, drag, 2, Qt::LinkAction, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Program()->Clear();
        ThreeOperations();
        mEditor->Modified(false);
        const QStringList names = RowNames();
        QPoint point = c.mTarget >= 0 ? RowCentre(c.mTarget) : SpacerPoint();
        if (c.mTarget == -2)
            point = QPoint(-1, -1);
        const int before = mEditor->DropIndex();
        EXPECT_EQ(Drop(c.mText, point, c.mAction), c.mAccepted);
        // The dragging side moves when its drag ends with a drop here.
        if (c.mAccepted)
            mEditor->OperationMove(c.mSource, mEditor->DropIndex());
        else
            EXPECT_EQ(mEditor->DropIndex(), before);
        QStringList expected;
        for (int row : c.mOrder)
            expected.append(names.at(row));
        EXPECT_EQ(RowNames(), expected);
        EXPECT_EQ(mEditor->Modified(), expected != names);
    }
}

// Scrolled to its end, the list shows its last operation at the bottom: a few pixels of
// the spacer at most, never a screen of blank space, at every width the window may take.
TEST_F(ScrProgWidgetTest, ScrollRangeEndsAtTheLastOperation)
{
    AddSystem("G1");
    AddSystem("G2");
    for (int i = 0; i < 10; ++i)
        Append("Parallel", {"G1", "G2", QStringLiteral("R%1").arg(i)});
    ShowEditor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mEditor.get()));
    for (const int width : {300, 500, 900}) {
        mEditor->resize(width, 400);
        QScrollBar* bar = mEditor->verticalScrollBar();
        ASSERT_TRUE(UserDriver::WaitFor([&] { return bar->maximum() > 0 && mEditor->viewport()->width() > 0; }))
            << width;
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        const QRect last = mEditor->OpWidget(9)->parentWidget()->geometry();
        const int listBottom = mEditor->ListWidget()->height();
        EXPECT_LE(listBottom - last.bottom(), 4) << "width " << width;
        EXPECT_EQ(bar->maximum() + mEditor->viewport()->height(), listBottom) << "width " << width;
    }
}

// A collapsed row is as high as its text, not a share of the free space: five fit the list
// of a 1600x1000 window with room to spare. Opening one with its arrow, on a list that
// fits and on one scrolled half way, leaves the rows above it where they were on screen
// and the other rows as high as before.
TEST_F(ScrProgWidgetTest, RowsAreAsHighAsTheirTextAndOpeningOneMovesNoneAbove)
{
    AddSystem("G1");
    AddSystem("G2");
    const int rows = 5;
    for (int i = 0; i < rows; ++i)
        Append("Parallel", {"G1", "G2", QStringLiteral("R%1").arg(i)});
    // The compact lines name the variables bound above.
    mEditor->Update();
    ShowEditor();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mEditor.get()));
    const auto frame = [&](int row) { return mEditor->OpWidget(row)->parentWidget(); };
    const auto onScreen = [&](int row) { return frame(row)->mapTo(mEditor->viewport(), QPoint(0, 0)); };
    const auto laidOut = [&](int width) {
        return UserDriver::WaitFor([&] {
            return mEditor->viewport()->width() >= width - 40 && frame(rows - 1)->width() >= width - 60;
        });
    };

    mEditor->resize(1580, 850);
    ASSERT_TRUE(laidOut(1580));
    // Three lines of text: the name, the parameters, the status.
    const int textHeight = 3 * frame(0)->fontMetrics().height();
    for (int row = 0; row < rows; ++row) {
        EXPECT_EQ(frame(row)->height(), frame(row)->heightForWidth(frame(row)->width())) << row;
        EXPECT_LE(frame(row)->height(), textHeight + 30) << row;
    }
    EXPECT_LT(frame(rows - 1)->geometry().bottom(), mEditor->viewport()->height() / 2);

    struct Case {
        const char* mWhat;
        QSize mSize;
        bool mScrolled;
        int mRow;
    };
    const Case cases[] = {
        {"a list that fits", QSize(1580, 850), false, 2},
        {"a scrolled list", QSize(500, 260), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        mEditor->Update();
        mEditor->resize(c.mSize);
        ASSERT_TRUE(laidOut(c.mSize.width() - 20));
        QCoreApplication::processEvents();
        QScrollBar* bar = mEditor->verticalScrollBar();
        if (c.mScrolled) {
            ASSERT_GT(bar->maximum(), 0);
            bar->setValue(bar->maximum() / 2);
        }
        QList<QPoint> before;
        QList<int> heights;
        for (int row = 0; row < rows; ++row) {
            before << onScreen(row);
            heights << frame(row)->height();
            EXPECT_EQ(heights.last(), frame(row)->heightForWidth(frame(row)->width())) << row;
        }
        const int scroll = bar->value();
        auto* arrow = mEditor->OpWidget(c.mRow)->findChild<QToolButton*>();
        ASSERT_TRUE(arrow && arrow->isVisible());
        QTest::mouseClick(arrow, Qt::LeftButton);
        ASSERT_TRUE(mEditor->OpWidget(c.mRow)->Detailed());
        ASSERT_TRUE(UserDriver::WaitFor([&] { return frame(c.mRow)->height() > heights.at(c.mRow) + 50; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), scroll);
        for (int row = 0; row < rows; ++row) {
            if (row != c.mRow) {
                EXPECT_EQ(frame(row)->height(), heights.at(row)) << row;
            }
            if (row <= c.mRow) {
                EXPECT_EQ(onScreen(row), before.at(row)) << row;
            }
        }
    }
}

// The run control on scripts of the project, which need no variables.
class ScrProgRunTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        mMessages = std::make_unique<QSignalSpy>(mEditor.get(), &ScrProgWidget::TextMessage);
    }

    QStringList Messages() const
    {
        QStringList texts;
        for (const QList<QVariant>& message : *mMessages)
            texts.append(message.at(0).toString());
        return texts;
    }

    static QStringList Progress(const ConsoleCapture& console)
    {
        QStringList lines;
        for (const std::string& line : console.mLines)
            if (QString::fromStdString(line).contains(QStringLiteral("ORVANE_PROGRESS")))
                lines.append(QString::fromStdString(line).trimmed());
        return lines;
    }

    std::unique_ptr<QSignalSpy> mMessages;
};

TEST_F(ScrProgRunTest, StepsCountFromOneOnTheConsoleAndInTheStatus)
{
    for (const char* name : {"S1", "S2", "S3"})
        Append(AddScript(name, QStringLiteral("local x = 1")));
    EXPECT_EQ(mEditor->Initialize(), ProgramReady);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{0});
    ConsoleCapture console;
    mEditor->Step();
    EXPECT_EQ(Progress(console), QStringList{QStringLiteral("ORVANE_PROGRESS:  Executing step 1/3  S1")});
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("1: S1 ..."), QStringLiteral("1: S1: done.")}));
    EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Done);
    EXPECT_EQ(mEditor->Position(), 1);
    EXPECT_EQ(mEditor->Selection(), QSet<int>{1});
}

TEST_F(ScrProgRunTest, ExecuteMovesOnOnlyPastADoneOperation)
{
    Append(AddScript(QStringLiteral("Fails"), QStringLiteral("error(\"no\")")));
    Append(AddScript(QStringLiteral("Works"), QStringLiteral("local x = 1")));
    mEditor->Initialize();
    EXPECT_EQ(mEditor->Execute(), ProgramError);
    EXPECT_EQ(mEditor->Position(), 0);
    EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Error);
    // A failed step keeps the program in error until the next initialisation.
    mEditor->Execute(1);
    EXPECT_EQ(mEditor->State(), ProgramError);
}

TEST_F(ScrProgRunTest, EveryStepSavesBothPoolsFirst)
{
    const QString file = TestTempDir() + QStringLiteral("/A.mok");
    WspVariable* linked = AddSystem(QStringLiteral("A"));
    linked->Persistent(false);
    linked->Filename(file);
    linked->Modified(true);
    // The first step takes the file away; the second must write it again before it runs.
    Append(AddScript(QStringLiteral("Remove"), QStringLiteral("os.remove(\"%1\")").arg(file)));
    Append(AddScript(QStringLiteral("Nothing"), QStringLiteral("local x = 1")));
    EXPECT_EQ(mEditor->Run(), ProgramDone);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Messages().first(), QStringLiteral("Running script ..."));
    EXPECT_EQ(Messages().last(), QStringLiteral("Running script: done."));
}

TEST_F(ScrProgRunTest, MutedConsoleStillSteps)
{
    Append(AddScript(QStringLiteral("S1"), QStringLiteral("local x = 1")));
    ConsoleCapture console;
    orvane::ConsoleOut::G()->Mute(true);
    mEditor->Run();
    orvane::ConsoleOut::G()->Mute(false);
    EXPECT_TRUE(Progress(console).isEmpty());
    EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Done);
}

TEST_F(ScrProgRunTest, EmptyProgramAndNoPositionDoNothing)
{
    EXPECT_EQ(mEditor->Initialize(), ProgramDone);
    EXPECT_EQ(mEditor->Run(), ProgramDone);
    EXPECT_EQ(Messages().last(), QStringLiteral("Running script: done."));
    Append(AddScript(QStringLiteral("S1"), QStringLiteral("local x = 1")));
    ShowEditor();
    QTest::mouseClick(mEditor->ListWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, mEditor->ListWidget()->height() - 2));
    ASSERT_EQ(mEditor->Position(), -1);
    mMessages->clear();
    mEditor->Execute();
    mEditor->Step();
    // Nothing ran, and the status says so.
    const QString nothing = QStringLiteral(
        "Step: no operation at the current position: Init. starts the script again from the first.");
    EXPECT_EQ(Messages(), (QStringList{nothing, nothing}));
    EXPECT_NE(Program()->At(0)->State(), ScrOperation::Done);
    EXPECT_EQ(mEditor->Position(), -1);
}

// The first operation reads what only the second writes: stepping would never get on.
TEST_F(ScrProgRunTest, RunEndsWhenTheOperationAtThePositionWaits)
{
    AddSystem(QStringLiteral("A"));
    AddSystem(QStringLiteral("B"), "b");
    AddSystem(QStringLiteral("X"))->Persistent(false);
    Append(QStringLiteral("Parallel"), {QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("R")});
    Append(QStringLiteral("Parallel"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X")});
    EXPECT_EQ(mEditor->Run(), ProgramReady);
    EXPECT_EQ(Messages().last(), QStringLiteral("Running script: 0 of 2 operations done; stopped by 1: Parallel: waiting for X."));
    EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Waiting);
    EXPECT_EQ(Program()->At(1)->State(), ScrOperation::Ready);
}

// What a step and a run say in the status bar: "done" only when the operations ran, else
// the first failing operation with its reason.
TEST_F(ScrProgRunTest, StatusTellsWhatAStepAndARunDid)
{
    AddSystem(QStringLiteral("A"));
    orvane::Signature empty("Variant_1");
    empty.Append("r", "Generator", orvane::Parameter::Out);
    AddLuaFunction(QStringLiteral("Nothing"), QStringLiteral("function Nothing()\n  return orvane.Generator()\nend"),
                   {empty});
    orvane::Signature twice("Variant_1");
    twice.Append("a", "Integer", orvane::Parameter::In);
    twice.Append("r", "Integer", orvane::Parameter::Out);
    AddLuaFunction(QStringLiteral("Dbl"), QStringLiteral("function Dbl(a)\n  return 2 * a\nend"), {twice});
    AddVariable(QStringLiteral("N"), QStringLiteral("Integer"), new orvane::Integer(21));
    const struct Case {
        const char* mWhat;
        std::function<void()> mBuild;
        QString mStep;  // the text of Exec. of the first operation after Init.
        QString mRun;
    } cases[] = {
        {"a Lua error", [this] { Append(AddScript(QStringLiteral("Fails"), QStringLiteral("error(\"no\")"))); },
         QStringLiteral("1: Fails: failed: error in Lua script: Fails: line 1: no."),
         QStringLiteral("Running script: 0 of 1 operation done; failed at 1: Fails: error in Lua script: Fails: line 1: no.")},
        {"code that did not install",
         [this] {
             Append(AddScript(QStringLiteral("Broken"), QStringLiteral("local x = = 1")));
             Append(AddScript(QStringLiteral("Later"), QStringLiteral("local y = 2")));
             Program()->Move(1, 0);
         },
         QStringLiteral("1: Later: code not run: \"Broken\" failed before it."),
         QStringLiteral("Running script: 0 of 2 operations done; code not run at 1: Later: \"Broken\" failed before it.")},
        {"an unbound parameter", [this] { Append(QStringLiteral("Parallel"), {QStringLiteral("A")}); },
         QStringLiteral("1: Parallel: failed: no variable bound to parameter G2."),
         QStringLiteral("Running script: 0 of 1 operation done; stopped by 1: Parallel: no variable bound to parameter G2.")},
        {"an empty result", [this] { Append(QStringLiteral("Nothing"), {QStringLiteral("Sup")}); },
         QStringLiteral("1: Nothing: done: Sup is empty (no states)."), QStringLiteral("Running script: done.")},
        // The last one's error stops the run after the first: the second stays ready, the
        // third waits for what the last would make.
        {"an error behind the first",
         [this] {
             Append(QStringLiteral("Dbl"), {QStringLiteral("N"), QStringLiteral("M1")});
             Append(QStringLiteral("Dbl"), {QStringLiteral("N"), QStringLiteral("M2")});
             Append(QStringLiteral("Dbl"), {QStringLiteral("X"), QStringLiteral("Y")});
             Append(QStringLiteral("Dbl"), {QString(), QStringLiteral("X")});
         },
         QStringLiteral("1: Dbl: done."),
         QStringLiteral("Running script: 1 of 4 operations done; stopped by 4: Dbl: no variable bound to parameter a.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Program()->Clear();
        c.mBuild();
        mEditor->Initialize();
        mMessages->clear();
        mEditor->Execute();
        EXPECT_EQ(Messages().last(), c.mStep);
        mEditor->Run();
        EXPECT_EQ(Messages().last(), c.mRun);
    }
}

// Cancel in the busy dialog, in a loop of the core library or while a Lua function sits in
// a call of a C function: the step and the run say that they were cancelled, and the
// function writes nothing after the stop.
TEST_F(ScrProgRunTest, CancelIsToldAsCancelled)
{
    AddVariable(QStringLiteral("N"), QStringLiteral("Integer"), new orvane::Integer(60000));
    AddVariable(QStringLiteral("R"), QStringLiteral("Integer"), new orvane::Integer(-1));
    const orvane::Signature one = IntegerInOut("Variant_1");
    AddLuaFunction(QStringLiteral("Sleeper"),
                   QStringLiteral("function Sleeper(a)\n  os.execute('sleep 3')\n  AFTER = 1\n  return a\nend"), {one});
    const struct Case {
        const char* mWhat;
        const char* mFunction;
        std::function<void()> mAction;
        QString mLast;
    } cases[] = {
        {"a run", "TestLoop", [this] { mEditor->Run(); },
         QStringLiteral("Running script: 0 of 2 operations done; cancelled at 1: TestLoop.")},
        {"Exec.", "Sleeper", [this] { mEditor->Execute(); }, QStringLiteral("1: Sleeper: cancelled.")},
        {"a step", "Sleeper", [this] { mEditor->Step(); }, QStringLiteral("1: Sleeper: cancelled.")},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        Program()->Clear();
        Append(QString(c.mFunction), {QStringLiteral("N"), QStringLiteral("R")});
        Append(AddScript(QStringLiteral("After%1").arg(++k), QStringLiteral("local x = 1")));
        mEditor->Initialize();
        mMessages->clear();
        UserDriver driver;
        driver.Press(QStringLiteral("Cancel"));
        c.mAction();
        EXPECT_TRUE(driver.AllAnswered()) << qPrintable(driver.Missed());
        EXPECT_TRUE(Messages().contains(QStringLiteral("1: %1: cancelled.").arg(c.mFunction)))
            << qPrintable(Messages().join('|'));
        EXPECT_EQ(Messages().last(), c.mLast);
        EXPECT_NE(Program()->At(1)->State(), ScrOperation::Done);
        EXPECT_EQ(mVariables.At(QStringLiteral("R"))->IntegerValue(), -1);
        EXPECT_NO_THROW(orvane::LuaState::G()->Execute("assert(AFTER == nil)"));
    }
}

// The busy dialog serves timers while the worker runs: one that steps finds the editor busy.
TEST_F(ScrProgRunTest, StepDuringAStepDoesNothing)
{
    Append(AddScript(QStringLiteral("Slow"),
                           QStringLiteral("local t = os.clock()\nwhile os.clock() - t < 0.3 do end")));
    Append(AddScript(QStringLiteral("Next"), QStringLiteral("local x = 1")));
    mEditor->Initialize();
    QSignalSpy busy(mEditor.get(), &ScrProgWidget::NotifyBusy);
    bool wasBusy = false;
    QTimer::singleShot(100, mEditor.get(), [&] {
        wasBusy = mEditor->Busy();
        mEditor->Step();
        mEditor->Run();
    });
    mEditor->Step();
    EXPECT_TRUE(wasBusy);
    EXPECT_EQ(mEditor->Position(), 1);
    EXPECT_EQ(Program()->At(1)->State(), ScrOperation::Ready);
    EXPECT_EQ(busy.size(), 2);
}

} // namespace
