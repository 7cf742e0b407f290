// The comparison of a text read with the text written of it: by value, with the members
// of a section in any order.
#include "orvane/base/exception.h"
#include "orvane/base/tokendiff.h"
#include "orvane/base/tokenreader.h"

#include "memorybound.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

TextTokens Tokens(const std::string& text)
{
    TextTokens tokens;
    TokenReader reader(TokenReader::String, text);
    try {
        for (TextToken token; GetTextToken(reader, token);)
            tokens.push_back(token);
    } catch (const Exception&) {
        // A begin marker alone: the end of input inside its section.
    }
    return tokens;
}

std::string Value(const std::string& text)
{
    const TextTokens tokens = Tokens(text);
    EXPECT_EQ(tokens.size(), 1u) << text;
    return TokenValue(tokens.at(0).mToken, tokens.at(0).mText);
}

} // namespace

TEST(TokenDiff, TokensOfOneValue)
{
    const std::pair<const char*, const char*> same[] = {
        {"2.50", "2.5"},   {"1", "1.0"},         {"0x0b", "11"},         {"-0", "0"},
        {"-0.0", "0.0"},   {"1e+17", "1e17"},    {"100", "1e2"},         {"three", "\"three\""},
        {"+A+", "+A+"},    {"<A b=\"1\" c=x>", "<A c=\"x\" b=1>"},      {"0.001", "1e-3"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(Value(a), Value(b)) << a << " " << b;
    const std::pair<const char*, const char*> other[] = {
        {"18446744073709551617", "18446744073709551616.0"},
        {"-9223372036854775809", "-9223372036854775808.0"},
        {"0.10000000000000000001", "0.1"},
        {"1", "\"1\""},
        {"2", "-2"},
        {"+A+", "A"},
        {"<A b=1>", "<A b=2>"},
        {"\"a\rb\"", "\"a\nb\""},
    };
    for (const auto& [a, b] : other)
        EXPECT_NE(Value(a), Value(b)) << a << " " << b;
}

TEST(TokenDiff, DifferencesOfSections)
{
    struct Case {
        const char* mRead;
        const char* mWritten;
        // The kind and the line of each difference; none when they agree.
        std::vector<std::pair<TokenDifference::Kind, int>> mDifferences;
    };
    using K = TokenDifference;
    const Case cases[] = {
        // A set written sorted, sections in another order, other number words.
        {"<R> b a\n<S> 2.50 </S>\n<T> </T> </R>", "<R> <T> </T> a b <S> 2.5 </S> </R>", {}},
        {"<R> a\n zz 42\n <S> 1 </S> </R>", "<R> a <S> 1 </S> </R>", {{K::Dropped, 2}, {K::Dropped, 2}}},
        // The later one read: the earlier is named, with the line of the one read.
        {"<R>\n<S> 1 4 </S>\n<S> 2 8 </S> </R>", "<R> <S> 2 8 </S> </R>", {{K::Twice, 2}}},
        // One of many of a label that the write gives more than once is no repeat of another.
        {"<R> a <S> 1 </S>\nb <S> 0 </S>\nc <S> 3 </S> </R>", "<R> a <S> 1 </S> b c <S> 3 </S> </R>", {{K::Dropped, 2}}},
        // A value changed deep inside: the token itself.
        {"<R> <S>\n<T> 1\n2 </T> </S> </R>", "<R> <S> <T> 1 3 </T> </S> </R>", {{K::Dropped, 3}, {K::Added, 3}}},
        {"<R> <S> 1 </S> </R>", "<R> </R>", {{K::Dropped, 1}}},
        {"<R> </R>", "<R> <S> </S> </R>", {{K::Added, 1}}},
        {"<R> <F> \"\" <G> </G> </F> </R>", "<R> </R>", {}},
        {"<Old> 1 </Old>", "<New> 1 </New>", {}},
        // A write that gives nothing.
        {"<R> 1 </R>", "", {{K::Dropped, 1}}},
        // An attribute added loses nothing; one changed or dropped does.
        {"<R> <S> 1 </S> </R>", "<R> <S n=\"x\"> 1 </S> </R>", {}},
        {"<R>\n<S n=x> 1 </S> </R>", "<R> <S n=y> 1 </S> </R>", {{K::Dropped, 2}}},
        {"<R>\n<S n=x m=1> 1 </S> </R>", "<R> <S m=1> 1 </S> </R>", {{K::Dropped, 2}}},
        // A member among many that the write drops (an event whose attribute is the
        // default) is dropped, not given twice.
        {"<R> <E> 1 </E>\n<E> 0 </E>\n<E> 3 </E> </R>", "<R> <E> 1 </E> <E> 3 </E> </R>", {{K::Dropped, 2}}},
        {"<R>\n<P> 1 </P>\n<S> 2 </S>\n<P> 1 </P> </R>", "<R> <P> 1 </P> <S> 2 </S> </R>", {{K::Twice, 4}}},
    };
    for (const Case& c : cases) {
        const TextTokens read = Tokens(c.mRead);
        const std::vector<TokenDifference> differences = CompareSections(read, Tokens(c.mWritten));
        ASSERT_EQ(differences.size(), c.mDifferences.size()) << c.mRead;
        for (std::size_t i = 0; i < differences.size(); ++i) {
            EXPECT_EQ(differences[i].mKind, c.mDifferences[i].first) << c.mRead;
            EXPECT_EQ(read.at(differences[i].mRead).mLine, c.mDifferences[i].second) << c.mRead;
        }
    }
    // The one read of a section given twice, and the tokens a whole section covers.
    const TextTokens read = Tokens("<R>\n<S> 1 4 </S>\n<S> 2 8 </S> </R>");
    const std::vector<TokenDifference> twice = CompareSections(read, Tokens("<R> <S> 2 8 </S> </R>"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(read.at(twice[0].mOther).mLine, 3);
    EXPECT_EQ(twice[0].mCount, 4u);
}

TEST(TokenDiff, SameTokensOneByOne)
{
    struct Case {
        const char* mRead;
        const char* mWritten;
        bool mSame;
    };
    const Case cases[] = {
        // Other words and another layout of the same values.
        {"<R> a \"b c\" 2.50 0x0b +O+\n<S n=1 m=x> </S> </R>", "<R>\na \"b c\" 2.5 11 +O+ <S m=\"x\" n=1>\n</S>\n</R>", true},
        {"<R> <F> \"\" </F> </R>", "<R> <F> \"\" </F> </R>", true},
        // The same members in another order are the trees' to tell.
        {"<R> b a </R>", "<R> a b </R>", false},
        {"<R> 1 </R>", "<R> 1 2 </R>", false},
        {"<R> 1 2 </R>", "<R> 1 </R>", false},
        {"<R> 1 </R>", "<R> 1 </R> 2", false},
        {"<R> 1 </R>", "", false},
        {"<R> 1 </R>", "<R> \"1\" </R>", false},
        {"<R> <S n=1> </S> </R>", "<R> <S> </S> </R>", false},
        {"<R> 18446744073709551617 </R>", "<R> 18446744073709551616.0 </R>", false},
        // Written texts that do not read to their end.
        {"<R> 1 </R>", "<R> 1", false},
        {"<R> 1 </R>", "<R> 1 </Q>", false},
        {"<R> 1 </R>", "<R> \"1 </R>", false},
    };
    for (const Case& c : cases) {
        const TextTokens read = Tokens(c.mRead);
        // What follows the record in its file is no part of it.
        TokenReader reader(TokenReader::String, c.mRead + std::string(" <Next> 7 </Next>"));
        EXPECT_EQ(SameTokens(reader, (long long)read.size(), c.mWritten), c.mSame) << c.mRead << " | " << c.mWritten;
        if (c.mSame) {
            EXPECT_TRUE(CompareSections(read, Tokens(c.mWritten)).empty()) << c.mRead;
        }
    }
}

// A section nested 100,000 deep: its comparison holds memory of the order of its tokens
// (within the bound, which values that held the text of what they hold would pass by far)
// and goes down the levels without a call a level.
TEST(TokenDiff, DeepSectionsCompareWithinTheirTokens)
{
    const MemoryBound bound(std::size_t(1) << 30);
    const int depth = 100000;
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i) {
        open += "<D>";
        close += "</D>";
    }
    // Passed over by the write: one difference, the whole nest.
    const TextTokens read = Tokens("<R> 1\n" + open + " x " + close + " </R>");
    std::vector<TokenDifference> differences = CompareSections(read, Tokens("<R> 1 </R>"));
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].mKind, TokenDifference::Dropped);
    EXPECT_EQ(read.at(differences[0].mRead).mLine, 2);
    EXPECT_EQ(differences[0].mCount, std::size_t(2 * depth + 1));
    // Written again with another value at the bottom: that token, and what the write gives there.
    const TextTokens deep = Tokens("<R> " + open + "\n1 " + close + " </R>");
    differences = CompareSections(deep, Tokens("<R> " + open + " 2 " + close + " </R>"));
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].mKind, TokenDifference::Dropped);
    EXPECT_EQ(deep.at(differences[0].mRead).mLine, 2);
    EXPECT_EQ(differences[1].mKind, TokenDifference::Added);
    EXPECT_TRUE(CompareSections(deep, deep).empty());
}
