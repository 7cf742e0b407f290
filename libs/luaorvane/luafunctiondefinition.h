#pragma once

#include "orvane/base/registry.h"

#include <memory>
#include <string>
#include <vector>

namespace orvane {

class LuaState;
class Token;

// A function written in Lua: the documentation and variants of a registered function plus
// its Lua code, which defines a global Lua function named after the definition. Its token
// section "LuaFunctionDefinition" holds the plain documentation, the signatures and the
// code in the subsection "LuaCode". Executed by LuaFunction, whose Lua calling convention
// is that of the table `orvane` (see LuaState): the In and InOut parameters are the
// arguments, the Out and InOut parameters the results.
class LuaFunctionDefinition : public FunctionDefinition {
public:
    LuaFunctionDefinition();
    explicit LuaFunctionDefinition(const std::string& name);
    Type* New() const override { return new LuaFunctionDefinition; }
    Type* Copy() const override { return new LuaFunctionDefinition(*this); }
    const Type* Cast(const Type* other) const override
    {
        return dynamic_cast<const LuaFunctionDefinition*>(other);
    }
    void Clear() override;

    const std::string& LuaCode() const { return mLuaCode; }
    void LuaCode(const std::string& code) { mLuaCode = code; }
    // The extension package the definition came from, empty for one of the workspace: the
    // compiled extension file keeps it, so that start-up can name the package of a fault.
    const std::string& Package() const { return mPackage; }
    void Package(const std::string& package) { mPackage = package; }

    // Defines the Lua function named after the definition in state (null: LuaState::G()).
    // Throws for an invalid name, a Lua error, or code that does not define that function.
    virtual void Install(LuaState* state = nullptr) const;

    // Registers every Lua function definition of a compiled extension file (a token file
    // whose first section is <LuaExtension name="...">) into the FunctionRegistry; other
    // sections in it are skipped. A definition without section or package goes to the
    // extension's. The whole file is read before anything is registered: a malformed file,
    // or one that would replace a function of the core library, throws and registers
    // nothing.
    static void Register(const std::string& fileName);
    // Removes every Lua function definition from the FunctionRegistry, for a start without
    // the compiled extension file that registered them.
    static void Unregister();
    // Reads such a file without registering anything: its begin tag, with the extension's
    // name as attribute, into begin, and its definitions in file order, sections as the
    // file gives them. Throws for a malformed file, an invalid function name or a
    // definition without code.
    static std::vector<std::unique_ptr<LuaFunctionDefinition>> ReadExtension(const std::string& fileName,
                                                                           Token& begin);

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    std::string DefaultLabel() const override { return "LuaFunctionDefinition"; }
    bool DoReadElement(TokenReader& tr, const Token& next) override;
    void DoWriteBody(TokenWriter& tw) const override;

    std::string mLuaCode;
    std::string mPackage;
};

// A Lua script: Lua code run as a whole, without parameters, hence without variants.
// Installing it defines the global Lua function named after the script that runs the code.
class LuaPlainScript : public LuaFunctionDefinition {
public:
    using LuaFunctionDefinition::LuaFunctionDefinition;
    Type* New() const override { return new LuaPlainScript; }
    Type* Copy() const override { return new LuaPlainScript(*this); }
    const Type* Cast(const Type* other) const override
    {
        return dynamic_cast<const LuaPlainScript*>(other);
    }
    void Install(LuaState* state = nullptr) const override;

protected:
    std::string DefaultLabel() const override { return "LuaPlainScript"; }
    bool DoReadElement(TokenReader& tr, const Token& next) override;
};

} // namespace orvane
