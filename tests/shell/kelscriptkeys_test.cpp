// The Script tab by keys alone on the shown main window, as the keyboard help page walks it:
// Tab from the list through every operation in program order, Space on an operation's arrow
// button, names typed into its boxes, Ctrl+S; operations inserted by the Menu key behind the
// current one, which Up and Home move; Return into the current operation's first box, and a
// refused name that keeps the keyboard in its box; Alt+I and Alt+X and what the status bar
// says then; statuses that follow a rename and a type change.
#include "keyboardfixture.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "mokrel/mokluamodel.h"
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

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>

namespace {

using Names = QList<QStringList>;

class ScriptKeysTest : public KeyboardBrowserTest {
protected:
    ScrProgWidget* Editor() const { return mpBrowser->ScriptBrowser()->ProgWidget(); }
    ScrProgram* Program() const { return mpBrowser->ScriptProgram(); }
    WspVariablePool* Variables() const { return mpBrowser->VariablePool(); }

    // The systems A, B and C and operations of Parallel with nothing bound, saved by the
    // program and opened from that file; shown, with the keyboard in the Script tab's list.
    void OpenProject(int operations)
    {
        for (const char* name : {"A", "B", "C"}) {
            ASSERT_GE(Variables()->Append(QString::fromLatin1(name)), 0);
            Variables()->OrvaneType(QString::fromLatin1(name), QStringLiteral("System"));
        }
        for (int row = 0; row < operations; ++row)
            Program()->Insert(row, QStringLiteral("Parallel"));
        mPath = mDir + "/keys.pro";
        ASSERT_EQ(mpBrowser->SaveProject(mPath), 1);
        mpBrowser->LoadProject(mPath);
        ASSERT_EQ(Program()->Size(), operations);
        ShowActive();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
        IntoTheList();
    }

    // From the Variables tab by Ctrl+Tab, as the page says.
    void IntoTheList()
    {
        mpBrowser->VariablePoolBrowser()->PoolView()->setFocus();
        ASSERT_TRUE(Typed("<Ctrl+Tab>"));
        ASSERT_TRUE(Editor()->isVisible());
        if (QApplication::focusWidget() != Editor()) {
            ASSERT_TRUE(Typed("<Tab>"));
        }
        ASSERT_EQ(QApplication::focusWidget(), Editor());
    }

    // Tab (or Shift+Tab) until the keyboard is on the target; every stop on the way is one
    // the user sees.
    static ::testing::AssertionResult TabTo(QWidget* target, const QString& key = QStringLiteral("<Tab>"))
    {
        for (int k = 0; k < 30 && QApplication::focusWidget() != target; ++k) {
            if (!Typed(key))
                return ::testing::AssertionFailure() << "no key typed";
            QWidget* stop = QApplication::focusWidget();
            if (!stop || !stop->isVisible() || stop->visibleRegion().isEmpty())
                return ::testing::AssertionFailure()
                       << "a stop that shows nothing: " << (stop ? stop->metaObject()->className() : "none");
        }
        if (QApplication::focusWidget() != target)
            return ::testing::AssertionFailure() << "not reached in 30 stops";
        return ::testing::AssertionSuccess();
    }

    // The page's sequence on the operation of the row: Tab to its arrow button, Space, Tab,
    // Tab, the names with Tab between and after.
    void Fill(int row, const QStringList& names)
    {
        ScrOpWidget* operation = Editor()->OpWidget(row);
        ASSERT_TRUE(operation);
        ASSERT_TRUE(TabTo(operation->TabControls().first()));
        ASSERT_TRUE(Typed(" <Tab><Tab>"));
        auto* first = qobject_cast<ParameterComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(first && operation->isAncestorOf(first));
        ASSERT_EQ(first->property("ParameterNumI").toInt(), 0);
        ASSERT_TRUE(Typed(names.join("<Tab>") + "<Tab>"));
    }

    bool InsertParallel() { return Chosen("<Menu>", {"Insert Operation", "CoreOrvane", "Parallel"}); }

    // Ctrl+S, then the names bound in the saved file, operation by operation.
    Names SavedNames()
    {
        EXPECT_TRUE(mpBrowser->isWindowModified());
        if (!Typed("<Ctrl+S>") || !UserDriver::WaitFor([this] { return !mpBrowser->isWindowModified(); }))
            return {};
        QFile file(mPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        Names names;
        QRegularExpression parameters(QStringLiteral("<Parameters>(.*?)</Parameters>"),
                                      QRegularExpression::DotMatchesEverythingOption);
        for (auto match = parameters.globalMatch(text); match.hasNext();)
            names.append(match.next().captured(1).simplified().split(' '));
        return names;
    }

    // The widget of the operation at the row shows the text in one of its labels.
    bool Shows(int row, const QString& text) const
    {
        const QList<QLabel*> labels = Editor()->OpWidget(row)->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(), [&text](const QLabel* label) { return label->text() == text; });
    }

    QStringList VariableNames() const
    {
        QStringList names = Variables()->Names();
        names.sort();
        return names;
    }

    QString mPath;
};

class ScriptKeysOpenedTest : public ScriptKeysTest, public ::testing::WithParamInterface<int> {};

// Each operation's names land in its own boxes, however many operations there are, and make
// no other variable.
TEST_P(ScriptKeysOpenedTest, TypedNamesLandInTheBoxesOfEachOperation)
{
    const int operations = GetParam();
    const Names typed = Names{{"A", "B", "R0"}, {"B", "C", "R1"}, {"A", "C", "R2"}}.mid(0, operations);
    OpenProject(operations);
    for (int row = 0; row < operations; ++row)
        Fill(row, typed.at(row));
    // Past the last operation, Tab goes on to the buttons.
    ASSERT_TRUE(TabTo(UserDriver::FindButton(mpBrowser->ScriptBrowser(), QStringLiteral("Init."))));
    EXPECT_EQ(SavedNames(), typed);
    const QStringList made = QStringList{"R0", "R1", "R2"}.mid(0, operations);
    EXPECT_EQ(VariableNames(), QStringList({"A", "B", "C"}) + made);
    mpBrowser->CloseAllWindows();
}

INSTANTIATE_TEST_SUITE_P(Operations, ScriptKeysOpenedTest, ::testing::Values(2, 3));

// The Menu key inserts behind the current operation and makes the new one current; Up moves
// the current one; Tab reaches an operation just inserted.
TEST_F(ScriptKeysTest, AProgramBuiltByKeysSavesWhatWasTyped)
{
    OpenProject(0);
    ASSERT_TRUE(InsertParallel());
    ASSERT_EQ(Program()->Size(), 1);
    Fill(0, {"A", "B", "R0"});

    // From a control of the first, behind it; the keyboard is back in the list.
    ASSERT_TRUE(InsertParallel());
    ASSERT_EQ(Program()->Size(), 2);
    EXPECT_EQ(Editor()->Position(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    Fill(1, {"B", "C", "R1"});

    // Back to the list, Up to the first, and one more between the two.
    ASSERT_TRUE(TabTo(Editor(), QStringLiteral("<Shift+Tab>")));
    ASSERT_TRUE(Typed("<Up>"));
    EXPECT_EQ(Editor()->Position(), 0);
    ASSERT_TRUE(InsertParallel());
    ASSERT_EQ(Program()->Size(), 3);
    EXPECT_EQ(Editor()->Position(), 1);
    Fill(1, {"C", "A", "R2"});

    EXPECT_EQ(SavedNames(), (Names{{"A", "B", "R0"}, {"C", "A", "R2"}, {"B", "C", "R1"}}));
    EXPECT_EQ(VariableNames(), (QStringList{"A", "B", "C", "R0", "R1", "R2"}));
    mpBrowser->CloseAllWindows();
}

// Return in the list goes into the current operation's first box, however far down it is:
// End, Return and three names fill the last of five operations.
TEST_F(ScriptKeysTest, ReturnInTheListGoesIntoTheCurrentOperation)
{
    OpenProject(5);
    ASSERT_TRUE(Typed("<End><Return>"));
    EXPECT_EQ(Editor()->Position(), 4);
    auto* first = qobject_cast<ParameterComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(first && Editor()->OpWidget(4)->isAncestorOf(first));
    EXPECT_EQ(first->property("ParameterNumI").toInt(), 0);
    EXPECT_TRUE(UserDriver::WaitFor([first] { return !first->visibleRegion().isEmpty(); }));
    ASSERT_TRUE(Typed("A<Tab>B<Tab>R4<Tab>"));
    // Past the last operation's boxes, on to the buttons below the list.
    ASSERT_TRUE(TabTo(UserDriver::FindButton(mpBrowser->ScriptBrowser(), QStringLiteral("Init."))));
    const QStringList unbound{"\"\"", "\"\"", "\"\""};
    EXPECT_EQ(SavedNames(), (Names{unbound, unbound, unbound, unbound, {"A", "B", "R4"}}));
    mpBrowser->CloseAllWindows();
}

// A name that its box refuses keeps the keyboard there, on the refused name, with the reason
// in the status bar: the names typed next go to G1, G2 and GRes. Left once more unchanged,
// the box gives back what it had.
TEST_F(ScriptKeysTest, ARefusedNameKeepsTheKeyboardInItsBox)
{
    ASSERT_GE(Variables()->Append(QStringLiteral("N")), 0);
    Variables()->OrvaneType(QStringLiteral("N"), QStringLiteral("Integer"));
    OpenProject(2);
    QStatusBar* bar = mpBrowser->statusBar();
    ASSERT_TRUE(Typed("<Down><Return>"));
    auto* g1 = qobject_cast<ParameterComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(g1 && Editor()->OpWidget(1)->isAncestorOf(g1));
    ASSERT_TRUE(Typed("N<Tab>"));
    EXPECT_TRUE(UserDriver::WaitFor([bar] { return bar->currentMessage().startsWith("\"N\" is not bound"); }))
        << qPrintable(bar->currentMessage());
    ASSERT_TRUE(UserDriver::WaitFor([g1] { return QApplication::focusWidget() == g1; }));
    EXPECT_EQ(g1->currentText(), QStringLiteral("N"));
    EXPECT_EQ(g1->lineEdit()->selectedText(), QStringLiteral("N"));
    ASSERT_TRUE(Typed("A<Tab>B<Tab>R1<Tab>"));
    EXPECT_TRUE(bar->currentMessage().startsWith("\"N\" is not bound")) << qPrintable(bar->currentMessage());

    ASSERT_TRUE(TabTo(Editor(), QStringLiteral("<Shift+Tab>")));
    ASSERT_TRUE(Typed("<Up><Return>N<Tab>"));
    auto* other = qobject_cast<ParameterComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(other && Editor()->OpWidget(0)->isAncestorOf(other));
    ASSERT_TRUE(UserDriver::WaitFor([other] { return other->currentText() == QStringLiteral("N"); }));
    ASSERT_TRUE(Typed("<Tab>"));
    EXPECT_NE(QApplication::focusWidget(), other);
    EXPECT_EQ(other->currentText(), QString());
    const QStringList unbound{"\"\"", "\"\"", "\"\""};
    EXPECT_EQ(SavedNames(), (Names{unbound, {"A", "B", "R1"}}));
    mpBrowser->CloseAllWindows();
}

// A run stops once the program is in error: the status bar says how many operations ran and
// which one stopped the rest, and why. Init. and Exec. leave the keyboard where it was.
TEST_F(ScriptKeysTest, ExecTellsWhatRanAndWhatStoppedTheRun)
{
    WspFunctionPool* functions = mpBrowser->FunctionPool();
    WspFunction* dbl = functions->At(functions->Append());
    ASSERT_TRUE(dbl);
    dbl->Name(QStringLiteral("Dbl"));
    auto* model = qobject_cast<MokLuaModel*>(dbl->Model());
    orvane::Signature signature("Variant_1");
    signature.Append("a", "Integer", orvane::Parameter::In);
    signature.Append("r", "Integer", orvane::Parameter::Out);
    ASSERT_TRUE(model->Signatures({signature}));
    model->Code(QStringLiteral("function Dbl(a)\n  return 2 * a\nend"));
    ASSERT_GE(Variables()->Append(QStringLiteral("N")), 0);
    Variables()->OrvaneType(QStringLiteral("N"), QStringLiteral("Integer"));
    Variables()->At(QStringLiteral("N"))->Value(21);
    const Names bindings = {{"N", "M1"}, {"N", "M2"}, {"X", "Y"}, {"", "X"}};
    for (int row = 0; row < 4; ++row) {
        ScrOperation* operation = Program()->At(Program()->Insert(row, QStringLiteral("Dbl")));
        ASSERT_TRUE(operation);
        for (int i = 0; i < 2; ++i)
            operation->ParameterVar(bindings.at(row).at(i), i);
    }
    ShowActive();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mpBrowser.get()));
    IntoTheList();

    QStatusBar* bar = mpBrowser->statusBar();
    ASSERT_TRUE(Typed("<Alt+I>"));
    EXPECT_EQ(QApplication::focusWidget(), Editor());
    ASSERT_TRUE(Typed("<Alt+X>"));
    const QString said =
        QStringLiteral("Running script: 1 of 4 operations done; stopped by 4: Dbl: no variable bound to parameter a.");
    EXPECT_TRUE(UserDriver::WaitFor([bar, &said] { return bar->currentMessage() == said; }))
        << qPrintable(bar->currentMessage());
    EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Done);
    EXPECT_EQ(Program()->At(1)->State(), ScrOperation::Ready);
    EXPECT_TRUE(UserDriver::WaitFor([this] { return QApplication::focusWidget() == Editor(); }));
    mpBrowser->CloseAllWindows();
}

// A variable renamed in the Variables list: the operation that waits for it says so under
// its new name at once, without Init.
TEST_F(ScriptKeysTest, AStatusFollowsAVariableRename)
{
    OpenProject(2);
    ScrOperation* first = Program()->At(0);
    ScrOperation* second = Program()->At(1);
    // P is made by the first operation, as its result.
    for (int i = 0; i < 3; ++i)
        first->ParameterVar(QStringList{"A", "B", "P"}.at(i), i);
    for (int i = 0; i < 3; ++i)
        second->ParameterVar(QStringList{"P", "C", "Q"}.at(i), i);
    ASSERT_TRUE(Typed("<Alt+I>"));
    ASSERT_EQ(second->StateMessage(), QStringLiteral("waiting for P"));

    WspPoolView* list = mpBrowser->VariablePoolBrowser()->PoolView();
    ASSERT_TRUE(Typed("<Ctrl+Shift+Tab>"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(Variables()->Index(QStringLiteral("P")), 0));
    ASSERT_TRUE(Typed("<F2>"));
    ASSERT_TRUE(UserDriver::WaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    ASSERT_TRUE(Typed("Plant<Return>"));
    ASSERT_TRUE(Variables()->At(QStringLiteral("Plant")));
    EXPECT_EQ(second->ParameterVar(0, 0), QStringLiteral("Plant"));
    EXPECT_EQ(second->StateMessage(), QStringLiteral("waiting for Plant"));
    EXPECT_TRUE(Shows(1, QStringLiteral("waiting for Plant")));
    mpBrowser->CloseAllWindows();
}

// A used variable given another type in the Variables tab: the operation that binds it
// says "type mismatch" at once, without Init.
TEST_F(ScriptKeysTest, AStatusFollowsATypeChange)
{
    OpenProject(1);
    ScrOperation* operation = Program()->At(0);
    for (int i = 0; i < 3; ++i)
        operation->ParameterVar(QStringList{"A", "B", "P"}.at(i), i);
    ASSERT_TRUE(Typed("<Alt+I>"));
    ASSERT_EQ(operation->State(), ScrOperation::Ready) << qPrintable(operation->StateMessage());

    WspPoolView* list = mpBrowser->VariablePoolBrowser()->PoolView();
    ASSERT_TRUE(Typed("<Ctrl+Shift+Tab>"));
    list->setFocus();
    ASSERT_EQ(Variables()->Index(QStringLiteral("A")), 0);
    ASSERT_TRUE(Typed("<End><Home>"));
    QComboBox* type = mpBrowser->VariablePoolBrowser()->Properties()->TypeBox();
    ASSERT_TRUE(UserDriver::WaitFor([this, type] { return type->isEnabled() && Variables()->SelectedName() == "A"; }));
    type->setCurrentText(QStringLiteral("Integer"));
    emit type->activated(type->currentIndex());
    ASSERT_EQ(Variables()->At(QStringLiteral("A"))->OrvaneType(), QStringLiteral("Integer"));
    EXPECT_EQ(operation->StateMessage(), QStringLiteral("type mismatch A"));
    EXPECT_TRUE(Shows(0, QStringLiteral("type mismatch A")));
    mpBrowser->CloseAllWindows();
}

} // namespace
