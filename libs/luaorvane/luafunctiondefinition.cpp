/*
 * Reads, writes, registers and installs function definitions whose body is Lua code. A definition
 * keeps its Lua code and package next to the data of FunctionDefinition. Install runs the code
 * under GlobalsKept and then checks by raw lookup that it defined a global function of the
 * definition's name. LuaPlainScript instead stores the compiled chunk itself under that name
 * without running it. Register reads a LuaExtension file through ReadExtension, rejects the file
 * if any name is a core one before inserting any, and fills an empty section or package with the
 * extension's name.
 */
#include "luafunctiondefinition.h"
#include "luafunction.h"
#include "luapackage.h"
#include "luastate.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <lua.hpp>


namespace orvane {

namespace {

AutoRegisterType<LuaFunctionDefinition> gRegisterDefinition("LuaFunctionDefinition");
AutoRegisterType<LuaPlainScript> gRegisterScript("LuaPlainScript");

// <Label> "text" </Label>, the text possibly left out.
void ReadText(TokenReader& tr, const std::string& label, std::string& text)
{
    // With no string before the end tag the text stays empty, so <Package></Package> reads as "".
    tr.ReadBegin(label);
    text.clear();
    if (!tr.Eos(label))
        text = tr.ReadString();
    tr.ReadEnd(label);
}

// A string token, not WriteString: a text that is one line break is text, not layout.
void WriteText(TokenWriter& tw, const std::string& label, const std::string& text)
{
    tw.WriteBegin(label);
    Token token;
    // Written as a token even when empty, so an empty LuaCode still writes a string that ReadText
    // reads back.
    token.SetString(text);
    tw.Write(token);
    tw.WriteEnd(label);
}

LuaState* StateOrGlobal(LuaState* state)
{
    return state ? state : LuaState::G();
}

// Keeps the globals table of L while code runs: code that puts another table in its place
// (setfenv(0, t)) would leave the interpreter without its standard functions, and the
// function it defines in the table it replaced. The table is put back at the latest when
// the guard ends.
class GlobalsKept {
public:
    // The copy of the globals table sits at mTop + 1, the slot just above the height at
    // construction, which PutBack compares against.
    explicit GlobalsKept(lua_State* L) : mpLL(L), mTop(lua_gettop(L)) { lua_pushvalue(L, LUA_GLOBALSINDEX); }
    ~GlobalsKept()
    {
        PutBack();
        // Drops the kept copy and anything the code left above it.
        lua_settop(mpLL, mTop);
    }
    GlobalsKept(const GlobalsKept&) = delete;
    GlobalsKept& operator=(const GlobalsKept&) = delete;

    // Puts the kept table back; true when the code had replaced it.
    bool PutBack()
    {
        lua_pushvalue(mpLL, LUA_GLOBALSINDEX);
        // Compares by identity, not contents: a table put in place of the globals counts even if
        // it holds the same entries.
        const bool replaced = !lua_rawequal(mpLL, -1, mTop + 1);
        lua_pop(mpLL, 1);
        if (replaced) {
            // In Lua 5.1 the globals index refers to the running thread's environment, so setting
            // the thread's environment back restores it.
            lua_pushthread(mpLL);
            lua_pushvalue(mpLL, mTop + 1);
            lua_setfenv(mpLL, -2);
            lua_pop(mpLL, 1);
        }
        return replaced;
    }

private:
    lua_State* mpLL;
    int mTop;
};

void CheckName(const std::string& whoami, const std::string& name)
{
    if (!LuaState::ValidName(name))
        throw Exception(whoami, "invalid Lua function name \"" + name + "\"", 49);
}

} // namespace

LuaFunctionDefinition::LuaFunctionDefinition()
{
    // Every function made from this definition is a LuaFunction.
    mFactory = [](const FunctionDefinition* definition) -> Function* {
        return new LuaFunction(definition);
    };
}

LuaFunctionDefinition::LuaFunctionDefinition(const std::string& name) : LuaFunctionDefinition()
{
    mName = name;
}

void LuaFunctionDefinition::Clear()
{
    FunctionDefinition::Clear();
    mLuaCode.clear();
    mPackage.clear();
}

void LuaFunctionDefinition::Install(LuaState* state) const
{
    CheckName("LuaFunctionDefinition::Install", mName);
    LuaState* s = StateOrGlobal(state);
    std::lock_guard<std::recursive_mutex> lock(s->Mutex());
    lua_State* L = s->LL();
    {
        // The inner scope ends OwnWork before PutBack, so the check runs after the code; when it
        // throws, the table is already back and the destructor's second PutBack finds nothing to
        // do.
        GlobalsKept globals(L);
        {
            LuaState::OwnWork own(L);
            // The top level of the code is run here; it is expected to define the global function
            // of this name.
            LuaState::Load(L, mLuaCode, mName);
            LuaState::Call(L, 0, 0, "LuaFunctionDefinition::Install");
        }
        if (globals.PutBack())
            throw Exception("LuaFunctionDefinition::Install",
                            "the Lua code replaces the globals table (setfenv(0, ...)), which holds the standard "
                            "functions and the function " + mName,
                            49);
    }
    // A raw look: a metatable that Lua code gave the globals does not answer for them.
    bool defined = false;
    LuaState::OwnCall(L, "LuaFunctionDefinition::Install", [this, &defined](lua_State* L) {
        lua_pushlstring(L, mName.data(), mName.size());
        lua_rawget(L, LUA_GLOBALSINDEX);
        // Checked in a protected call; a value of that name that is no function throws as
        // undefined.
        defined = lua_isfunction(L, -1);
    });
    if (!defined)
        throw Exception("LuaFunctionDefinition::Install",
                        "the Lua code does not define the function " + mName, 49);
}

void LuaFunctionDefinition::Register(const std::string& fileName)
{
    Token begin;
    std::vector<std::unique_ptr<LuaFunctionDefinition>> definitions = ReadExtension(fileName, begin);
    const std::string extension = begin.AttributeStringValue("name");
    // All names are checked first, so one core name rejects the whole file before any definition
    // is inserted.
    for (const auto& definition : definitions)
        LuaPackage::CheckNotCore("LuaFunctionDefinition::Register", definition->Name());
    for (auto& definition : definitions) {
        if (definition->Section().empty())
            definition->Section(extension);
        if (definition->Package().empty())
            definition->Package(extension);
        // release hands each definition over to the global registry.
        FunctionRegistry::G()->Insert(definition.release());
    }
}

void LuaFunctionDefinition::Unregister()
{
    // Erases every Lua definition, LuaPlainScript included, since it derives from
    // LuaFunctionDefinition.
    for (const std::string& name : FunctionRegistry::G()->Names())
        if (dynamic_cast<const LuaFunctionDefinition*>(FunctionRegistry::G()->Definitionp(name)))
            FunctionRegistry::G()->Erase(name);
}

std::vector<std::unique_ptr<LuaFunctionDefinition>> LuaFunctionDefinition::ReadExtension(
    const std::string& fileName, Token& begin)
{
    TokenReader tr(fileName);
    tr.ReadBegin("LuaExtension", begin);
    std::vector<std::unique_ptr<LuaFunctionDefinition>> definitions;
    while (!tr.Eos("LuaExtension")) {
        Token next;
        tr.Peek(next);
        // Each definition must have a valid name and non-empty code, or the read throws with the
        // file and line before anything is registered.
        if (next.IsBegin("LuaFunctionDefinition")) {
            auto definition = std::make_unique<LuaFunctionDefinition>();
            definition->Read(tr);
            CheckName("LuaFunctionDefinition::Register", definition->Name());
            if (definition->LuaCode().empty())
                throw Exception("LuaFunctionDefinition::Register",
                                "no Lua code for " + definition->Name() + " " + tr.FileLine(), 50);
            definitions.push_back(std::move(definition));
        } else if (next.IsBegin()) {
            tr.Get(next);
            tr.ReadEnd(next.StringValue());
        } else {
            throw Exception("LuaFunctionDefinition::Register",
                            "LuaFunctionDefinition expected " + tr.FileLine(), 50);
        }
    }
    tr.ReadEnd("LuaExtension");
    return definitions;
}

void LuaFunctionDefinition::DoAssign(const Type& src)
{
    FunctionDefinition::DoAssign(src);
    // From a definition of another kind only the base data is copied; the Lua code and package
    // stay as they were.
    if (auto* d = dynamic_cast<const LuaFunctionDefinition*>(&src)) {
        mLuaCode = d->mLuaCode;
        mPackage = d->mPackage;
    }
}

bool LuaFunctionDefinition::DoEqual(const Type& other) const
{
    auto* d = dynamic_cast<const LuaFunctionDefinition*>(&other);
    // Only another Lua definition can be equal, with the same code and package.
    return d && FunctionDefinition::DoEqual(other) && mLuaCode == d->mLuaCode && mPackage == d->mPackage;
}

bool LuaFunctionDefinition::DoReadElement(TokenReader& tr, const Token& next)
{
    if (next.IsBegin("LuaCode")) {
        ReadText(tr, "LuaCode", mLuaCode);
        return true;
    }
    if (next.IsBegin("Package")) {
        ReadText(tr, "Package", mPackage);
        return true;
    }
    return FunctionDefinition::DoReadElement(tr, next);
}

void LuaFunctionDefinition::DoWriteBody(TokenWriter& tw) const
{
    FunctionDefinition::DoWriteBody(tw);
    WriteText(tw, "LuaCode", mLuaCode);
    // LuaCode is always written, Package only when it is set.
    if (!mPackage.empty())
        WriteText(tw, "Package", mPackage);
}

void LuaPlainScript::Install(LuaState* state) const
{
    CheckName("LuaPlainScript::Install", mName);
    LuaState* s = StateOrGlobal(state);
    std::lock_guard<std::recursive_mutex> lock(s->Mutex());
    // Binary chunks are refused before anything is compiled.
    LuaState::RefuseBinary(mLuaCode, mName);
    // The "=" prefix makes Lua show the chunk name as it stands in error messages.
    const std::string chunkName = "=" + mName;
    // Compiled and stored raw in one protected call: a metatable that Lua code gave the
    // globals does not see the store.
    LuaState::OwnCall(s->LL(), "LuaPlainScript::Install", [this, &chunkName](lua_State* L) {
        lua_pushlstring(L, mName.data(), mName.size());
        // A compile error is raised inside the protected call; otherwise the chunk above the name
        // is stored by lua_rawset, which pops both, so globals[name] becomes the uncalled chunk.
        if (luaL_loadbuffer(L, mLuaCode.data(), mLuaCode.size(), chunkName.c_str()) != 0)
            lua_error(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    });
}

bool LuaPlainScript::DoReadElement(TokenReader& tr, const Token& next)
{
    // A script has no variants: signatures in its section are passed over.
    if (next.IsBegin("Signature") || next.IsBegin("VariantSignatures")) {
        Token begin;
        tr.Get(begin);
        tr.ReadEnd(begin.StringValue());
        return true;
    }
    return LuaFunctionDefinition::DoReadElement(tr, next);
}

} // namespace orvane
