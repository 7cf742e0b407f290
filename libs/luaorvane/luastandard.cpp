/*
 * Keeps a snapshot of an interpreter's standard state in the Lua registry and puts that state back
 * after package code has run. Record stores every string-named global that is a function or table,
 * the string-named function and table fields of each such table one level deep, and the
 * string-keyed entries of package.loaded; Replaced looks a name up among those globals. Note,
 * called before each install, keeps the global workspace and the metatables of kMetaKinds together
 * with copies of their fields. Restore compares all of this with the present state, puts every
 * difference back and returns only the first one, as text from a Finding. Without Record, Replaced
 * and Restore find no entries, and without Note, RestoreMetatables does nothing.
 */
#include "luastandard.h"
#include "luastate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Registry keys: the list of entries {global, field or nil, value}, globals first; the
// entries of package.loaded {name = value}; the table workspace as Note found it; and the
// metatables as Note found them, one {metatable or false, copy of its fields} a kind.
const char* const kEntriesKey = "orvane.Standard";
const char* const kLoadedKey = "orvane.StandardLoaded";
const char* const kWorkspaceKey = "orvane.StandardWorkspace";
const char* const kMetatablesKey = "orvane.StandardMetatables";
// The one global that Replaced refuses by name and that Note and Restore keep apart from the
// recorded entries.
const char* const kWorkspace = "workspace";

// The metatables that every chunk meets: that of the globals table, which answers for every
// undefined global, and those shared by all values of a type. For each: what has it, and
// how the metatable is named.
struct MetaKind {
    const char* mOwner;
    const char* mName;
};

// The order matches the cases of PushHolder and the slots kind + 1 that Note writes and
// RestoreMetatables reads, so an entry added here needs a matching case there.
const MetaKind kMetaKinds[] = {
    {"the globals table", "the metatable of the globals table"},
    {"strings", "the string metatable"},
    {"numbers", "the number metatable"},
    {"booleans", "the boolean metatable"},
    {"functions", "the function metatable"},
    {"nil", "the metatable of nil"},
};
const int kMetaKindCount = int(sizeof kMetaKinds / sizeof kMetaKinds[0]);

// The holder for the function kind: the API used here (LUA_GLOBALSINDEX, lua_objlen) is that of
// Lua 5.1, where all functions share one type metatable, so any function serves.
int Nothing(lua_State*)
{
    return 0;
}

// Pushes a value whose metatable is that of kind.
void PushHolder(lua_State* L, int kind)
{
    // Kind 0 is the globals table itself, which has a metatable of its own; kinds 1 to 4 push a
    // value of their type, and any other kind pushes nil, the holder of nil's metatable.
    switch (kind) {
    case 0:
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        break;
    case 1:
        lua_pushliteral(L, "");
        break;
    case 2:
        lua_pushnumber(L, 0);
        break;
    case 3:
        lua_pushboolean(L, 0);
        break;
    case 4:
        lua_pushcfunction(L, Nothing);
        break;
    default:
        lua_pushnil(L);
    }
}

// Pushes the table package.loaded as it is stored, or nil.
void PushLoaded(lua_State* L)
{
    lua_pushliteral(L, "package");
    // Raw reads bypass any metamethods that package code may have set, and exactly one value is
    // left on the stack in every case.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "loaded");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Whether the tables at a and b hold the same fields, raw.
bool SameFields(lua_State* L, int a, int b)
{
    // a and b must be absolute indices, since the loops push above them. The first loop counts a's
    // fields, each equal raw to b's; the second subtracts b's fields, so zero means b has no extra
    // ones: a = {x = 1} and b = {x = 1, y = 2} give 1, then -1.
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, a)) {
        lua_pushvalue(L, -2);
        lua_rawget(L, b);
        const bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (!same) {
            // Pops the key that lua_next left, ending the traversal with the stack as it was.
            lua_pop(L, 1);
            return false;
        }
        ++count;
    }
    lua_pushnil(L);
    while (lua_next(L, b)) {
        lua_pop(L, 1);
        --count;
    }
    return count == 0;
}

// Makes the table at target hold the fields of the table at source, and no others.
void CopyFields(lua_State* L, int target, int source)
{
    lua_pushnil(L);
    // Lua allows assigning nil to a field met during lua_next, so target is emptied while it is
    // being traversed; target and source must be absolute indices.
    while (lua_next(L, target)) {
        lua_pop(L, 1);
        // The key is duplicated: rawset consumes one copy, and lua_next needs the other.
        lua_pushvalue(L, -1);
        lua_pushnil(L);
        lua_rawset(L, target);
    }
    lua_pushnil(L);
    while (lua_next(L, source)) {
        // Turns key, value into key, key, value, so that rawset leaves the key for the next step.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, target);
    }
}

// Library tables whose entries are the globals themselves (_G) or the program's own
// constructors and functions, replaced as a whole only.
bool OwnFields(const char* name)
{
    // The fields of _G would repeat the globals, which are already recorded on their own.
    return std::strcmp(name, "_G") == 0 || std::strcmp(name, "orvane") == 0;
}

void AddEntry(lua_State* L, int entries, int index, int global, int field, int value)
{
    // Slot 2 left nil, when field is 0, marks an entry for a global itself; all indices given must
    // be absolute.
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
    // A nil field marks a global entry, whose result is the global's own value.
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

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Tell(Finding& finding, const char* format, ...)
{
    // Only the first finding is kept; later calls are ignored while the restoring goes on.
    if (finding.mFound)
        return;
    finding.mFound = true;
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a longer text to the 255 characters the buffer holds, plus the terminator.
    std::vsnprintf(finding.mText, sizeof finding.mText, format, arguments);
    va_end(arguments);
}

void Describe(Finding& finding, const char* verb, const char* kind, const char* global, const char* field)
{
    // Verb "it replaces ", kind "function", global "string" and field "format" give "it replaces
    // the standard function string.format".
    Tell(finding, "%sthe standard %s %s%s%s", verb, kind, global, field ? "." : "", field ? field : "");
}

// Puts back the entries of package.loaded that Record kept.
void RestoreLoaded(lua_State* L, Finding& finding)
{
    const int base = lua_gettop(L);
    lua_pushstring(L, kLoadedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    PushLoaded(L);
    // Nothing is put back when either the record or the present package.loaded is missing; entries
    // added since Record stay, because only recorded keys are compared.
    if (lua_istable(L, base + 1) && lua_istable(L, base + 2)) {
        lua_pushnil(L);
        while (lua_next(L, base + 1)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, base + 2);
            // Stack: record, present table, key, recorded value, present value. Record kept only
            // string keys, so lua_tostring does not change the key that lua_next needs.
            if (!lua_rawequal(L, -1, -2)) {
                Tell(finding, "it %s package.loaded.%s", lua_isnil(L, -1) ? "removes" : "replaces",
                     lua_tostring(L, -3));
                lua_pushvalue(L, -3);
                lua_pushvalue(L, -3);
                // Stores the recorded value back under its key in the present package.loaded.
                lua_rawset(L, base + 2);
            }
            lua_pop(L, 2);
        }
    }
    lua_settop(L, base);
}

// Puts back the metatables that Note found, and their fields.
void RestoreMetatables(lua_State* L, Finding& finding)
{
    const int base = lua_gettop(L);
    lua_pushstring(L, kMetatablesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, base + 1)) {
        lua_settop(L, base);
        return;
    }
    for (int kind = 0; kind < kMetaKindCount; ++kind) {
        // For each kind: the noted metatable or false at base + 3, its copied fields or nil at
        // base + 4, the holder at base + 5, and the present metatable or false at base + 6.
        lua_rawgeti(L, base + 1, kind + 1);
        lua_rawgeti(L, base + 2, 1);
        lua_rawgeti(L, base + 2, 2);
        const int noted = base + 3;
        const int fields = base + 4;
        PushHolder(L, kind);
        const int holder = base + 5;
        if (!lua_getmetatable(L, holder))
            lua_pushboolean(L, 0);
        const int current = base + 6;
        const bool had = lua_istable(L, noted);
        // A change is a different metatable (false against false counts as the same) or different
        // fields in the noted one, compared one level deep.
        if (!lua_rawequal(L, noted, current) || (had && !SameFields(L, noted, fields))) {
            const MetaKind& meta = kMetaKinds[kind];
            if (!had)
                Tell(finding, "it gives %s a metatable", meta.mOwner);
            else
                Tell(finding, "it %s %s", lua_istable(L, current) ? "changes" : "removes", meta.mName);
            if (had) {
                // The noted table gets its noted fields back and is set again; where there was no
                // metatable, the present one is removed.
                CopyFields(L, noted, fields);
                lua_pushvalue(L, noted);
            } else {
                lua_pushnil(L);
            }
            lua_setmetatable(L, holder);
        }
        // Leaves only the noted list on the stack for the next kind.
        lua_settop(L, base + 1);
    }
    lua_settop(L, base);
}

const char* Kind(lua_State* L, int index)
{
    // Entries hold only tables and functions, so anything that is not a table is named a function.
    return lua_istable(L, index) ? "table" : "function";
}

} // namespace

void LuaStandard::Record(lua_State* L)
{
    // The 256 array slots only reserve room; the list grows beyond them as needed.
    lua_createtable(L, 256, 0);
    const int entries = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        // The globals become entries 1 to count, each taken only when it has a string name and
        // holds a function or table.
        if (lua_type(L, -2) == LUA_TSTRING && (lua_isfunction(L, -1) || lua_istable(L, -1)))
            AddEntry(L, entries, ++count, lua_gettop(L) - 1, 0, lua_gettop(L));
        lua_pop(L, 1);
    }
    const int globals = count;
    // The loop is bounded by the number of globals, so the field entries it appends are never
    // walked in turn: fields are recorded one level deep only.
    for (int i = 1; i <= globals; ++i) {
        lua_rawgeti(L, entries, i);
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 3);
        const int name = lua_gettop(L) - 1;
        const int table = lua_gettop(L);
        // Fields go in after all globals, an order that Restore depends on.
        if (lua_istable(L, table) && !OwnFields(lua_tostring(L, name))) {
            lua_pushnil(L);
            while (lua_next(L, table)) {
                if (lua_type(L, -2) == LUA_TSTRING && (lua_isfunction(L, -1) || lua_istable(L, -1)))
                    AddEntry(L, entries, ++count, name, lua_gettop(L) - 1, lua_gettop(L));
                lua_pop(L, 1);
            }
        }
        // Back to the entries table alone before the next global.
        lua_settop(L, entries);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kEntriesKey);
    lua_newtable(L);
    PushLoaded(L);
    // The string-keyed entries are copied into a table of their own, so later changes to
    // package.loaded itself leave the record as it was.
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                // Stack: new table, package.loaded, key, key, value, which puts the new table at
                // -5.
                lua_rawset(L, -5);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_pop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kLoadedKey);
}

std::string LuaStandard::Replaced(lua_State* L, const std::string& name)
{
    // mName points into name, which outlives the protected call.
    Finding finding{name.c_str(), {}, false};
    // workspace is refused by name; the finding already present then skips the search below.
    if (name == kWorkspace)
        Describe(finding, "", "table", kWorkspace, nullptr);
    LuaState::OwnCall(L, "LuaStandard::Replaced", [&finding](lua_State* L) {
        lua_pushstring(L, kEntriesKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        // Without Record there is no list, and no other name is refused.
        if (!lua_istable(L, 1))
            return;
        const int count = int(lua_objlen(L, 1));
        for (int i = 1; i <= count && !finding.mFound; ++i) {
            lua_rawgeti(L, 1, i);
            lua_rawgeti(L, 2, 1);
            lua_rawgeti(L, 2, 2);
            lua_rawgeti(L, 2, 3);
            // Only a global entry, with slot 2 nil, of the same name counts, so a name that is
            // only a library's field, such as format, is not refused.
            if (lua_isnil(L, 4) && std::strcmp(lua_tostring(L, 3), finding.mName) == 0)
                Describe(finding, "", Kind(L, 5), finding.mName, nullptr);
            lua_settop(L, 1);
        }
    });
    // For print the result is "the standard function print", which Install puts into its refusal.
    return finding.mFound ? finding.mText : std::string();
}

void LuaStandard::Note(lua_State* L)
{
    LuaState::OwnCall(L, "LuaStandard::Note", [](lua_State* L) {
        // The present workspace, nil included, is kept under the registry key for Restore to
        // compare with.
        lua_pushstring(L, kWorkspaceKey);
        lua_pushstring(L, kWorkspace);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushstring(L, kMetatablesKey);
        lua_createtable(L, kMetaKindCount, 0);
        for (int kind = 0; kind < kMetaKindCount; ++kind) {
            lua_createtable(L, 2, 0);
            PushHolder(L, kind);
            // No metatable is kept as false, since a nil could not be stored in the list.
            if (!lua_getmetatable(L, -1))
                lua_pushboolean(L, 0);
            if (lua_istable(L, -1)) {
                lua_newtable(L);
                // The copy holds the fields as they are now, so a later change inside the same
                // metatable is found by SameFields.
                CopyFields(L, lua_gettop(L), lua_gettop(L) - 1);
                // Stack: kind pair, holder, metatable, copy; the copy goes to slot 2 of the pair,
                // then the metatable or false to slot 1.
                lua_rawseti(L, -4, 2);
            }
            lua_rawseti(L, -3, 1);
            lua_pop(L, 1);
            lua_rawseti(L, -2, kind + 1);
        }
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
        // The workspace is put back to what Note kept, whether package code replaced it or removed
        // it.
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
        // Indices 2 to 6 hold the entry, the global's name, the field or nil, the recorded value,
        // and the present value from PushCurrent.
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
                    // A field whose global is no table now is reported but not written back.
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
        lua_settop(L, 0);
        // package.loaded, the metatables and the debug hook follow; each one reports only when
        // nothing earlier did, yet each puts its own change back.
        RestoreLoaded(L, finding);
        RestoreMetatables(L, finding);
        // A hook that LuaState::HookIntact does not accept is reported, and LuaState::PaceHook is
        // called on the state.
        if (!LuaState::HookIntact(L)) {
            Tell(finding, "it changes the debug hook");
            LuaState::PaceHook(L);
        }
    });
    // Only the first change found is returned, though every change found has been put back.
    return finding.mFound ? finding.mText : std::string();
}

} // namespace orvane
