#pragma once

struct lua_State;

namespace orvane {

// The editing members of generators, systems and alphabets in Lua, under the names of
// the C++ members: on a generator InsEvent, DelEvent, ExistsEvent, InsState, DelState,
// ExistsState, StateName, StateIndex, SetTransition, ClrTransition, ExistsTransition,
// SetInitState, ClrInitState, ExistsInitState, SetMarkedState, ClrMarkedState,
// ExistsMarkedState, Size, AlphabetSize, TransRelSize, and the elements as Lua tables
// Alphabet (event names), States, InitStates, MarkedStates (indices) and TransRel
// ({x1, "ev", x2} each); on a system also Controllable, SetControllable,
// ClrControllable and the same for Observable and Forcible; on an alphabet Insert,
// Erase, Exists, Size, Empty and Elements. A state is given by index or by name, an event
// by name. A member called on an object of another type raises a Lua error.
// Installs them into the method table on the top of the stack.
void InstallEditMethods(lua_State* L);

} // namespace orvane
