#pragma once

// Files for batch import and export to read and write, and the pools they go to.
#include "browserfixture.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokluamodel.h"

#include <QFile>

class OrvaneFileTest : public BrowserTest {
protected:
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

};
