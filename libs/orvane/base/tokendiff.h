#pragma once

#include "token.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TokenReader;

// A token as it stood in a text: its value, its own words there ("three" with its quotes,
// 0x0b in hexadecimal) and its line.
struct TextToken {
    Token mToken;
    std::string mText;
    int mLine = 0;
};
using TextTokens = std::vector<TextToken>;

// The next token of the reader with its text and line; false at the end of input at level 0.
bool GetTextToken(TokenReader& reader, TextToken& token);

// The value of a token, as a key that two tokens share exactly when they mean the same:
// strings by their bytes, options by their names, markers by label and attributes in any
// order, and numbers by the exact value of their words: 2.50 is 2.5 and 1 is 1.0, 0x0b
// is 11, -0 is 0, while 18446744073709551617 is not the float 18446744073709551616.0 it
// reads as.
std::string TokenValue(const Token& token, std::string_view text);

// Where a text read and the text written of it differ. Both hold one section each (a
// begin marker, what it holds, its end marker), compared by value with the members of
// every section in any order: a set written sorted, or sections written in another order,
// are no difference, sections pair by label, and a section of nothing but markers and empty
// strings that the written text drops loses nothing; the two sections themselves pair
// whatever their labels. mRead indexes the token of the read text
// that the difference stands at: the begin marker of a whole section (or of one whose
// marker the written text gives without an attribute it had, or with another value of it),
// or the end marker of the section that the written text gives more in.
struct TokenDifference {
    enum Kind {
        // A token or a section that the written text does not give; a marker's attribute.
        Dropped,
        // A section given more times than the written text gives it, which gives it once at
        // most; mOther indexes the one of its label that the written text gives, when there
        // is one.
        Twice,
        // The written text gives more in the section that ends at mRead.
        Added,
    };
    Kind mKind = Dropped;
    std::size_t mRead = 0;
    std::size_t mOther = std::size_t(-1);
    // The tokens of the read text that the difference covers.
    std::size_t mCount = 1;
};
std::vector<TokenDifference> CompareSections(const TextTokens& read, const TextTokens& written);

// Whether the tokens that read gives until it has consumed until tokens in all are those of
// the text written, one by one and by value (the same words, else the same TokenValue):
// then CompareSections finds no difference between them. It reads no more than both take
// to tell, and leaves read wherever it stopped. Most records are written back token by
// token as they were read, which this tells without a tree of either text.
bool SameTokens(TokenReader& read, long long until, const std::string& written);

} // namespace orvane
