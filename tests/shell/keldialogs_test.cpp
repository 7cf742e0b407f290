// The program's own dialogs and boxes, each opened once the way a user opens it, through
// the real prompt: it opens, shows its texts and returns. And the rename of a variable by
// typing into its properties field.
#include "shell/kelprojectbrowser.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include "mokrel/mokcheckbox.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The body of a generator with one state and a self-loop on a; the project embeds it both as G's
// value and inside the System in L.mok.
const char* const kGenerator = "<Alphabet> a </Alphabet> <States> s </States> <TransRel> s a s </TransRel> "
                               "<InitStates> s </InitStates> <MarkedStates> </MarkedStates>";

// A failed open adds a fatal failure but returns only from this helper, so the caller carries on
// to its next step.
void WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(fileName);
    file.write(text);
}

// Every case opens the same small project. The helpers find a variable, trigger its context
// commands and select it in the pool view, as the case table needs.
class KelDialogsTest : public BrowserTest {
public:
    // The table of cases acts on the fixture.
    using BrowserTest::mDir;
    using BrowserTest::mpBrowser;
    using BrowserTest::Trigger;

    // A project with a persistent generator G holding a value and a System L linked to
    // L.mok, opened in a shown main window.
    void OpenProject()
    {
        // Both files are written before the load, and the project names L.mok relative to itself.
        WriteText(mDir + "/L.mok", QByteArray("<System> ") + kGenerator + " </System>\n");
        WriteText(mDir + "/proj.pro", QByteArray("<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
                                                 "<Variable> G Generator +Visual+ <Value> <Generator> ") +
                                          kGenerator +
                                          " </Generator> </Value> </Variable>\n"
                                          "<Variable> L System +Visual+ <File> \"L.mok\" </File> </Variable>\n"
                                          "</VariablePool>\n</Project>\n");
        mpBrowser->LoadProject(mDir + "/proj.pro");
        // The current file is compared with the canonical path, which resolves any links in the
        // temporary directory's path. A mismatch returns from this helper before the window is
        // shown.
        ASSERT_EQ(mpBrowser->CurrentFile(), QFileInfo(mDir + "/proj.pro").canonicalFilePath());
        // Shown and active, so that the shortcuts some cases send to the main window can take
        // effect.
        ShowActive();
    }

    // The rename cases compare this with null to tell whether a name exists in the pool.
    WspVariable* Variable(const QString& name) const { return mpBrowser->VariablePool()->At(name); }

    // A command of the variable's context menu, as the pool view shows it.
    void ContextCommand(const QString& variable, const QString& text)
    {
        // The menu is built for this call and owned here, so it is deleted on return; its actions
        // are triggered without showing it.
        const std::unique_ptr<QMenu> menu(Variable(variable)->NewContextMenu());
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                // A disabled command fails the case instead of being triggered to no effect.
                ASSERT_TRUE(action->isEnabled()) << qPrintable(text);
                action->trigger();
                return;
            }
        // Reached only when no action has exactly that text, with its ampersand and trailing dots
        // included.
        ADD_FAILURE() << "no command " << qPrintable(text);
    }

    void Select(const QString& variable)
    {
        WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
        // The pool's index of the variable is used as the row, in column 0 of the view's model.
        const QModelIndex index = view->model()->index(mpBrowser->VariablePool()->Index(variable), 0);
        // Scrolling first keeps the row inside the viewport, so the click lands on it; the rename
        // cases then find the variable's name in the properties field.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    WspVariableProperties* Properties() const { return mpBrowser->VariablePoolBrowser()->Properties(); }
};

// For each case the answers are queued before the act, because the boxes open during the act.
// Afterwards the test checks that every queued answer was used and that each dialog that opened
// showed its expected text, in order.
TEST_F(KelDialogsTest, EachDialogOpensShowsItsTextsAndReturns)
{
    using Fixture = KelDialogsTest;
    // The setup may be null and is then skipped; the answers and the act are always called.
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        std::function<void(Fixture&, UserDriver&)> answers;
        std::function<void(Fixture&)> act;
        QStringList texts;  // a text that each dialog shows, in the order they open
    };
    // These helpers build the common steps. Each lambda captures its argument by value, because it
    // outlives the temporary QString it was built from.
    const auto press = [](const QString& button) {
        return [button](Fixture&, UserDriver& user) { user.Press(button); };
    };
    const auto modified = [](const QString& variable) {
        return [variable](Fixture& f) { f.Variable(variable)->Modified(true); };
    };
    const auto command = [](const QString& text) { return [text](Fixture& f) { f.Trigger(text); }; };
    const auto context = [](const QString& variable, const QString& text) {
        return [variable, text](Fixture& f) { f.ContextCommand(variable, text); };
    };
    // Writes a file that cannot be parsed, then answers the file chooser with it and the error box
    // with Ok. Cases that use it therefore expect two texts: the chooser's title, then Cannot read
    // file.
    const auto broken = [](const QString& name) {
        return [name](Fixture& f, UserDriver& user) {
            WriteText(f.mDir + "/" + name, "<Broken");
            user.ChooseFile(f.mDir + "/" + name).Press("Ok");
        };
    };
    const Case cases[] = {
        {"about", nullptr, press("OK"), command("&About"), {"About Kelnora"}},
        {"open, cancelled", nullptr, press("Cancel"), command("&Open..."), {"Open Project"}},
        {"save as, cancelled", nullptr, press("Cancel"), command("Save &As..."), {"Save Project"}},
        {"open an unreadable project", nullptr, broken("broken.pro"), command("&Open..."),
         {"Open Project", "Cannot read file"}},
        {"save an unwritable project",
         [](Fixture& f) {
             // Only the owner may read the file, so writing it fails. The project is marked
             // modified so that Ctrl+S writes it.
             QFile::setPermissions(f.mDir + "/proj.pro", QFile::ReadOwner);
             f.mpBrowser->Modified(true);
         },
         press("Ok"),
         [](Fixture& f) { QTest::keyClick(f.mpBrowser.get(), Qt::Key_S, Qt::ControlModifier); },
         {"Cannot write file"}},
        {"new asks first", [](Fixture& f) { f.mpBrowser->Modified(true); }, press("Cancel"), command("&New Project"),
         {"The document has been modified."}},
        {"open asks first", [](Fixture& f) { f.mpBrowser->Modified(true); }, press("Cancel"), command("&Open..."),
         {"The document has been modified."}},
        {"import with an error",
         [](Fixture& f) { WriteText(f.mDir + "/notes.txt", "<Notes> </Notes>"); },
         [](Fixture& f, UserDriver& user) {
             // The import dialog is answered in code: Browse opens the chooser that ChooseFile
             // fills, then Import runs, and Ok closes the error box about notes.txt.
             user.Then([](QWidget* dialog) {
                 UserDriver::Click(dialog, "Browse");
                 UserDriver::Click(dialog, "Import");
             });
             user.ChooseFile(f.mDir + "/notes.txt").Press("Ok");
         },
         command("&Import ORVANE Files ..."),
         {"Browse for libORVANE files", "Select File(s) to Import", "notes.txt: failed to figure type"}},
        {"export with errors", nullptr,
         [](Fixture& f, UserDriver& user) {
             // The directory must exist when the chooser picks it. It is removed before Export, so
             // the export fails and opens two boxes, each answered by one Ok.
             const QString out = f.mDir + "/out";
             QDir().mkpath(out);
             user.Then([out](QWidget* dialog) {
                 UserDriver::Click(dialog, "Browse");
                 // The directory goes before the export writes into it.
                 QDir(out).removeRecursively();
                 UserDriver::Click(dialog, "Export");
             });
             user.ChooseFile(out).Press("Ok").Press("Ok");
         },
         command("&Export ORVANE Files ..."),
         {"Browse for destination path", "Select Destination Directory", "Export Errors", "Cannot write file"}},
        {"closing a modified linked variable's window",
         [](Fixture& f) {
             // L's window is opened in the setup, so the act only closes it; L's modified flag is
             // what makes the close ask.
             f.mpBrowser->ShowVariable("L", true);
             f.Variable("L")->Modified(true);
         },
         press("Cancel"),
         [](Fixture& f) { KelProjectBrowser::FindItemWindow(f.Variable("L")->Id())->close(); },
         {"Variable \"L\" has been modified."}},
        {"type change of a value", [](Fixture& f) { f.Select("G"); }, press("Cancel"),
         [](Fixture& f) {
             // One Down key on the focused type box picks the next type, which opens the box that
             // asks to change G's type.
             QComboBox* types = f.Properties()->TypeBox();
             types->setFocus();
             QTest::keyClick(types, Qt::Key_Down);
         },
         {"Change the type of \"G\" from Generator to"}},
        {"load over changes", modified("L"), press("No"), context("L", "Load from File ..."),
         {"Discard changes in \"L\" ?"}},
        {"load a broken file", nullptr, broken("other.mok"), context("L", "Load from File ..."),
         {"Load \"L\" from file", "Cannot read file"}},
        {"save to file, cancelled", nullptr, press("Cancel"), context("L", "Save to File ..."), {"Save \"L\" to file"}},
        {"import a broken file", nullptr, broken("g.gen"), context("G", "Import ORVANE File ..."),
         {"Import Orvane File as Generator", "Cannot read file"}},
        {"export, cancelled", nullptr, press("Cancel"), context("G", "Export ORVANE File ..."),
         {"Export Variable as Orvane File of Generator"}},
        {"link to a file, cancelled", [](Fixture& f) { f.Select("G"); }, press("Cancel"),
         [](Fixture& f) {
             // On its tick box: the row is wider than the box and its label.
             MokCheckBox* box = f.Properties()->FileBox();
             QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
         }, {"Accept"}},
        {"a variable that cannot be saved",
         [](Fixture& f) {
             // A non-persistent System, inserted at the end of the pool and linked to a file in a
             // directory that does not exist, so saving it fails. Save answers the box that lists
             // the variables, and Ok answers the report that not every variable was saved.
             WspVariablePool* pool = f.mpBrowser->VariablePool();
             WspVariable* x = pool->At(pool->InsertType(pool->Size(), "System"));
             x->Persistent(false);
             x->Filename(f.mDir + "/missing/X.mok");
             x->Modified(true);
         },
         [](Fixture&, UserDriver& user) { user.Press("Save").Press("Ok"); },
         [](Fixture& f) { QTest::keyClick(f.mpBrowser.get(), Qt::Key_S, Qt::ControlModifier); },
         {"Tick the below variables", "Not every variable was saved."}},
    };
    // Every case starts from a fresh directory and a fresh main window, so files, permissions and
    // modified flags do not carry over. The assignment deletes the previous window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenProject();
        if (c.setup)
            c.setup(*this);
        // A new driver for each case, so its queued answers and the dialogs it saw belong to this
        // case alone.
        UserDriver user;
        c.answers(*this, user);
        user.NoDialog(200);
        c.act(*this);
        // Waits up to ten seconds for every queued answer to be used. Because this assertion sits
        // in the test body, a failure ends the whole test and skips the remaining cases.
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 10000)) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
        // One seen dialog for each expected text; a mismatch ends the test before SeenText is
        // indexed past its end.
        ASSERT_EQ(user.Seen().size(), c.texts.size());
        // Each expected text need only be part of what the dialog showed, for example the
        // type-change prefix without the new type's name.
        for (int i = 0; i < c.texts.size(); ++i)
            EXPECT_TRUE(user.SeenText(i).contains(c.texts.at(i))) << qPrintable(user.SeenText(i));
    }
}

// Typing a new name into the properties field renames the selected variable on Return and
// on Tab; a name that is taken is refused, says why, and stays selected in the field until
// Escape shows the name again.
TEST_F(KelDialogsTest, RenameByTypingIntoThePropertiesField)
{
    // Each name is ended once by Return and once by Tab. Press is free, so G becomes Press; L is
    // taken, so G keeps its name.
    const struct {
        Qt::Key key;
        const char* typed;
        const char* result;
    } cases[] = {{Qt::Key_Return, "Press", "Press"}, {Qt::Key_Tab, "Press", "Press"}, {Qt::Key_Return, "L", "G"},
                 {Qt::Key_Tab, "L", "G"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == Qt::Key_Tab ? " Tab" : " Return"));
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenProject();
        Select("G");
        QLineEdit* name = Properties()->NameEdit();
        ASSERT_EQ(name->text(), "G");
        UserDriver user;
        user.NoDialog(200);
        QTest::mouseClick(name, Qt::LeftButton);
        // The click only places the cursor, so selecting everything makes the typed name replace G
        // instead of extending it.
        name->selectAll();
        QTest::keyClicks(name, c.typed);
        QTest::keyClick(name, c.key);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(user.Missed());
        // The result is G only in the refused cases, which is how the loop tells a refusal from a
        // rename.
        const bool renamed = QString(c.result) != "G";
        EXPECT_EQ(Variable(c.result) != nullptr, true);
        EXPECT_EQ(Variable("G") != nullptr, !renamed);
        EXPECT_NE(Variable("L"), nullptr);
        // Only an accepted rename marks the project modified.
        EXPECT_EQ(mpBrowser->Modified(), renamed);
        if (!renamed) {
            EXPECT_EQ(mpBrowser->statusBar()->currentMessage(), "a variable \"L\" exists already");
            // After a refusal the field keeps the focus and selects the refused name, ready to be
            // typed over.
            EXPECT_TRUE(UserDriver::WaitFor([&] { return name->hasFocus() && name->selectedText() == "L"; }));
            // Escape puts the variable's current name back into the field, which the check below
            // expects to be G.
            QTest::keyClick(name, Qt::Key_Escape);
        }
        // The result of this wait is ignored; the next line reports any mismatch after at most one
        // second.
        UserDriver::WaitFor([&] { return name->text() == c.result; }, 1000);
        EXPECT_EQ(name->text(), c.result);
    }
}

} // namespace
