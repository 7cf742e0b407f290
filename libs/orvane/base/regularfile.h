#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// The one check for every file the program reads, copies or replaces: only regular files.
// A FIFO blocks its opener until a writer comes, a device may never end (/dev/zero), a
// directory is no file; each is refused at once, with the file's name, the reason and
// what it is ("cannot read F: not a regular file (it is a FIFO)"). Symbolic links count
// as what they point to; one that leads back to itself is named so.

// Opens a regular file of at most maxSize bytes for reading, without blocking; returns the
// descriptor (the caller closes it) and its size. Throws orvane::Exception.
int OpenRegularFile(const std::string& fileName, std::uint64_t maxSize, std::uint64_t& size,
                    const char* whoami);
// Reads up to size bytes of an open file into data; returns how many it got (fewer at its
// end). Throws orvane::Exception naming the file on a read error.
std::size_t ReadFully(int fd, char* data, std::size_t size, const std::string& fileName, const char* whoami);
// The whole content of such a file.
std::string ReadRegularFile(const std::string& fileName, std::uint64_t maxSize, const char* whoami);
// For a file that another reader opens (a copy through Qt): why OpenRegularFile would
// refuse it, judged by the file's status without opening it; empty when it would not.
std::string RegularFileRefusal(const std::string& fileName, std::uint64_t maxSize);
// Nothing is there: no file, or a symbolic link to none (not a loop of links).
bool FileMissing(const std::string& fileName);

// The file that writing fileName replaces: the end of its chain of symbolic links, so that
// a save through a link updates the linked file and keeps the link (a dangling link names
// the file to create). Throws when that file exists and is not a regular file.
std::string WriteTarget(const std::string& fileName, const char* whoami);

} // namespace orvane
