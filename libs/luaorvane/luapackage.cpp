/*
 * Applies the package rule that LuaPackage declares. Files, BaseName, IsPackageFile, Enabled and
 * Ignored decide which files are listed and under which name. Examine tests one listed package
 * through its begin tag, its definitions and a load check. Load performs that check by installing
 * each definition with Install into a fresh LuaState and probing the state with Poisoned. Install
 * runs each definition's own Install between LuaStandard::Note and LuaStandard::Restore, under the
 * state's mutex and a LuaBudget, and turns any failure into an exception that names the package;
 * SkipLine and SkippedFile write and parse the installer's skip lines.
 */
#include "luapackage.h"
#include "luabudget.h"
#include "luafunctiondefinition.h"
#include "luastandard.h"
#include "luastate.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/regularfile.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace orvane {

std::vector<std::string> LuaPackage::Files(const std::string& directory, Refused* refused)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code constructor turns a directory that cannot be opened into the Exception below,
    // with id 50, instead of a filesystem_error.
    fs::directory_iterator entries(directory, error);
    if (error)
        throw Exception("LuaPackage::Files", "cannot read " + directory + ": " + error.message(), 50);
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Hidden names and names without an olx or olx_disabled suffix are dropped without a note,
        // never reported as refused; a directory entry's file name is never empty, so front() is
        // defined.
        if (name.front() == '.' || !IsPackageFile(name))
            continue;
        std::error_code ignored;
        // A file counts only when it is a regular file, links followed, that access() finds
        // readable; an error of the type check counts as not regular.
        if (entry.is_regular_file(ignored) && ::access(entry.path().c_str(), R_OK) == 0) {
            files.push_back(name);
            continue;
        }
        // Anything else is refused only when the caller asked for refusals and RegularFileRefusal
        // gives a reason; with an empty reason the file is dropped without a note.
        const std::string reason = refused ? RegularFileRefusal(entry.path().string(), UINT64_MAX) : std::string();
        if (!reason.empty())
            refused->emplace_back(name, reason);
    }
    // Sorting by name makes byte order the order in which base names are taken, so of two files
    // with the same base name the one sorting first is listed.
    std::sort(files.begin(), files.end());
    if (refused)
        std::sort(refused->begin(), refused->end());
    return files;
}

std::string LuaPackage::BaseName(const std::string& fileName)
{
    // Cuts at the first dot: "tools.v2.olx" gives "tools", and a name without a dot is returned
    // whole.
    return fileName.substr(0, fileName.find('.'));
}

bool LuaPackage::IsPackageFile(const std::string& fileName)
{
    // The last dot decides: "a.b.olx" is a package file, "a.olx.bak" is not, and a name without
    // any dot never is.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string suffix = fileName.substr(dot + 1);
    return suffix == "olx" || suffix == "olx_disabled";
}

bool LuaPackage::Enabled(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // Only the exact suffix ".olx" is enabled: for "a.olx_disabled" the compared tail
    // ".olx_disabled" differs from ".olx".
    return dot != std::string::npos && fileName.compare(dot, std::string::npos, ".olx") == 0;
}

std::string LuaPackage::Ignored(const std::string& baseName, const Taken& taken)
{
    const std::string quoted = "\"" + baseName + "\"";
    // The checks run in this order, so a keyword gets the keyword message even where the later
    // checks would fail as well.
    if (LuaState::Keyword(baseName))
        return quoted + " is a keyword of Lua";
    if (!LuaState::ValidName(baseName))
        return quoted + " is no valid name: " + LuaState::NameRule();
    if (taken(baseName))
        return quoted + " is the name of a package before it";
    return std::string();
}

LuaPackage::Test LuaPackage::Examine(const std::string& file, const std::string& name, const Taken& taken,
                                     const Loader& load)
{
    Test test;
    test.mName = name;
    // Each failure adds a problem for the list, but only the first failure's reason becomes
    // mReason.
    const auto fail = [&test](const std::string& problem, const std::string& reason) {
        test.mProblems.push_back(problem);
        if (test.mReason.empty())
            test.mReason = reason;
    };
    Token begin;
    try {
        TokenReader reader(file);
        reader.ReadBegin("LuaExtension", begin);
    } catch (const Exception& exception) {
        // A file whose begin tag cannot be read still goes through the name checks below, so more
        // than one problem can be collected before the early return.
        fail("could not read LuaExtension tag", "could not read LuaExtension tag: " + exception.Message());
    }
    std::string candidate = name;
    if (begin.ExistsAttributeString("name"))
        candidate = begin.AttributeStringValue("name");
    else
        fail("extension name not provided", "extension name not provided");
    // A name equal to the listed name is never a doublet, as that name is this package's own; an
    // invalid name that is not taken leaves the listed name in mName, without a problem.
    if (candidate != name && taken(candidate))
        fail("doublet extension name", "doublet extension name \"" + candidate + "\"");
    else if (LuaState::ValidName(candidate))
        test.mName = candidate;
    // Definitions are read, and the load check is run, only for a package whose tag and name
    // passed.
    if (!test.mProblems.empty())
        return test;
    std::string reason;
    try {
        test.mDefinitions = LuaFunctionDefinition::ReadExtension(file, begin);
        std::set<std::string> names;
        // Only the first duplicate function name is reported, and where there is one the load
        // check never runs.
        for (const auto& definition : test.mDefinitions)
            if (!names.insert(definition->Name()).second && reason.empty())
                reason = "function " + definition->Name() + " is defined twice in it";
        if (reason.empty())
            reason = load(file);
    } catch (const Exception& exception) {
        reason = exception.Message();
    }
    if (reason.empty()) {
        test.mValid = true;
    } else {
        fail(reason, reason);
        // Clearing keeps definitions out of every package that is not valid.
        test.mDefinitions.clear();
    }
    return test;
}

std::string LuaPackage::Load(const std::string& file)
{
    try {
        Token begin;
        const auto definitions = LuaFunctionDefinition::ReadExtension(file, begin);
        LuaState fresh;
        // A tag without a name leaves package empty, so a refusal then names only the definition's
        // own package, if it has one.
        const std::string package = begin.ExistsAttributeString("name") ? begin.AttributeStringValue("name") : "";
        // The first definition that fails throws out of the loop, and its message, caught below,
        // becomes the reason.
        for (const auto& definition : definitions)
            Install(*definition, &fresh, package);
        const std::string poisoned = Poisoned(fresh);
        // The state is probed only after every definition has installed; the probe's Lua error,
        // prefixed, is the reason.
        return poisoned.empty() ? poisoned : "it leaves the interpreter unusable: " + poisoned;
    } catch (const Exception& exception) {
        return exception.Message();
    }
}

std::string LuaPackage::Poisoned(LuaState& state)
{
    // As start-up installs the table workspace, and a user's first chunk in the console.
    static const std::string probe =
        "workspace = {}\n"
        "if type(workspace) ~= 'table' then error('the table workspace is missing', 0) end\n"
        "kelnora_probe = ('probe'):upper()\n"
        "if kelnora_probe ~= 'PROBE' then error('a global variable assigned is missing', 0) end\n"
        "kelnora_probe = nil\n"
        "workspace = nil\n";
    try {
        // The mutex is recursive, so a caller that already holds it can call this; the budget
        // bounds the instructions the probe may run.
        std::lock_guard<std::recursive_mutex> lock(state.Mutex());
        LuaBudget budget(state.LL());
        state.Execute(probe, "after loading");
    } catch (const Exception& exception) {
        return exception.Message();
    }
    return std::string();
}

void LuaPackage::Install(const LuaFunctionDefinition& definition, LuaState* state, const std::string& package)
{
    LuaState* s = state ? state : LuaState::G();
    std::lock_guard<std::recursive_mutex> lock(s->Mutex());
    lua_State* L = s->LL();
    std::string refused;
    try {
        // Order of checks: a core name throws before any code runs, a standard global name is
        // refused without running the code, and only then is the code run between Note and
        // Restore.
        CheckNotCore("LuaPackage::Install", definition.Name());
        const std::string standard = LuaStandard::Replaced(L, definition.Name());
        if (standard.empty()) {
            LuaStandard::Note(L);
            LuaBudget budget(L);
            definition.Install(s);
            // Restore puts back whatever standard state the code changed and returns the first
            // change as text, which refuses the definition even though its own Install succeeded.
            refused = LuaStandard::Restore(L);
        } else {
            refused = "its function " + definition.Name() + " would replace " + standard;
        }
    } catch (const Exception& exception) {
        // A package that failed halfway leaves no standard function changed behind it.
        try {
            // A failure of Restore itself is swallowed, so that the original exception is the one
            // that leaves.
            LuaStandard::Restore(L);
        } catch (const Exception&) {
        }
        // A definition without a package lets the exception go out unchanged; otherwise the
        // message gains the package name, while the origin and the id are kept.
        if (definition.Package().empty())
            throw;
        throw Exception(exception.Whoami(), "extension package " + definition.Package() + ": " + exception.Message(),
                        exception.Id());
    }
    if (refused.empty())
        return;
    // The definition's own package comes first, then the one given by the caller; for owner
    // "tools" the message reads "extension package tools: its function print would replace the
    // standard function print".
    const std::string& owner = definition.Package().empty() ? package : definition.Package();
    throw Exception("LuaPackage::Install", owner.empty() ? refused : "extension package " + owner + ": " + refused, 49);
}

void LuaPackage::CheckNotCore(const std::string& whoami, const std::string& name)
{
    // Any name that the FunctionRegistry has a factory for counts as core here; id 49 is the one
    // Install uses for its refusals.
    if (FunctionRegistry::G()->Factory(name))
        throw Exception(whoami, "function " + name + " is a function of the core library", 49);
}

std::string LuaPackage::TakenFunction(const std::string& function, const std::string& owner)
{
    return "function " + function + " is defined by package " + owner + " already";
}

const char* const LuaPackage::msLoadSecondsVariable = "KVRINSTALL_LOAD_SECONDS";

const char* const LuaPackage::msInstallerPrefix = "kvrinstall: ";

namespace {

const std::string kSkipped = ": skipped: ";

} // namespace

std::string LuaPackage::SkipLine(const std::string& file, const std::string& reason)
{
    // SkipLine("a.olx", "bad") gives "a.olx: skipped: bad"; the prefix is not part of it, yet
    // SkippedFile expects it in front.
    return file + kSkipped + reason;
}

std::string LuaPackage::SkippedFile(const std::string& line)
{
    const std::string prefix = msInstallerPrefix;
    // The file is the text between the prefix and the first ": skipped: ", so "kvrinstall: a.olx:
    // skipped: bad" gives "a.olx"; a line without the prefix or without the marker gives empty.
    const std::size_t marker = line.find(kSkipped);
    if (line.compare(0, prefix.size(), prefix) != 0 || marker == std::string::npos)
        return std::string();
    return line.substr(prefix.size(), marker - prefix.size());
}

} // namespace orvane
