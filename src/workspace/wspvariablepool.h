#pragma once

#include "workspace/wsppool.h"

#include "mokrel/mokelement.h"

#include <QPointer>
#include <QSet>
#include <QVector>

class WspVariable;
struct lua_State;

// The pool of the workspace variables. Beside the generic pool it inserts variables by
// core type, offers the variables table's context menu, relays the variables' mouse
// signals with their names, highlights in visual variables by name, resets the script
// states for a run and keeps the Lua table `workspace` in step with its variables.
//
// Insert(int,QString) keeps the generic meaning (row, name); the typed insertion is
// InsertType(int,QString) (row, core type).
class WspVariablePool : public WspPool {
    Q_OBJECT

public:
    explicit WspVariablePool(QObject* parent = nullptr);
    ~WspVariablePool() override;

    using WspPool::Insert;

    WspVariable* At(const QString& name);
    WspVariable* At(int row);
    // A new variable of type "System" at the row; its row or -1.
    int Insert(int row) override;
    // A new variable of the core type at the row, named after the type; its row or -1.
    int InsertType(int row, const QString& type);
    WspItem* NewItem() override;
    QString RecordKind(const std::string& label) const override;
    WspItem* ItemCast(QObject* object) override;

    bool OrvaneType(const QString& name, const QString& type);
    // The same for a type the user chose: what uses the variable is told at once.
    bool UserRetype(const QString& name, const QString& type);
    void ResetScriptStates();
    // Who uses the variable (the operations of script programs, as they answer
    // UsersRequest), each with the parameter that binds it.
    QStringList Users(const QString& name);
    // Deletes the variables the user chose; when something uses them, a box names it and
    // asks first. False when the user kept them.
    bool UserErase(const QStringList& names);

    // The types a new variable may have: the widget library's user types and the
    // elementary ones.
    static QStringList InsertableTypes();
    // True while the pool is alive: the Lua access takes no other address for a pool.
    static bool Registered(const void* pool);
    // While a project file is read, the table `workspace` waits: it is installed once
    // after the read, not again for each variable that the read makes or changes.
    // Released (false), it is installed when a change waited for it.
    void HoldLuaInstall(bool hold);
    // The variable's value changed: the private copy that Lua reads from is made anew soon,
    // in the GUI thread, so that a worker reading it needs not wait for that thread.
    void QueueLuaCopy(WspVariable* variable);

public slots:
    int UserExternalSave();
    void Highlite(const QString& varname, const MokElement& elem, bool on = true);
    void HighliteClear(const QString& varname = QString());
    void Show(const QString& varname, const MokElement& elem);
    void RunContextMenu(const QPoint& pos, const QString& name) override;
    void RunContextMenu(const QPoint& pos) override { RunContextMenu(pos, QString()); }
    void LuaInstall();

signals:
    void MouseClick(const QString& varname, const MokElement& elem);
    void MouseDoubleClick(const QString& varname, const MokElement& elem);
    // Asks the listeners to add what uses the variable to users.
    void UsersRequest(const QString& name, QStringList* users);
    // The user deleted the variable: what used it lets go of the name.
    void NotifyUserErased(const QString& name);
    // The user gave the variable another type.
    void NotifyUserRetyped(const QString& name);

private:
    // A variable's mouse signals, relayed with its name: the variable calls its pool, as
    // it does for the signals that every pool relays (WspItem::EmitProperties).
    friend class WspVariable;
    void RelayMouseClick(const QString& varname, const MokElement& elem) { emit MouseClick(varname, elem); }
    void RelayMouseDoubleClick(const QString& varname, const MokElement& elem) { emit MouseDoubleClick(varname, elem); }

    void NameShared(const QString& name, WspItem* item) override;
    // The table made anew from the rows; false when a name that Lua code cannot name ended
    // it. Both throw orvane::Exception.
    bool InstallWholeTable(lua_State* L);
    // Only the entries of the names that changed since, in the installed table; false,
    // with nothing set, when Lua code or a reset replaced that table.
    bool InstallStaleEntries(lua_State* L);
    void MakeLuaCopies();

    // Set while an installation waits for a worker to leave the interpreter.
    bool mLuaInstallPending = false;
    bool mLuaInstallHeld = false;
    bool mLuaInstallWaited = false;
    // The table is made anew at the next installation (after a Clear, a read, at the
    // start); else only the names that changed since are set.
    bool mLuaWhole = true;
    QSet<QString> mLuaStale;
    // The variables' names that Lua code cannot name.
    QSet<QString> mLuaUnnamable;
    // The variables whose copy for Lua is to be made, in the order asked.
    QVector<QPointer<WspVariable>> mLuaCopies;
    bool mLuaCopiesPosted = false;
};
