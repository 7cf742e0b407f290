/*
 * Implements the variable pool: a typed layer over WspPool that creates, retypes, highlights and
 * deletes WspVariable items, and keeps the Lua side in step. Each pool registers its address in a
 * mutex-guarded set, so the Lua natives accept only live pools. The Lua table is reinstalled on
 * every property notification. Value changes queue variables for Lua copies, which a zero-delay
 * timer makes in time slices on the GUI thread, backing off while a script worker runs. User
 * deletion first asks UsersRequest what binds the variables and confirms with a prompt when
 * something does.
 */
#include "workspace/wspvariablepool.h"

#include "workspace/wspexternalsavedialog.h"
#include "workspace/wspvariable.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

// Registered is reached from the Lua natives, which workers may run, so every access to gPools
// takes this mutex.
std::mutex gPoolsMutex;
QSet<const void*> gPools;

// The copies for Lua are made in slices of this long, so that the window answers while a
// large project gets them; a script operation's worker, which may be using the values,
// makes them wait this long at a time.
const int kLuaCopySliceMs = 20;
// Unit is milliseconds, as for the slice above.
const int kLuaCopyWorkerWaitMs = 50;

} // namespace

WspVariablePool::WspVariablePool(QObject* parent) : WspPool(TypeWspVariable, parent)
{
    {
        std::lock_guard<std::mutex> lock(gPoolsMutex);
        // The address is registered before LuaInstall below, so accessors installed from here on
        // are accepted by the natives.
        gPools.insert(this);
    }
    mTitle = "Variables";
    mItemNoun = "a variable";
    ResetHeader();
    mLabel = "VariablePool";
    // Every property notification brings the Lua table up to date, and the direct call installs it
    // once at construction.
    connect(this, &WspPool::NotifyProperties, this, &WspVariablePool::LuaInstall);
    LuaInstall();
}

WspVariablePool::~WspVariablePool()
{
    std::lock_guard<std::mutex> lock(gPoolsMutex);
    // After this a Lua accessor still holding this address is refused by the natives.
    gPools.remove(this);
}

void WspVariablePool::QueueLuaCopy(WspVariable* variable)
{
    // The timer is posted only for the first queued variable; later ones join the same pass.
    mLuaCopies.append(variable);
    if (mLuaCopiesPosted)
        return;
    mLuaCopiesPosted = true;
    QTimer::singleShot(0, this, &WspVariablePool::MakeLuaCopies);
}

void WspVariablePool::MakeLuaCopies()
{
    // While a worker runs, nothing is copied in this pass and the whole list waits 50 ms;
    // otherwise copying runs until the 20 ms slice is spent.
    const bool waitForWorker = WspVariable::WorkerRunning();
    int done = 0;
    if (!waitForWorker) {
        QElapsedTimer clock;
        clock.start();
        while (done < mLuaCopies.size() && clock.elapsed() < kLuaCopySliceMs)
            if (WspVariable* variable = mLuaCopies.at(done++))
                variable->KeepLuaCopy();
        mLuaCopies.remove(0, done);
    }
    // A leftover list reposts at once, e.g. 1000 queued with 300 done in the slice leaves 700 for
    // the next turn of the event loop.
    mLuaCopiesPosted = !mLuaCopies.isEmpty();
    if (mLuaCopiesPosted)
        QTimer::singleShot(waitForWorker ? kLuaCopyWorkerWaitMs : 0, this, &WspVariablePool::MakeLuaCopies);
}

bool WspVariablePool::Registered(const void* pool)
{
    std::lock_guard<std::mutex> lock(gPoolsMutex);
    return gPools.contains(pool);
}

WspVariable* WspVariablePool::At(const QString& name)
{
    return qobject_cast<WspVariable*>(WspPool::At(name));
}

WspVariable* WspVariablePool::At(int row)
{
    return qobject_cast<WspVariable*>(WspPool::At(row));
}

int WspVariablePool::Insert(int row)
{
    return InsertType(row, "System");
}

int WspVariablePool::InsertType(int row, const QString& type)
{
    // The row is clamped into [0, Size()], e.g. -3 becomes 0 and 99 with five items becomes 5.
    row = qBound(0, row, Size());
    std::unique_ptr<WspItem> item(NewItem());
    auto* variable = static_cast<WspVariable*>(item.get());
    variable->Name(UniqueName(type));
    variable->OrvaneType(type);
    const int result = Insert(row, variable);
    // The pool owns the variable only when the reported row holds this very object; otherwise
    // unique_ptr deletes it and -1 is returned.
    if (result < 0 || WspPool::At(result) != variable)
        return -1;
    item.release();
    return result;
}

QString WspVariablePool::RecordKind(const std::string& label) const
{
    // Records labelled "Variable" are named "variable"; every other label keeps the base pool's
    // kind.
    return label == "Variable" ? QStringLiteral("variable") : WspPool::RecordKind(label);
}

WspItem* WspVariablePool::NewItem()
{
    return new WspVariable;
}

WspItem* WspVariablePool::ItemCast(QObject* object)
{
    return qobject_cast<WspVariable*>(object);
}

bool WspVariablePool::OrvaneType(const QString& name, const QString& type)
{
    WspVariable* variable = At(name);
    if (!variable)
        return false;
    // The setter runs only for a real change; an unknown name gives false.
    if (variable->OrvaneType() != type)
        variable->OrvaneType(type);
    return true;
}

bool WspVariablePool::UserRetype(const QString& name, const QString& type)
{
    WspVariable* variable = At(name);
    // A missing name converts to false; an unchanged type returns true without NotifyUserRetyped.
    if (!variable || variable->OrvaneType() == type)
        return variable;
    variable->OrvaneType(type);
    emit NotifyUserRetyped(name);
    return true;
}

void WspVariablePool::ResetScriptStates()
{
    for (WspItem* item : Items()) {
        auto* variable = qobject_cast<WspVariable*>(item);
        if (!variable)
            continue;
        // The branches are tried in order: a kept state stays as it is, and persistence outranks a
        // file, which outranks being shown.
        if (variable->ScriptState() == WspVariable::ScriptKept) {
            variable->ScriptReady(true);
        } else if (variable->Persistent()) {
            variable->ScriptState(WspVariable::ScriptDefined);
            variable->ScriptReady(true);
        } else if (variable->HasFile()) {
            variable->ScriptState(WspVariable::ScriptFromFile);
            variable->ScriptReady(false);
        } else if (variable->Shown()) {
            variable->ScriptState(WspVariable::ScriptDefined);
            variable->ScriptReady(true);
        } else {
            variable->ScriptState(WspVariable::ScriptUnknown);
            variable->ScriptReady(false);
        }
    }
}

QStringList WspVariablePool::InsertableTypes()
{
    QStringList types = MokTypeRegistry::UserTypes();
    types << "Boolean" << "String" << "Integer";
    // The user types come first, and removeDuplicates keeps first occurrences, so an elementary
    // name already among them stays at its place.
    types.removeDuplicates();
    return types;
}

int WspVariablePool::UserExternalSave()
{
    WspExternalSaveDialog dialog(this, nullptr);
    return dialog.Run();
}

void WspVariablePool::Highlite(const QString& varname, const MokElement& elem, bool on)
{
    WspVariable* variable = At(varname);
    if (variable && variable->Visual())
        variable->Highlite(elem, on);
}

void WspVariablePool::HighliteClear(const QString& varname)
{
    // An empty name clears the highlights of every visual variable; a given name touches only that
    // one, if visual.
    if (!varname.isEmpty()) {
        WspVariable* variable = At(varname);
        if (variable && variable->Visual())
            variable->HighliteClear();
        return;
    }
    for (WspItem* item : Items())
        if (auto* variable = qobject_cast<WspVariable*>(item))
            if (variable->Visual())
                variable->HighliteClear();
}

void WspVariablePool::Show(const QString&, const MokElement&)
{
}

void WspVariablePool::RunContextMenu(const QPoint& pos, const QString& name)
{
    const int row = Index(name);
    WspVariable* variable = At(row);
    std::unique_ptr<QMenu> menu;
    // Without a variable under the cursor, new variables go to the end; with one, they go to its
    // row, before it.
    int insertRow = Size();
    if (variable) {
        Select(variable->Name());
        menu.reset(variable->NewContextMenu());
        menu->addSeparator();
        insertRow = row;
    } else {
        Select(QString());
        menu.reset(new QMenu("Variable Menu"));
    }
    const QStringList types = InsertableTypes();
    // QMenu::addMenu does not take ownership; insertMenu is declared after menu, so it is
    // destroyed first.
    std::unique_ptr<QMenu> insertMenu(new QMenu("Insert Variable"));
    for (const QString& type : types)
        insertMenu->addAction(type)->setData(type);
    menu->addMenu(insertMenu.get());
    QAction* duplicate = menu->addAction("Duplicate Variable");
    QAction* erase = menu->addAction("Delete Variable");
    duplicate->setEnabled(variable);
    erase->setEnabled(variable);
    QAction* chosen = menu->exec(pos);
    if (!chosen)
        return;
    if (chosen == erase) {
        UserErase({name});
    } else if (chosen == duplicate) {
        // The menu's own entries ran while it was open: look the variable up again.
        variable = At(name);
        // The copy gets the original's type, goes right after it, and is given Visual before the
        // value is assigned.
        const int copyRow = variable ? InsertType(Index(name) + 1, variable->OrvaneType()) : -1;
        if (WspVariable* copy = copyRow >= 0 ? At(copyRow) : nullptr) {
            copy->Visual(variable->Visual());
            try {
                copy->Assign(variable);
            } catch (const orvane::Exception& exception) {
                orvane::Warning("WspVariablePool: the copy of \"" + MokStyle::StrFromQStr(name) +
                                "\" stays empty: " + exception.Message());
            }
        }
    } else if (chosen->parent() == insertMenu.get()) {
        // By its data: the entry's text carries its Alt key.
        InsertType(insertRow, chosen->data().toString());
    }
}

QStringList WspVariablePool::Users(const QString& name)
{
    QStringList users;
    emit UsersRequest(name, &users);
    return users;
}

bool WspVariablePool::UserErase(const QStringList& names)
{
    QStringList users;
    // Users of all the names are gathered, so a single prompt covers the whole selection.
    for (const QString& name : names)
        users += Users(name);
    if (!users.isEmpty()) {
        MokMessage message;
        message.mIcon = QMessageBox::Question;
        message.mTitle = "Kelnora";
        // Two names a and b give "Delete the 2 variables a, b from the project?".
        message.mText = names.size() == 1 ? tr("Delete the variable \"%1\" from the project?").arg(names.first())
                                          : tr("Delete the %1 variables %2 from the project?")
                                                .arg(names.size())
                                                .arg(names.join(", "));
        message.mInformative = tr("Operations use %1: %2. They are left with the parameter unbound until another "
                                  "variable is chosen. This cannot be undone.")
                                   .arg(names.size() == 1 ? tr("it") : tr("them"), users.join(", "));
        message.mButtons = QStringList{tr("Delete"), tr("Cancel")};
        message.mRoles = {QMessageBox::DestructiveRole, QMessageBox::RejectRole};
        // Default and Escape both point at Cancel (index 1); any answer but Delete (0) keeps every
        // variable.
        message.mDefault = 1;
        message.mEscape = 1;
        if (MokPrompt::Ask(message) != 0)
            return false;
    }
    // NotifyUserErased goes out only for the names Erase removed; the result stays true even when
    // some names were not present.
    for (const QString& name : names)
        if (Erase(name))
            emit NotifyUserErased(name);
    return true;
}
