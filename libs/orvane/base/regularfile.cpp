/*
 * Opens and reads files only when they are regular files within a size limit, and turns every
 * failure into an Exception carrying the file name and the system's reason. OpenRegularFile checks
 * the file through the descriptor it opened and returns that descriptor for ReadFully;
 * ReadRegularFile combines the two and closes the descriptor on both the normal and the throwing
 * path. RegularFileRefusal and FileMissing apply checks by path without opening, and WriteTarget
 * follows symbolic links step by step to find the path a write would land on.
 */
#include "regularfile.h"
#include "exception.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

std::string Reason()
{
    // Reads errno, so it must be called before any other call can change it.
    return std::strerror(errno);
}

// What a file is that is no regular file.
std::string Kind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "of an unknown kind";
}

// Why a file of this status is not read, or empty when it is.
std::string Refusal(const std::string& fileName, const struct stat& info, std::uint64_t maxSize)
{
    // Example: a directory gives "not a regular file (it is a directory)".
    if (!S_ISREG(info.st_mode))
        return "cannot read " + fileName + ": not a regular file (it is " + Kind(info.st_mode) + ")";
    // Example: st_size 1500 with maxSize 1000 gives "file too large (1500 bytes, at most 1000)".
    if (std::uint64_t(info.st_size) > maxSize)
        return "cannot read " + fileName + ": file too large (" + std::to_string(info.st_size) +
               " bytes, at most " + std::to_string(maxSize) + ")";
    return std::string();
}

std::string Directory(const std::string& fileName)
{
    // Keeps the trailing slash: "a/b/c" gives "a/b/", and a name without a slash gives an empty
    // prefix.
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// Why the file cannot be opened, after a failed open or stat: a link that leads back to
// itself says so, where the system's text would only speak of levels of links.
std::string OpenFailure(const std::string& fileName)
{
    if (errno != ELOOP)
        return "cannot open file " + fileName + ": " + Reason();
    char link[4096];
    // readlink does not end its text with a null, so only length bytes are used.
    const ssize_t length = ::readlink(fileName.c_str(), link, sizeof link - 1);
    const std::string target = length > 0 ? std::string(link, std::size_t(length)) : std::string();
    // A relative link target is resolved from the link's own directory: link "d/x" with target "x"
    // gives "d/x".
    const std::string resolved = !target.empty() && target.front() == '/' ? target : Directory(fileName) + target;
    struct stat own, pointed;
    // lstat does not follow links, so equal device and inode mean the resolved target names the
    // link itself.
    const bool itself = !target.empty() && ::lstat(fileName.c_str(), &own) == 0 &&
                        ::lstat(resolved.c_str(), &pointed) == 0 && own.st_dev == pointed.st_dev &&
                        own.st_ino == pointed.st_ino;
    return "cannot open file " + fileName + ": " +
           (itself ? "a symbolic link that points to itself" : "symbolic links that point to each other in a loop");
}

} // namespace

int OpenRegularFile(const std::string& fileName, std::uint64_t maxSize, std::uint64_t& size,
                    const char* whoami)
{
    // Non-blocking, so that opening a FIFO returns at once and is refused below.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Exception(whoami, OpenFailure(fileName), 1);
    struct stat info;
    // The fstat reason is built at once, before close can change errno.
    const std::string error = ::fstat(fd, &info) != 0 ? "cannot open file " + fileName + ": " + Reason()
                                                      : Refusal(fileName, info, maxSize);
    if (!error.empty()) {
        ::close(fd);
        throw Exception(whoami, error, 1);
    }
    // The caller owns the returned descriptor and must close it.
    size = std::uint64_t(info.st_size);
    return fd;
}

std::size_t ReadFully(int fd, char* data, std::size_t size, const std::string& fileName, const char* whoami)
{
    std::size_t got = 0;
    while (got < size) {
        // Short reads continue from where they stopped, and EINTR is retried.
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Exception(whoami, "cannot read file " + fileName + ": " + Reason(), 1);
        // End of file before size bytes, as with a file that shrank after fstat, ends the loop
        // with a smaller count.
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::string ReadRegularFile(const std::string& fileName, std::uint64_t maxSize, const char* whoami)
{
    std::uint64_t size = 0;
    const int fd = OpenRegularFile(fileName, maxSize, size, whoami);
    std::string text(std::size_t(size), '\0');
    try {
        // The string is trimmed to the bytes read: size 100 with reads of 60 and then end of file
        // gives 60 bytes.
        text.resize(ReadFully(fd, &text[0], text.size(), fileName, whoami));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return text;
}

std::string RegularFileRefusal(const std::string& fileName, std::uint64_t maxSize)
{
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0)
        return OpenFailure(fileName);
    return Refusal(fileName, info, maxSize);
}

bool FileMissing(const std::string& fileName)
{
    struct stat info;
    // Only a missing entry or a non-directory in the path counts as missing; a failure for lack of
    // permission does not.
    return ::stat(fileName.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string WriteTarget(const std::string& fileName, const char* whoami)
{
    std::string target = fileName;
    // As many links as the system follows itself.
    for (int hops = 0;; ++hops) {
        struct stat info;
        // A path that does not exist yet is returned as it is, so the write can create it.
        if (::lstat(target.c_str(), &info) != 0)
            return target;
        if (S_ISREG(info.st_mode))
            return target;
        // After 40 hops ELOOP is set so that Reason gives the system's loop text; a directory or
        // any other kind is refused as not a regular file.
        if (!S_ISLNK(info.st_mode) || hops == 40) {
            if (S_ISLNK(info.st_mode))
                errno = ELOOP;
            const std::string reason = S_ISLNK(info.st_mode) ? Reason() : "not a regular file";
            throw Exception(whoami, "cannot write file " + fileName + ": " + reason, 2);
        }
        // A link's st_size is the length of its target; one byte is added, and 4096 is used when
        // the size is 0.
        std::string link(std::size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), &link[0], link.size());
        if (length < 0)
            throw Exception(whoami, "cannot write file " + fileName + ": " + Reason(), 2);
        link.resize(std::size_t(length));
        // A relative link is resolved from the directory of the link just read, not from the first
        // name given.
        target = link.front() == '/' ? link : Directory(target) + link;
    }
}

} // namespace orvane
