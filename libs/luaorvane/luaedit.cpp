/*
 * The Lua C functions behind the editing methods of generators, systems, alphabets and vectors,
 * which InstallEditMethods stores under their names, each wrapped in LuaGuarded. Every function
 * takes its core object from argument 1 through Self and narrows it with dynamic_cast in SelfAs,
 * so a member called on an object of another type throws an Exception naming the member and that
 * type. Further arguments are read from index 2 on: states by integer or by name, events by name.
 * Results go back through the Push overloads or PushList, which builds a table indexed from 1.
 */
#include "luaedit.h"
#include "luacall.h"
#include "luaguard.h"
#include "luastate.h"

#include "orvane/base/registry.h"
#include "orvane/base/vector.h"
#include "orvane/gen/system.h"

namespace orvane {

namespace {

// Self already throws when argument 1 is no core object, so the cast fails only for one of another
// type; the message calls Self a second time just to name that type.
template <class T>
T& SelfAs(lua_State* L, const char* member)
{
    auto* self = dynamic_cast<T*>(&Self(L));
    if (!self)
        throw Exception("LuaState", std::string(member) + " is no member of " + OrvaneTypeName(Self(L)), 49);
    return *self;
}

vGenerator& Gen(lua_State* L, const char* member)
{
    return SelfAs<vGenerator>(L, member);
}

// A number is used as the index as it stands, without checking it here; a name is looked up with
// StateIndex, and 0 throws. So DelState(3) and DelState("s3") both work, but an index that is no
// state is left to the generator's member.
Idx State(lua_State* L, const vGenerator& g, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return Idx(lua_tointeger(L, index));
    const std::string name = StringArgument(L, index, "state");
    const Idx x = g.StateIndex(name);
    if (!x)
        throw Exception("LuaState", "state " + name + " not found in " + g.Mention(), 49);
    return x;
}

// Events are taken only by name; a name that yields index 0, or an index that ExistsEvent rejects,
// throws.
Idx Event(lua_State* L, const vGenerator& g, int index)
{
    const std::string name = StringArgument(L, index, "event");
    const Idx ev = g.EventIndex(name);
    if (!ev || !g.ExistsEvent(ev))
        throw Exception("LuaState", "event " + name + " not found in " + g.Mention(), 49);
    return ev;
}

// Each Push pushes exactly one value and returns 1, so that a C function can return its result as
// its count of Lua results.
int Push(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

int Push(lua_State* L, Idx value)
{
    lua_pushinteger(L, lua_Integer(value));
    return 1;
}

int Push(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Fills a new table at 1, 2, ... in the iteration order of elements; item must push exactly one
// value, which lua_rawseti pops into the table at -2. An empty set gives an empty table.
template <class Set, class Item>
int PushList(lua_State* L, const Set& elements, Item item)
{
    lua_newtable(L);
    int i = 0;
    for (const auto& element : elements) {
        item(element);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int InsEvent(lua_State* L) { return Push(L, Gen(L, "InsEvent").InsEvent(StringArgument(L, 2, "event"))); }
int DelEvent(lua_State* L) { return Push(L, Gen(L, "DelEvent").DelEvent(StringArgument(L, 2, "event"))); }
int ExistsEvent(lua_State* L) { return Push(L, Gen(L, "ExistsEvent").ExistsEvent(StringArgument(L, 2, "event"))); }

int InsState(lua_State* L)
{
    vGenerator& g = Gen(L, "InsState");
    // With no second argument the generator chooses the new state itself; with one, it must be a
    // string. The new index is returned.
    return Push(L, lua_gettop(L) >= 2 ? g.InsState(StringArgument(L, 2, "state name")) : g.InsState());
}

int DelState(lua_State* L)
{
    vGenerator& g = Gen(L, "DelState");
    return Push(L, g.DelState(State(L, g, 2)));
}

int ExistsState(lua_State* L)
{
    vGenerator& g = Gen(L, "ExistsState");
    // Unlike State, an unknown name does not throw here: a number is tested as an index, anything
    // else must be a string and is tested by name.
    if (lua_type(L, 2) == LUA_TNUMBER)
        return Push(L, g.ExistsState(Idx(lua_tointeger(L, 2))));
    return Push(L, g.ExistsState(StringArgument(L, 2, "state")));
}

int StateName(lua_State* L)
{
    vGenerator& g = Gen(L, "StateName");
    const Idx x = State(L, g, 2);
    // Getter with two arguments, setter with three; the setter returns no Lua value.
    if (lua_gettop(L) >= 3) {
        g.StateName(x, StringArgument(L, 3, "state name"));
        return 0;
    }
    return Push(L, g.StateName(x));
}

int StateIndex(lua_State* L) { return Push(L, Gen(L, "StateIndex").StateIndex(StringArgument(L, 2, "state name"))); }

Transition TransitionArgument(lua_State* L, const vGenerator& g)
{
    // Arguments 2, 3 and 4 are x1, the event name and x2, as in g:SetTransition("a", "go", 2).
    return Transition(State(L, g, 2), Event(L, g, 3), State(L, g, 4));
}

int SetTransition(lua_State* L)
{
    vGenerator& g = Gen(L, "SetTransition");
    return Push(L, g.SetTransition(TransitionArgument(L, g)));
}

int ClrTransition(lua_State* L)
{
    vGenerator& g = Gen(L, "ClrTransition");
    return Push(L, g.ClrTransition(TransitionArgument(L, g)));
}

int ExistsTransition(lua_State* L)
{
    vGenerator& g = Gen(L, "ExistsTransition");
    return Push(L, g.ExistsTransition(TransitionArgument(L, g)));
}

template <void (vGenerator::*Member)(Idx)>
int StateFlag(lua_State* L)
{
    // The error names the generic "state flag", not the table entry, since one instance serves
    // each member pointer.
    vGenerator& g = Gen(L, "state flag");
    (g.*Member)(State(L, g, 2));
    return 0;
}

template <bool (vGenerator::*Member)(Idx) const>
int StateTest(lua_State* L)
{
    vGenerator& g = Gen(L, "state test");
    return Push(L, (g.*Member)(State(L, g, 2)));
}

int Size(lua_State* L)
{
    // Tried in order: alphabet, vector, then generator; any other object throws from Gen with
    // "Size".
    if (auto* set = dynamic_cast<NameSet*>(&Self(L)))
        return Push(L, Idx(set->Size()));
    if (auto* vector = dynamic_cast<vBaseVector*>(&Self(L)))
        return Push(L, Idx(vector->Size()));
    return Push(L, Gen(L, "Size").Size());
}

// A vector's elements count from 1, as those of a Lua table; At gives a copy, PushBack
// appends one, so that a function builds a vector of generators for Parallel and Product.
int At(lua_State* L)
{
    const vBaseVector& vector = SelfAs<vBaseVector>(L, "At");
    // A non-number index becomes 0 and fails the range check; for a vector of 3, indices 1 to 3
    // pass and 4 throws "not between 1 and 3".
    const lua_Integer i = lua_type(L, 2) == LUA_TNUMBER ? lua_tointeger(L, 2) : 0;
    if (i < 1 || std::size_t(i) > vector.Size())
        throw Exception("LuaState", "At: index " + std::to_string(i) + " is not between 1 and " +
                                        std::to_string(vector.Size()), 49);
    LuaState::Push(L, &vector.At(std::size_t(i - 1)));
    return 1;
}

int PushBack(lua_State* L)
{
    vBaseVector& vector = SelfAs<vBaseVector>(L, "PushBack");
    const Type* element = ObjectAt(L, 2);
    // The element must be a core object of the vector's element type; the message names the
    // expected prototype and what was given, a core type or a Lua type name.
    if (!element || !vector.IsElementType(*element))
        throw Exception("LuaState", "PushBack: a " + OrvaneTypeName(vector) + " takes a " +
                                        OrvaneTypeName(vector.ElementPrototype()) + " (or a kind of it), not " +
                                        (element ? "a " + OrvaneTypeName(*element) : std::string("a Lua ") + luaL_typename(L, 2)),
                        49);
    vector.PushBack(*element);
    return 0;
}

int AlphabetSize(lua_State* L) { return Push(L, Gen(L, "AlphabetSize").AlphabetSize()); }
int TransRelSize(lua_State* L) { return Push(L, Gen(L, "TransRelSize").TransRelSize()); }

int Alphabet(lua_State* L)
{
    const vGenerator& g = Gen(L, "Alphabet");
    // Event names, not indices, in the alphabet's order.
    return PushList(L, g.Alphabet().Elements(), [&](Idx ev) { Push(L, g.EventName(ev)); });
}

int StatesOf(lua_State* L, const StateSet& states)
{
    return PushList(L, states.Elements(), [&](Idx x) { Push(L, x); });
}

int States(lua_State* L) { return StatesOf(L, Gen(L, "States").States()); }
int InitStates(lua_State* L) { return StatesOf(L, Gen(L, "InitStates").InitStates()); }
int MarkedStates(lua_State* L) { return StatesOf(L, Gen(L, "MarkedStates").MarkedStates()); }

int TransRel(lua_State* L)
{
    const vGenerator& g = Gen(L, "TransRel");
    return PushList(L, g.TransRel().Elements(), [&](const Transition& t) {
        // Each transition becomes its own table {X1, event name, X2}, its array part sized for the
        // three slots.
        lua_createtable(L, 3, 0);
        Push(L, t.X1);
        lua_rawseti(L, -2, 1);
        Push(L, g.EventName(t.Ev));
        lua_rawseti(L, -2, 2);
        Push(L, t.X2);
        lua_rawseti(L, -2, 3);
    });
}

// The flags of a system's event: flag "C", "O" or "F"; set 1, clear 0, test -1.
template <char Flag, int Action>
int EventFlag(lua_State* L)
{
    System& s = SelfAs<System>(L, "event flag");
    const Idx ev = Event(L, s, 2);
    // Any Flag other than 'C' or 'O' selects the forcible bit.
    AttributeFlags::FlagWord mask = Flag == 'C'   ? AttributeCFlags::ControllableFlag
                                    : Flag == 'O' ? AttributeCFlags::ObservableFlag
                                                  : AttributeCFlags::ForcibleFlag;
    // Action -1 tests through the read-only attribute and pushes a boolean; otherwise 1 sets and 0
    // clears through the writable one, returning no Lua value.
    if (Action < 0)
        return Push(L, s.EventAttribute(ev).Test(mask));
    Action ? s.EventAttributep(ev)->Set(mask) : s.EventAttributep(ev)->Clr(mask);
    return 0;
}

int Insert(lua_State* L) { return Push(L, SelfAs<NameSet>(L, "Insert").Insert(StringArgument(L, 2, "event"))); }
int Erase(lua_State* L) { return Push(L, SelfAs<NameSet>(L, "Erase").Erase(StringArgument(L, 2, "event"))); }
int Exists(lua_State* L) { return Push(L, SelfAs<NameSet>(L, "Exists").Exists(StringArgument(L, 2, "event"))); }
int Empty(lua_State* L) { return Push(L, SelfAs<NameSet>(L, "Empty").Empty()); }

int Elements(lua_State* L)
{
    const NameSet& set = SelfAs<NameSet>(L, "Elements");
    // Names come from SymbolicName, in the set's order.
    return PushList(L, set.Elements(), [&](Idx ev) { Push(L, set.SymbolicName(ev)); });
}

} // namespace

void InstallEditMethods(lua_State* L)
{
    // Static and ended by a null entry, which stops the loop below.
    static const luaL_Reg methods[] = {
        {"InsEvent", LuaGuarded<InsEvent>},
        {"DelEvent", LuaGuarded<DelEvent>},
        {"ExistsEvent", LuaGuarded<ExistsEvent>},
        {"InsState", LuaGuarded<InsState>},
        {"DelState", LuaGuarded<DelState>},
        {"ExistsState", LuaGuarded<ExistsState>},
        {"StateName", LuaGuarded<StateName>},
        {"StateIndex", LuaGuarded<StateIndex>},
        {"SetTransition", LuaGuarded<SetTransition>},
        {"ClrTransition", LuaGuarded<ClrTransition>},
        {"ExistsTransition", LuaGuarded<ExistsTransition>},
        {"SetInitState", LuaGuarded<StateFlag<&vGenerator::SetInitState>>},
        {"ClrInitState", LuaGuarded<StateFlag<&vGenerator::ClrInitState>>},
        {"ExistsInitState", LuaGuarded<StateTest<&vGenerator::ExistsInitState>>},
        {"SetMarkedState", LuaGuarded<StateFlag<&vGenerator::SetMarkedState>>},
        {"ClrMarkedState", LuaGuarded<StateFlag<&vGenerator::ClrMarkedState>>},
        {"ExistsMarkedState", LuaGuarded<StateTest<&vGenerator::ExistsMarkedState>>},
        {"Size", LuaGuarded<Size>},
        {"AlphabetSize", LuaGuarded<AlphabetSize>},
        {"TransRelSize", LuaGuarded<TransRelSize>},
        {"Alphabet", LuaGuarded<Alphabet>},
        {"States", LuaGuarded<States>},
        {"InitStates", LuaGuarded<InitStates>},
        {"MarkedStates", LuaGuarded<MarkedStates>},
        {"TransRel", LuaGuarded<TransRel>},
        {"Controllable", LuaGuarded<EventFlag<'C', -1>>},
        {"SetControllable", LuaGuarded<EventFlag<'C', 1>>},
        {"ClrControllable", LuaGuarded<EventFlag<'C', 0>>},
        {"Observable", LuaGuarded<EventFlag<'O', -1>>},
        {"SetObservable", LuaGuarded<EventFlag<'O', 1>>},
        {"ClrObservable", LuaGuarded<EventFlag<'O', 0>>},
        {"Forcible", LuaGuarded<EventFlag<'F', -1>>},
        {"SetForcible", LuaGuarded<EventFlag<'F', 1>>},
        {"ClrForcible", LuaGuarded<EventFlag<'F', 0>>},
        {"Insert", LuaGuarded<Insert>},
        {"Erase", LuaGuarded<Erase>},
        {"Exists", LuaGuarded<Exists>},
        {"Empty", LuaGuarded<Empty>},
        {"Elements", LuaGuarded<Elements>},
        {"At", LuaGuarded<At>},
        {"PushBack", LuaGuarded<PushBack>},
        {nullptr, nullptr}};
    for (const luaL_Reg* m = methods; m->name; ++m) {
        lua_pushcfunction(L, m->func);
        // lua_setfield pops the function, so the method table stays at -2 for the next entry and
        // the stack ends as it began.
        lua_setfield(L, -2, m->name);
    }
}

} // namespace orvane
