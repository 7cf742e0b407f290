// Every way a user saves a project, through the real dialogs: the external-save dialog
// answered with Save, Discard or Cancel after Save, Save As, the question about unsaved
// changes on New, Open and closing, and New followed by Save.
#include "workspace/wspexternalsavedialog.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QTest>

namespace {

// A variable that is neither persistent nor linked: the project does not hold its value.
const char* const kProject = "<Project application=\"Kelnora\" version=\"0.76\">\n"
                             "<VariablePool> <Variable> X System +Visual+ </Variable> </VariablePool>\n"
                             "</Project>\n";

void WriteText(const QString& fileName, const char* text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class KelSavePathsTest : public BrowserTest {
protected:
    // The browser on the project proj.pro, shown and active, whose file is then removed:
    // whether a path writes the project shows as the file being there again.
    void OpenProject(bool modified)
    {
        WriteText(mDir + "/proj.pro", kProject);
        mpBrowser->LoadProject(mDir + "/proj.pro");
        ASSERT_EQ(mpBrowser->CurrentFile(), mDir + "/proj.pro");
        ASSERT_TRUE(QFile::remove(mDir + "/proj.pro"));
        mpBrowser->Modified(modified);
        ShowActive();
    }

    // Answers the external-save dialog: Save saves every listed variable.
    static void AnswerExternalSave(UserDriver& user, const QString& button)
    {
        user.Then([button](QWidget* modal) {
            auto* dialog = qobject_cast<WspExternalSaveDialog*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            for (int i = 0; i < dialog->VariableList()->count(); ++i)
                dialog->VariableList()->item(i)->setCheckState(Qt::Checked);
            UserDriver::Click(dialog, button);
        });
    }
};

TEST_F(KelSavePathsTest, EveryPathShowsTheExternalSaveAndFollowsItsAnswer)
{
    enum Path { Save, SaveAs, New, Open, Close, NewThenSave };
    struct Case {
        Path path;
        const char* name;
    };
    const Case paths[] = {{Save, "Save"},   {SaveAs, "Save As"}, {New, "New"},
                          {Open, "Open"},   {Close, "Close"},    {NewThenSave, "New then Save"}};
    for (const Case& c : paths) {
        for (const QString answer : {"Save", "Discard", "Cancel"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + answer.toStdString());
            mDir = TestTempDir();
            mpBrowser = NewBrowser();
            WriteText(mDir + "/other.pro", kProject);
            OpenProject(c.path != Save && c.path != SaveAs && c.path != NewThenSave);
            QString project = mDir + "/proj.pro";
            QString variable = "X";

            UserDriver user;
            if (c.path == NewThenSave) {
                Trigger("&New Project");
                ASSERT_TRUE(UserDriver::WaitFor([&] { return mpBrowser->CurrentFile().isEmpty(); }));
                // A new variable is persistent; one that is not asks where its value goes.
                mpBrowser->VariablePool()->At(0)->Persistent(false);
                variable = mpBrowser->VariablePool()->At(0)->Name();
                project = mDir + "/fresh.pro";
            }
            if (c.path == SaveAs) {
                project = mDir + "/as.pro";
                user.ChooseFile(project);
            } else if (c.path == NewThenSave) {
                user.ChooseFile(project);
            } else if (c.path != Save) {
                user.Press("Save");
            }
            AnswerExternalSave(user, answer);
            if (c.path == Open && answer != "Cancel")
                user.ChooseFile(mDir + "/other.pro");
            user.NoDialog(200);
            const QString before = mpBrowser->CurrentFile();

            switch (c.path) {
            case Save:
            case NewThenSave:
                QTest::keyClick(mpBrowser.get(), Qt::Key_S, Qt::ControlModifier);
                break;
            case SaveAs: Trigger("Save &As..."); break;
            case New: Trigger("&New Project"); break;
            case Open: Trigger("&Open..."); break;
            case Close: mpBrowser->close(); break;
            }
            ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 10000)) << qPrintable(user.Missed());
            EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
            const QString listed = user.SeenText(c.path == Save ? 0 : 1);
            EXPECT_TRUE(listed.contains(variable + " \t(file \"" + variable + ".mok\")")) << qPrintable(listed);
            EXPECT_TRUE(listed.contains("Saving Project to file")) << qPrintable(listed);

            const bool saved = answer != "Cancel";
            EXPECT_EQ(QFile::exists(project), saved);
            EXPECT_EQ(QFile::exists(mDir + "/" + variable + ".mok"), answer == "Save");
            // A cancelled save cancels the command that asked for it.
            if (c.path == New) {
                EXPECT_EQ(mpBrowser->VariablePool()->At("X") != nullptr, !saved);
            } else if (c.path == Open) {
                EXPECT_EQ(mpBrowser->CurrentFile(), saved ? QFileInfo(mDir + "/other.pro").canonicalFilePath() : before);
            } else {
                EXPECT_EQ(mpBrowser->CurrentFile(), saved ? project : before);
            }
            if (c.path == Close) {
                EXPECT_EQ(mpBrowser->isVisible(), !saved);
            }
        }
    }
}

} // namespace
