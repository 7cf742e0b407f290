#include "kvrinstaller.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luapackage.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenwriter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Definitions = std::vector<std::unique_ptr<orvane::LuaFunctionDefinition>>;
using orvane::LuaPackage;

// The packages whose functions a compiled extension file holds; none for a file that
// cannot be read.
std::set<std::string> CompiledPackages(const fs::path& file)
{
    std::set<std::string> packages;
    std::error_code error;
    if (!fs::exists(file, error))
        return packages;
    try {
        orvane::Token begin;
        for (const auto& definition : orvane::LuaFunctionDefinition::ReadExtension(file.string(), begin))
            if (!definition->Package().empty())
                packages.insert(definition->Package());
    } catch (const orvane::Exception&) {
    }
    return packages;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

void KvrInstaller::Line(const std::string& text)
{
    std::fprintf(stdout, "%s%s\n", LuaPackage::msInstallerPrefix, text.c_str());
    std::fflush(stdout);
}

KvrInstaller::Result KvrInstaller::Run(const fs::path& directory, const fs::path& root)
{
    const fs::path target = (fs::absolute(root) / "bin" / "luaorvane.olx").lexically_normal();
    std::vector<std::string> files;
    LuaPackage::Refused refused;
    try {
        files = LuaPackage::Files(directory.string(), &refused);
    } catch (const orvane::Exception& exception) {
        Line(exception.Message());
        return Failed;
    }
    for (const auto& [name, reason] : refused)
        Line(LuaPackage::SkipLine(name, reason));
    bool skipped = !refused.empty();
    // The names the packages bear in the list, and those compiled.
    std::set<std::string> listed;
    std::set<std::string> compiled;
    // Function name to the package that defined it first.
    std::map<std::string, std::string> owners;
    Definitions merged;
    for (const std::string& file : files) {
        const std::string base = LuaPackage::BaseName(file);
        const bool enabled = LuaPackage::Enabled(file);
        const auto taken = [&listed](const std::string& name) { return listed.count(name) > 0; };
        const std::string ignored = LuaPackage::Ignored(base, taken);
        if (!ignored.empty()) {
            if (enabled) {
                Line(LuaPackage::SkipLine(file, ignored));
                skipped = true;
            }
            continue;
        }
        LuaPackage::Test test = LuaPackage::Examine((directory / file).string(), base, taken);
        listed.insert(test.mName);
        if (!enabled)
            continue;
        if (!test.mValid) {
            Line(LuaPackage::SkipLine(file, test.mReason));
            skipped = true;
            continue;
        }
        compiled.insert(test.mName);
        int count = 0;
        for (auto& definition : test.mDefinitions) {
            const auto owner = owners.find(definition->Name());
            if (owner != owners.end()) {
                Line(test.mName + ": function " + definition->Name() + " is defined by " + owner->second +
                     " already, kept that one");
                continue;
            }
            owners.emplace(definition->Name(), test.mName);
            if (definition->Section().empty())
                definition->Section(test.mName);
            definition->Package(test.mName);
            merged.push_back(std::move(definition));
            ++count;
        }
        Line(test.mName + ": " + std::to_string(count) + " functions");
    }
    std::set<std::string> dropped = CompiledPackages(target);
    for (const auto& owner : owners)
        dropped.erase(owner.second);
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
    // directory, before it looks in ../bin: a file there would hide the one written.
    std::error_code error;
    const fs::path local = fs::current_path(error) / "luaorvane.olx";
    if (!error && fs::exists(local, error) && !fs::equivalent(local, target, error))
        Line("warning: ./luaorvane.olx is not the file written, " + target.string());
    std::string last = std::to_string(compiled.size()) + " extensions compiled into " + target.string();
    if (!dropped.empty())
        last += "; no longer in it: " + Joined(dropped);
    Line(last);
    return skipped ? Skipped : Ok;
}
