// What a user reads when a name or a file is refused: the reason, whole, in the words of
// the case, wherever the name was typed or the file imported.
#include "orvanefixture.h"
#include "userdriver.h"

#include "lua/wspfunctionview.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "workspace/wspvariableproperties.h"

#include <QLineEdit>
#include <QStatusBar>

#include <functional>
#include <memory>

namespace {

const QString kNameRule = "a name consists of letters, digits and \"_\" and begins with a letter or \"_\"";

class KelRefusedTextsTest : public OrvaneFileTest {
protected:
    // Types the text over the whole field and commits it with Return, as a user does; what
    // the main window's status bar then says.
    QString TypeName(QLineEdit* edit, const QString& text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(UserDriver::WaitFor([edit] { return edit->hasFocus(); }));
        edit->selectAll();
        EXPECT_TRUE(UserDriver::Type(text + "<Return>"));
        return mpBrowser->statusBar()->currentMessage();
    }

    // The Import Errors box's text for the file (%DIR% stands for the test's directory).
    QString Import(const QString& file, const QByteArray& content)
    {
        mPrompt.mMessages.clear();
        mpBrowser->OrvaneImport({Write(file, content)});
        return OnlyBox("Import Errors");
    }

    QString RenameVariable(const QString& text)
    {
        Variables()->Append("n");
        Variables()->Select("n");
        ShowActive();
        const QString shown = TypeName(mpBrowser->VariablePoolBrowser()->Properties()->NameEdit(), text);
        EXPECT_EQ(Variables()->Names(), QStringList{"n"});
        return shown;
    }

    QString RenameFunction(const QString& text)
    {
        WspFunction* function = AddFunction("Fn", "function Fn() end");
        ShowActive();
        std::unique_ptr<QWidget> properties(function->NewPropertiesWidget());
        properties->show();
        properties->activateWindow();
        auto* editor = qobject_cast<WspFunctionProperties*>(properties.get());
        const QString shown = TypeName(editor->NameEdit(), text);
        EXPECT_EQ(editor->NameEdit()->text(), "Fn");
        EXPECT_EQ(Functions()->Names(), QStringList{"Fn"});
        return shown;
    }
};

TEST_F(KelRefusedTextsTest, EachRefusalSaysWhy)
{
    struct Case {
        const char* mWhat;
        std::function<QString()> mDo;
        QString mExpected;
    };
    const QList<Case> cases = {
        {"a variable's Name field", [this] { return RenameVariable("1x"); },
         "\"1x\" is no valid name: " + kNameRule},
        {"a function's Name field", [this] { return RenameFunction("1x"); },
         "\"1x\" is no valid name: " + kNameRule},
        {"a function renamed as a core function", [this] { return RenameFunction("Parallel"); },
         "\"Parallel\" is the name of a core-library function"},
        {"a script file named as a core function",
         [this] { return Import("Parallel.lua", "print(1)\n"); },
         "Parallel.lua: \"Parallel\" is the name of a core-library function\n"},
        {"a script file whose name is no name",
         [this] { return Import("my-script.lua", "print(1)\n"); },
         "my-script.lua: \"my-script\" is no valid name: " + kNameRule + "\n"},
        {"a function file that does not read",
         [this] { return Import("raw.rti", "<LuaFunctionDefinition name=\"Raw\">\n<LuaCode> 17\n"); },
         "raw.rti: error importing file: string expected, found 17 (%DIR%/raw.rti, line 2)\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(c.mDo().toStdString(), QString(c.mExpected).replace("%DIR%", mDir).toStdString()) << c.mWhat;
        TearDown();
    }
}

} // namespace
