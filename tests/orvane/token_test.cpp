#include "coretest.h"

#include "orvane/base/exception.h"
#include "orvane/base/regularfile.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokentext.h"
#include "orvane/base/tokenwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// The names of the regular files in a directory, sorted.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The float as written into a file and read back.
double FloatRoundTrip(double value)
{
    TokenWriter tw(TokenWriter::String);
    tw.WriteBegin("F");
    tw.WriteFloat(value);
    tw.WriteEnd("F");
    tw.Close();
    TokenReader tr(TokenReader::String, tw.Str());
    tr.ReadBegin("F");
    const double read = tr.ReadFloat();
    tr.ReadEnd("F");
    return read;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string ExceptionMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

// Numbers with a decimal comma for the lifetime of the object, as a German desktop has
// them; the locale is compiled into the test's directory. False when the machine cannot.
class CommaLocale {
public:
    CommaLocale()
    {
        const std::string dir = TestTempPath();
        std::ofstream(dir + "/comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                             "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string command = "localedef -c -i " + dir + "/comma.src -f ANSI_X3.4-1968 " + dir +
                                    "/comma >/dev/null 2>&1";
        if (std::system(command.c_str()) < 0)
            return;
        setenv("LOCPATH", dir.c_str(), 1);
        mActive = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool Active() const { return mActive; }

private:
    bool mActive = false;
};

} // namespace

TEST(TokenFormat, RoundTripOfEveryKindOfToken)
{
    TokenWriter tw(TokenWriter::String);
    Token begin;
    begin.SetBegin("Project");
    begin.InsAttributeString("application", "Kelnora");
    begin.InsAttributeString("note", "say \"hi\"\\ \n twice");
    tw.Write(begin);
    tw.WriteString("bare_word.1");
    tw.WriteString("two words");
    tw.WriteString("with \"quotes\" and \\ backslash");
    tw.WriteString("12");  // a string that looks like a number stays a string
    tw.WriteString("");
    tw.WriteInteger(-12);
    tw.WriteFloat(2.5);
    tw.WriteFloat(3);
    tw.WriteOption("Plant");
    tw.WriteBegin("Nested");
    tw.WriteEnd("Nested");
    tw.WriteEnd("Project");
    tw.Close();

    TokenReader tr(TokenReader::String, tw.Str());
    Token t;
    tr.ReadBegin("Project", t);
    EXPECT_EQ(t.AttributeStringValue("application"), "Kelnora");
    EXPECT_EQ(t.AttributeStringValue("note"), "say \"hi\"\\ \n twice");
    EXPECT_EQ(tr.Level(), 1);
    EXPECT_EQ(tr.ReadString(), "bare_word.1");
    EXPECT_EQ(tr.ReadString(), "two words");
    EXPECT_EQ(tr.ReadString(), "with \"quotes\" and \\ backslash");
    EXPECT_EQ(tr.ReadString(), "12");
    EXPECT_EQ(tr.ReadString(), "");
    EXPECT_EQ(tr.ReadInteger(), -12);
    EXPECT_DOUBLE_EQ(tr.ReadFloat(), 2.5);
    ASSERT_TRUE(tr.Peek(t));
    EXPECT_EQ(t.Type(), Token::Float);
    EXPECT_DOUBLE_EQ(tr.ReadFloat(), 3.0);
    EXPECT_EQ(tr.ReadOption(), "Plant");
    tr.ReadBegin("Nested");
    EXPECT_TRUE(tr.Eos("Nested"));
    tr.ReadEnd("Nested");
    EXPECT_TRUE(tr.Eos("Project"));
    tr.ReadEnd("Project");
    EXPECT_EQ(tr.Level(), 0);
    EXPECT_FALSE(tr.Peek(t));
    EXPECT_TRUE(t.IsNone());
}

TEST(TokenFormat, CommentsAndLineBreaksAreInvisible)
{
    TokenWriter tw(TokenWriter::String);
    tw.WriteBegin("A");
    tw.WriteComment(" a comment with \"quotes\" and <markers>");
    tw.WriteInteger(1);
    tw.WriteString("\n");
    tw.WriteString("\n");
    tw.WriteInteger(2);
    tw.WriteEnd("A");
    tw.Close();
    EXPECT_NE(tw.Str().find("% a comment"), std::string::npos);

    TokenReader tr(TokenReader::String, tw.Str() + "% trailing comment\n");
    tr.ReadBegin("A");
    EXPECT_EQ(tr.ReadInteger(), 1);
    EXPECT_EQ(tr.ReadInteger(), 2);
    tr.ReadEnd("A");
    Token t;
    EXPECT_FALSE(tr.Get(t));
}

TEST(TokenFormat, ColumnsBreakLines)
{
    TokenWriter tw(TokenWriter::String);
    tw.Columns(3);
    tw.WriteBegin("Row");
    for (int i = 1; i <= 7; ++i)
        tw.WriteInteger(i);
    tw.WriteEnd("Row");
    tw.Close();
    EXPECT_EQ(tw.Str(), "<Row>\n  1 2 3\n  4 5 6\n  7\n</Row>\n");
}

TEST(TokenReader, ReadEndPassesOverNestedSections)
{
    TokenReader tr(TokenReader::String,
                   "<Outer> 1 <Inner> <Deep> x </Deep> \"y\" </Inner> +Opt+ </Outer> <Next> </Next>");
    tr.ReadBegin("Outer");
    EXPECT_EQ(tr.ReadInteger(), 1);
    tr.ReadEnd("Outer");
    EXPECT_EQ(tr.Level(), 0);
    tr.ReadBegin("Next");
    tr.ReadEnd("Next");
}

TEST(TokenReader, LineNumbersInErrors)
{
    TokenReader tr(TokenReader::String, "<A>\n\n  1\n  x\n</A>\n");
    tr.ReadBegin("A");
    tr.ReadInteger();
    try {
        tr.ReadInteger();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("(string, line 4)"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(tr.FileLine(), "(string, line 4)");
}

// Every read of a truncated input inside a section throws; none returns as if all were well.
TEST(TokenReader, EndOfInputInsideASectionThrows)
{
    struct Case {
        const char* name;
        std::function<void(TokenReader&)> read;
    };
    const Case cases[] = {
        {"Eos", [](TokenReader& tr) { tr.Eos("A"); }},
        {"Peek", [](TokenReader& tr) { Token t; tr.Peek(t); }},
        {"Get", [](TokenReader& tr) { Token t; tr.Get(t); }},
        {"ReadEnd", [](TokenReader& tr) { tr.ReadEnd("A"); }},
        {"ReadString", [](TokenReader& tr) { tr.ReadString(); }},
        {"ReadBegin", [](TokenReader& tr) { tr.ReadBegin("B"); }},
    };
    for (const Case& c : cases) {
        TokenReader tr(TokenReader::String, "<A> 1 2");
        tr.ReadBegin("A");
        tr.ReadInteger();
        tr.ReadInteger();
        EXPECT_THROW(c.read(tr), Exception) << c.name;
    }
}

TEST(TokenReader, MalformedInputThrows)
{
    const char* inputs[] = {
        "<A> \"unterminated </A>",
        "<A x=> </A>",
        "<A> </A x=\"1\">",
        "<A> </B>",
        "</A>",
        "<A> +Opt </A>",
        "<A> = </A>",
        "<>",
    };
    for (const char* input : inputs) {
        TokenReader tr(TokenReader::String, input);
        EXPECT_THROW(
            {
                Token t;
                while (tr.Get(t)) {
                }
            },
            Exception)
            << input;
    }
    // A control character in the input is shown by its code: the message stays text.
    const std::string message = ExceptionMessage([] {
        TokenReader tr(TokenReader::String, std::string("<A> \0 </A>", 10));
        Token t;
        while (tr.Get(t)) {
        }
    });
    EXPECT_NE(message.find("unexpected character 0x00 (string, line 1)"), std::string::npos) << message;
}

// A label never starts with "/": a begin marker with one would come back as an end marker.
TEST(TokenReader, SpaceBeforeTheSlashStillMakesAnEndMarker)
{
    TokenReader tr(TokenReader::String, "<A> < /A> < B > </ B>");
    tr.ReadBegin("A");
    EXPECT_TRUE(tr.Eos("A"));
    tr.ReadEnd("A");
    tr.ReadBegin("B");
    tr.ReadEnd("B");
    EXPECT_EQ(tr.Level(), 0);
}

TEST(TokenReader, ReadBeginOfAnotherSectionConsumesNothing)
{
    TokenReader tr(TokenReader::String, "<B> </B>");
    EXPECT_THROW(tr.ReadBegin("A"), Exception);
    tr.ReadBegin("B");
    tr.ReadEnd("B");
}

// A list of records where some are broken: Recover skips each bad record and reading goes
// on with the next, always consuming, never looping.
TEST(TokenReader, RecoverFromBadRecords)
{
    TokenReader tr(TokenReader::String,
                   "<List> <Item> 1 </Item> <Item> bad <Sub> 9 </Sub> </Item> stray <Item> 3 </Item> </List>");
    tr.ReadBegin("List");
    std::vector<long long> values;
    int skipped = 0;
    while (!tr.Eos("List")) {
        const int level = tr.Level();
        try {
            tr.ReadBegin("Item");
            values.push_back(tr.ReadInteger());
            tr.ReadEnd("Item");
        } catch (const Exception&) {
            ASSERT_TRUE(tr.Recover(level));
            ++skipped;
        }
    }
    tr.ReadEnd("List");
    EXPECT_EQ(values, (std::vector<long long>{1, 3}));
    EXPECT_EQ(skipped, 2);
}

TEST(TokenReader, RecoverFailsAtEndOfInputAndWhenLeavingTheLevel)
{
    {
        TokenReader tr(TokenReader::String, "<A> <B> 1 2");
        tr.ReadBegin("A");
        tr.ReadBegin("B");
        EXPECT_FALSE(tr.Recover(1));
    }
    {
        TokenReader tr(TokenReader::String, "<A> </A>");
        tr.ReadBegin("A");
        EXPECT_FALSE(tr.Recover(1));  // the only token left ends the level
    }
}

// Flag words are written in hexadecimal; any integer may be.
TEST(TokenReader, HexadecimalIntegersReadAsIntegers)
{
    TokenReader tr(TokenReader::String,
                   "<Flags> 0x0b </Flags> 0x20000000 0XfF 2.5 1e3 0x 0x-1 0xg 0x1p3 -0x10");
    tr.ReadBegin("Flags");
    EXPECT_EQ(tr.ReadInteger(), 11);
    tr.ReadEnd("Flags");
    EXPECT_EQ(tr.ReadInteger(), 0x20000000);
    EXPECT_EQ(tr.ReadInteger(), 255);
    Token t;
    ASSERT_TRUE(tr.Peek(t));
    EXPECT_EQ(t.Type(), Token::Float);
    EXPECT_EQ(tr.ReadFloat(), 2.5);
    ASSERT_TRUE(tr.Peek(t));
    EXPECT_EQ(t.Type(), Token::Float);
    EXPECT_EQ(tr.ReadFloat(), 1000.0);
    // Neither an integer nor a decimal float: words.
    for (const char* word : {"0x", "0x-1", "0xg", "0x1p3", "-0x10"})
        EXPECT_EQ(tr.ReadString(), word);

    // A string that reads as a hexadecimal integer is quoted, so it comes back a string.
    TokenWriter tw(TokenWriter::String);
    tw.WriteString("0x0b");
    tw.Close();
    TokenReader back(TokenReader::String, tw.Str());
    EXPECT_EQ(back.ReadString(), "0x0b");
}

// Every float the writer produces reads back bit for bit; the values that are not finite
// come back as such (a nan as a nan).
TEST(TokenFormat, FloatsRoundTripExactly)
{
    const double special[] = {0.0, -0.0, 1e17, -1e17, 1e300, 1.7976931348623157e308, 5e-324,
                              2.2250738585072014e-308, 0.1, 1.0 / 3, 123456789012345678.0, 3.0};
    for (double value : special)
        EXPECT_TRUE(SameBits(FloatRoundTrip(value), value)) << FloatText(value);
    std::mt19937_64 random(16);
    int finite = 0;
    while (finite < 20000) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        ++finite;
        ASSERT_TRUE(SameBits(FloatRoundTrip(value), value)) << FloatText(value);
    }
    EXPECT_EQ(FloatRoundTrip(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(FloatRoundTrip(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(FloatRoundTrip(std::nan(""))));
    EXPECT_TRUE(std::isnan(FloatRoundTrip(-std::nan(""))));
    // No exponent sign: a "+" starts an option.
    EXPECT_EQ(FloatText(1e17), "1e17");

    // Files of earlier versions wrote the sign; they read still, and a bare word "inf"
    // stays a string for ReadString.
    TokenReader tr(TokenReader::String, "<A> 1e+17 -2.5E+3 inf </A>");
    tr.ReadBegin("A");
    EXPECT_EQ(tr.ReadFloat(), 1e17);
    EXPECT_EQ(tr.ReadFloat(), -2500.0);
    EXPECT_EQ(tr.ReadString(), "inf");
    tr.ReadEnd("A");
}

TEST(TokenFormat, NumbersDoNotFollowTheLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    TokenWriter tw(TokenWriter::String);
    tw.WriteFloat(1.5);
    tw.Close();
    EXPECT_EQ(tw.Str(), "1.5\n");
    TokenReader tr(TokenReader::String, "2.5 1,5");
    Token t;
    ASSERT_TRUE(tr.Peek(t));
    EXPECT_EQ(t.Type(), Token::Float);
    EXPECT_EQ(tr.ReadFloat(), 2.5);
    EXPECT_EQ(tr.ReadString(), "1,5");
    EXPECT_EQ(FloatRoundTrip(0.1), 0.1);
}

TEST(TokenReader, MissingFileThrows)
{
    EXPECT_THROW(TokenReader("/nonexistent/dir/file.gen"), Exception);
}

// Only regular files are read: a FIFO would block the open forever, a device like
// /dev/zero never ends, a directory has no text.
TEST(TokenReader, RefusesWhatIsNotARegularFile)
{
    const std::string dir = TestTempPath();
    const std::string fifo = dir + "/fifo.gen";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string("/dev/zero"), dir}) {
        const std::string message = ExceptionMessage([&] { TokenReader tr(file); });
        EXPECT_NE(message.find(file + ": not a regular file"), std::string::npos) << message;
    }
}

// What it is stands beside the refusal; a link that leads back to itself says so, where the
// system would speak of levels of links.
TEST(TokenReader, RefusalSaysWhatTheFileIs)
{
    const std::string dir = TestTempPath();
    ASSERT_EQ(mkfifo((dir + "/fifo.gen").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir + "/self.gen").c_str(), (dir + "/self.gen").c_str()), 0);
    ASSERT_EQ(symlink("b.gen", (dir + "/a.gen").c_str()), 0);
    ASSERT_EQ(symlink("a.gen", (dir + "/b.gen").c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir, ": not a regular file (it is a directory)"},
        {dir + "/fifo.gen", ": not a regular file (it is a FIFO)"},
        {"/dev/zero", ": not a regular file (it is a device)"},
        {dir + "/self.gen", ": a symbolic link that points to itself"},
        {dir + "/a.gen", ": symbolic links that point to each other in a loop"},
    };
    for (const auto& [file, reason] : cases) {
        const std::string message = ExceptionMessage([&] { TokenReader tr(file); });
        EXPECT_NE(message.find(file + reason), std::string::npos) << message;
    }
    EXPECT_TRUE(FileMissing(dir + "/gone.gen"));
    EXPECT_FALSE(FileMissing(dir + "/self.gen"));
    EXPECT_FALSE(FileMissing(dir));
}

// Each token's text comes back exactly as it stood, whichever path lexed it, after a peek
// and after a seek: what a kept record is written back in.
TEST(TokenReader, TextOfEveryKindOfTokenIsAsItStood)
{
    const std::vector<std::string> tokens = {
        "<FutureType>", "1", "-12", "\"three\"", "\"two words\"", "three", "0x0b", "0X1F", "2.50", "1e+17", "-1.5e-3",
        "inf", "+Flag+", "+Two Words+", "\"a\\\"b\\\\c\\nd\"", "\"line\none\"", "\"\"", "<A at=x b=\"y z\">", "</A>",
        "< /FutureType>"};
    std::string text;
    for (const std::string& token : tokens)
        text += token + "  % comment\n";
    for (bool plain : {false, true}) {
        for (bool peek : {false, true}) {
            SCOPED_TRACE(std::string(plain ? "general lexer" : "short path") + (peek ? ", peeked" : ""));
            TokenReader tr(TokenReader::String, text);
            tr.PlainLexing(plain);
            Token token;
            std::vector<std::string> texts;
            TokenReader::Position middle;
            while (true) {
                if (peek && !tr.Peek(token))
                    break;
                if (texts.size() == 5)
                    middle = tr.Tell();
                if (!tr.Get(token))
                    break;
                texts.emplace_back(tr.Text());
            }
            EXPECT_EQ(texts, tokens);
            tr.Seek(middle);
            tr.Get(token);
            EXPECT_EQ(tr.Text(), tokens.at(5));
        }
    }
}

// A 0 byte is no part of any token: inside an option, a string, an attribute or a marker
// it is refused as it is everywhere else, with its line, instead of cutting a name short.
TEST(TokenReader, ZeroByteIsRefusedInsideEveryToken)
{
    using namespace std::string_literals;
    const std::string inputs[] = {"<A>\n x +Vi\0sual+ </A>"s, "<A>\n x \"Vi\0sual\" </A>"s, "<A>\n x \"Vi\\\0sual\" </A>"s,
                                  "<A>\n <B n=\"a\0b\"> </B> </A>"s, "<A>\n <B\0> </B> </A>"s,
                                  "<A>\n x Vi\0sual </A>"s};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        TokenReader tr(TokenReader::String, input);
        const std::string message = ExceptionMessage([&] {
            Token token;
            while (tr.Get(token)) {
            }
        });
        EXPECT_NE(message.find("unexpected character 0x00 (string, line 2)"), std::string::npos) << message;
    }
}

// An unterminated string, attribute or marker names the line where it starts, not the end
// of the input or of the marker.
TEST(TokenReader, UnterminatedTokensNameTheLineWhereTheyStart)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<A>\n 1\n \"open\n 2\n\n", "unterminated string (string, line 3)"},
        {"<A>\n <B n=\"open>\n 1 2\n </B>\n", "unterminated string (string, line 2)"},
        {"<A>\n <B n=\"x\"\n\n", "unterminated marker <B (string, line 2)"},
        // Run over lines, a string has most likely lost a quote above where it starts.
        {"<A>\n 1\n \"open\n 2\n\n", "(string, line 3); a quote may be missing on that line or above it"},
        // An attribute is never written over lines: its own marker is named.
        {"<A>\n <B n=\"open>\n 1 2\n </B> <C m=\"x\"> </C>\n", "unterminated string in attribute n of marker <B (string, line 2)"},
    };
    for (const auto& [input, error] : cases) {
        TokenReader tr(TokenReader::String, input);
        const std::string message = ExceptionMessage([&] {
            Token token;
            while (tr.Get(token)) {
            }
        });
        EXPECT_NE(message.find(error), std::string::npos) << message;
    }
}

// A UTF-8 byte order mark is passed over and told; a UTF-16 one is named in the refusal.
TEST(TokenReader, ByteOrderMarks)
{
    TokenReader marked(TokenReader::String, "\xEF\xBB\xBF<A>\n 1 </A>");
    EXPECT_TRUE(marked.ByteOrderMark());
    marked.ReadBegin("A");
    EXPECT_EQ(marked.ReadInteger(), 1);
    TokenReader plain(TokenReader::String, "<A> </A>");
    EXPECT_FALSE(plain.ByteOrderMark());
    using namespace std::string_literals;
    TokenReader wide(TokenReader::String, "\xFF\xFE<\0A\0>\0"s);
    const std::string message = ExceptionMessage([&] { wide.ReadBegin("A"); });
    EXPECT_NE(message.find("UTF-16 byte order mark: a token file is UTF-8 (string, line 1)"), std::string::npos)
        << message;
}

// Causes in the file's own terms: a mark given twice, a number quoted as it stands.
TEST(TokenReader, RefusalsNameTheirCauseInTheFilesOwnWords)
{
    TokenReader twice(TokenReader::String, "\xEF\xBB\xBF\xEF\xBB\xBF<Project> </Project>");
    std::string message = ExceptionMessage([&] { twice.ReadBegin("Project"); });
    EXPECT_NE(message.find("a second byte order mark \"EF BB BF\" where section \"Project\" is expected (string, line 1)"),
              std::string::npos)
        << message;
    const std::pair<std::string, std::string> numbers[] = {
        {"9223372036854775808", "integer expected, found 9223372036854775808 (string, line 1)"},
        {"-9223372036854775809", "integer expected, found -9223372036854775809 (string, line 1)"},
        {"2.50", "integer expected, found 2.50 (string, line 1)"},
        {"\"7\"", "integer expected, found \"7\" (string, line 1)"},
    };
    for (const auto& [text, error] : numbers) {
        TokenReader tr(TokenReader::String, text);
        message = ExceptionMessage([&] { tr.ReadInteger(); });
        EXPECT_NE(message.find(error), std::string::npos) << message;
    }
}

TEST(TokenReader, NamesTheFirstLineThatIsNoUtf8)
{
    const std::pair<std::string, int> cases[] = {
        {"<A> caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 </A>", 0},
        {"<A>\n caf\xE9\n x\xFF </A>", 2},
        {"<A>\n\n \xC0\x80 </A>", 3},
        {"\xED\xA0\x80", 1},
        {"x\n\xE2\x82", 2},
        {"\xF5\x80\x80\x80", 1},
        {"\x80", 1},
    };
    for (const auto& [text, line] : cases) {
        TokenReader tr(TokenReader::String, text);
        EXPECT_EQ(tr.NotUtf8Line(), line) << text;
    }
}

TEST(TokenReader, RefusesAFileBeyondTheBound)
{
    const std::string file = TestTempPath() + "/huge.gen";
    // Sparse: takes no disk space.
    std::ofstream(file).close();
    ASSERT_EQ(truncate(file.c_str(), off_t(kMaxTokenFileSize) + 1), 0);
    const std::string message = ExceptionMessage([&] { TokenReader tr(file); });
    EXPECT_NE(message.find(file + ": file too large"), std::string::npos) << message;
}

TEST(TokenWriter, FileWriteReplacesOnlyOnSuccess)
{
    const std::string dir = TestTempPath();
    const std::string file = dir + "/project.pro";
    WriteFile(file, "<Old> </Old>\n");

    // An exception while writing leaves the old file as it was, and no temporary behind.
    try {
        TokenWriter tw(file);
        tw.WriteBegin("New");
        throw Exception("test", "failure while writing", 1);
    } catch (const Exception&) {
    }
    EXPECT_EQ(ReadFile(file), "<Old> </Old>\n");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"project.pro"});
}

// The reader refuses a 0 byte in every token, so the writer refuses to write one: the
// save fails and the file it would replace stays as it was.
TEST(TokenWriter, AStringWithAZeroByteIsRefusedAndTheOldFileKept)
{
    using namespace std::string_literals;
    const std::string dir = TestTempPath();
    const std::string file = dir + "/project.pro";
    WriteFile(file, "<Old> </Old>\n");
    const std::string message = ExceptionMessage([&] {
        TokenWriter tw(file);
        tw.WriteBegin("New");
        tw.WriteString("a\0b"s);
    });
    EXPECT_NE(message.find("cannot write a string with a 0 byte to " + file), std::string::npos) << message;
    EXPECT_EQ(ReadFile(file), "<Old> </Old>\n");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"project.pro"});
}

TEST(TokenWriter, CloseRenamesIntoPlace)
{
    const std::string dir = TestTempPath();
    const std::string file = dir + "/a.gen";
    WriteFile(file, "old");
    {
        TokenWriter tw(file);
        tw.WriteBegin("New");
        tw.WriteEnd("New");
        EXPECT_EQ(ReadFile(file), "old");  // nothing visible before Close
        tw.Close();
    }
    EXPECT_EQ(ReadFile(file), "<New>\n</New>\n");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.gen"});
}

TEST(TokenWriter, UnwritableTargetThrowsAndKeepsTheOldFile)
{
    const std::string dir = TestTempPath();
    const std::string message = ExceptionMessage([&] { TokenWriter tw(dir + "/missing/a.gen"); });
    EXPECT_NE(message.find(dir + "/missing/a.gen: No such file or directory"), std::string::npos) << message;

    // Whatever is not a regular file is refused before anything is written, also behind a
    // link; a link to a regular file is written through and stays a link.
    std::filesystem::create_directory(dir + "/target");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir + "/null");
    std::filesystem::create_symlink("null", dir + "/null2");
    std::filesystem::create_symlink("loop", dir + "/loop");
    for (const char* name : {"/target", "/fifo", "/null", "/null2", "/loop"}) {
        const std::string message = ExceptionMessage([&] { TokenWriter tw(dir + name); });
        const std::string reason = std::string(name) == "/loop" ? "Too many levels of symbolic links" : "not a regular file";
        EXPECT_EQ(message, "cannot write file " + dir + name + ": " + reason);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/target"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir + "/fifo"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    std::filesystem::create_directory(dir + "/sub");
    WriteFile(dir + "/sub/real.gen", "old");
    std::filesystem::create_symlink("sub/real.gen", dir + "/link.gen");
    std::filesystem::create_symlink(dir + "/sub/new.gen", dir + "/dangling.gen");
    for (const char* name : {"/link.gen", "/dangling.gen"}) {
        TokenWriter tw(dir + name);
        tw.WriteBegin("A");
        tw.WriteEnd("A");
        tw.Close();
        EXPECT_TRUE(std::filesystem::is_symlink(dir + name));
    }
    EXPECT_EQ(ReadFile(dir + "/sub/real.gen"), "<A>\n</A>\n");
    EXPECT_EQ(ReadFile(dir + "/sub/new.gen"), "<A>\n</A>\n");
}

// A write that cannot complete names the file and the reason, keeps the old file and
// leaves no temporary file. A read-only target is refused before anything is written (the
// rename would replace it whatever its mode says); beyond the file-size limit the write
// fails with EFBIG (the program ignores SIGXFSZ, which would end it otherwise).
TEST(TokenWriter, FailedWritesNameTheReasonAndKeepTheOldFile)
{
    const std::function<void(const std::string&)> readOnly = [](const std::string& file) {
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    };
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const std::function<void(const std::string&)> sizeLimit = [&](const std::string&) {
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    };
    const struct {
        const std::function<void(const std::string&)>& prepare;
        const char* reason;
    } cases[] = {{readOnly, "Permission denied"}, {sizeLimit, "File too large"}};
    for (const auto& c : cases) {
        const std::string dir = TestTempPath();
        const std::string file = dir + "/a.pro";
        WriteFile(file, "old");
        c.prepare(file);
        const std::string message = ExceptionMessage([&] {
            TokenWriter tw(file);
            tw.WriteBegin("A");
            for (int i = 0; i < 200000; ++i)
                tw.WriteInteger(i);
            tw.WriteEnd("A");
            tw.Close();
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_NE(message.find(file + ": " + c.reason), std::string::npos) << message;
        EXPECT_EQ(ReadFile(file), "old");
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.pro"});
    }
    std::signal(SIGXFSZ, previous);
}

// A save finds the temporary files that saves of the same file killed midway left, and
// removes them; a save still writing holds its file locked and keeps it, and files of other
// names stay.
TEST(TokenWriter, RemovesTheTemporaryFilesOfKilledSaves)
{
    const std::string dir = TestTempPath();
    const std::string file = dir + "/a.pro";
    for (const char* name : {"a.pro.saving-Ab12Cd", "a.pro.saving-zz99zz", "a.pro.saving-Locked", "a.pro.backup1",
                             "b.pro.saving-Ab12Cd", "a.pro.saving-Recent"})
        WriteFile(dir + "/" + name, "left");
    const auto age = [&](const char* name) {
        const struct timeval old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimes((dir + "/" + name).c_str(), old), 0);
    };
    for (const char* name : {"a.pro.saving-Ab12Cd", "a.pro.saving-zz99zz", "a.pro.saving-Locked", "a.pro.backup1",
                             "b.pro.saving-Ab12Cd"})
        age(name);
    const int locked = ::open((dir + "/a.pro.saving-Locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    {
        TokenWriter tw(file);
        tw.WriteBegin("A");
        tw.WriteEnd("A");
        tw.Close();
    }
    ::close(locked);
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"a.pro", "a.pro.backup1", "a.pro.saving-Locked",
                                                      "a.pro.saving-Recent", "b.pro.saving-Ab12Cd"}));
}

// A name as long as a file name may be is written in place: the temporary file beside it
// takes a shorter name, cut at a character's boundary, and is gone afterwards.
TEST(TokenWriter, NamesAtTheLengthLimitAreWrittenInPlace)
{
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "\xc3\xa9";
    for (const std::string& name : {std::string(251, 'p') + ".pro", accented + "x", std::string(249, 'q') + ".gen"}) {
        ASSERT_EQ(name.size(), name[0] == 'q' ? 253u : 255u);
        const std::string dir = TestTempPath();
        WriteFile(dir + "/" + name, "old");
        TokenWriter tw(dir + "/" + name);
        tw.WriteBegin("A");
        tw.WriteEnd("A");
        tw.Close();
        EXPECT_EQ(ReadFile(dir + "/" + name), "<A>\n</A>\n");
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name});
    }
}
