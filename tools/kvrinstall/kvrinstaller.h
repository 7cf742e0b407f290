#pragma once

#include <filesystem>
#include <string>

// The extension installer: checks every enabled package "*.olx" of a directory and merges
// the good ones into one compiled extension file. A package is accepted when it is a token
// file whose first section is <LuaExtension name="..."> with a valid name that no package
// before it (in file-name order) took, and when each of its Lua function definitions reads,
// is validly named, has code and compiles. Each package gets one output line; a function
// that an earlier package defines already stays the earlier one's, with a line. The merged
// file <LuaExtension name="luaorvane"> is written atomically: a failed write keeps the old
// file. Each definition keeps its package's name as section unless it names its own.
class KvrInstaller {
public:
    // Exit codes of the program.
    enum Result { Ok = 0, Failed = 1, Usage = 2 };

    // Writes root/bin/luaorvane.olx from the packages in directory; Failed when a package
    // was skipped or the file could not be written.
    static Result Run(const std::filesystem::path& directory, const std::filesystem::path& root);

    // One line of output on standard output, flushed at once: the caller reads it while
    // the installer runs.
    static void Line(const std::string& text);
};
