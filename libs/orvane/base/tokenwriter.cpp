#include "tokenwriter.h"
#include "consoleout.h"
#include "exception.h"
#include "tokentext.h"

#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
const std::size_t kFlushSize = 1 << 20;
}

TokenWriter::TokenWriter(const std::string& fileName)
    : mMode(File), mFileName(fileName), mUncaught(std::uncaught_exceptions())
{
    std::string pattern = fileName + ".XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        throw Exception("TokenWriter::TokenWriter", "cannot open file " + fileName, 2);
    struct stat info;
    fchmod(fd, stat(fileName.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644);
    ::close(fd);
    mTempName = pattern;
    mStream.open(mTempName, std::ios::binary | std::ios::trunc);
    if (!mStream) {
        std::remove(mTempName.c_str());
        throw Exception("TokenWriter::TokenWriter", "cannot open file " + fileName, 2);
    }
    mBuffer.reserve(kFlushSize + 4096);
}

TokenWriter::TokenWriter(Mode mode)
    : mMode(mode), mFileName("string"), mUncaught(std::uncaught_exceptions())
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

void TokenWriter::Abandon()
{
    mOpen = false;
    mStream.close();
    std::remove(mTempName.c_str());
}

void TokenWriter::Flush()
{
    if (mMode != File || mBuffer.empty())
        return;
    mStream.write(mBuffer.data(), std::streamsize(mBuffer.size()));
    mBuffer.clear();
    if (!mStream) {
        Abandon();
        throw Exception("TokenWriter::Write", "cannot write file " + mFileName, 2);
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
    mStream.close();
    if (mStream.fail() || std::rename(mTempName.c_str(), mFileName.c_str()) != 0) {
        Abandon();
        throw Exception("TokenWriter::Close", "cannot write file " + mFileName, 2);
    }
    mOpen = false;
}

void TokenWriter::TopAttributes(std::vector<std::pair<std::string, std::string>> attributes)
{
    mTopAttributes = std::move(attributes);
}

void TokenWriter::Put(const std::string& text, bool ownLine)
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
