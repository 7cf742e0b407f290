#pragma once

#include "token.h"
#include "tokentext.h"

#include <cstdint>
#include <cstring>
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
// A 0 byte is no part of any token: outside a token, inside an option or inside a quoted
// string alike it throws, naming its line. An unterminated string, marker or attribute
// names the line where it starts. A UTF-8 byte order mark at the start of the input is
// passed over (ByteOrderMark tells); a UTF-16 one is named in every error.
//
// The common tokens (bare words and decimal integers) take a short path, inline here;
// everything else goes through the general lexer, which reads every form alone when
// PlainLexing is on. A bare word in the token that the reader holds (Peek(), Get()) refers
// to the reader's text until its string is asked for.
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
    // The line of the peeked token, else the line the reader stands at: before a Get, the
    // line at which a fault of the token it gets is shown.
    int Line() const { return mPeeked ? mPeekLine : mLine; }
    int Level() const { return int(mLabels.size()); }
    // The path that scans the text's blocks: "avx2", "sse2" or "scalar". The widest that
    // the processor has, unless the environment variable ORVANE_TOKEN_SCAN names a narrower
    // one when the first block is scanned: the tests run each path on any machine.
    static const char* ScanPath();
    // Whether text lies in the reader's text, which stays as it is while the reader lives: the
    // text of a bare word that the reader holds does, until its string is asked for.
    bool Holds(std::string_view text) const
    {
        const auto first = std::uintptr_t(mText.data());
        return std::uintptr_t(text.data()) >= first &&
               std::uintptr_t(text.data()) + text.size() <= first + mText.size();
    }
    // The number of tokens consumed so far: tells a reader that failed before its record
    // from one that failed after reading it.
    long long Consumed() const { return mConsumed; }
    // The input began with a UTF-8 byte order mark, which the reader passed over.
    bool ByteOrderMark() const { return mByteOrderMark; }
    // The first line that holds bytes which are no UTF-8; 0 when the whole text is UTF-8.
    int NotUtf8Line() const;
    // The text in the input of the token that the last Get or Read... consumed, exactly as
    // it stood there ("three" with its quotes, 0x0b in hexadecimal); valid until the next
    // operation on the reader.
    std::string_view Text() const { return mText.substr(mTokenStart, mPos - mTokenStart); }

    // Next token without consuming it; false at the end of input at level 0.
    bool Peek(Token& token);
    // The next token, unconsumed and uncopied (None at the end of input at level 0); valid
    // until the next operation on the reader.
    const Token& Peek() { return Next("TokenReader::Peek"); }
    // Consumes exactly one token as Get does and gives it uncopied (None at the end of
    // input at level 0); valid until the next operation on the reader.
    const Token& Get()
    {
        if (mPeeked) {
            // A peeked token that is no marker changes no level: mostly the first of a row.
            if (mPeek.mType < Token::String)
                return GetGeneral();
            mPeeked = false;
        } else if (!LexShort(mPeek)) {
            return GetGeneral();
        }
        ++mConsumed;
        return mPeek;
    }
    // Consumes exactly one token; false at the end of input at level 0.
    bool Get(Token& token)
    {
        if (mPeeked || !LexShort(token))
            return GetGeneral(token);
        ++mConsumed;
        // The caller's token may outlive the reader.
        if (token.mWord.data())
            token.OwnWord();
        return true;
    }

    void ReadBegin(const std::string& label);
    void ReadBegin(const std::string& label, Token& token);
    // Passes over the rest of the current section "label", nested sections included,
    // and consumes its end marker.
    void ReadEnd(const std::string& label);
    // True when the next token is the end marker of the section "label".
    bool Eos(const std::string& label)
    {
        const Token& token = Next("TokenReader::Eos");
        return token.mType < Token::String && EosMarker(token, label);
    }
    std::string ReadString();
    long long ReadInteger();
    double ReadFloat();
    std::string ReadOption();

    // Reads on until the nesting level is back at `level`, consuming at least one token.
    // False when the input ends first or when a token leaves that level.
    bool Recover(int level);

    // Where the reader stands: Seek goes back there, so that what a reader of a record
    // passed over can be read again token by token (to keep a record it could not take in).
    struct Position {
        std::size_t mPos = 0;
        int mLine = 1;
        bool mPeeked = false;
        Token mPeek;
        int mPeekLine = 1;
        std::vector<std::string> mLabels;
        long long mConsumed = 0;
        std::size_t mTokenStart = 0;
    };
    Position Tell() const;
    // Only to a position that Tell of this reader gave.
    void Seek(const Position& position);

    // Every token through the general lexer: the reference for the short path.
    void PlainLexing(bool on) { mPlainLexing = on; }

private:
    // A bare word or a decimal integer of up to 18 digits, lexed into token; false for any
    // other token, with only the space before it passed.
    bool LexShort(Token& token);
    void LexGeneral(Token& token);
    // The paths beside the short one; when no token is peeked, the short path has failed
    // at the next token.
    const Token& GetGeneral();
    bool GetGeneral(Token& token);
    const Token& NextGeneral(const char* whoami);
    // Eos for a next token that is a marker or none.
    bool EosMarker(const Token& token, const std::string& label);
    void Consume(const Token& token);
    // The next token, lexed once and kept until consumed.
    const Token& Next(const char* whoami)
    {
        if (mPeeked ? mPeek.IsNone() : !LexShort(mPeek))
            return NextGeneral(whoami);
        if (!mPeeked) {
            mPeekLine = mLine;
            mPeeked = true;
        }
        return mPeek;
    }
    static bool DecimalValue(const char* p, std::size_t n, unsigned long long& value);
    [[noreturn]] void Fail(const std::string& whoami, const std::string& message, unsigned id = 50) const;
    // A fault of a token that starts on an earlier line than the one the reader stands at.
    [[noreturn]] void FailAt(int line, const std::string& message, const std::string& after = std::string()) const;
    void Expected(const std::string& whoami, const std::string& what);
    void CheckEof(const std::string& whoami);
    void SkipSpace();
    void SkipByteOrderMark();
    void LexQuoted(std::string& text);
    [[noreturn]] void UnexpectedCharacter(char c) const;

    std::string mFileName;
    std::unique_ptr<FileText> mFile;
    std::string mOwnedText;
    std::string_view mText;
    std::size_t mPos = 0;
    // Where the token lexed last begins.
    std::size_t mTokenStart = 0;
    int mLine = 1;
    bool mByteOrderMark = false;
    // The text starts with a UTF-16 byte order mark.
    bool mWideMark = false;
    bool mPeeked = false;
    Token mPeek;
    // The line of the peeked token, read only while one is peeked.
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

// The first byte at or after p that is no white space; counts the line breaks passed.
// This needs no bound: the text ends in NUL bytes, which are neither space nor part of a
// word, enough of them for a block at any byte of the text. The byte found lies in the
// block loaded last.
inline const char* TokenReader::Block::SpaceEnd(const char* p, int& line)
{
    for (;;) {
        std::size_t offset = std::uintptr_t(p) - std::uintptr_t(at);
        if (offset >= kBlockSize) {
            Load(p);
            offset = 0;
        }
        const std::uint64_t other = ~space >> offset;
        // The breaks below the lowest bit of other, all of them when there is none.
        std::uint64_t passed = (breaks >> offset) & ((other & (~other + 1)) - 1);
        // Mostly one break or none: counted without a branch that could be guessed wrong.
        line += passed != 0;
        for (passed &= passed - 1; passed; passed &= passed - 1)
            ++line;
        if (other)
            return p + __builtin_ctzll(other);
        p = at + kBlockSize;
    }
}

// The first byte after p that is not part of a bare word.
inline const char* TokenReader::Block::WordEnd(const char* p)
{
    for (;;) {
        std::size_t offset = std::uintptr_t(p) - std::uintptr_t(at);
        if (offset >= kBlockSize) {
            Load(p);
            offset = 0;
        }
        const std::uint64_t ends = end >> offset;
        if (ends)
            return p + __builtin_ctzll(ends);
        p = at + kBlockSize;
    }
}

// The value of the n decimal digits at p, 0 < n <= 18; false when n is out of that range or
// a byte is no digit. Up to eight digits are taken at once: the text's padding makes the
// eight bytes at p readable.
inline bool TokenReader::DecimalValue(const char* p, std::size_t n, unsigned long long& value)
{
    if (n == 0 || n > 18)
        return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n <= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        // Each byte's digit; a byte below '0' or above '9' sets its high bit here or after
        // adding 0x76. The first byte is the most significant digit.
        x -= 0x3030303030303030u;
        const std::uint64_t mine = n == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * n)) - 1;
        if (((x + 0x7676767676767676u) | x) & 0x8080808080808080u & mine)
            return false;
        x = (x & mine) << (8 * (8 - n));
        x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
        x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
        value = (x * 10000 + (x >> 32)) & 0xffffffffu;
        return true;
    }
#endif
    value = 0;
    for (const char* last = p + n; p != last; ++p) {
        const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
        if (d > 9)
            return false;
        value = value * 10 + d;
    }
    return true;
}

inline bool TokenReader::LexShort(Token& token)
{
    const char* data = mText.data();
    const char* first = mBlock.SpaceEnd(data + mPos, mLine);
    mPos = std::size_t(first - data);
    mTokenStart = mPos;
    // The ends of words from first on, within the block that holds first.
    const std::uint64_t ends = mBlock.end >> (first - mBlock.at);
    if (mPlainLexing || (ends & 1) || *first == '.')
        return false;
    const char* last = ends ? first + __builtin_ctzll(ends) : mBlock.WordEnd(first);
    if (!MayBeNumber(*first)) {
        mPos = std::size_t(last - data);
        token.mType = Token::String;
        token.mWord = std::string_view(first, std::size_t(last - first));
        token.mAttributes.clear();
        return true;
    }
    // A decimal integer of up to 18 digits, which cannot overflow, is summed up here; any
    // other number, and "-" or "-x...", which may still be floats or strings of another
    // form, are the general lexer's.
    const char* digits = first + (*first == '-');
    unsigned long long value = 0;
    if (!DecimalValue(digits, std::size_t(last - digits), value))
        return false;
    mPos = std::size_t(last - data);
    token.mType = Token::Integer;
    token.mInteger = first != digits ? -(long long)value : (long long)value;
    // An integer's text is empty: an empty word, which writes no byte of its string (such a
    // write could alias the reader and make it reload its fields).
    token.mWord = std::string_view(first, 0);
    token.mAttributes.clear();
    return true;
}

} // namespace orvane
