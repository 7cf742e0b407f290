#pragma once

struct lua_State;

// The natives of the table `workspace`. WspGetValue(pool, name) returns the variable's
// value; WspSetValue(pool, name, value) stores a value of the variable's own type. Every
// failure is a Lua error.
int WspGetValue(lua_State* L);
int WspSetValue(lua_State* L);
