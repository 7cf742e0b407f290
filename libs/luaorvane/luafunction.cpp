/*
 * Runs a LuaFunctionDefinition in an interpreter, the global one unless another is set. Evaluate
 * and DoExecute both hold the interpreter's lock for the whole call, restore the stack height with
 * StackGuard, install the definition's code again before each call, and then call the global of
 * the definition's name, looked up raw. DoExecute passes the non-Out parameters as arguments in
 * signature order and takes one result per non-In parameter, turning each back into a core value
 * and assigning it to its parameter.
 */
#include "luafunction.h"
#include "luafunctiondefinition.h"
#include "luastate.h"

#include "orvane/base/exception.h"

#include <lua.hpp>

#include <memory>

namespace orvane {

namespace {

// Restores the Lua stack to its height at construction, whichever way the scope ends.
class StackGuard {
public:
    // The height is kept at construction, so DoExecute finds the first result at Top() + 1.
    explicit StackGuard(lua_State* L) : mpL(L), mTop(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(mpL, mTop); }
    int Top() const { return mTop; }

private:
    lua_State* mpL;
    int mTop;
};

// Pushes the global of that name as it is stored: a metatable that Lua code gave the
// globals does not answer for it.
void PushRawGlobal(lua_State* L, const std::string& name)
{
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

} // namespace

LuaFunction::LuaFunction(const FunctionDefinition* definition)
    : Function(definition), mpLuaDefinition(dynamic_cast<const LuaFunctionDefinition*>(definition))
{
    // The cast both checks and keeps the Lua definition, so mpLuaDefinition is never null after
    // construction.
    if (!mpLuaDefinition)
        throw Exception("LuaFunction", "not a Lua function definition", 49);
}

LuaState* LuaFunction::State() const
{
    return mpState ? mpState : LuaState::G();
}

void LuaFunction::Evaluate()
{
    LuaState* state = State();
    const std::unique_lock<std::recursive_mutex> lock = state->Acquire();
    lua_State* L = state->LL();
    StackGuard guard(L);
    // The code is installed on every call, so the function called is the one the definition's
    // current code defines.
    mpLuaDefinition->Install(state);
    const LuaState::OwnWork own(L);
    PushRawGlobal(L, mpLuaDefinition->Name());
    LuaState::Call(L, 0, 0, "LuaFunction::Evaluate");
}

void LuaFunction::DoExecute()
{
    LuaState* state = State();
    const std::unique_lock<std::recursive_mutex> lock = state->Acquire();
    lua_State* L = state->LL();
    StackGuard guard(L);
    mpLuaDefinition->Install(state);
    const std::string& name = mpLuaDefinition->Name();
    const Signature& signature = *Variantp();
    const LuaState::OwnWork own(L);
    PushRawGlobal(L, name);
    int arguments = 0;
    int results = 0;
    // For a signature (In a, Out b, InOut c) this passes a and c and expects two results, for b
    // and c.
    for (int i = 0; i < signature.Size(); ++i) {
        if (signature.At(i).mAttr != Parameter::Out) {
            LuaState::Push(L, ParamValue(i));
            ++arguments;
        }
        if (signature.At(i).mAttr != Parameter::In)
            ++results;
    }
    LuaState::Call(L, arguments, results, "LuaFunction::DoExecute");
    int index = guard.Top();
    for (int i = 0; i < signature.Size(); ++i) {
        const Parameter& parameter = signature.At(i);
        if (parameter.mAttr == Parameter::In)
            continue;
        ++index;
        // Results are read from Top() + 1 upward, one per Out or InOut parameter in signature
        // order; a nil there counts as missing.
        if (lua_isnil(L, index))
            throw Exception("LuaFunction::DoExecute",
                            name + " returned no value for parameter " + parameter.mName, 49);
        // A copy goes to the top, so popping it leaves the result slots at their indices for the
        // next parameter.
        lua_pushvalue(L, index);
        std::unique_ptr<Type> value;
        try {
            value.reset(LuaState::Pop(L));
        } catch (const Exception& exception) {
            throw Exception("LuaFunction::DoExecute", name + " returned for parameter " + parameter.mName + " (" +
                                                          parameter.mType + ") what it cannot take: " +
                                                          exception.Message(), 49);
        }
        Type* target = ParamValue(i);
        // Cast checks that the target can take the value before Assign; the unique_ptr frees the
        // popped value either way.
        if (!target->Cast(value.get()))
            throw Exception("LuaFunction::DoExecute", name + " returned a value of another type for parameter " +
                                                          parameter.mName, 49);
        target->Assign(*value);
    }
}

} // namespace orvane
