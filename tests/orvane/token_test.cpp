#include "coretest.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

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

TEST(TokenReader, MissingFileThrows)
{
    EXPECT_THROW(TokenReader("/nonexistent/dir/file.gen"), Exception);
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
    EXPECT_THROW(TokenWriter(dir + "/missing/a.gen"), Exception);

    // The target is a directory: the rename fails, the writer reports it.
    std::filesystem::create_directory(dir + "/target");
    TokenWriter tw(dir + "/target");
    tw.WriteBegin("A");
    tw.WriteEnd("A");
    EXPECT_THROW(tw.Close(), Exception);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/target"));
    EXPECT_TRUE(FilesIn(dir).empty());
}
