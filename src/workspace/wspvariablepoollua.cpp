// The Lua table `workspace`: one accessor a variable, and the two native functions behind
// them that read and write the variables of the pool.
#include "workspace/wspvariablepool.h"

#include "workspace/wspvariable.h"
#include "workspace/wspvariablepoollua.h"

#include "luaorvane/luaguard.h"
#include "luaorvane/luastate.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/type.h"

#include <QTimer>

#include <lua.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// An installation that meets a worker in the interpreter waits this long before it tries
// again.
const int kInstallRetryMs = 50;

// Only the address of a live pool counts; any other userdata is refused.
WspVariablePool* PoolArgument(lua_State* L)
{
    if (!lua_islightuserdata(L, 1))
        return nullptr;
    void* pool = lua_touserdata(L, 1);
    return WspVariablePool::Registered(pool) ? static_cast<WspVariablePool*>(pool) : nullptr;
}

QString NameArgument(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    return QString::fromLocal8Bit(text, int(length));
}

// A failure of a native: the Lua error with exactly this text.
[[noreturn]] void Refuse(const std::string& text)
{
    throw orvane::Exception("Workspace", text);
}

// What a native says when its arguments are not what it takes.
struct ArgumentRefusals {
    const char* mCount;
    const char* mPool;
    const char* mName;
};

// The pool of a native that takes count arguments, a pool and a variable name first.
WspVariablePool* CallPool(lua_State* L, int count, const ArgumentRefusals& refusals)
{
    if (lua_gettop(L) != count)
        Refuse(refusals.mCount);
    if (!lua_isuserdata(L, 1))
        Refuse(refusals.mPool);
    if (!lua_isstring(L, 2))
        Refuse(refusals.mName);
    WspVariablePool* pool = PoolArgument(L);
    if (!pool)
        Refuse(refusals.mPool);
    return pool;
}

int GetValue(lua_State* L)
{
    WspVariablePool* pool = CallPool(L, 2,
                                     {"WspGetValue: two arguments required",
                                      "WspGetValue: first arg must specify vbariable pool",
                                      "WspGetValue: scond arg must specify variable"});
    // Workers look names up in the guarded index, never in the pool's model.
    auto* variable = qobject_cast<WspVariable*>(pool->Find(NameArgument(L)));
    // Lua gets a copy of its own: its values outlive the call and go to other threads.
    const std::unique_ptr<orvane::Type> object(variable ? variable->LuaValue() : nullptr);
    if (!object)
        Refuse("WspGetValue: failed to retrieve variable");
    try {
        orvane::LuaState::Push(L, object.get());
    } catch (const orvane::Exception&) {
        Refuse("WspGetValue: failed to push variable");
    }
    return 1;
}

int SetValue(lua_State* L)
{
    WspVariablePool* pool = CallPool(L, 3,
                                     {"WspSetValue: three arguments required",
                                      "WspSetValue: first arg must specify variable pool",
                                      "WspSetValue: scond arg must specify the variable"});
    // Workers look names up in the guarded index, never in the pool's model.
    auto* variable = qobject_cast<WspVariable*>(pool->Find(NameArgument(L)));
    if (!variable)
        Refuse("WspSetValue: failed to locate variable");
    std::unique_ptr<orvane::Type> value;
    try {
        value.reset(orvane::LuaState::Pop(L));
    } catch (const orvane::Exception&) {
    }
    if (!value)
        Refuse("WspSetValue: failed to retrieve value");
    const std::string given = orvane::OrvaneTypeName(*value);
    if (MokStyle::StrFromQStr(variable->OrvaneType()) != given)
        Refuse("WspSetValue: orvane type mismatch: \"" + MokStyle::StrFromQStr(variable->Name()) + "\" holds " +
               MokStyle::StrFromQStr(variable->OrvaneType()) + ", not " + given);
    // The popped value shares its data with the Lua value it came from: the variable gets
    // one that shares nothing, and the commit is the GUI thread's.
    variable->LuaHandOver(std::unique_ptr<orvane::Type>(value->PrivateCopy()));
    return 0;
}

} // namespace

// The messages are the natives' own: no location goes in front of them.
int WspGetValue(lua_State* L)
{
    return orvane::LuaGuard(L, -1, [L] { return GetValue(L); });
}

int WspSetValue(lua_State* L)
{
    return orvane::LuaGuard(L, -1, [L] { return SetValue(L); });
}

namespace {

// The accessor workspace.NAME(...), a closure over the variable's name (upvalue 1) and the
// pool (upvalue 2): without argument it returns what WspGetValue gives for the variable,
// with one it stores the value through WspSetValue, with more it does nothing.
int Accessor(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count > 1)
        return 0;
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    return count == 0 ? WspGetValue(L) : WspSetValue(L);
}

// Sets the accessor of the name in the table on top of the stack.
void SetAccessor(lua_State* L, const std::string& name, void* pool)
{
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -1);
    lua_pushlightuserdata(L, pool);
    lua_pushcclosure(L, Accessor, 2);
    lua_rawset(L, -3);
}

// Pushes the table `workspace` when it is still the one the pool installed (the registry
// keeps that under the pool's address), else nothing; true when it pushed it.
bool PushInstalledTable(lua_State* L, void* pool)
{
    lua_pushlightuserdata(L, pool);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "workspace");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool installed = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, installed ? 1 : 2);
    return installed;
}

} // namespace

void WspVariablePool::HoldLuaInstall(bool hold)
{
    mLuaInstallHeld = hold;
    if (hold || !mLuaInstallWaited)
        return;
    mLuaInstallWaited = false;
    LuaInstall();
}

void WspVariablePool::NameShared(const QString& name, WspItem* item)
{
    if (name.isEmpty()) {
        mLuaWhole = true;
        mLuaStale.clear();
        mLuaUnnamable.clear();
        mLuaCopies.clear();
        return;
    }
    // The rows after one that Lua code cannot name get accessors again once it goes.
    if (!orvane::LuaState::ValidName(MokStyle::StrFromQStr(name))) {
        if (item)
            mLuaUnnamable.insert(name);
        else
            mLuaUnnamable.remove(name);
        mLuaWhole = true;
    }
    if (!mLuaWhole)
        mLuaStale.insert(name);
    if (auto* variable = qobject_cast<WspVariable*>(item))
        variable->WantLuaCopy();
}

void WspVariablePool::LuaInstall()
{
    if (mLuaInstallHeld) {
        mLuaInstallWaited = true;
        return;
    }
    orvane::LuaState* state = orvane::LuaState::G();
    // A worker running Lua holds the interpreter; the table is brought up to date once it
    // has left, and the GUI thread never waits for it.
    std::unique_lock<std::recursive_mutex> lock(state->Mutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        if (!mLuaInstallPending) {
            mLuaInstallPending = true;
            QTimer::singleShot(kInstallRetryMs, this, [this] {
                mLuaInstallPending = false;
                LuaInstall();
            });
        }
        return;
    }
    // A variable that Lua code cannot name ends the installation at its row, so while one
    // is in the pool the rows count and the table is made whole each time.
    bool whole = mLuaWhole || !mLuaUnnamable.isEmpty();
    bool stopped = false;
    try {
        // Raw stores in protected calls: neither a metatable that Lua code gave the globals
        // nor a full interpreter takes the program down here. Only the entries that changed
        // are set in the table the pool installed; one that Lua code or a reset replaced is
        // made anew.
        lua_State* L = state->LL();
        if (!whole)
            whole = !InstallStaleEntries(L);
        if (whole)
            stopped = !InstallWholeTable(L);
    } catch (const orvane::Exception& exception) {
        const std::string text = "Lua: the table workspace was not installed: " + exception.Message() +
                                 ". Reset the interpreter (\"Reset Inerpreter\" in the console's Edit menu) to "
                                 "mend it";
        orvane::Warning(text);
        emit ErrorMessage(MokStyle::QStrFromStr(text));
        return;
    }
    mLuaWhole = false;
    mLuaStale.clear();
    if (stopped && !orvane::ConsoleOut::G()->Muted())
        orvane::ConsoleOut::G()->Print("ORVANE_WARNING:   Workspace: could not install access functions\n", 0, 0);
}

bool WspVariablePool::InstallWholeTable(lua_State* L)
{
    std::vector<std::string> names;
    names.reserve(std::size_t(Size()));
    for (const WspItem* item : Items())
        names.push_back(MokStyle::StrFromQStr(item->Name()));
    bool complete = true;
    orvane::LuaState::OwnCall(L, "Workspace", [this, &names, &complete](lua_State* L) {
        lua_createtable(L, 0, int(names.size()) + 3);
        lua_pushliteral(L, "workspace");
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        lua_pushlightuserdata(L, this);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushliteral(L, ".get_value");
        lua_pushcfunction(L, WspGetValue);
        lua_rawset(L, -3);
        lua_pushliteral(L, ".set_value");
        lua_pushcfunction(L, WspSetValue);
        lua_rawset(L, -3);
        lua_pushliteral(L, ".pool");
        lua_pushlightuserdata(L, this);
        lua_rawset(L, -3);
        for (const std::string& name : names) {
            // The accessor's field is its name in Lua code: a variable that Lua code cannot
            // name (a keyword) ends the installation, as its definition in Lua would fail
            // to compile.
            if (!orvane::LuaState::ValidName(name)) {
                complete = false;
                break;
            }
            SetAccessor(L, name, this);
        }
    });
    return complete;
}

bool WspVariablePool::InstallStaleEntries(lua_State* L)
{
    // The names with whether they name a variable now.
    std::vector<std::pair<std::string, bool>> entries;
    entries.reserve(std::size_t(mLuaStale.size()));
    for (const QString& name : qAsConst(mLuaStale))
        entries.emplace_back(MokStyle::StrFromQStr(name), Exists(name));
    bool installed = false;
    orvane::LuaState::OwnCall(L, "Workspace", [this, &entries, &installed](lua_State* L) {
        installed = PushInstalledTable(L, this);
        if (!installed)
            return;
        for (const auto& entry : entries) {
            if (entry.second) {
                SetAccessor(L, entry.first, this);
            } else {
                lua_pushlstring(L, entry.first.data(), entry.first.size());
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    });
    return installed;
}
