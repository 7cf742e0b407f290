#include "luastandard.h"
#include "luastate.h"

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Registry keys: the list of entries {global, field or nil, value}, globals first, and the
// table workspace as Note found it.
const char* const kEntriesKey = "orvane.Standard";
const char* const kWorkspaceKey = "orvane.StandardWorkspace";
const char* const kWorkspace = "workspace";

// Library tables whose entries are the globals themselves (_G) or the program's own
// constructors and functions, replaced as a whole only.
bool OwnFields(const char* name)
{
    return std::strcmp(name, "_G") == 0 || std::strcmp(name, "orvane") == 0;
}

void AddEntry(lua_State* L, int entries, int index, int global, int field, int value)
{
    lua_createtable(L, 3, 0);
    lua_pushvalue(L, global);
    lua_rawseti(L, -2, 1);
    if (field) {
        lua_pushvalue(L, field);
        lua_rawseti(L, -2, 2);
    }
    lua_pushvalue(L, value);
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, entries, index);
}

// Pushes what a global, or a field of a global table, holds now; nil where the global is
// no table any more.
void PushCurrent(lua_State* L, int global, int field)
{
    lua_pushvalue(L, global);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, field))
        return;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushvalue(L, field);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// What the body of a protected call found: plain data, which a Lua error may leave by
// longjmp.
struct Finding {
    const char* mName;
    char mText[256];
    bool mFound;
};

void Describe(Finding& finding, const char* verb, const char* kind, const char* global, const char* field)
{
    if (finding.mFound)
        return;
    finding.mFound = true;
    std::snprintf(finding.mText, sizeof finding.mText, "%sthe standard %s %s%s%s", verb, kind, global,
                  field ? "." : "", field ? field : "");
}

const char* Kind(lua_State* L, int index)
{
    return lua_istable(L, index) ? "table" : "function";
}

} // namespace

void LuaStandard::Record(lua_State* L)
{
    lua_createtable(L, 256, 0);
    const int entries = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && (lua_isfunction(L, -1) || lua_istable(L, -1)))
            AddEntry(L, entries, ++count, lua_gettop(L) - 1, 0, lua_gettop(L));
        lua_pop(L, 1);
    }
    const int globals = count;
    for (int i = 1; i <= globals; ++i) {
        lua_rawgeti(L, entries, i);
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 3);
        const int name = lua_gettop(L) - 1;
        const int table = lua_gettop(L);
        if (lua_istable(L, table) && !OwnFields(lua_tostring(L, name))) {
            lua_pushnil(L);
            while (lua_next(L, table)) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
                    AddEntry(L, entries, ++count, name, lua_gettop(L) - 1, lua_gettop(L));
                lua_pop(L, 1);
            }
        }
        lua_settop(L, entries);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kEntriesKey);
}

std::string LuaStandard::Replaced(lua_State* L, const std::string& name)
{
    Finding finding{name.c_str(), {}, false};
    if (name == kWorkspace)
        Describe(finding, "", "table", kWorkspace, nullptr);
    LuaState::OwnCall(L, "LuaStandard::Replaced", [&finding](lua_State* L) {
        lua_pushstring(L, kEntriesKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, 1))
            return;
        const int count = int(lua_objlen(L, 1));
        for (int i = 1; i <= count && !finding.mFound; ++i) {
            lua_rawgeti(L, 1, i);
            lua_rawgeti(L, 2, 1);
            lua_rawgeti(L, 2, 2);
            lua_rawgeti(L, 2, 3);
            if (lua_isnil(L, 4) && std::strcmp(lua_tostring(L, 3), finding.mName) == 0)
                Describe(finding, "", Kind(L, 5), finding.mName, nullptr);
            lua_settop(L, 1);
        }
    });
    return finding.mFound ? finding.mText : std::string();
}

void LuaStandard::Note(lua_State* L)
{
    LuaState::OwnCall(L, "LuaStandard::Note", [](lua_State* L) {
        lua_pushstring(L, kWorkspaceKey);
        lua_pushstring(L, kWorkspace);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawset(L, LUA_REGISTRYINDEX);
    });
}

std::string LuaStandard::Restore(lua_State* L)
{
    Finding finding{nullptr, {}, false};
    LuaState::OwnCall(L, "LuaStandard::Restore", [&finding](lua_State* L) {
        lua_pushstring(L, kWorkspace);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, kWorkspaceKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_rawequal(L, 1, 2)) {
            Describe(finding, lua_isnil(L, 1) ? "it removes " : "it replaces ", "table", kWorkspace, nullptr);
            lua_pushstring(L, kWorkspace);
            lua_pushvalue(L, 2);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        lua_settop(L, 0);
        lua_pushstring(L, kEntriesKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, 1))
            return;
        // Globals come first: a library table is back before its functions are checked.
        const int count = int(lua_objlen(L, 1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, 1, i);
            lua_rawgeti(L, 2, 1);
            lua_rawgeti(L, 2, 2);
            lua_rawgeti(L, 2, 3);
            PushCurrent(L, 3, 4);
            if (!lua_rawequal(L, 5, 6)) {
                Describe(finding, lua_isnil(L, 6) ? "it removes " : "it replaces ", Kind(L, 5), lua_tostring(L, 3),
                         lua_isnil(L, 4) ? nullptr : lua_tostring(L, 4));
                if (lua_isnil(L, 4)) {
                    lua_pushvalue(L, 3);
                    lua_pushvalue(L, 5);
                    lua_rawset(L, LUA_GLOBALSINDEX);
                } else {
                    lua_pushvalue(L, 3);
                    lua_rawget(L, LUA_GLOBALSINDEX);
                    if (lua_istable(L, -1)) {
                        lua_pushvalue(L, 4);
                        lua_pushvalue(L, 5);
                        lua_rawset(L, -3);
                    }
                }
            }
            lua_settop(L, 1);
        }
    });
    return finding.mFound ? finding.mText : std::string();
}

} // namespace orvane
