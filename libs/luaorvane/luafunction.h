#pragma once

#include "orvane/base/registry.h"

namespace orvane {

class LuaFunctionDefinition;
class LuaState;

// Executes a Lua function definition: installs it into its interpreter (the global one
// unless State() names another), then calls the Lua function named after the definition.
class LuaFunction : public Function {
public:
    explicit LuaFunction(const FunctionDefinition* definition);
    Type* New() const override { return new LuaFunction(mpDefinition); }

    const LuaFunctionDefinition* LuaDefinition() const { return mpLuaDefinition; }
    LuaState* State() const;
    void State(LuaState* state) { mpState = state; }

    // Runs the Lua function without arguments, as a Lua script is run; results are dropped.
    void Evaluate();

protected:
    // Pushes the In and InOut parameters, calls, and assigns the results to the Out and
    // InOut parameters; a missing result or one of another type throws.
    void DoExecute() override;

private:
    const LuaFunctionDefinition* mpLuaDefinition;
    LuaState* mpState = nullptr;
};

} // namespace orvane
