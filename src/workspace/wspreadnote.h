#pragma once

#include "orvane/base/token.h"
#include "orvane/base/tokendiff.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace orvane {
class TokenReader;
class TokenWriter;
} // namespace orvane

// A token as read, with its text in the file and its line: what is kept is written back in
// the very words it was read in ("three" stays quoted, 0x0b hexadecimal, 2.50 as it was).
using WspReadToken = orvane::TextToken;
using WspReadTokens = orvane::TextTokens;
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
    // Kept: the folder of the file it was read from, against which its own link resolves;
    // empty for a record that holds none.
    QString mDir;

    bool Kept() const { return !mTokens.empty(); }
    // "line 12: variable "Plant": <outcome>"
    QString Text() const;
};
using WspReadNotes = QList<WspReadNote>;

// The tokens of the kept ones among the notes.
QList<const WspReadTokens*> WspKeptTokens(const WspReadNotes& notes);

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
// Read from a file in the folder from, a record's own link (a variable's "File", the
// simulator's "DevFile") is written for the folder of the writer's file: the project moved
// with Save As is no change of the record.
void WspWriteTokens(orvane::TokenWriter& writer, const WspReadTokens& tokens, const QString& from = QString());
// What the check of a record found: the notes for the box, and the record's tokens as
// read when its write does not give them back (none when it does).
struct WspRecordCheck {
    WspReadNotes mNotes;
    WspReadTokens mAsRead;
    // What the write gave: while it gives the same, the owner is unchanged since the read.
    std::string mWritten;
    // The file read, under whose name the write gave it: links compare as they were read.
    std::string mFileName;
};
// Writes what write gives, or the record as read while write gives what it gave at the read.
void WspWriteChecked(orvane::TokenWriter& writer, const WspRecordCheck& check,
                     const std::function<void(orvane::TokenWriter&)>& write);
extern const char* const kWspAsReadOutcome;
// Reads the record at the reader's position through read, then compares what write gives
// with the tokens read, by value and with the members of each section in any order. Where
// they differ, the record is to be written back as read until its owner changes it: one
// note names the record (kind, name() after the read), its line and the first token that
// differs, and one note each names what its reader did not take in (a stray token, tokens
// of one line together, a section given twice with the line of the one read, a section
// passed over). write must have no other effect than writing.
WspRecordCheck WspReadChecked(orvane::TokenReader& reader, const std::function<void()>& read,
                              const std::function<void(orvane::TokenWriter&)>& write, const QString& kind,
                              const std::function<QString()>& name);
// The kept notes of that place, in the order they were read.
void WspWriteKept(orvane::TokenWriter& writer, const WspReadNotes& notes, int place);
