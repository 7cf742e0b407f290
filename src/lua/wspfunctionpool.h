#pragma once

#include "workspace/wsppool.h"

#include <QHash>
#include <QObject>
#include <QString>

class QMenu;
class WspFunction;

// Why a function of the pool is not in the interpreter, in the words of an operation's
// state: a short message and what to do about it. Both empty when nothing stands in its way.
struct WspLuaInstallFault {
    QString mMessage;
    QString mDetail;
};

namespace orvane {
class FunctionDefinition;
class LuaState;
class TokenReader;
class TokenWriter;
} // namespace orvane

// The pool of the project's Lua functions and scripts. Its names stay apart from those of
// the registered functions, it answers which definition stands behind a name (a pool
// item's before a registered one), opens the reference page of a registered function,
// loads a Lua code file into a new item, and installs its functions into a Lua
// interpreter.
class WspFunctionPool : public WspPool {
    Q_OBJECT

public:
    explicit WspFunctionPool(QObject* parent = nullptr);

    using WspPool::Insert;

    WspFunction* At(const QString& name) const;
    WspFunction* At(int row) const;
    // Not owned; null when the pool's item of that name holds no Lua function definition,
    // or when neither the pool nor the registry knows the name.
    const orvane::FunctionDefinition* Definition(const QString& name) const;

    int Insert(int row) override;
    void Clear() override;
    void Read(orvane::TokenReader& reader, const QString& label = QString()) override;
    void Write(orvane::TokenWriter& writer, const QString& label = QString()) override;
    WspItem* NewItem() override;
    QString RecordKind(const std::string& label) const override;
    WspItem* ItemCast(QObject* object) override;
    int Insert(int row, WspItem* item) override;
    bool ValidNewName(const QString& name) const override;
    QString NameRefusal(const QString& name) const override;

    // Whether the function of that name may be deleted with the operations that call it
    // (callers, by name): true at once when it has no code and no callers, else the user's
    // answer.
    bool AskErase(const QString& name, const QStringList& callers) const;

    // Whether the pool's code may run: false while code read from a project file waits for
    // the user's answer or was refused. Operations of such code are invalid.
    bool LuaAllowed() const { return mLuaTrust == LuaTrusted; }
    // The user asked for the code to run (a reset of the interpreter from the console).
    void TrustLua() { mLuaTrust = LuaTrusted; }
    // While a project file is read, an installation waits: no code runs and nothing is
    // asked about a file that may yet be refused. Released (false), whether one waited.
    bool HoldLuaInstall(bool hold);
    // What kept the function of that name out of the interpreter at the last installation,
    // or keeps it out while its code may not run.
    WspLuaInstallFault InstallFault(const QString& name) const;
    // Marks the line that a Lua error message names in the editor of the function it
    // names (open or opened later), until that function's code changes; false when the
    // message names no line of a function of the pool.
    bool MarkLuaError(const QString& message);
    // While a project opens: an installation that Cancel cannot stop offers Exit in its
    // busy box (ExitRequest), since the main window that would offer it may not show yet.
    void OfferExit(bool on) { mOfferExit = on; }

signals:
    void ExitRequest();

public slots:
    void Help(const QString& name);
    void Help();
    int UserAppendFromFile();
    // Every item, in row order, installs its definition. The installation runs Lua code,
    // so it goes through the Lua runner, on copies of the definitions: a definition that
    // loops can be cancelled. The first failure ends it with one console warning. Code
    // read from a project file and not trusted before asks first; refused code installs
    // nothing. "Run" is remembered only for code that came back by itself: code that
    // failed asks again at the next open, code that was cancelled asks whether to open
    // without running it.
    void LuaInstall(orvane::LuaState* state = nullptr);

private:
    enum LuaTrust { LuaTrusted, LuaUnasked, LuaRefused };
    // The trust fingerprint of the definitions to install, in row order; empty without any.
    QByteArray LuaHash() const;
    bool AskLuaTrust();

    LuaTrust mLuaTrust = LuaTrusted;
    bool mInstallHeld = false;
    bool mInstallWaited = false;
    // By function name, from the last installation.
    QHash<QString, WspLuaInstallFault> mInstallFaults;
    // The project file whose code waits for the user's answer.
    QString mLuaSource;
    bool mOfferExit = false;
};

// The menus that script programs insert operations from: "Insert Operation" with the
// registered functions by section, and "Insert Lua Code" with the commands for new code
// and the pool's functions, rebuilt each time it shows. Entries that stand for a function
// carry its name in the property "Function".
class WspFunctionInsertMenu : public QObject {
    Q_OBJECT

public:
    WspFunctionInsertMenu(WspFunctionPool* pool, QObject* parent = nullptr);
    ~WspFunctionInsertMenu() override;

    // Filled on first use: a script page that never shows its context menu fills none.
    QMenu* OperationMenu();
    QMenu* LuaCodeMenu() const { return mLuaCodeMenu; }

public slots:
    void UpdateExtMenu();

private:
    WspFunctionPool* mPool;
    QMenu* mOperationMenu;
    QMenu* mLuaCodeMenu;
    bool mOperationMenuFilled = false;
};
