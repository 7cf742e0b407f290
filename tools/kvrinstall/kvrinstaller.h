#pragma once

#include <filesystem>
#include <string>

// The extension installer: takes the packages of a directory by the rule the extension
// manager's list follows (orvane::LuaPackage) and merges the enabled valid ones into one
// compiled extension file. Each package is checked as start-up will load it: in a fresh
// interpreter, within the instruction budget, defining every function it declares and none
// of the core library's. Each enabled package gets one output line, a skipped one with its
// reason; a function that an earlier package defines already stays the earlier one's, with
// a line. The merged file <LuaExtension name="luaorvane"> is written atomically: a failed
// write keeps the old file. Each definition keeps its package's name as section unless it
// names its own, and its package's name in any case. The last line tells the packages
// compiled and those that the file held before and holds no longer.
class KvrInstaller {
public:
    // Exit codes of the program: Skipped when the file was written without the packages
    // skipped, Failed when the directory could not be read or the file not written.
    enum Result { Ok = 0, Skipped = 1, Usage = 2, Failed = 3 };

    // Writes root/bin/luaorvane.olx from the packages in directory.
    static Result Run(const std::filesystem::path& directory, const std::filesystem::path& root);

    // One line of output on standard output, flushed at once: the caller reads it while
    // the installer runs.
    static void Line(const std::string& text);
};
