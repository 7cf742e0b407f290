#pragma once

#include "luaorvane/luapackage.h"

#include <filesystem>
#include <string>

// The extension installer: takes the packages of a directory by the rule the extension
// manager's list follows (orvane::LuaPackage) and merges the enabled valid ones into one
// compiled extension file. Each package is checked as start-up will load it: in a fresh
// interpreter, within the instruction budget, defining every function it declares and none
// of the core library's, and leaving the interpreter fit for what start-up does next. Each enabled package gets one output line, a skipped one with its
// reason; a package that defines a function which an earlier package defines already is
// skipped with that reason. The merged file <LuaExtension name="luaorvane"> is written atomically: a failed
// write keeps the old file. Each definition keeps its package's name as section unless it
// names its own, and its package's name in any case. The last line tells the packages
// compiled and those that the file held before and holds no longer.
//
// The installer never runs a package's code itself: each package loads in a child process
// of its own (this program with "-test FILE"), bounded in wall-clock time on top of the
// instruction budget, so that code which a hook cannot stop (a pattern match that never
// ends, a loop in a finaliser) or which ends its process costs the package, never the run.
// A package is compiled only when its child said that it loads.
class KvrInstaller {
public:
    // Exit codes of the program: Skipped when the file was written without the packages
    // skipped, Failed when the directory could not be read or the file not written.
    enum Result { Ok = 0, Skipped = 1, Usage = 2, Failed = 3 };

    // Writes root/bin/luaorvane.olx from the packages in directory; each package may take
    // up to seconds to load.
    static Result Run(const std::filesystem::path& directory, const std::filesystem::path& root,
                      int seconds = orvane::LuaPackage::msDefaultLoadSeconds);

    // "-load FILE": the load check of one package in this process, with its reason as the
    // last line of output; exit code 0 when it loads, 2 when not.
    static int Load(const std::filesystem::path& file);
    // "-test FILE": the load check in a child process ("-load") that is killed after
    // seconds; its reason as the last line of output, exit code 0 when it loads, 1 when not.
    // The extension manager tests a package so.
    static int Test(const std::filesystem::path& file, int seconds);
    // The load check in a child process: the reason, or empty.
    static std::string LoadInChild(const std::filesystem::path& file, int seconds);

    // The wall-clock bound of one package's load: LuaPackage's default, unless its
    // environment variable names another number of seconds.
    static int Seconds();

    // One line of output on standard output, flushed at once: the caller reads it while
    // the installer runs.
    static void Line(const std::string& text);
};
