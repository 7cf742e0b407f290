// Refused entries by keys on the shown main window: a name taken, of the wrong type, a Lua
// keyword (in a parameter box: a variable may have one as its name), one that begins with a
// digit, an empty one, each with and without a value, typed into an operation's parameter
// box, the Variables list's rename editor and the Name field of the properties, and ended by
// Tab, Return, Escape or a click away. None changes the project: the saved file stays as it
// was. In the Variables list, typing finds a row and F2 renames it.
#include "keyboardfixture.h"

#include "script/scroperation.h"
#include "script/scropwidget.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "script/scrprogwidget.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>

namespace {

enum class End { Tab, Return, Escape, ClickAway };

struct Entry {
    const char* typed;
    const char* reason;  // in the status bar once the entry is taken
};

const End kEnds[] = {End::Tab, End::Return, End::Escape, End::ClickAway};

const char* EndName(End end)
{
    switch (end) {
    case End::Tab: return "Tab";
    case End::Return: return "Return";
    case End::Escape: return "Escape";
    case End::ClickAway: return "click away";
    }
    return "";
}

// The keys that type the text over the selected one: Delete for an empty entry.
QString KeysFor(const QString& typed)
{
    return typed.isEmpty() ? QStringLiteral("<Del>") : typed;
}

class RefusedEntryTest : public KeyboardBrowserTest {
protected:
    WspVariablePool* Variables() const { return mpBrowser->VariablePool(); }
    ScrProgram* Program() const { return mpBrowser->ScriptProgram(); }
    ScrProgWidget* Editor() const { return mpBrowser->ScriptBrowser()->ProgWidget(); }
    WspPoolView* List() const { return mpBrowser->VariablePoolBrowser()->PoolView(); }
    QLineEdit* NameField() const { return mpBrowser->VariablePoolBrowser()->Properties()->NameEdit(); }
    QStatusBar* Bar() const { return mpBrowser->statusBar(); }
    // An editor is open on the list's current row.
    bool Editing() const { return List()->indexWidget(List()->currentIndex()); }

    // G1, G2 (systems), N (an Integer), V000003 and V000005 (Integers of 3 and 5), and two
    // operations of Parallel, the first bound to G1, G2 and R; saved, opened from that
    // file, and saved again: the file every case must leave as it is.
    void SetUp() override
    {
        KeyboardBrowserTest::SetUp();
        for (const char* name : {"G1", "G2"}) {
            ASSERT_GE(Variables()->Append(QString::fromLatin1(name)), 0);
            Variables()->OrvaneType(QString::fromLatin1(name), QStringLiteral("System"));
        }
        for (const char* name : {"N", "V000003", "V000005"}) {
            ASSERT_GE(Variables()->Append(QString::fromLatin1(name)), 0);
            Variables()->OrvaneType(QString::fromLatin1(name), QStringLiteral("Integer"));
        }
        Variables()->At(QStringLiteral("V000003"))->Value(3);
        Variables()->At(QStringLiteral("V000005"))->Value(5);
        Program()->Insert(0, QStringLiteral("Parallel"));
        Program()->Insert(1, QStringLiteral("Parallel"));
        for (int i = 0; i < 3; ++i)
            Program()->At(0)->ParameterVar(QStringList{"G1", "G2", "R"}.at(i), i);
        mPath = mDir + "/refused.pro";
        ASSERT_EQ(mpBrowser->SaveProject(mPath), 1);
        mpBrowser->LoadProject(mPath);
        ASSERT_EQ(mpBrowser->SaveProject(mPath), 1);
        mSaved = Saved();
        ASSERT_FALSE(mSaved.isEmpty());
        ShowActive();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
    }

    void TearDown() override
    {
        mpBrowser->CloseAllWindows();
        KeyboardBrowserTest::TearDown();
    }

    QByteArray Saved() const
    {
        QFile file(mPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Nothing that the file holds has changed, and a save writes what it held.
    void ExpectUnchanged() const
    {
        EXPECT_FALSE(mpBrowser->isWindowModified());
        EXPECT_EQ(Variables()->Size(), 6);
        EXPECT_EQ(Variables()->At(QStringLiteral("V000003"))->IntegerValue(), 3);
        EXPECT_EQ(Variables()->At(QStringLiteral("V000005"))->IntegerValue(), 5);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Program()->At(0)->ParameterVar(i, 0), QStringList({"G1", "G2", "R"}).at(i));
    }

    void ExpectSavedUnchanged()
    {
        ASSERT_EQ(mpBrowser->SaveProject(mPath), 1);
        EXPECT_EQ(Saved(), mSaved);
    }

    bool Says(const QString& reason) const
    {
        return UserDriver::WaitFor([this, reason] { return Bar()->currentMessage().contains(reason); });
    }

    // Clicks at the centre of the widget, as the window system delivers it.
    static void ClickOn(QWidget* widget, QPoint at = QPoint())
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
        QApplication::processEvents();
    }

    // The first operation's first box, its name selected, with the keyboard: Return from the
    // Script tab's list.
    ParameterComboBox* IntoFirstBox()
    {
        List()->setFocus();
        if (!Typed("<Ctrl+Tab>") || !Editor()->isVisible())
            return nullptr;
        if (QApplication::focusWidget() != Editor())
            Typed("<Tab>");
        if (QApplication::focusWidget() != Editor() || !Typed("<Ctrl+Home><Return>"))
            return nullptr;
        auto* box = qobject_cast<ParameterComboBox*>(QApplication::focusWidget());
        if (!box || !UserDriver::WaitFor([box] { return !box->visibleRegion().isEmpty(); }))
            return nullptr;
        return box;
    }

    // The list's row of the name current, with the keyboard.
    void ToRowOf(const QString& name)
    {
        List()->setFocus();
        List()->setCurrentIndex(Variables()->index(Variables()->Index(name), 0));
        ASSERT_TRUE(UserDriver::WaitFor([this] { return List()->hasFocus(); }));
    }

    QString mPath;
    QByteArray mSaved;
};

// Tab and Return keep the refused name in the box, selected, with the reason in the status
// bar, and Escape then gives back the bound name; a click away is refused the same way;
// Escape alone gives back the bound name at once. What is typed next replaces the refused
// name: "end" and "1x" are never mixed with the name that was there.
TEST_F(RefusedEntryTest, AParameterBoxKeepsItsBindingOnEveryRefusedName)
{
    const Entry entries[] = {{"N", "is not bound"},       {"end", "Lua keyword"},
                             {"for", "Lua keyword"},      {"1x", "no valid name"},
                             {"", "No name typed"},       {"G2 [=4]", "no valid name"},
                             {"N [=4]", "no valid name"}, {"1x [=4]", "no valid name"}};
    ParameterComboBox* box = IntoFirstBox();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->currentText(), QStringLiteral("G1"));
    for (const Entry& entry : entries)
        for (End end : kEnds) {
            const QString typed = QString::fromLatin1(entry.typed);
            SCOPED_TRACE(QStringLiteral("\"%1\" and %2").arg(typed, EndName(end)).toStdString());
            Bar()->clearMessage();
            ASSERT_TRUE(UserDriver::WaitFor([box] { return QApplication::focusWidget() == box; }));
            box->lineEdit()->selectAll();
            ASSERT_TRUE(Typed(KeysFor(typed)));
            ASSERT_EQ(box->currentText(), typed);
            if (end == End::Escape) {
                ASSERT_TRUE(Typed("<Esc>"));
                EXPECT_EQ(box->currentText(), QStringLiteral("G1"));
                EXPECT_EQ(QApplication::focusWidget(), box);
                ExpectUnchanged();
                continue;
            }
            if (end == End::ClickAway)
                ClickOn(Editor()->viewport(), QPoint(10, Editor()->viewport()->height() - 5));
            else
                ASSERT_TRUE(Typed(end == End::Tab ? "<Tab>" : "<Return>"));
            EXPECT_TRUE(Says(QString::fromLatin1(entry.reason))) << qPrintable(Bar()->currentMessage());
            EXPECT_TRUE(UserDriver::WaitFor([box, typed] {
                return QApplication::focusWidget() == box && box->lineEdit()->selectedText() == typed;
            }));
            EXPECT_EQ(box->currentText(), typed);
            ASSERT_TRUE(Typed("<Esc>"));
            EXPECT_EQ(box->currentText(), QStringLiteral("G1"));
            ExpectUnchanged();
        }
    // A name typed over a refused one replaces it.
    box->lineEdit()->selectAll();
    ASSERT_TRUE(Typed("end<Return>"));
    ASSERT_TRUE(UserDriver::WaitFor([box] { return box->lineEdit()->selectedText() == QStringLiteral("end"); }));
    ASSERT_TRUE(Typed("G2<Tab>"));
    EXPECT_EQ(Program()->At(0)->ParameterVar(0, 0), QStringLiteral("G2"));
    EXPECT_FALSE(Variables()->At(QStringLiteral("endG2")));
    EXPECT_FALSE(Variables()->At(QStringLiteral("end")));
}

// F2 on V000005: a refused name, with or without a value, leaves the row's name and value
// as they were. Tab and Return keep the editor open on the refused text, selected, until
// Escape; a click away closes it with nothing changed.
TEST_F(RefusedEntryTest, TheVariablesListKeepsARowOnEveryRefusedRename)
{
    const Entry entries[] = {{"V000003", "exists already"},   {"V000003 [=77]", "exists already"},
                             {"1x", "no valid name"},         {"1x [=77]", "no valid name"},
                             {"x-y [=77]", "no valid name"},  {"", "No name typed"},
                             {"V000005 [=abc]", "was not taken"}, {"G1 [=77]", "exists already"}};
    for (const Entry& entry : entries)
        for (End end : kEnds) {
            const QString typed = QString::fromLatin1(entry.typed);
            SCOPED_TRACE(QStringLiteral("\"%1\" and %2").arg(typed, EndName(end)).toStdString());
            Bar()->clearMessage();
            ToRowOf(QStringLiteral("V000005"));
            ASSERT_TRUE(Typed("<F2>"));
            QLineEdit* editor = nullptr;
            ASSERT_TRUE(UserDriver::WaitFor([&editor, this] {
                editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return editor && List()->isAncestorOf(editor);
            }));
            ASSERT_EQ(editor->selectedText(), editor->text());
            ASSERT_TRUE(Typed(KeysFor(typed)));
            if (end == End::Escape) {
                ASSERT_TRUE(Typed("<Esc>"));
                EXPECT_TRUE(UserDriver::WaitFor([this] { return !Editing(); }));
                ExpectUnchanged();
                continue;
            }
            if (end == End::ClickAway) {
                const QModelIndex other = Variables()->index(Variables()->Index(QStringLiteral("G1")), 0);
                ClickOn(List()->viewport(), List()->visualRect(other).center());
                EXPECT_TRUE(Says(QString::fromLatin1(entry.reason))) << qPrintable(Bar()->currentMessage());
                EXPECT_TRUE(UserDriver::WaitFor([this] { return !Editing(); }));
                ExpectUnchanged();
                continue;
            }
            ASSERT_TRUE(Typed(end == End::Tab ? "<Tab>" : "<Return>"));
            EXPECT_TRUE(Says(QString::fromLatin1(entry.reason))) << qPrintable(Bar()->currentMessage());
            EXPECT_TRUE(UserDriver::WaitFor([editor, typed] {
                return QApplication::focusWidget() == editor && editor->selectedText() == typed;
            }));
            EXPECT_EQ(editor->text(), typed);
            ExpectUnchanged();
            ASSERT_TRUE(Typed("<Esc>"));
            EXPECT_TRUE(UserDriver::WaitFor([this] { return !Editing(); }));
            ExpectUnchanged();
        }
    ExpectSavedUnchanged();
}

// The Name field of the properties, V000005 selected: a refused name stays there, selected,
// with the reason, and Escape gives back the variable's name.
TEST_F(RefusedEntryTest, ThePropertiesNameFieldKeepsTheNameOnEveryRefusal)
{
    const Entry entries[] = {{"V000003", "exists already"}, {"1x", "no valid name"}, {"", "no valid name"}};
    for (const Entry& entry : entries)
        for (End end : kEnds) {
            const QString typed = QString::fromLatin1(entry.typed);
            SCOPED_TRACE(QStringLiteral("\"%1\" and %2").arg(typed, EndName(end)).toStdString());
            Bar()->clearMessage();
            ToRowOf(QStringLiteral("V000005"));
            ASSERT_TRUE(UserDriver::WaitFor([this] { return NameField()->text() == QStringLiteral("V000005"); }));
            for (int k = 0; k < 10 && QApplication::focusWidget() != NameField(); ++k)
                ASSERT_TRUE(Typed("<Tab>"));
            ASSERT_EQ(QApplication::focusWidget(), NameField());
            ASSERT_EQ(NameField()->selectedText(), QStringLiteral("V000005"));
            ASSERT_TRUE(Typed(KeysFor(typed)));
            if (end == End::Escape) {
                ASSERT_TRUE(Typed("<Esc>"));
                EXPECT_EQ(NameField()->text(), QStringLiteral("V000005"));
                ExpectUnchanged();
                continue;
            }
            if (end == End::ClickAway)
                ClickOn(List()->viewport(), List()->visualRect(Variables()->index(0, 0)).center());
            else
                ASSERT_TRUE(Typed(end == End::Tab ? "<Tab>" : "<Return>"));
            EXPECT_TRUE(Says(QString::fromLatin1(entry.reason))) << qPrintable(Bar()->currentMessage());
            ExpectUnchanged();
            if (end == End::ClickAway)
                continue;
            EXPECT_TRUE(UserDriver::WaitFor([this, typed] {
                return QApplication::focusWidget() == NameField() && NameField()->selectedText() == typed;
            }));
            EXPECT_EQ(NameField()->text(), typed);
            ASSERT_TRUE(Typed("<Esc>"));
            EXPECT_EQ(NameField()->text(), QStringLiteral("V000005"));
        }
    ExpectSavedUnchanged();
}

// Typing in the list finds the row whose name begins with what was typed and opens no
// editor, so nothing typed there becomes a name; F2 renames the row found.
TEST_F(RefusedEntryTest, TypingInTheListFindsARowAndF2RenamesIt)
{
    ToRowOf(QStringLiteral("G1"));
    ASSERT_TRUE(Typed("V000003"));
    EXPECT_FALSE(Editing());
    EXPECT_EQ(List()->currentIndex().row(), Variables()->Index(QStringLiteral("V000003")));
    EXPECT_EQ(Variables()->SelectedName(), QStringLiteral("V000003"));
    ExpectUnchanged();
    ExpectSavedUnchanged();

    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    ASSERT_TRUE(Typed("n"));
    EXPECT_EQ(List()->currentIndex().row(), Variables()->Index(QStringLiteral("N")));
    ASSERT_TRUE(Typed("<F2>"));
    ASSERT_TRUE(UserDriver::WaitFor([this] { return Editing(); }));
    ASSERT_TRUE(Typed("Count [=12]<Return>"));
    WspVariable* count = Variables()->At(QStringLiteral("Count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->IntegerValue(), 12);
    EXPECT_FALSE(Variables()->At(QStringLiteral("N")));
}

} // namespace
