#include "tokenwriter.h"
#include "consoleout.h"
#include "exception.h"
#include "regularfile.h"
#include "tokentext.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

const std::size_t kFlushSize = 1 << 20;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

// The temporary file's name beside target: target's name and a random suffix, the name cut
// short (at a character's boundary) where the suffix would make it longer than a file
// name may be. The target's own name is never shortened.
// The marker of a temporary file's name, before its six random characters.
const char* const kTempMarker = ".saving-";
const std::size_t kTempRandom = 6;
// A temporary file written to this long ago, and locked by nobody, is left by a save that
// was killed: a save in progress holds the lock on its file from the moment it made it.
const time_t kTempStale = 10;

std::string TempPattern(const std::string& target)
{
    const std::string suffix = std::string(kTempMarker) + std::string(kTempRandom, 'X');
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string directory = target.substr(0, start);
    long limit = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    std::size_t keep = target.size() - start;
    const std::size_t room = std::size_t(limit) - suffix.size();
    if (keep > room) {
        keep = room;
        while (keep > 0 && (static_cast<unsigned char>(target[start + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return directory + target.substr(start, keep) + suffix;
}

// Removes the temporary files beside the target that saves killed midway left: those of
// the pattern's form that nobody holds locked and that were not written to of late.
void RemoveStaleTemps(const std::string& pattern)
{
    const std::size_t slash = pattern.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash);
    const std::string prefix = pattern.substr(slash == std::string::npos ? 0 : slash + 1,
                                              pattern.size() - (slash == std::string::npos ? 0 : slash + 1) - kTempRandom);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = directory + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime >= kTempStale &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

TokenWriter::TokenWriter(const std::string& fileName)
    : mMode(File), mFileName(fileName), mUncaught(std::uncaught_exceptions())
{
    // The rename at the end would replace a read-only file regardless of its mode: refuse
    // it before anything is written. A mode without any write bit counts as read-only
    // also for a user whom the system would let write.
    mTarget = WriteTarget(fileName, "TokenWriter::TokenWriter");
    struct stat info;
    const bool exists = ::stat(mTarget.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // The system's own reason where it refuses (a read-only file system says so).
    if (exists && ::access(mTarget.c_str(), W_OK) != 0)
        Fail("TokenWriter::TokenWriter");
    if (exists && (info.st_mode & 0222) == 0) {
        errno = EACCES;
        Fail("TokenWriter::TokenWriter");
    }
    std::string pattern = TempPattern(mTarget);
    RemoveStaleTemps(pattern);
    mFd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (mFd < 0)
        Fail("TokenWriter::TokenWriter");
    // Held until the file is renamed into place or removed: tells this save from a killed one.
    ::flock(mFd, LOCK_EX | LOCK_NB);
    mTempName = pattern;
    ::fchmod(mFd, exists ? (info.st_mode & 07777) : 0644);
    mBuffer.reserve(kFlushSize + 4096);
}

TokenWriter::TokenWriter(Mode mode) : TokenWriter(mode, "string")
{
}

TokenWriter::TokenWriter(Mode mode, const std::string& fileName)
    : mMode(mode), mFileName(fileName), mUncaught(std::uncaught_exceptions())
{
}

TokenWriter::~TokenWriter()
{
    if (!mOpen || mMode != File)
        return;
    if (std::uncaught_exceptions() > mUncaught) {
        Abandon();
        return;
    }
    try {
        Close();
    } catch (const Exception& e) {
        Warning(e.Message());
    }
}

void TokenWriter::Fail(const char* whoami) const
{
    throw Exception(whoami, "cannot write file " + mFileName + ": " + std::strerror(errno), 2);
}

void TokenWriter::Abandon()
{
    mOpen = false;
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    if (!mTempName.empty())
        ::unlink(mTempName.c_str());
}

void TokenWriter::Flush()
{
    if (mMode != File || mBuffer.empty())
        return;
    const bool written = WriteAll(mFd, mBuffer.data(), mBuffer.size());
    mBuffer.clear();
    if (!written) {
        const int error = errno;
        Abandon();
        errno = error;
        Fail("TokenWriter::Write");
    }
}

void TokenWriter::Close()
{
    if (!mOpen)
        return;
    if (!mLineStart)
        mBuffer += '\n';
    mLineStart = true;
    if (mMode != File) {
        mOpen = false;
        return;
    }
    Flush();
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0 || std::rename(mTempName.c_str(), mTarget.c_str()) != 0) {
        const int error = errno;
        Abandon();
        errno = error;
        Fail("TokenWriter::Close");
    }
    mOpen = false;
}

void TokenWriter::TopAttributes(std::vector<std::pair<std::string, std::string>> attributes)
{
    mTopAttributes = std::move(attributes);
}

void TokenWriter::Put(std::string_view text, bool ownLine)
{
    if (!mOpen)
        throw Exception("TokenWriter::Write", "writer closed: " + mFileName, 2);
    if (ownLine && !mLineStart) {
        mBuffer += '\n';
        mLineStart = true;
    }
    if (mLineStart) {
        mBuffer.append(std::size_t(2 * mLevel), ' ');
        mColumn = 0;
    } else {
        mBuffer += ' ';
    }
    mBuffer += text;
    mLineStart = false;
    ++mColumn;
    if (ownLine || (mColumns > 0 && mColumn >= mColumns)) {
        mBuffer += '\n';
        mLineStart = true;
    }
    if (mBuffer.size() >= kFlushSize)
        Flush();
}

void TokenWriter::Write(const Token& token)
{
    switch (token.Type()) {
    case Token::Begin: {
        if (mLevel == 0 && !mTopAttributes.empty()) {
            Token top = token;
            for (const auto& attribute : mTopAttributes)
                if (!top.ExistsAttributeString(attribute.first))
                    top.InsAttributeString(attribute.first, attribute.second);
            mTopAttributes.clear();
            Put(top.Str(), true);
        } else {
            Put(token.Str(), true);
        }
        ++mLevel;
        break;
    }
    case Token::End:
        if (mLevel > 0)
            --mLevel;
        Put(token.Str(), true);
        break;
    case Token::None: break;
    default: Put(token.Str(), false);
    }
}

void TokenWriter::WriteBegin(const std::string& label)
{
    Token token;
    token.SetBegin(label);
    Write(token);
}

void TokenWriter::WriteEnd(const std::string& label)
{
    Token token;
    token.SetEnd(label);
    Write(token);
}

void TokenWriter::WriteString(const std::string& text)
{
    if (text == "\n") {
        if (!mLineStart) {
            mBuffer += '\n';
            mLineStart = true;
        }
        return;
    }
    // The reader refuses a 0 byte in every token: a save that wrote one would not open.
    if (text.find('\0') != std::string::npos)
        throw Exception("TokenWriter::WriteString",
                        "cannot write a string with a 0 byte to " + (mFileName.empty() ? "string" : mFileName) +
                            ": the file would not read back",
                        2);
    Put(BareOrQuoted(text), false);
}

void TokenWriter::WriteInteger(long long value)
{
    Put(std::to_string(value), false);
}

void TokenWriter::WriteFloat(double value)
{
    Put(FloatText(value), false);
}

void TokenWriter::WriteOption(const std::string& name)
{
    Put("+" + name + "+", false);
}

void TokenWriter::WriteComment(const std::string& text)
{
    std::string line = "%" + text;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    Put(line, true);
}

} // namespace orvane
