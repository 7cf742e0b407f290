#pragma once

#include "luafunctiondefinition.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class LuaState;

// The rule by which the Lua extension packages of an extension directory are taken, shared
// by the extension manager's list and the installer, so that what the list shows as valid
// is what gets installed and what start-up then loads without fault.
//
// The package files are the readable regular files, not hidden, whose suffix (the part
// after the last dot) is "olx" (enabled) or "olx_disabled", in file-name order. Each is
// listed under its base name (the part before the first dot) unless that is no valid name
// or is taken by a package listed before it: such a file is ignored. A listed package is
// valid when its first section is <LuaExtension name="..."> and no other listed package
// bears that name; it then bears it itself where it is a valid name, else it keeps its base
// name. Last, its definitions must install as start-up installs them (Install), each package
// in a fresh interpreter of its own, none may bear the name of a core function nor change
// the interpreter's standard state (LuaStandard: its standard functions and tables, the
// libraries that require hands out, the metatables every chunk meets), and the interpreter
// must serve start-up and the user afterwards (Poisoned).
class LuaPackage {
public:
    // Whether a name is borne by another package of the list.
    using Taken = std::function<bool(const std::string&)>;

    // The package files of a directory, without directory, in the order in which they are
    // taken; those left out for being no regular file (a FIFO, a directory, a dangling link)
    // go to refused, if given, as name and reason. Throws when the directory cannot be read.
    using Refused = std::vector<std::pair<std::string, std::string>>;
    static std::vector<std::string> Files(const std::string& directory, Refused* refused = nullptr);
    static std::string BaseName(const std::string& fileName);
    static bool IsPackageFile(const std::string& fileName);
    static bool Enabled(const std::string& fileName);
    // Why a file of that base name is ignored, given the names borne so far: its base name
    // is no valid name, or the name of a package listed before it. Empty when it is listed.
    static std::string Ignored(const std::string& baseName, const Taken& taken);

    // What the test of one listed package found.
    struct Test {
        // The name the package bears in the list.
        std::string mName;
        bool mValid = false;
        // Each problem found, in order, as the list reports it.
        std::vector<std::string> mProblems;
        // Why the package is not valid, for the user; empty when it is.
        std::string mReason;
        // The definitions of a valid package, in file order.
        std::vector<std::unique_ptr<LuaFunctionDefinition>> mDefinitions;
    };
    // The load check of a package file that passed the other tests: the reason why its
    // definitions do not install as start-up installs them, or empty.
    using Loader = std::function<std::string(const std::string& file)>;
    // Tests the package file listed under name; taken tells the names of the others. The
    // load check runs the package's code: callers that must survive code which hangs or
    // ends the process give a loader that runs Load in a child process.
    static Test Examine(const std::string& file, const std::string& name, const Taken& taken,
                        const Loader& load = Load);
    // The load check in this process: the package's definitions installed in a fresh
    // interpreter, which must then do what start-up does next (Poisoned).
    static std::string Load(const std::string& file);
    // Why the interpreter, once packages are in, fails what start-up and the user do next:
    // install the table workspace and run a plain chunk (a trap on the globals table, the
    // strings' metatable changed): the Lua error; empty when it does not.
    static std::string Poisoned(LuaState& state);

    // Installs a definition of a package into state (null: LuaState::G()) as start-up
    // does: within the instruction budget of LuaBudget, never under the name of a core
    // function, and leaving the interpreter's standard state as it was (LuaStandard): a
    // definition that bears the name of a standard global, or whose code changed any of
    // that state, is refused with what it changed, and that is put back, as after any other
    // failure. The error names the package, where the definition knows it, and the
    // function; the refusal for a standard global names the package given where the
    // definition does not know it.
    static void Install(const LuaFunctionDefinition& definition, LuaState* state,
                        const std::string& package = std::string());
    // Throws when name is that of a function of the core library.
    static void CheckNotCore(const std::string& whoami, const std::string& name);

    // Why a package that defines function is refused when the package owner, before it in
    // the list, defines it already.
    static std::string TakenFunction(const std::string& function, const std::string& owner);

    // The wall-clock bound, in seconds, of one package's load check in a child process,
    // and the environment variable by which the extension manager hands its setting to
    // the installer.
    static const int msDefaultLoadSeconds = 5;
    static const char* const msLoadSecondsVariable;

    // The installer's output line for a package file it skips, "<file>: skipped: <reason>"
    // after the installer's prefix, and the file that such a line names (empty for any
    // other line): the program names what the installer left out from its output.
    static const char* const msInstallerPrefix;
    static std::string SkipLine(const std::string& file, const std::string& reason);
    static std::string SkippedFile(const std::string& line);
};

} // namespace orvane
