// Batch import: the dialog with its options, and files of every kind becoming variables,
// Lua functions and scripts, with their failures in one box at the end.
#include "shell/wsporvaneimportdialog.h"

#include "workspace/wspitemwindow.h"
#include "orvane/gen/vgenerator.h"

#include "orvanefixture.h"
#include "userdriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

const QByteArray kGenerator = "<Generator>\n<Alphabet> a b </Alphabet>\n<States> x y </States>\n"
                              "<TransRel> x a y y b x </TransRel>\n<InitStates> x </InitStates>\n"
                              "<MarkedStates> x </MarkedStates>\n</Generator>\n";
const QByteArray kAlphabet = "<Alphabet> a b c </Alphabet>\n";

class ImportTest : public OrvaneFileTest {
protected:
    // The type and value of the variable, "" when there is none.
    QString TypeOf(const QString& name) const
    {
        WspVariable* variable = Variables()->At(name);
        return variable ? variable->OrvaneType() : QString();
    }

    // A definition file of a function named name, as the program writes it.
    QString WriteDefinition(const QString& file, const QString& name, const QString& code)
    {
        WspFunction scratch;
        scratch.Name(name);
        Model(&scratch)->Code(code);
        EXPECT_EQ(scratch.SaveDefinition(mDir + "/" + file), 0);
        return mDir + "/" + file;
    }

    // count generator files Imported1.gen... of 100 states each.
    QStringList ImportedGenerators(int count) const
    {
        QByteArray generator = "<Generator>\n<Alphabet> a b </Alphabet>\n<States>";
        QByteArray transitions;
        for (int s = 0; s < 100; ++s) {
            generator += " s" + QByteArray::number(s);
            transitions += " s" + QByteArray::number(s) + " a s" + QByteArray::number((s + 1) % 100);
        }
        generator += " </States>\n<TransRel>" + transitions +
                     " </TransRel>\n<InitStates> s0 </InitStates>\n<MarkedStates> s0 </MarkedStates>\n</Generator>\n";
        QStringList files;
        for (int i = 1; i <= count; ++i)
            files << Write(QString("Imported%1.gen").arg(i), generator);
        return files;
    }

    // The File menu's import, as its entry starts it.
    void ImportFromTheFileMenu()
    {
        QMenu* file = mpBrowser->menuBar()->actions().at(0)->menu();
        emit file->aboutToShow();
        for (QAction* action : file->actions())
            if (action->text() == "&Import ORVANE Files ...")
                action->trigger();
    }

    QPushButton* Button(QDialog& dialog, const QString& text)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
};

TEST_F(ImportTest, VariablesTakeTheirTypeFromTheFileThenTheSuffix)
{
    const QStringList files{
        Write("plant.gen", kGenerator),
        Write("sigma.otx", kAlphabet),
        Write("a.b.alph", kAlphabet),
        Write("notes.txt", kAlphabet),
        Write("PLANT.GEN", kGenerator),
        Write("typed.gen", "<Alphabet ftype=\"Alphabet\" name=\"letters\"> a </Alphabet>\n"),
        Write("typed.txt", "<Alphabet ftype=\"Alphabet\"> a </Alphabet>\n"),
        mDir + "/missing.gen",
        Write("broken.gen", "<Generator> <Alphabet> a "),
        Write("unknown.txt", "<Thing ftype=\"No Such Type\"> </Thing>\n"),
        mDir + "/sigma.otx",
    };
    mpBrowser->OrvaneImport(files);

    EXPECT_EQ(TypeOf("plant"), "System");
    EXPECT_EQ(TypeOf("sigma"), "Alphabet");
    EXPECT_EQ(TypeOf("letters"), "Alphabet");
    EXPECT_EQ(TypeOf("typed"), "Alphabet");
    auto* plant = dynamic_cast<orvane::vGenerator*>(Variables()->At("plant")->OrvaneObject());
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->TransRelSize(), 2u);
    EXPECT_TRUE(Variables()->At("plant")->Persistent());
    EXPECT_TRUE(Variables()->At("plant")->Visual());
    // A complete base name with a dot is no symbol: the variable keeps the name that its
    // insertion gave, and the box says so.
    EXPECT_FALSE(Variables()->Exists("a.b"));
    EXPECT_FALSE(Variables()->Exists("a"));
    // The second import of a file gets a name of its own, derived from the first.
    const QStringList names = Variables()->Names();
    EXPECT_EQ(names.filter(QRegularExpression("^sigma")).size(), 2);
    // A file that fails to read leaves no variable.
    EXPECT_FALSE(Variables()->Exists("broken"));
    EXPECT_EQ(names.size(), 6);
    // The box names the names given in place of the files' and the files made nothing of.
    const QString dotted = Variables()->At(2)->Name();
    const QString second = Variables()->At(5)->Name();
    EXPECT_EQ(OnlyBox("Import Errors").toStdString(), "a.b.alph: imported as " + dotted.toStdString() +
                                        ": \"a.b\" is no valid name: a name consists of letters, digits and \"_\" and "
                                        "begins with a letter or \"_\"\n"
                                        "notes.txt: failed to figure type\n"
                                        "PLANT.GEN: failed to figure type\n"
                                        "missing.gen: error reading/opening file: cannot open file " +
                                        mDir.toStdString() + "/missing.gen: No such file or directory\n"
                                        "broken.gen: error reading file: end of input inside section \"Alphabet\" (" +
                                        mDir.toStdString() + "/broken.gen, line 1); no variable is made of it\n"
                                        "unknown.txt: failed to allocate variable\n"
                                        "sigma.otx: imported as " + second.toStdString() +
                                        ": a variable \"sigma\" exists already\n");
    EXPECT_EQ(mPrompt.mMessages.first().mTitle, "Kelnora");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ImportTest, AGoodImportShowsNoBox)
{
    mpBrowser->OrvaneImport({Write("plant.gen", kGenerator)});
    mpBrowser->OrvaneImport({});
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
    EXPECT_EQ(TypeOf("plant"), "System");
}

TEST_F(ImportTest, FunctionsAndScriptsReplaceOnlyWhenAllowed)
{
    AddFunction("Double", "function Double(x) return 2*x end");
    const QString doubleFile = WriteDefinition("Double.rti", "Double", "function Double(x) return x+x end");
    // Lua knows a function by the part after a prefix, and so does the import.
    QString tripleFile = WriteDefinition("Triple.rti", "Triple", "function Triple(x) return 3*x end");
    QByteArray prefixed = Read(tripleFile);
    prefixed.replace("\"Triple\"", "\"Lib::Triple\"");
    tripleFile = Write("Triple.rti", prefixed);
    const QString script = Write("a.b.lua", "print('a')\n");

    mpBrowser->OrvaneImport({doubleFile, tripleFile, script}, true, true, false);
    EXPECT_EQ(CodeOf(Functions()->At("Double")), "function Double(x) return 2*x end");
    EXPECT_EQ(CodeOf(Functions()->At("Triple")), "function Triple(x) return 3*x end");
    ASSERT_NE(Functions()->At("a"), nullptr);
    EXPECT_TRUE(Functions()->At("a")->IsPlainScript());
    EXPECT_EQ(CodeOf(Functions()->At("a")), "print('a')\n");
    EXPECT_EQ(Functions()->Size(), 3);
    EXPECT_EQ(OnlyBox("Import Errors"), "Double.rti: function Double allready exists\n");

    mPrompt.mMessages.clear();
    mpBrowser->OrvaneImport({script, Write("bad-name.lua", "print(1)\n")}, true, true, false);
    EXPECT_EQ(OnlyBox("Import Errors").toStdString(),
              "a.b.lua: script alreay exists\n"
              "bad-name.lua: \"bad-name\" is no valid name: a name consists of letters, digits and \"_\" and "
              "begins with a letter or \"_\"\n");

    // A definition whose name is no symbol is refused as such, not as a taken name.
    QByteArray invalid = Read(tripleFile);
    invalid.replace("\"Lib::Triple\"", "\"1 bad\"");
    mPrompt.mMessages.clear();
    mpBrowser->OrvaneImport({Write("Invalid.rti", invalid)}, true, true, false);
    EXPECT_EQ(OnlyBox("Import Errors").toStdString(),
              "Invalid.rti: \"1 bad\" is no valid name: a name consists of letters, digits and \"_\" and "
              "begins with a letter or \"_\"\n");
    EXPECT_EQ(Functions()->Size(), 3);

    mPrompt.mMessages.clear();
    mpBrowser->OrvaneImport({doubleFile, Write("a.lua", "print('b')\n")});
    EXPECT_EQ(OnlyBox("Imported, with changes"), "Double.rti: replaced the function Double\n"
                                                 "a.lua: replaced the script a\n");
    EXPECT_EQ(CodeOf(Functions()->At("Double")), "function Double(x) return x+x end");
    EXPECT_EQ(CodeOf(Functions()->At("a")), "print('b')\n");
    EXPECT_EQ(Functions()->Size(), 3);
}

// A script over a function whose window is open: a file that fails to load leaves the
// function and its code; one that loads turns it into the script under the open window.
TEST_F(ImportTest, ScriptOverAnOpenFunctionKeepsItUntilTheFileLoaded)
{
    WspFunction* function = AddFunction("Double", "function Double(x) return 2*x end");
    function->ShowItem(true);
    ASSERT_NE(KelProjectBrowser::FindItemWindow(function->Id()), nullptr);
    mpBrowser->OrvaneImport({Write("Double.lua", "<LuaPlainScript name=\"Double\"> <Code> \"unfinished")});
    EXPECT_EQ(OnlyBox("Import Errors").toStdString(),
              "Double.lua: error importing file: unterminated string (" + mDir.toStdString() + "/Double.lua, line 1)\n");
    EXPECT_EQ(Functions()->At("Double"), function);
    EXPECT_FALSE(function->IsPlainScript());
    EXPECT_EQ(CodeOf(function), "function Double(x) return 2*x end");

    mPrompt.mMessages.clear();
    mpBrowser->OrvaneImport({Write("Double.lua", "print(2)\n")});
    EXPECT_EQ(OnlyBox("Imported, with changes"), "Double.lua: replaced the function Double\n");
    EXPECT_TRUE(function->IsPlainScript());
    EXPECT_EQ(CodeOf(function), "print(2)\n");
    EXPECT_FALSE(function->Modified());
    WspItemWindow* window = KelProjectBrowser::FindItemWindow(function->Id());
    ASSERT_NE(window, nullptr);
    function->ShowItem(false);
}

// Each box unticked alone: the dialog hands (files, visual, persistent, overwrite) to the
// import, whose order differs from the boxes'.
TEST_F(ImportTest, EachOptionAlone)
{
    struct Case {
        QString box;
        bool persistent;
        bool visual;
        bool overwritten;
    };
    const QList<Case> cases{
        {"create persistent variables", false, true, true},
        {"create visual representations", true, false, true},
        {"overwrite existing functions", true, true, false},
    };
    const QString generator = Write("plant.gen", kGenerator);
    const QString definition = WriteDefinition("Double.rti", "Double", "function Double(x) return x+x end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        mpBrowser = NewBrowser();
        AddFunction("Double", "function Double(x) return 2*x end");
        mPrompt.mFiles = {{generator, definition}};
        mPrompt.mDialogs = {[this, &c](QDialog& dialog) {
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
                EXPECT_TRUE(box->isChecked());
                if (box->text() == c.box)
                    box->setChecked(false);
            }
            Button(dialog, "Browse")->click();
            Button(dialog, "Import")->click();
            return dialog.result();
        }};
        mpBrowser->OrvaneImport();
        ASSERT_EQ(mPrompt.mDialogsRun, 1);
        mPrompt.mDialogsRun = 0;
        ASSERT_EQ(mPrompt.mRequests.size(), 1);
        EXPECT_EQ(mPrompt.mRequests.first().mKind, MokFileRequest::OpenFiles);
        EXPECT_EQ(mPrompt.mRequests.first().mTitle, "Select File(s) to Import");
        EXPECT_EQ(mPrompt.mRequests.first().mSettingsKey, "importFileDialog");
        EXPECT_EQ(mPrompt.mRequests.first().mFilters.size(), 6);
        mPrompt.mRequests.clear();
        WspVariable* plant = Variables()->At("plant");
        ASSERT_NE(plant, nullptr);
        EXPECT_EQ(plant->Persistent(), c.persistent);
        EXPECT_EQ(plant->Visual(), c.visual);
        EXPECT_EQ(plant->Model() != nullptr, c.visual);
        EXPECT_EQ(CodeOf(Functions()->At("Double")) == "function Double(x) return x+x end", c.overwritten);
        mPrompt.mMessages.clear();
    }
}

TEST_F(ImportTest, DialogKeepsItsChoiceAndImportsNothingWithoutFiles)
{
    WspOrvaneImportDialog dialog(mpBrowser.get());
    auto* view = dialog.findChild<QTextEdit*>();
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(view->toPlainText().contains("no files selected"));
    const QString first = Write("first.gen", kGenerator);
    mPrompt.mFiles = {{first, Write("second.alph", kAlphabet)}};
    dialog.Browse();
    EXPECT_EQ(view->toPlainText(), "first.gen\nsecond.alph");
    dialog.Browse();  // cancelled
    EXPECT_EQ(dialog.Files().size(), 2);
    EXPECT_EQ(view->toPlainText(), "first.gen\nsecond.alph");

    WspOrvaneImportDialog empty(mpBrowser.get());
    empty.Import();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(Variables()->Size(), 0);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
}

TEST_F(ImportTest, FileMenuOffersImportAndExport)
{
    QMenu* file = mpBrowser->menuBar()->actions().at(0)->menu();
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* action : file->actions())
        texts.append(action->isSeparator() ? QString("--") : action->text());
    EXPECT_EQ(texts.mid(texts.indexOf("&Save") + 1),
              (QStringList{"--", "&Import ORVANE Files ...", "&Export ORVANE Files ...", "--", "Ne&w Variable",
                           "&Load All Variables", "Save All &Variables", "--", "E&xit"}));
    QAction* import = file->actions().at(texts.indexOf("&Import ORVANE Files ..."));
    EXPECT_EQ(import->statusTip(), "Instantiate new variables and functions from ORVANE files");
    import->trigger();
    EXPECT_EQ(mPrompt.mDialogsRun, 1);
}

// The real dialogs, from the File menu: the file picked in the file dialog fails to read,
// and the error box says why.
TEST_F(ImportTest, TheErrorBoxGivesTheReadersReason)
{
    const QString broken = Write("broken.gen", "<Generator> <Alphabet> a ");
    UserDriver user;
    // Browse and Import each wait for the window they open, answered by the next steps.
    user.Then([](QWidget* dialog) {
            UserDriver::Click(dialog, "Browse");
            UserDriver::Click(dialog, "Import");
        })
        .ChooseFile(broken)
        .Press("Ok");
    ImportFromTheFileMenu();
    ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();
    const QString box = user.SeenText(2);
    EXPECT_TRUE(box.contains("Import Errors")) << box.toStdString();
    EXPECT_TRUE(box.contains("broken.gen: error reading file: end of input inside section \"Alphabet\"")) << box.toStdString();
    // Nothing of it is left for a save or an export to write.
    EXPECT_FALSE(Variables()->At("broken"));
    EXPECT_EQ(Variables()->Size(), 0);
}

// The real dialogs again, on four files picked at once: one that fails to read, one whose
// name is taken, one whose name is no name and a function that replaces one. The end box
// names each file that it made nothing of, each name that the import gave in place of the
// file's, and each function it replaced. The file dialog offers each kind of file.
TEST_F(ImportTest, TheEndBoxNamesWhatTheImportDidBesidesImporting)
{
    AddFunction("Double", "function Double(x) return 2*x end");
    mpBrowser->OrvaneImport({Write("G1.gen", kGenerator)});
    ASSERT_TRUE(mPrompt.mMessages.isEmpty());
    Write("broken.gen", "<Generator> <Alphabet> a ");
    Write("a.b.alph", kAlphabet);
    WriteDefinition("Double.rti", "Double", "function Double(x) return x+x end");
    const QStringList before = Variables()->Names();

    UserDriver user;
    user.Then([](QWidget* dialog) {
            UserDriver::Click(dialog, "Browse");
            UserDriver::Click(dialog, "Import");
        })
        .Then([this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QLineEdit* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit) {
                ADD_FAILURE() << "no file dialog";
                modal->close();
                return;
            }
            EXPECT_EQ(dialog->nameFilters(),
                      (QStringList{"Any File (*.*)", "ORVANE XML format (*.otx)", "ORVANE Generators (*.gen)",
                                   "ORVANE Alphabets (*.alph)", "ORVANE Lua Scripts (*.lua)",
                                   "ORVANE Lua Functions (*.rti)"}));
            edit->selectAll();
            QTest::keyClicks(edit, mDir);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(UserDriver::WaitFor([&] { return QDir(dialog->directory()) == QDir(mDir); }));
            edit->selectAll();
            QTest::keyClicks(edit, "\"broken.gen\" \"G1.gen\" \"a.b.alph\" \"Double.rti\"");
            QTest::keyClick(edit, Qt::Key_Return);
        })
        .Press("Ok");
    ImportFromTheFileMenu();
    ASSERT_TRUE(user.AllAnswered()) << user.Missed().toStdString();

    // The file dialog hands the files over in an order of its own.
    QStringList added = Variables()->Names();
    for (const QString& name : before)
        added.removeOne(name);
    ASSERT_EQ(added.size(), 2) << added.join(' ').toStdString();
    const QStringList copies = added.filter(QRegularExpression("^G1_"));
    ASSERT_EQ(copies.size(), 1) << added.join(' ').toStdString();
    added.removeOne(copies.first());
    const QString copy = copies.first();
    const QString dotted = added.first();
    const QString box = user.SeenText(2);
    EXPECT_TRUE(box.contains("Import Errors")) << box.toStdString();
    for (const QString& line :
         {QString("broken.gen: error reading file: end of input inside section \"Alphabet\" (" + mDir +
                  "/broken.gen, line 1); no variable is made of it"),
          QString("G1.gen: imported as %1: a variable \"G1\" exists already").arg(copy),
          QString("a.b.alph: imported as %1: \"a.b\" is no valid name").arg(dotted),
          QString("Double.rti: replaced the function Double")})
        EXPECT_TRUE(box.contains(line)) << line.toStdString() << "\n" << box.toStdString();
    EXPECT_EQ(CodeOf(Functions()->At("Double")), "function Double(x) return x+x end");
}

} // namespace

// Ctrl+S pressed during an import is said in the status bar and done once the import is:
// the saved project holds every imported variable. The key goes to the active window: the
// main window before the progress box shows (a short import never shows it), the box
// once it is that.
TEST_F(ImportTest, ASaveAskedDuringTheImportIsDoneAfterIt)
{
    ShowActive();
    const QString project = mDir + "/import.pro";
    ASSERT_EQ(mpBrowser->SaveProject(project), 1);
    // Enough files that the box shows on any machine.
    const QStringList files = ImportedGenerators(2000);
    const struct {
        const char* mWhen;
        int mFrom;
        int mFiles;
        bool mInTheBox;
    } cases[] = {{"before the box shows", 0, 3, false}, {"while the box shows", 3, 1997, true}};
    for (const auto& when : cases) {
        SCOPED_TRACE(when.mWhen);
        QString said;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            QWidget* target = when.mInTheBox ? static_cast<QWidget*>(box) : mpBrowser.get();
            if (!target || !target->isVisible() || QApplication::activeWindow() != target || !said.isEmpty())
                return;
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
            said = mpBrowser->statusBar()->currentMessage();
        });
        press.start(when.mInTheBox ? 10 : 0);
        mpBrowser->OrvaneImport(files.mid(when.mFrom, when.mFiles));
        press.stop();
        ASSERT_FALSE(said.isEmpty()) << "no key was pressed";
        EXPECT_EQ(said, "The project is saved when the import is done.");
        EXPECT_EQ(Variables()->Size(), when.mFrom + when.mFiles);
        const QByteArray last = QString("Imported%1 ").arg(when.mFrom + when.mFiles).toUtf8();
        const QByteArray saved = Read(project);
        EXPECT_TRUE(saved.contains("Imported1 ") && saved.contains(last)) << saved.left(300).toStdString();
        EXPECT_FALSE(Variables()->Modified());
    }
}

// Cancel in the progress box keeps what was imported until then and says how far it got.
TEST_F(ImportTest, CancelKeepsWhatWasImportedAndSaysSo)
{
    ShowActive();
    const QStringList files = ImportedGenerators(2000);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && QApplication::activeWindow() == box)
            UserDriver::Click(box, "Cancel");
    });
    cancel.start(10);
    mpBrowser->OrvaneImport(files);
    cancel.stop();
    const int imported = Variables()->Size();
    ASSERT_GT(imported, 0);
    ASSERT_LT(imported, files.size()) << "the progress box did not show";
    EXPECT_EQ(mpBrowser->statusBar()->currentMessage(),
              QString("Import cancelled after %1 of 2000 files.").arg(imported));
}
