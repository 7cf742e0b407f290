#pragma once

#include "workspace/wsppool.h"

#include <QSet>

class QPoint;
class ScrOperation;
class WspFunctionInsertMenu;
class WspFunctionPool;
class WspVariablePool;

enum ProgramState { ProgramReady = 0, ProgramDone = 1, ProgramError = 2 };

// The project's script: a pool whose rows are operations. It knows the variable pool and
// the function pool the operations work on (owning neither), inserts operations for
// functions chosen from its insert menus, removes the operations of a deleted Lua
// function, keeps the program state and reads and writes the "Script" section.
class ScrProgram : public WspPool {
    Q_OBJECT

public:
    ScrProgram(WspVariablePool* variables, WspFunctionPool* functions, QObject* parent = nullptr);
    ~ScrProgram() override;

    using WspPool::Insert;
    using WspPool::RunContextMenu;

    WspVariablePool* VariablePool() const { return mpVarPool; }
    WspFunctionPool* FunctionPool() const { return mpFunctionPool; }
    WspFunctionInsertMenu* InsertMenu() const { return mpInsertMenu; }

    WspItem* NewItem() override;
    QString RecordKind(const std::string& label) const override;
    ScrOperation* At(int row);
    ScrOperation* At(const QString& name);
    // A new operation without function, named from "Operation"; the row or -1.
    int Insert(int row) override;
    // A new operation named from the function, then bound to it; the row or -1.
    int Insert(int row, const QString& functname);
    int NextPosition(int pos) const;
    void Clear() override;
    void Read(orvane::TokenReader& reader, const QString& label = QString()) override;

    ProgramState Initialize();
    ProgramState State();
    // The menu of the operation at the row; an operation it inserts goes to that row, or
    // to insertRow.
    void RunContextMenu(const QPoint& pos, int row) { RunContextMenu(pos, row, row); }
    void RunContextMenu(const QPoint& pos, int row, int insertRow);
    // Every variable computed by an operation saves itself to its linked file, but for the
    // files the user kept.
    void SaveResults(const QSet<QString>& keptFiles = {});
    // Before a step, as Save All does: the variables and functions save themselves to their
    // linked files, but for the variables whose files the user kept; a variable whose file,
    // changed on disk, the user keeps now joins them.
    void SaveSources(QSet<QString>& keptFiles);
    // A synchronous run in the calling thread, without dialog.
    ProgramState Execute(int pos);
    ProgramState Run();

public slots:
    void EraseFunctionFromProgram();
    void EraseFunctionFromProgram(const QString& descr);
    void EraseFunctionFromProject();
    void EraseFunctionFromProject(const QString& descr);

signals:
    void NotifyAnyChange();

private:
    void FollowFunctionRename(const QString& oldName, const QString& newName);
    // A status that tells of a variable or function name is taken again; the outcome of
    // a step stays as it is.
    static void Retake(ScrOperation* operation);

    WspVariablePool* mpVarPool;
    WspFunctionPool* mpFunctionPool;
    ProgramState mProgramState = ProgramDone;
    WspFunctionInsertMenu* mpInsertMenu;
};
