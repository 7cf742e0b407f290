#include "coretest.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// Random token text: every form of the format with comments and white space of every kind
// between, so that both lexers of the reader see the same unusual input.
class RandomText {
public:
    explicit RandomText(unsigned seed) : mRng(seed) {}

    std::string Make(int pieces)
    {
        std::string text;
        for (int i = 0; i < pieces; ++i) {
            text += Piece();
            text += Space();
        }
        return text;
    }
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(mRng); }

private:
    std::string Pick(const std::vector<std::string>& choices) { return choices[Below(choices.size())]; }
    std::string Word()
    {
        static const std::string chars = "abcxyzAZ019_.-:/\\";
        std::string word;
        // Now and then longer than the blocks that the short path reads at once.
        for (std::size_t n = 1 + Below(Below(8) ? 20 : 150); n > 0; --n)
            word += chars[Below(chars.size())];
        return word;
    }
    std::string Digits(std::size_t n)
    {
        std::string digits;
        while (n-- > 0)
            digits += char('0' + Below(10));
        return digits;
    }
    std::string Space()
    {
        return Pick({" ", "  ", "\t", "\n", "\r\n", "\n    ", " % a comment < \" +\n", "%\n", "",
                     std::string(70, ' '), std::string(130, '\n'), "\n" + std::string(Below(140), ' ')});
    }
    std::string Piece()
    {
        switch (Below(10)) {
        case 0: return Word();
        // Digits with a tail are words or floats.
        case 1: return Pick({"", "-"}) + Digits(1 + Below(22)) + Pick({"", "", "", "a", "x1", "-", ".", ":"});
        case 2: return Pick({"0x", "0X", "-0x"}) + Pick({"1f", "ff", "0b", "7fffffffffffffff", "8000000000000000", "g"});
        case 3: return Pick({"2.5", "-.5", ".5", "1e17", "1e-05", "1e+17", "1E+3x", "-", ".", "inf", "-inf", "nan",
                             "1e999", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
                             "007", "-0", "12abc", "-12-", "1.2.3"});
        case 4: return "\"" + Pick({"", "a b", "with \\\"quotes\\\"", "back\\\\slash", "line\\nbreak", "odd \\q",
                                    "two\nlines"}) + "\"";
        case 5: return "+" + Pick({"Plant", "a b", ""}) + "+";
        case 6: return "<" + Pick({"A", "B", " A", "/A"}) + Pick({"", " x=\"1\"", " x=v y=\"a\\\"b\"", " x=1 x=2"}) + ">";
        case 7: return Pick({"</A>", "</B>", "< /A>"});
        case 8: return Pick({"=", ">", "\x01", "\"open", "+open\n+", "<", "<A x>"});
        default: return std::string(1, '\0');
        }
    }

    std::mt19937 mRng;
};

void WriteFile(const std::string& file, const std::string& text)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// A token as written back, with the line the reader is at.
std::string Shown(const Token& token, int line)
{
    std::string shown = std::to_string(token.Type()) + " " + token.Str() + " line " + std::to_string(line);
    if (token.IsFloat())
        shown += " " + std::to_string(token.FloatValue());
    return shown;
}

// Everything a reader gives for a text, or for a file that holds it: each token as written
// back with its line, then the error that ended the reading, if any.
std::vector<std::string> ReadAll(const std::string& text, bool plain, bool fromFile = false)
{
    std::unique_ptr<TokenReader> reader;
    if (fromFile) {
        const std::string file = TestTempPath() + "/random.otx";
        WriteFile(file, text);
        reader = std::make_unique<TokenReader>(file);
    } else {
        reader = std::make_unique<TokenReader>(TokenReader::String, text);
    }
    TokenReader& tr = *reader;
    tr.PlainLexing(plain);
    std::vector<std::string> seen;
    try {
        Token token;
        while (tr.Get(token))
            seen.push_back(Shown(token, tr.Line()));
    } catch (const Exception& e) {
        seen.push_back("error " + e.Message() + " level " + std::to_string(tr.Level()));
    }
    return seen;
}

// The same as ReadAll, through every way of reading a token in a random mix: the reader's
// own token, peeks, typed reads and copies, which must keep their text after the reader is
// gone.
std::vector<std::string> ReadMixed(const std::string& text, bool plain, unsigned seed)
{
    std::mt19937 choose(seed);
    std::vector<std::string> seen;
    std::vector<Token> copies;
    auto reader = std::make_unique<TokenReader>(TokenReader::String, text);
    TokenReader& tr = *reader;
    tr.PlainLexing(plain);
    auto show = [&](const Token& token) {
        // The text as it stands, before anything asks for its string.
        const std::string text(token.StringView());
        EXPECT_EQ(text, token.StringValue());
        seen.push_back("[" + text + "] " + Shown(token, tr.Line()));
    };
    try {
        for (;;) {
            const unsigned way = choose() % 5;
            if (way == 0) {
                Token token;
                if (!tr.Get(token))
                    break;
                show(token);
            } else if (way == 1) {
                const Token& token = tr.Get();
                if (token.IsNone())
                    break;
                show(token);
            } else if (way == 2) {
                const Token& next = tr.Peek();
                if (next.IsNone())
                    break;
                copies.push_back(next);
                show(tr.Peek());
                tr.Get();
            } else if (way == 3) {
                Token next;
                if (!tr.Peek(next))
                    break;
                if (next.IsString())
                    seen.push_back("string " + tr.ReadString());
                else if (next.IsInteger())
                    seen.push_back("integer " + std::to_string(tr.ReadInteger()));
                else
                    show(tr.Get());
            } else {
                // A peeked word handed over to the caller's token.
                if (tr.Peek().IsNone())
                    break;
                Token token;
                tr.Get(token);
                show(token);
            }
        }
    } catch (const Exception& e) {
        seen.push_back("error " + e.Message() + " level " + std::to_string(tr.Level()) + " line " +
                       std::to_string(tr.Line()));
    }
    reader.reset();
    for (const Token& copy : copies)
        seen.push_back("copy " + copy.Str());
    return seen;
}

// The suite runs once unforced and once under each narrower path (tests/CMakeLists.txt).
TEST(TokenReaderTest, ScansWithTheWidestPathUnlessTheEnvironmentForcesOne)
{
    if (const char* forced = std::getenv("ORVANE_TOKEN_SCAN")) {
        EXPECT_STREQ(TokenReader::ScanPath(), forced);
        return;
    }
#if defined(__x86_64__)
    EXPECT_STREQ(TokenReader::ScanPath(), __builtin_cpu_supports("avx2") ? "avx2" : "sse2");
#endif
}

TEST(TokenReaderTest, ShortPathReadsAsTheGeneralLexer)
{
    RandomText random(26);
    for (int round = 0; round < 2000; ++round) {
        std::string text = random.Make(1 + int(random.Below(40)));
        // Now and then an end of input in the middle of a token.
        if (round % 5 == 0 && !text.empty())
            text.resize(random.Below(text.size()));
        EXPECT_EQ(ReadAll(text, false), ReadAll(text, true)) << text;
        EXPECT_EQ(ReadMixed(text, false, unsigned(round)), ReadMixed(text, true, unsigned(round))) << text;
        if (round % 10 == 0) {
            EXPECT_EQ(ReadAll(text, false, true), ReadAll(text, true, true)) << text;
        }
    }
}

// Every byte value inside a word, after one, between numbers and after space, at every
// place in a block.
TEST(TokenReaderTest, EveryByteReadsAsTheGeneralLexer)
{
    for (int c = 0; c < 256; ++c) {
        const std::string byte(1, char(c));
        std::string text;
        for (int shift = 0; shift < 66; ++shift)
            text += std::string(std::size_t(shift), ' ') + "ab" + byte + "c 12" + byte + "3 " + byte + "x\n";
        EXPECT_EQ(ReadAll(text, false), ReadAll(text, true)) << c;
    }
}

TEST(TokenReaderTest, TypedReadsOfTheShortPath)
{
    TokenReader tr(TokenReader::String, "<S> 12 -7 word 0x1f 1e+3 123456789012345678 1234567890123456789 007 </S>");
    tr.ReadBegin("S");
    EXPECT_EQ(tr.ReadInteger(), 12);
    EXPECT_EQ(tr.ReadInteger(), -7);
    EXPECT_EQ(tr.ReadString(), "word");
    EXPECT_EQ(tr.ReadInteger(), 31);
    EXPECT_EQ(tr.ReadFloat(), 1000.0);
    EXPECT_EQ(tr.ReadInteger(), 123456789012345678);
    EXPECT_EQ(tr.ReadInteger(), 1234567890123456789);
    EXPECT_EQ(tr.Peek().IntegerValue(), 7);
    EXPECT_EQ(tr.Get().IntegerValue(), 7);
    EXPECT_TRUE(tr.Eos("S"));
    tr.ReadEnd("S");
    EXPECT_TRUE(tr.Get().IsNone());
}

// A file ends with its last token, whether it fills its last page or not, small files and
// large ones alike.
TEST(TokenReaderTest, FilesEndingAtAndAroundPageBounds)
{
    const std::string file = TestTempPath() + "/bounds.otx";
    const std::size_t large = std::size_t(4) << 20;
    for (std::size_t size : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097), large - 1,
                             large, large + 1, large + 4096}) {
        const std::string tail = size > 4 ? " 123" : "7";
        WriteFile(file, std::string(size - tail.size(), ' ') + tail);
        TokenReader tr(file);
        Token token;
        ASSERT_TRUE(tr.Get(token)) << size;
        EXPECT_EQ(token.IntegerValue(), size > 4 ? 123 : 7) << size;
        EXPECT_FALSE(tr.Get(token)) << size;
    }
}

} // namespace
