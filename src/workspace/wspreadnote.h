#pragma once

#include "orvane/base/token.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace orvane {
class TokenReader;
class TokenWriter;
} // namespace orvane

// A token as read, with its text in the file: what is kept is written back in the very
// words it was read in ("three" stays quoted, 0x0b hexadecimal, 2.50 as it was).
struct WspReadToken {
    orvane::Token mToken;
    std::string mText;
};
using WspReadTokens = std::vector<WspReadToken>;
// The next token of the reader with its text.
WspReadToken WspGetToken(orvane::TokenReader& reader);

// A record, section or token of a project file that its reader did not take in as it
// stood: what it is, its line, and what a save does with it. A kept one holds its tokens
// as read, and the save writes them back at its place. The end of an open lists them.
struct WspReadNote {
    // "variable", "function", "operation", "section" or "token".
    QString mKind;
    QString mName;
    int mLine = 0;
    QString mOutcome;
    // Why the record's reader refused it; empty when it did not.
    QString mReason;
    // Kept: the tokens, begin marker to end marker.
    WspReadTokens mTokens;
    // Kept: the row of the owner's items, or the section, before which it stood.
    int mPlace = 0;

    bool Kept() const { return !mTokens.empty(); }
    // "line 12: variable "Plant": <outcome>"
    QString Text() const;
};
using WspReadNotes = QList<WspReadNote>;

// What a save does with a kept record, and with a skipped one.
extern const char* const kWspKeptOutcome;
extern const char* const kWspSkippedOutcome;

// A note keeping the tokens of a record as read, named by the string that follows its
// begin marker (else by its label).
WspReadNote WspKeptNote(const QString& kind, int line, int place, WspReadTokens tokens);
// A note of a token that stood where a record or section begins: skipped alone.
WspReadNote WspSkippedToken(const orvane::Token& token, int line);
// The section at the reader's position, from its begin marker to its end marker.
WspReadTokens WspReadWhole(orvane::TokenReader& reader);
// Tokens as they were read, in their own words, each marker on a line of its own and every
// line indented as deep as the first: the text grows with the number of tokens, not with
// their nesting.
void WspWriteTokens(orvane::TokenWriter& writer, const WspReadTokens& tokens);
// Reads the section at the reader's position through read, then keeps what of it the
// owner's write would not give back: each outermost section inside it whose label
// write gives fewer times and that holds more than empty strings, as a kept note of that
// place with its line and the outcome; and names each token right inside it that write
// does not give again (an option it does not know, a stray number) as skipped.
// write must have no other effect than writing.
WspReadNotes WspReadChecked(orvane::TokenReader& reader, const std::function<void()>& read,
                            const std::function<void(orvane::TokenWriter&)>& write, const QString& outcome,
                            int place);
// The kept notes of that place, in the order they were read.
void WspWriteKept(orvane::TokenWriter& writer, const WspReadNotes& notes, int place);
