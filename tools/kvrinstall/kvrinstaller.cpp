#include "kvrinstaller.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenwriter.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Definitions = std::vector<std::unique_ptr<orvane::LuaFunctionDefinition>>;

const char* const kPrefix = "kvrinstall: ";

// The enabled packages of the directory, by file name.
std::vector<fs::path> Packages(const fs::path& directory)
{
    std::vector<fs::path> packages;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        // Whatever is not a regular file (a FIFO, a directory, a dangling link) is refused
        // with its line by the package reader.
        if (entry.path().extension() == ".olx")
            packages.push_back(entry.path());
    }
    std::sort(packages.begin(), packages.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return packages;
}

// Throws with the reason when the package cannot be accepted; its name otherwise.
std::string CheckPackage(const fs::path& file, const std::set<std::string>& taken, lua_State* L,
                         Definitions& definitions)
{
    orvane::Token begin;
    definitions = orvane::LuaFunctionDefinition::ReadExtension(file.string(), begin);
    if (!begin.ExistsAttributeString("name"))
        throw orvane::Exception("kvrinstall", "extension name not provided", 50);
    const std::string name = begin.AttributeStringValue("name");
    if (!orvane::LuaState::ValidName(name))
        throw orvane::Exception("kvrinstall", "invalid extension name \"" + name + "\"", 50);
    if (taken.count(name))
        throw orvane::Exception("kvrinstall", "doublet extension name \"" + name + "\"", 50);
    for (const auto& definition : definitions) {
        orvane::LuaState::Load(L, definition->LuaCode(), definition->Name());
        lua_pop(L, 1);
    }
    return name;
}

} // namespace

void KvrInstaller::Line(const std::string& text)
{
    std::fprintf(stdout, "%s%s\n", kPrefix, text.c_str());
    std::fflush(stdout);
}

KvrInstaller::Result KvrInstaller::Run(const fs::path& directory, const fs::path& root)
{
    const fs::path target = (fs::absolute(root) / "bin" / "luaorvane.olx").lexically_normal();
    std::vector<fs::path> packages;
    try {
        packages = Packages(directory);
    } catch (const fs::filesystem_error& error) {
        Line("cannot read " + directory.string() + ": " + error.code().message());
        return Failed;
    }
    std::unique_ptr<lua_State, void (*)(lua_State*)> lua(luaL_newstate(), lua_close);
    bool skipped = false;
    std::set<std::string> names;
    // Function name to the package that defined it first.
    std::map<std::string, std::string> owners;
    Definitions merged;
    for (const fs::path& file : packages) {
        Definitions definitions;
        std::string name;
        try {
            name = CheckPackage(file, names, lua.get(), definitions);
        } catch (const orvane::Exception& exception) {
            Line(file.filename().string() + ": skipped: " + exception.Message());
            skipped = true;
            continue;
        }
        names.insert(name);
        int count = 0;
        for (auto& definition : definitions) {
            const auto owner = owners.find(definition->Name());
            if (owner != owners.end()) {
                Line(name + ": function " + definition->Name() + " is defined by " + owner->second +
                     " already, kept that one");
                continue;
            }
            owners.emplace(definition->Name(), name);
            if (definition->Section().empty())
                definition->Section(name);
            merged.push_back(std::move(definition));
            ++count;
        }
        Line(name + ": " + std::to_string(count) + " functions");
    }
    try {
        orvane::TokenWriter tw(target.string());
        tw.WriteComment(" Kelnora's compiled Lua extension file, written by kvrinstall.bin");
        orvane::Token begin;
        begin.SetBegin("LuaExtension");
        begin.InsAttributeString("name", "luaorvane");
        tw.Write(begin);
        for (const auto& definition : merged)
            definition->Write(tw);
        tw.WriteEnd("LuaExtension");
        tw.Close();
    } catch (const orvane::Exception& exception) {
        Line("cannot write " + target.string() + ": " + exception.Message());
        return Failed;
    }
    // The program looks for the file in its own directory, which is the installer's working
    // directory, before it looks in ../bin.
    std::error_code error;
    if (fs::weakly_canonical(fs::current_path(error) / "luaorvane.olx", error) != fs::weakly_canonical(target, error))
        Line("warning: ./luaorvane.olx is not the file written, " + target.string());
    Line(std::to_string(names.size()) + " extensions compiled into " + target.string());
    return skipped ? Failed : Ok;
}
