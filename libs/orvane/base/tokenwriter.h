#pragma once

#include "token.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// Writes a token stream to a file or a string.
//
// A file is never truncated before the new content is complete: the writer writes to a
// temporary file in the target's directory and renames it over the target only when it
// is closed after success. A writer destroyed while an exception unwinds, or one whose
// Close() failed, leaves the old file untouched, and removes its temporary file. A
// read-only target is refused before anything is written. A save through a symbolic link
// replaces the file it points to and keeps the link; a target that is no regular file (a
// FIFO, a device) is refused. Every failure names the file
// and the reason ("cannot write file F: No space left on device").
class TokenWriter {
public:
    enum Mode { File, String };

    explicit TokenWriter(const std::string& fileName);
    explicit TokenWriter(Mode mode);
    // A string writer under a file's name: what it writes relative to its file (a linked
    // file's name) comes out as a save to that file would write it.
    TokenWriter(Mode mode, const std::string& fileName);
    ~TokenWriter();
    TokenWriter(const TokenWriter&) = delete;
    TokenWriter& operator=(const TokenWriter&) = delete;

    const std::string& FileName() const { return mFileName; }
    int Level() const { return mLevel; }

    void Write(const Token& token);
    void WriteBegin(const std::string& label);
    void WriteEnd(const std::string& label);
    // "\n" writes a line break that no reader sees.
    void WriteString(const std::string& text);
    void WriteInteger(long long value);
    void WriteFloat(double value);
    void WriteOption(const std::string& name);
    void WriteComment(const std::string& text);
    // A token already in its written form, as BareOrQuoted or an integer's digits give it:
    // for a writer that makes the text of a value once and writes it many times.
    void WriteText(std::string_view text) { Put(text, false); }
    // Break lines after n tokens (0: only at section markers).
    void Columns(int n) { mColumns = n; }
    int Columns() const { return mColumns; }
    // Attributes to put on the next begin marker written at level 0 (a file's top marker).
    void TopAttributes(std::vector<std::pair<std::string, std::string>> attributes);

    // Finishes the output: a file is renamed into place. Throws when that fails.
    void Close();
    // The text written so far (string mode).
    const std::string& Str() const { return mBuffer; }

private:
    void Put(std::string_view text, bool ownLine);
    void Flush();
    void Abandon();
    // Throws the failure of the last system call.
    [[noreturn]] void Fail(const char* whoami) const;

    Mode mMode;
    std::string mFileName;
    std::string mTarget;  // what the rename replaces: the file at the end of mFileName's links
    std::string mTempName;
    int mFd = -1;
    std::string mBuffer;
    int mLevel = 0;
    int mColumns = 0;
    int mColumn = 0;      // tokens on the current line
    bool mLineStart = true;
    bool mOpen = true;
    int mUncaught = 0;
    std::vector<std::pair<std::string, std::string>> mTopAttributes;
};

} // namespace orvane
