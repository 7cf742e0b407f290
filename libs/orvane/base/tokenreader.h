#pragma once

#include "token.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The largest token file a reader opens: far beyond any project, and small enough that a
// file that is not a token file fails fast instead of exhausting memory.
inline constexpr std::uint64_t kMaxTokenFileSize = std::uint64_t(1) << 30;

// Reads a token stream from a file or a string. A file is read into memory whole, which
// keeps lexing a tight loop over memory. Only regular files up to kMaxTokenFileSize are
// read; anything else throws. ReadFloat also takes the words "inf", "-inf" and "nan"
// (see FloatText). The reader tracks its nesting level: a begin
// marker raises it, an end marker lowers it. Comments (from % to the end of the line) are
// skipped by every read.
//
// Running out of input inside a section is an error: Peek, Get, Eos and the Read...
// operations throw then, so that no loop over a truncated file can spin forever.
// At level 0 the end of input is not an error: Peek and Get return false.
//
// The common tokens (bare words and decimal integers) take a short path; everything else
// goes through the general lexer, which reads every form alone when PlainLexing is on.
class FileText;

class TokenReader {
public:
    enum Mode { File, String };

    // Opens a file (throws when it cannot be read).
    explicit TokenReader(const std::string& fileName);
    // Reads from the given text.
    TokenReader(Mode mode, const std::string& text);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    const std::string& FileName() const { return mFileName; }
    // "(file name, line N)" of the next token.
    std::string FileLine() const;
    // "(file name, line N)" of a line that Line() gave before.
    std::string FileLine(int line) const;
    int Line() const;
    int Level() const { return int(mLabels.size()); }
    // The number of tokens consumed so far: tells a reader that failed before its record
    // from one that failed after reading it.
    long long Consumed() const { return mConsumed; }

    // Next token without consuming it; false at the end of input at level 0.
    bool Peek(Token& token);
    // The next token, unconsumed and uncopied (None at the end of input at level 0); valid
    // until the next operation on the reader.
    const Token& Peek() { return Next("TokenReader::Peek"); }
    // Consumes exactly one token as Get does and gives it uncopied (None at the end of
    // input at level 0); valid until the next operation on the reader.
    const Token& Get();
    // Consumes exactly one token; false at the end of input at level 0.
    bool Get(Token& token);

    void ReadBegin(const std::string& label);
    void ReadBegin(const std::string& label, Token& token);
    // Passes over the rest of the current section "label", nested sections included,
    // and consumes its end marker.
    void ReadEnd(const std::string& label);
    // True when the next token is the end marker of the section "label".
    bool Eos(const std::string& label);
    std::string ReadString();
    long long ReadInteger();
    double ReadFloat();
    std::string ReadOption();

    // Reads on until the nesting level is back at `level`, consuming at least one token.
    // False when the input ends first or when a token leaves that level.
    bool Recover(int level);

    // Every token through the general lexer: the reference for the short path.
    void PlainLexing(bool on) { mPlainLexing = on; }

private:
    void Lex(Token& token);
    void LexGeneral(Token& token);
    void Consume(const Token& token);
    // The next token, lexed once and kept until consumed.
    const Token& Next(const char* whoami);
    void Fail(const std::string& whoami, const std::string& message, unsigned id = 50) const;
    void Expected(const std::string& whoami, const std::string& what);
    void CheckEof(const std::string& whoami);
    void SkipSpace();
    void LexQuoted(std::string& text);

    std::string mFileName;
    std::unique_ptr<FileText> mFile;
    std::string mOwnedText;
    std::string_view mText;
    std::size_t mPos = 0;
    int mLine = 1;
    bool mPeeked = false;
    Token mPeek;
    int mPeekLine = 1;
    std::vector<std::string> mLabels;
    long long mConsumed = 0;
    bool mPlainLexing = false;

    // Which of kBlockSize bytes of the text are space, line breaks, and no part of a word.
    struct Block {
        static constexpr unsigned kBlockSize = 64;
        void Load(const char* p);
        const char* SpaceEnd(const char* p, int& line);
        const char* WordEnd(const char* p);

        const char* at = nullptr;
        std::uint64_t space = 0;
        std::uint64_t end = 0;
        std::uint64_t breaks = 0;
    };
    Block mBlock;
};

} // namespace orvane
