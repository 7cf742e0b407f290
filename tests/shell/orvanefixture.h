#pragma once

// A main window with the program's models, a prompt that answers its boxes, and a
// directory for the files that batch import and export read and write.
#include "shell/kelprojectbrowser.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"

#include "kelbrowsersettings.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

class OrvaneFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool models = false;
        if (!models) {
            models = true;
            MokRegisterModels();
            MokTypeRegistry::Initialise();
        }
        ClearBrowserSettings();
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
    }

    static std::unique_ptr<KelProjectBrowser> NewBrowser()
    {
        std::unique_ptr<KelProjectBrowser> browser(new KelProjectBrowser);
        browser->setAttribute(Qt::WA_DeleteOnClose, false);
        return browser;
    }

    // The file's full name.
    QString Write(const QString& name, const QByteArray& text) const
    {
        QFile file(mDir + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    }

    static QByteArray Read(const QString& fileName)
    {
        QFile file(fileName);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    WspVariablePool* Variables() const { return mpBrowser->VariablePool(); }
    WspFunctionPool* Functions() const { return mpBrowser->FunctionPool(); }

    // A new Lua function, or with script a Lua script, holding code.
    WspFunction* AddFunction(const QString& name, const QString& code, bool script = false)
    {
        Functions()->Append();
        WspFunction* function = Functions()->At(Functions()->Size() - 1);
        function->Name(name);
        if (script)
            function->PlainScript();
        Model(function)->Code(code);
        return function;
    }

    static MokLuaModel* Model(WspFunction* function) { return qobject_cast<MokLuaModel*>(function->Model()); }
    static QString CodeOf(WspFunction* function) { return function ? Model(function)->Code() : QString("(none)"); }

    // The informative text of the only box shown, empty when none was.
    QString OnlyBox(const QString& text)
    {
        if (mPrompt.mMessages.isEmpty())
            return QString();
        EXPECT_EQ(mPrompt.mMessages.size(), 1);
        EXPECT_EQ(mPrompt.mMessages.first().mText, text);
        return mPrompt.mMessages.first().mInformative;
    }

    ScriptedPrompt mPrompt;
    QString mDir;
    std::unique_ptr<KelProjectBrowser> mpBrowser;
};
