// What a user's rename and a user's answers reach, through the real fields, buttons, keys
// and boxes: a variable renamed in its properties is renamed in the script's operations
// (and back by the field's undo); a step whose changed file the user kept writes nothing to
// it; the quit box names the linked files that Discard drops; an instance whose save
// another one overwrote asks before it quits. Each checks the bytes of every file.
#include "browserfixture.h"
#include "userdriver.h"

#include "mokrel/mokgeneratormodel.h"
#include "orvane/gen/vgenerator.h"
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

const QByteArray kOutside = "<Generator> <Alphabet> a </Alphabet> <States> outside </States> <TransRel> "
                            "</TransRel> <InitStates> outside </InitStates> <MarkedStates> </MarkedStates> "
                            "</Generator>\n";

void Overwrite(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(fileName);
    file.write(bytes);
}

class KelAnswersTest : public BrowserTest {
protected:
    // A shown main window on the project file, which the test wrote.
    void Open(KelProjectBrowser* browser, const QString& project)
    {
        browser->LoadProject(project);
        ASSERT_EQ(browser->CurrentFile(), QFileInfo(project).canonicalFilePath());
        browser->resize(700, 700);
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    }

    // A copy of the example project, whose Lua code the user lets run.
    void OpenExample()
    {
        const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
        mProject = mDir + "/factory.pro";
        ASSERT_TRUE(QFile::copy(example, mProject));
        ASSERT_TRUE(QFile::copy(QFileInfo(example).absolutePath() + "/small-factory.dev", mDir + "/small-factory.dev"));
        UserDriver user;
        user.Press("Run");
        Open(mpBrowser.get(), mProject);
        ASSERT_TRUE(user.AllAnswered()) << qPrintable(user.Missed());
    }

    // p.pro: G, a generator linked to g.gen, and P, a generator kept in the project.
    void OpenLinked()
    {
        mProject = mDir + "/p.pro";
        mLinked = mDir + "/g.gen";
        Overwrite(mLinked, kOutside);
        Overwrite(mProject, "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
                            "<Variable> G Generator +Visual+ <File> \"g.gen\" </File> </Variable>\n"
                            "<Variable> P Generator +Visual+ <Value> " + kOutside + " </Value> </Variable>\n"
                            "</VariablePool>\n</Project>\n");
        Open(mpBrowser.get(), mProject);
    }

    WspVariable* Variable(const QString& name) const { return mpBrowser->VariablePool()->At(name); }
    ScrProgram* Program() const { return mpBrowser->ScriptProgram(); }

    static void AddState(KelProjectBrowser* browser, const QString& variable, const QString& state)
    {
        auto* model = qobject_cast<MokGeneratorModel*>(browser->VariablePool()->At(variable)->Model());
        ASSERT_TRUE(model);
        model->AddState(state);
    }

    static void Key(KelProjectBrowser* browser, Qt::Key key)
    {
        browser->activateWindow();
        QApplication::setActiveWindow(browser);
        QTest::keyClick(browser, key, Qt::ControlModifier);
    }

    static void Finish(UserDriver& user)
    {
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 10000)) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
    }

    // The names of the variables that the operation's widget shows.
    QStringList ShownParameters(int row) const
    {
        QStringList names;
        for (QLabel* label : mpBrowser->ScriptBrowser()->ProgWidget()->OpWidget(row)->findChildren<QLabel*>())
            if (label->isVisible() && label->property("Variable").isValid())
                names << label->property("Variable").toString();
        return names;
    }

    void PressScriptButton(const QString& text)
    {
        QAbstractButton* button = UserDriver::FindButton(mpBrowser->ScriptBrowser(), text);
        ASSERT_TRUE(button) << qPrintable(text);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QString mProject;
    QString mLinked;
};

// Machine1 renamed in its properties' Name field: the script shows the new name at once,
// the save writes it in the operation as in the record, and the reopened project computes
// on it. The field's undo and Return rename it back, in the operation too, and the save is
// the renamed one with the old name again.
TEST_F(KelAnswersTest, ARenameReachesTheOperationsAndItsUndoTakesThemBack)
{
    OpenExample();
    {
        UserDriver user;
        user.NoDialog(200);
        Key(mpBrowser.get(), Qt::Key_S);
        Finish(user);
    }
    const QByteArray before = FileBytes(mProject);
    ASSERT_TRUE(before.contains("Machine1 Machine2 Plant"));

    mpBrowser->ShowVariables(true);
    WspPoolView* view = mpBrowser->VariablePoolBrowser()->PoolView();
    const QModelIndex index = view->model()->index(mpBrowser->VariablePool()->Index("Machine1"), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QLineEdit* name = mpBrowser->VariablePoolBrowser()->Properties()->NameEdit();
    ASSERT_TRUE(UserDriver::WaitFor([name] { return name->text() == "Machine1"; }));
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, "M1_neu");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_NE(Variable("M1_neu"), nullptr);
    EXPECT_EQ(Program()->At(0)->ParameterVar(0, 0), "M1_neu");
    mpBrowser->ShowScript(true);
    EXPECT_EQ(ShownParameters(0), (QStringList{"M1_neu", "Machine2", "Plant"}));

    {
        UserDriver user;
        user.NoDialog(200);
        Key(mpBrowser.get(), Qt::Key_S);
        Finish(user);
    }
    const QByteArray renamed = FileBytes(mProject);
    EXPECT_TRUE(renamed.contains("M1_neu Machine2 Plant")) << renamed.constData();
    EXPECT_FALSE(renamed.contains("Machine1"));
    {
        std::unique_ptr<KelProjectBrowser> reopened = NewBrowser();
        Open(reopened.get(), mProject);
        ScrProgram* program = reopened->ScriptProgram();
        EXPECT_EQ(program->At(0)->ParameterVar(0, 0), "M1_neu");
        EXPECT_FALSE(reopened->VariablePool()->Exists("Machine1"));
        program->Initialize();
        program->Execute(0);
        EXPECT_EQ(program->At(0)->State(), ScrOperation::Done) << qPrintable(program->At(0)->StateMessage());
    }

    mpBrowser->ShowVariables(true);
    ASSERT_TRUE(UserDriver::WaitFor([name] { return name->isVisible() && name->text() == "M1_neu"; }));
    QTest::mouseClick(name, Qt::LeftButton);
    for (int press = 0; press < 10 && name->text() != "Machine1"; ++press)
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(name->text(), "Machine1");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_NE(Variable("Machine1"), nullptr);
    EXPECT_EQ(Program()->At(0)->ParameterVar(0, 0), "Machine1");
    {
        UserDriver user;
        user.NoDialog(200);
        Key(mpBrowser.get(), Qt::Key_S);
        Finish(user);
    }
    // The renamed save with the old name: the open's own save of the example would write
    // the variables its bindings made, which the file lacks.
    QByteArray expected = renamed;
    expected.replace("M1_neu", "Machine1");
    EXPECT_EQ(FileBytes(mProject), expected);
}

// Plant, the result of the first operation, is linked to a file that another program
// changes. Step through the Script tab asks; after "Keep File" the step leaves the file as
// the other program wrote it, holds the result, modified, and the next save of Plant asks
// again: "Overwrite" writes the result, "Keep File" reads the file again.
TEST_F(KelAnswersTest, AStepWritesNothingToAFileTheUserKept)
{
    for (const char* second : {"Overwrite", "Keep File"}) {
        SCOPED_TRACE(second);
        ClearBrowserSettings();
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenExample();
        const QString plantFile = mDir + "/Plant.gen";
        WspVariable* plant = Variable("Plant");
        ASSERT_TRUE(plant);
        plant->Filename(plantFile);
        ASSERT_EQ(plant->Save(), 0) << qPrintable(plant->SaveError());
        Overwrite(plantFile, kOutside);
        const QByteArray project = FileBytes(mProject);
        mpBrowser->ShowScript(true);
        PressScriptButton("Init.");

        UserDriver user;
        user.Then([&](QWidget* box) {
            EXPECT_TRUE(UserDriver::Texts(box).join('|').contains("\"" + plantFile + "\" was changed on disk"));
            UserDriver::Click(box, "Keep File");
        });
        PressScriptButton("Step");
        Finish(user);
        EXPECT_EQ(Program()->At(0)->State(), ScrOperation::Done) << qPrintable(Program()->At(0)->StateMessage());
        EXPECT_EQ(FileBytes(plantFile), kOutside);
        EXPECT_EQ(FileBytes(mProject), project);
        EXPECT_TRUE(plant->Modified());
        auto* result = dynamic_cast<orvane::vGenerator*>(plant->OrvaneObject());
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ExistsState("outside"));

        UserDriver again;
        again.Then([&](QWidget* box) {
            EXPECT_TRUE(UserDriver::Texts(box).join('|').contains("\"" + plantFile + "\" was changed on disk"));
            UserDriver::Click(box, second);
        });
        again.NoDialog(200);
        Trigger("Save All &Variables");
        Finish(again);
        const bool overwritten = QString(second) == "Overwrite";
        EXPECT_EQ(FileBytes(plantFile) == kOutside, !overwritten);
        EXPECT_FALSE(plant->Modified());
        result = dynamic_cast<orvane::vGenerator*>(plant->OrvaneObject());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->ExistsState("outside"), !overwritten);
        EXPECT_EQ(FileBytes(mProject), project);
    }
}

// Ctrl+Q with an unsaved edit of G: the box names G and its file, which Discard would drop.
// Cancel keeps everything; Discard ends the program and writes nothing.
TEST_F(KelAnswersTest, TheQuitBoxNamesTheLinkedEditsDiscardDrops)
{
    for (const char* answer : {"Cancel", "Discard"}) {
        SCOPED_TRACE(answer);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        OpenLinked();
        AddState(mpBrowser.get(), "G", "extra");
        const QByteArray linked = FileBytes(mLinked);
        const QByteArray project = FileBytes(mProject);

        UserDriver user;
        user.Then([&](QWidget* box) {
            const QString texts = UserDriver::Texts(box).join('|');
            EXPECT_TRUE(texts.contains("The document has been modified.")) << qPrintable(texts);
            EXPECT_TRUE(texts.contains("Discard also drops")) << qPrintable(texts);
            EXPECT_TRUE(texts.contains("G (file \"" + mLinked + "\")")) << qPrintable(texts);
            UserDriver::Click(box, answer);
        });
        Key(mpBrowser.get(), Qt::Key_Q);
        Finish(user);
        const bool discarded = QString(answer) == "Discard";
        EXPECT_EQ(mpBrowser->isVisible(), !discarded);
        EXPECT_EQ(Variable("G")->Modified(), !discarded);
        EXPECT_EQ(FileBytes(mLinked), linked);
        EXPECT_EQ(FileBytes(mProject), project);
    }
}

// A saves; B, opened on the same file before, saves over it after asking. A was saved, and
// is not any more: it shows itself modified, and its Ctrl+Q asks.
TEST_F(KelAnswersTest, AnInstanceWhoseSaveWasOverwrittenAsksBeforeItQuits)
{
    OpenLinked();
    std::unique_ptr<KelProjectBrowser> other = NewBrowser();
    Open(other.get(), mProject);

    AddState(mpBrowser.get(), "P", "fromA");
    {
        UserDriver user;
        user.NoDialog(200);
        Key(mpBrowser.get(), Qt::Key_S);
        Finish(user);
    }
    ASSERT_FALSE(mpBrowser->Modified());
    ASSERT_TRUE(FileBytes(mProject).contains("fromA"));

    AddState(other.get(), "P", "fromB");
    {
        UserDriver user;
        user.Press("Overwrite").NoDialog(200);
        Key(other.get(), Qt::Key_S);
        Finish(user);
    }
    const QByteArray saved = FileBytes(mProject);
    ASSERT_TRUE(saved.contains("fromB"));
    ASSERT_FALSE(saved.contains("fromA"));
    EXPECT_TRUE(UserDriver::WaitFor([this] { return mpBrowser->Modified(); }));
    EXPECT_TRUE(mpBrowser->isWindowModified());

    UserDriver user;
    user.Then([](QWidget* box) {
        const QString texts = UserDriver::Texts(box).join('|');
        EXPECT_TRUE(texts.contains("The document has been modified.")) << qPrintable(texts);
        UserDriver::Click(box, "Cancel");
    });
    Key(mpBrowser.get(), Qt::Key_Q);
    Finish(user);
    EXPECT_TRUE(mpBrowser->isVisible());
    EXPECT_EQ(FileBytes(mProject), saved);
    EXPECT_EQ(FileBytes(mLinked), kOutside);
}

} // namespace
