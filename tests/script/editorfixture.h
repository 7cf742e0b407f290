#pragma once

#include "scriptfixture.h"
#include "cyclesystem.h"

#include "script/scropwidget.h"
#include "script/scrprogwidget.h"

#include <QApplication>

#include <memory>

// The program editor over the script tests' workspace; the editor's own program is the
// one these tests edit and run.
class EditorTest : public ScriptTest {
protected:
    void SetUp() override
    {
        mEditor = std::make_unique<ScrProgWidget>(&mVariables, &mFunctions);
        mEditor->resize(400, 600);
    }

    void TearDown() override
    {
        mEditor.reset();
        QCoreApplication::processEvents();
    }

    ScrProgram* Program() const { return mEditor->Program(); }

    // A persistent system over one event, cycling between two states.
    WspVariable* AddSystem(const QString& name, const std::string& event = "a")
    {
        return AddVariable(name, QStringLiteral("System"), NewCycleSystem({"x1", "x2"}, {event, event}, {}));
    }

    // A Lua script of the project with the code; its name.
    QString AddScript(const QString& name, const QString& code)
    {
        mFunctions.Append();
        WspFunction* function = mFunctions.At(mFunctions.Size() - 1);
        function->PlainScript();
        function->Name(name);
        qobject_cast<MokLuaModel*>(function->Model())->Code(code);
        return name;
    }

    // An operation of the function at the end of the editor's program, its parameters
    // bound in order.
    ScrOperation* Append(const QString& function, const QStringList& variables = QStringList())
    {
        const int row = Program()->Insert(Program()->Size(), function);
        ScrOperation* operation = Program()->At(row);
        for (int i = 0; i < variables.size(); ++i)
            operation->ParameterVar(variables.at(i), i);
        return operation;
    }

    // The centre of a row's frame in the list widget's coordinates.
    QPoint RowCentre(int row) const { return mEditor->OpWidget(row)->parentWidget()->geometry().center(); }

    void ShowEditor()
    {
        mEditor->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ScrProgWidget> mEditor;
};
