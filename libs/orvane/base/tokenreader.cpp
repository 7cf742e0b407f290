#include "tokenreader.h"
#include "regularfile.h"
#include "exception.h"
#include "tokentext.h"
#include "prefetch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVANE_WIDE_BLOCKS 1
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

const std::string kWide = "UTF-16 byte order mark: a token file is UTF-8";

// The NUL bytes after every text: the short path reads its text in blocks of this size.
constexpr std::size_t kTextPadding = 64;
const char kNoText[kTextPadding] = {};

} // namespace

// The whole text of a regular file: its size is known before anything is read, so a file
// beyond the bound is refused up front. Anything else (a FIFO, a device, a directory) is
// refused too: opening one for reading may block forever or never end.
//
// The file is read into memory with kTextPadding NUL bytes appended, which the lexer's
// loops stop at and may read blocks of. Reading is also cheaper than mapping a large file:
// the short path would wait on the mapped pages.
class FileText {
public:
    explicit FileText(const std::string& fileName)
    {
        const char* whoami = "TokenReader::TokenReader";
        std::uint64_t fileSize = 0;
        const int fd = OpenRegularFile(fileName, kMaxTokenFileSize, fileSize, whoami);
        const std::size_t size = std::size_t(fileSize);
        try {
            mCopy.reset(new char[size + kTextPadding]);
            mSize = ReadFully(fd, mCopy.get(), size, fileName, whoami);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        std::memset(mCopy.get() + mSize, 0, kTextPadding);
    }
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    std::string_view View() const
    {
        return std::string_view(mCopy ? mCopy.get() : kNoText, mSize);
    }

private:
    std::unique_ptr<char[]> mCopy;
    std::size_t mSize = 0;
};

namespace {

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

#if defined(__SSE2__)
inline __m128i Equal(__m128i bytes, char c)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

inline std::uint64_t Bits(__m128i bytes, int part)
{
    return std::uint64_t(unsigned(_mm_movemask_epi8(bytes))) << (16 * part);
}
#endif

#if ORVANE_WIDE_BLOCKS
// The masks of a block 32 bytes at a time, where the processor has AVX2: a byte's class is
// the lookup by its low four bits and the lookup by its high four bits, and'ed. Each class
// bit stands for one value of the high bits: tab, line break and carriage return (0x09,
// 0x0a, 0x0d); NUL; the space (0x20); the signs " % + (0x22, 0x25, 0x2b); < = > (0x3c-0x3e).
__attribute__((target("avx2"))) inline std::uint64_t WideBits(__m256i mask)
{
    return std::uint32_t(_mm256_movemask_epi8(mask));
}

__attribute__((target("avx2"))) void WideMasks(const char* p, std::uint64_t& blank, std::uint64_t& stop,
                                               std::uint64_t& newline)
{
    enum : char { Breaks = 1, Nul = 2, Space = 4, Signs = 8, Angles = 16 };
    const __m256i byLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(
        Nul | Space, 0, Signs, 0, 0, Signs, 0, 0, 0, Breaks, Breaks, Signs, Angles, Breaks | Angles, Angles, 0));
    const __m256i byHigh = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(Breaks | Nul, 0, Space | Signs, Angles, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i zero = _mm256_setzero_si256();
    for (int part = 0; part < 2; ++part) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
        const __m256i kind =
            _mm256_and_si256(_mm256_shuffle_epi8(byLow, _mm256_and_si256(bytes, nibble)),
                             _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
        const int shift = 32 * part;
        blank |= (~WideBits(_mm256_cmpeq_epi8(_mm256_and_si256(kind, _mm256_set1_epi8(Breaks | Space)), zero)) &
                  0xffffffffu) << shift;
        stop |= (~WideBits(_mm256_cmpeq_epi8(kind, zero)) & 0xffffffffu) << shift;
        newline |= WideBits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))) << shift;
    }
}

bool WideBlocks()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

enum class Scan { Scalar, Sse2, Avx2 };
const char* const kScanNames[] = {"scalar", "sse2", "avx2"};

Scan ChosenScan()
{
    Scan widest = Scan::Scalar;
#if defined(__SSE2__)
    widest = Scan::Sse2;
#endif
#if ORVANE_WIDE_BLOCKS
    if (WideBlocks())
        widest = Scan::Avx2;
#endif
    if (const char* forced = std::getenv("ORVANE_TOKEN_SCAN")) {
        for (Scan s = Scan::Scalar; s < widest; s = Scan(int(s) + 1)) {
            if (std::strcmp(forced, kScanNames[int(s)]) == 0)
                return s;
        }
    }
    return widest;
}

Scan ScanOfTheProcess()
{
    static const Scan scan = ChosenScan();
    return scan;
}

} // namespace

const char* TokenReader::ScanPath()
{
    return kScanNames[int(ScanOfTheProcess())];
}

// The masks of the bytes at `at`: the short path finds the ends of spaces and words in
// them without a branch a byte.
void TokenReader::Block::Load(const char* p)
{
    // A long text comes from memory, not from the caches: ask for the bytes ahead early.
    Prefetch(p + 16 * kBlockSize);
    // In locals: stores through the struct would have to allow for the text overlapping it.
    std::uint64_t blank = 0, stop = 0, newline = 0;
    const Scan scan = ScanOfTheProcess();
#if ORVANE_WIDE_BLOCKS
    if (scan == Scan::Avx2)
        WideMasks(p, blank, stop, newline);
#endif
#if defined(__SSE2__)
    for (int part = 0; part < 4 && scan == Scan::Sse2; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const __m128i breaks = Equal(bytes, '\n');
        const __m128i spaces = _mm_or_si128(_mm_or_si128(Equal(bytes, ' '), breaks),
                                            _mm_or_si128(Equal(bytes, '\t'), Equal(bytes, '\r')));
        const __m128i signs =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(Equal(bytes, '"'), Equal(bytes, '<')),
                                      _mm_or_si128(Equal(bytes, '>'), Equal(bytes, '+'))),
                         _mm_or_si128(_mm_or_si128(Equal(bytes, '%'), Equal(bytes, '=')), Equal(bytes, '\0')));
        blank |= Bits(spaces, part);
        stop |= Bits(_mm_or_si128(spaces, signs), part);
        newline |= Bits(breaks, part);
    }
#endif
    for (unsigned i = 0; i < kBlockSize && scan == Scan::Scalar; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        blank |= IsSpace(p[i]) ? bit : 0;
        stop |= IsBareChar(p[i]) ? 0 : bit;
        newline |= p[i] == '\n' ? bit : 0;
    }
    at = p;
    space = blank;
    end = stop;
    breaks = newline;
}

TokenReader::TokenReader(const std::string& fileName)
    : mFileName(fileName), mFile(std::make_unique<FileText>(fileName)), mText(mFile->View())
{
    SkipByteOrderMark();
}

TokenReader::TokenReader(Mode, const std::string& text) : mFileName("string")
{
    mOwnedText.reserve(text.size() + kTextPadding);
    mOwnedText = text;
    mOwnedText.append(kTextPadding, '\0');
    mText = std::string_view(mOwnedText.data(), text.size());
    SkipByteOrderMark();
}

// Editors on some systems start a UTF-8 file with the mark; it says nothing the format
// does not say already.
void TokenReader::SkipByteOrderMark()
{
    mByteOrderMark = mText.substr(0, 3) == "\xEF\xBB\xBF";
    if (mByteOrderMark)
        mPos = mTokenStart = 3;
    mWideMark = mText.substr(0, 2) == "\xFF\xFE" || mText.substr(0, 2) == "\xFE\xFF";
}

TokenReader::~TokenReader() = default;

std::string TokenReader::FileLine() const
{
    return FileLine(Line());
}

std::string TokenReader::FileLine(int line) const
{
    return "(" + mFileName + ", line " + std::to_string(line) + ")";
}

// Whatever fails in a UTF-16 text fails for that: its cause is named instead.
void TokenReader::Fail(const std::string& whoami, const std::string& message, unsigned id) const
{
    throw Exception(whoami, (mWideMark ? kWide : message) + " " + FileLine(), id);
}

void TokenReader::FailAt(int line, const std::string& message, const std::string& after) const
{
    throw Exception("TokenReader::Get", (mWideMark ? kWide : message) + " " + FileLine(line) + after, 50);
}

namespace {

std::string Unexpected(char c)
{
    // A message shows a control character as its code, so that it stays one line of text.
    char shown[8];
    std::snprintf(shown, sizeof shown, std::isprint(static_cast<unsigned char>(c)) ? "'%c'" : "0x%02x",
                  static_cast<unsigned char>(c));
    return std::string("unexpected character ") + shown;
}

} // namespace

void TokenReader::UnexpectedCharacter(char c) const
{
    Fail("TokenReader::Get", Unexpected(c));
}

void TokenReader::SkipSpace()
{
    const std::size_t n = mText.size();
    while (mPos < n) {
        char c = mText[mPos];
        if (c == '\n') {
            ++mLine;
            ++mPos;
        } else if (IsSpace(c)) {
            ++mPos;
        } else if (c == '%') {
            while (mPos < n && mText[mPos] != '\n')
                ++mPos;
        } else {
            break;
        }
    }
}

void TokenReader::LexQuoted(std::string& text)
{
    // at the opening quote, whose line an unterminated string names: the end of the input,
    // or of the attribute, is no help in finding it. A fault leaves the reader at the quote,
    // where the next read meets it again, as any read that fails does.
    const int line = mLine;
    const std::size_t open = mPos;
    const auto fail = [&](int at, const std::string& message) {
        mPos = open;
        mLine = line;
        FailAt(at, message);
    };
    ++mPos;
    text.clear();
    const std::size_t n = mText.size();
    std::size_t start = mPos;
    // A string that runs to the end over more lines has most likely lost a quote on an
    // earlier line, where the pairing of quotes first went wrong: the one named is only
    // where it was found.
    const auto unterminated = [&] {
        mPos = open;
        const int last = mLine;
        mLine = line;
        FailAt(line, "unterminated string", last > line ? "; a quote may be missing on that line or above it" : "");
    };
    while (true) {
        if (mPos >= n)
            unterminated();
        char c = mText[mPos];
        if (c == '"')
            break;
        if (c == '\0')
            fail(mLine, Unexpected(c));
        if (c == '\\') {
            text.append(mText, start, mPos - start);
            if (mPos + 1 >= n)
                unterminated();
            char e = mText[mPos + 1];
            if (e == '\0')
                fail(mLine, Unexpected(e));
            switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            default: text += '\\'; text += e;
            }
            mPos += 2;
            start = mPos;
            continue;
        }
        if (c == '\n')
            ++mLine;
        ++mPos;
    }
    text.append(mText, start, mPos - start);
    ++mPos;
}

void TokenReader::LexGeneral(Token& token)
{
    token.mWord = std::string_view();
    SkipSpace();
    mTokenStart = mPos;
    const std::size_t n = mText.size();
    if (mPos >= n) {
        token.SetNone();
        return;
    }
    char c = mText[mPos];
    auto bareWord = [&]() {
        std::size_t start = mPos;
        while (mPos < n && IsBareChar(mText[mPos]))
            ++mPos;
        return std::string(mText.substr(start, mPos - start));
    };
    if (c == '<') {
        const int line = mLine;
        ++mPos;
        // "< /A>" is an end marker too: a begin marker's label never starts with "/", which
        // would be written back as an end marker.
        SkipSpace();
        bool end = mPos < n && mText[mPos] == '/';
        if (end)
            ++mPos;
        SkipSpace();
        std::string label = bareWord();
        if (label.empty())
            Fail("TokenReader::Get", "missing label in marker");
        if (end)
            token.SetEnd(std::move(label));
        else
            token.SetBegin(std::move(label));
        const std::string& name = token.StringValue();
        while (true) {
            SkipSpace();
            if (mPos >= n || mText[mPos] == '\0') {
                const bool unterminated = mPos >= n;
                const int at = mLine;
                mPos = mTokenStart;
                mLine = line;
                FailAt(unterminated ? line : at, unterminated ? "unterminated marker <" + name : Unexpected('\0'));
            }
            if (mText[mPos] == '>') {
                ++mPos;
                break;
            }
            // An end marker carries no attributes: none would survive writing it back.
            if (end)
                Fail("TokenReader::Get", "attribute in end marker </" + name);
            std::string attribute = bareWord();
            SkipSpace();
            if (attribute.empty() || mPos >= n || mText[mPos] != '=')
                Fail("TokenReader::Get", "malformed attribute in marker <" + name);
            ++mPos;
            SkipSpace();
            if (mPos < n && mText[mPos] == '"') {
                // A written attribute never spans lines: one that does has lost its closing
                // quote, which the marker's own line shows.
                const int quoteLine = mLine;
                std::string value;
                LexQuoted(value);
                if (mLine > quoteLine) {
                    mPos = mTokenStart;
                    mLine = line;
                    FailAt(quoteLine, "unterminated string in attribute " + attribute + " of marker <" + name);
                }
                token.InsAttributeString(attribute, value);
                continue;
            }
            std::string value = bareWord();
            if (value.empty())
                Fail("TokenReader::Get", "attribute " + attribute + " without value in marker <" + name);
            token.InsAttributeString(attribute, value);
        }
        return;
    }
    if (c == '"') {
        token.mType = Token::String;
        token.mAttributes.clear();
        LexQuoted(token.mString);
        return;
    }
    if (c == '+') {
        std::size_t close = mText.find('+', mPos + 1);
        std::size_t eol = mText.find('\n', mPos + 1);
        if (close == std::string::npos || (eol != std::string::npos && eol < close))
            Fail("TokenReader::Get", "unterminated option");
        // A name that a 0 byte cuts would read as another option, or as none a reader knows.
        if (std::memchr(mText.data() + mPos + 1, '\0', close - mPos - 1))
            UnexpectedCharacter('\0');
        token.SetOption(std::string(mText.substr(mPos + 1, close - mPos - 1)));
        mPos = close + 1;
        return;
    }
    if (!IsBareChar(c))
        UnexpectedCharacter(c);
    const char* first = mText.data() + mPos;
    while (mPos < n && IsBareChar(mText[mPos]))
        ++mPos;
    const char* last = mText.data() + mPos;
    token.mAttributes.clear();
    if (MayBeNumber(c)) {
        long long i;
        if (ParseInteger(first, last, i)) {
            token.mType = Token::Integer;
            token.mInteger = i;
            token.mString.clear();
            return;
        }
        // Files of earlier versions hold exponents with a sign, "1e+17": read them still.
        if (mPos + 1 < n && mText[mPos] == '+' && (last[-1] == 'e' || last[-1] == 'E') &&
            std::isdigit(static_cast<unsigned char>(mText[mPos + 1]))) {
            std::size_t end = mPos + 1;
            while (end < n && IsBareChar(mText[end]))
                ++end;
            std::string text(first, last);
            text.append(mText.data() + mPos + 1, end - mPos - 1);
            double d;
            if (ParseFloat(text, d)) {
                mPos = end;
                token.mType = Token::Float;
                token.mFloat = d;
                token.mString.clear();
                return;
            }
        }
        double d;
        if (ParseFloat(first, last, d)) {
            token.mType = Token::Float;
            token.mFloat = d;
            token.mString.clear();
            return;
        }
    }
    token.mType = Token::String;
    token.mString.assign(first, last);
}

void TokenReader::CheckEof(const std::string& whoami)
{
    if (Level() > 0)
        Fail(whoami, "end of input inside section \"" + mLabels.back() + "\"", 51);
}

const Token& TokenReader::NextGeneral(const char* whoami)
{
    if (!mPeeked) {
        LexGeneral(mPeek);
        mPeekLine = mLine;
        mPeeked = true;
    }
    if (mPeek.IsNone())
        CheckEof(whoami);
    return mPeek;
}

bool TokenReader::Peek(Token& token)
{
    token = Next("TokenReader::Peek");
    return !token.IsNone();
}

// Books a token that leaves the lexer: the nesting level and the count. A mismatched end
// marker stays the next token.
void TokenReader::Consume(const Token& token)
{
    if (token.IsBegin()) {
        mLabels.push_back(token.StringValue());
    } else if (token.IsEnd()) {
        if (mLabels.empty() || mLabels.back() != token.StringValue()) {
            std::string expected = mLabels.empty() ? std::string("none") : "</" + mLabels.back() + ">";
            if (&token != &mPeek)
                mPeek = token;
            mPeeked = true;
            Fail("TokenReader::Get", "unexpected end marker </" + token.StringValue() +
                                         ">, expected " + expected, 51);
        }
        mLabels.pop_back();
    }
    ++mConsumed;
}

bool TokenReader::GetGeneral(Token& token)
{
    if (!mPeeked) {
        // Straight into the caller's token: nothing to move.
        LexGeneral(token);
        mPeekLine = mLine;
        if (token.IsNone()) {
            CheckEof("TokenReader::Get");
            return false;
        }
        if (token.IsBegin() || token.IsEnd())
            Consume(token);
        else
            ++mConsumed;
        return true;
    }
    mPeeked = false;
    if (mPeek.IsNone()) {
        CheckEof("TokenReader::Get");
        token.SetNone();
        return false;
    }
    Consume(mPeek);
    token.mType = mPeek.mType;
    token.mWord = std::string_view();
    if (mPeek.mWord.data())
        token.mString.assign(mPeek.mWord.data(), mPeek.mWord.size());
    else
        token.mString.swap(mPeek.mString);
    token.mInteger = mPeek.mInteger;
    token.mFloat = mPeek.mFloat;
    if (!token.mAttributes.empty() || !mPeek.mAttributes.empty())
        token.mAttributes.swap(mPeek.mAttributes);
    return true;
}

const Token& TokenReader::GetGeneral()
{
    if (!mPeeked) {
        LexGeneral(mPeek);
        mPeekLine = mLine;
    }
    mPeeked = false;
    if (mPeek.IsNone())
        CheckEof("TokenReader::Get");
    else if (mPeek.IsBegin() || mPeek.IsEnd())
        Consume(mPeek);
    else
        ++mConsumed;
    return mPeek;
}

void TokenReader::ReadBegin(const std::string& label)
{
    Token token;
    ReadBegin(label, token);
}

void TokenReader::ReadBegin(const std::string& label, Token& token)
{
    if (!Next("TokenReader::ReadBegin").IsBegin(label)) {
        // A mark that an editor added once more reads as a word of its own.
        if (Text().substr(0, 3) == "\xEF\xBB\xBF")
            Fail("TokenReader::ReadBegin", std::string(mByteOrderMark && mTokenStart == 3 ? "a second" : "a") +
                                               " byte order mark \"EF BB BF\" where section \"" + label +
                                               "\" is expected", 51);
        Fail("TokenReader::ReadBegin", "section \"" + label + "\" expected", 51);
    }
    Get(token);
}

void TokenReader::ReadEnd(const std::string& label)
{
    const int level = Level();
    if (level == 0 || mLabels.back() != label)
        Fail("TokenReader::ReadEnd", "not inside section \"" + label + "\"", 51);
    Token token;
    while (Get(token)) {
        if (Level() < level)
            return;
    }
}

bool TokenReader::EosMarker(const Token& token, const std::string& label)
{
    if (token.IsNone())
        Fail("TokenReader::Eos", "end of input inside section \"" + label + "\"", 51);
    if (!token.IsEnd())
        return false;
    if (token.StringValue() != label)
        Fail("TokenReader::Eos", "end of section \"" + label + "\" expected, found </" +
                                     token.StringValue() + ">", 51);
    return true;
}

void TokenReader::Expected(const std::string& whoami, const std::string& what)
{
    Token token;
    Peek(token);
    // In the file's own words: a number beyond a field's range reads as another one.
    Fail(whoami, what + " expected, found " + (token.IsNone() ? std::string("end of input") : std::string(Text())), 50);
}

std::string TokenReader::ReadString()
{
    if (!Next("TokenReader::ReadString").IsString())
        Expected("TokenReader::ReadString", "string");
    mPeeked = false;
    ++mConsumed;
    return std::string(mPeek.StringView());
}

long long TokenReader::ReadInteger()
{
    if (!Next("TokenReader::ReadInteger").IsInteger())
        Expected("TokenReader::ReadInteger", "integer");
    mPeeked = false;
    ++mConsumed;
    return mPeek.IntegerValue();
}

double TokenReader::ReadFloat()
{
    const Token& token = Next("TokenReader::ReadFloat");
    double value = 0;
    if (token.IsFloat())
        value = token.FloatValue();
    else if (!token.IsString() || !NonFiniteFloat(token.StringValue(), value))
        Expected("TokenReader::ReadFloat", "number");
    mPeeked = false;
    ++mConsumed;
    return value;
}

std::string TokenReader::ReadOption()
{
    if (!Next("TokenReader::ReadOption").IsOption())
        Expected("TokenReader::ReadOption", "option");
    mPeeked = false;
    ++mConsumed;
    return mPeek.StringValue();
}

TokenReader::Position TokenReader::Tell() const
{
    return Position{mPos, mLine, mPeeked, mPeek, mPeekLine, mLabels, mConsumed, mTokenStart};
}

void TokenReader::Seek(const Position& position)
{
    mPos = position.mPos;
    mLine = position.mLine;
    mPeeked = position.mPeeked;
    mPeek = position.mPeek;
    mPeekLine = position.mPeekLine;
    mLabels = position.mLabels;
    mConsumed = position.mConsumed;
    mTokenStart = position.mTokenStart;
    // The scanned block may lie anywhere: the next scan loads the one at mPos.
    mBlock = Block();
}

int TokenReader::NotUtf8Line() const
{
    int line = 1;
    const auto* p = reinterpret_cast<const unsigned char*>(mText.data());
    const std::size_t n = mText.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            line += c == '\n';
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte, which rules out
        // overlong forms, surrogates and values beyond U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf)
            length = 2;
        else if (c >= 0xe0 && c <= 0xef)
            length = 3, low = c == 0xe0 ? 0xa0 : 0x80, high = c == 0xed ? 0x9f : 0xbf;
        else if (c >= 0xf0 && c <= 0xf4)
            length = 4, low = c == 0xf0 ? 0x90 : 0x80, high = c == 0xf4 ? 0x8f : 0xbf;
        if (length == 0 || i + length > n || p[i + 1] < low || p[i + 1] > high)
            return line;
        for (std::size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xbf)
                return line;
        i += length;
    }
    return 0;
}

bool TokenReader::Recover(int level)
{
    try {
        Token token;
        do {
            if (!Get(token))
                return false;
            if (Level() < level)
                return false;
        } while (Level() > level);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace orvane
