/*
 * Makes the notes a project file's readers leave for records they did not take in as they stood,
 * and writes kept records back into a save. WspKeptNote and WspSkippedToken build notes,
 * WspReadWhole gathers a section so it can be kept, and WspWriteTokens and WspWriteKept put kept
 * tokens back, rewriting a variable's "File" or the simulator's "DevFile" link when the file is
 * written into another folder. WspReadChecked reads a record through its reader, writes it into a
 * string through its writer and compares the two. Where they differ, it returns notes and the
 * tokens as read. WspWriteChecked later writes those tokens back for as long as the owner's write
 * still gives the string it gave at the read.
 */
#include "workspace/wspreadnote.h"

#include "workspace/wspitem.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QDir>

#include <algorithm>

const char* const kWspKeptOutcome = "not read; a save writes it back as it was";
const char* const kWspSkippedOutcome = "skipped; a save drops it";
const char* const kWspAsReadOutcome = "a save writes it back as it was read until it is changed";

QString WspReadNote::Text() const
{
    // The line fills %1, then kind, name and outcome go in through one multi-argument arg(), so a
    // "%2" inside a name or outcome is not taken for a placeholder.
    return QStringLiteral("line %1: %2 \"%3\": %4").arg(mLine).arg(mKind, mName, mOutcome);
}

// The pointers point into the notes' own token lists, so they hold only while that list lives on
// unchanged.
QList<const WspReadTokens*> WspKeptTokens(const WspReadNotes& notes)
{
    QList<const WspReadTokens*> kept;
    for (const WspReadNote& note : notes)
        if (note.Kept())
            kept.append(&note.mTokens);
    return kept;
}

WspReadToken WspGetToken(orvane::TokenReader& reader)
{
    WspReadToken token;
    orvane::GetTextToken(reader, token);
    return token;
}

WspReadNote WspKeptNote(const QString& kind, int line, int place, WspReadTokens tokens)
{
    WspReadNote note;
    note.mKind = kind;
    note.mLine = line;
    note.mPlace = place;
    note.mOutcome = QString::fromLatin1(kWspKeptOutcome);
    // A record is named by the string after its label: tokens beginning with a "Variable" begin
    // marker followed by "Plant" name it Plant. A section, or a record whose second token is no
    // string, is named by its label. tokens must hold at least the begin marker.
    const bool named = kind != QLatin1String("section") && tokens.size() > 1 && tokens.at(1).mToken.IsString();
    note.mName = MokStyle::QStrFromStr(tokens.at(named ? 1 : 0).mToken.StringValue());
    note.mTokens = std::move(tokens);
    return note;
}

WspReadNote WspSkippedToken(const orvane::Token& token, int line)
{
    WspReadNote note;
    note.mKind = QStringLiteral("token");
    note.mName = MokStyle::QStrFromStr(token.Str());
    note.mLine = line;
    note.mOutcome = QString::fromLatin1(kWspSkippedOutcome);
    return note;
}

// The first token is taken even when it opens nothing; when it leaves the level where it was, that
// one token is all that is returned.
WspReadTokens WspReadWhole(orvane::TokenReader& reader)
{
    WspReadTokens tokens;
    const int level = reader.Level();
    do {
        tokens.push_back(WspGetToken(reader));
    } while (reader.Level() > level);
    return tokens;
}

namespace {

// Whether the section open last holds a link: a variable's "File", the simulator's "DevFile".
bool InLink(const std::vector<std::string>& open)
{
    const std::size_t n = open.size();
    return n >= 2 && ((open[n - 1] == "File" && open[n - 2] == "Variable") ||
                      (open[n - 1] == "DevFile" && open[n - 2] == "Simulator"));
}

} // namespace

void WspWriteTokens(orvane::TokenWriter& writer, const WspReadTokens& tokens, const QString& from)
{
    // to stays empty when the reading folder is unknown or there is nothing to write, so moved is
    // false and every token goes out in its own text.
    const QString to = from.isEmpty() || tokens.empty() ? QString() : DirectoryOf(writer.FileName());
    const bool moved = !to.isEmpty() && to != from;
    // The labels of the sections open, while links are rewritten.
    std::vector<std::string> open;
    // open is pushed and popped only while moved, the one case where links need their context.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const WspReadToken& token = tokens[i];
        const bool marker = token.mToken.IsBegin() || token.mToken.IsEnd();
        // At the level where the tokens begin.
        if (marker)
            writer.WriteString("\n");
        // A link is the token right after a begin marker whose section sits in Variable/File or
        // Simulator/DevFile. Because open is pushed after a marker is written, at the token after
        // begin "File" it already reads [Variable, File].
        const bool link = moved && i > 0 && tokens[i - 1].mToken.IsBegin() && InLink(open);
        if (link && token.mToken.IsString() && !token.mToken.StringValue().empty()) {
            // The file it names from where it was read, named from where it is written.
            const QString text = MokStyle::QStrFromStr(token.mToken.StringValue());
            // A relative name is made absolute against the folder it was read from and then named
            // again for the new folder by LinkText; an empty name is written unchanged.
            writer.WriteString(MokStyle::StrFromQStr(LinkText(to, QDir(from).absoluteFilePath(text), text)));
        } else {
            writer.WriteText(token.mText);
        }
        if (moved && token.mToken.IsBegin())
            open.push_back(token.mToken.StringValue());
        else if (moved && token.mToken.IsEnd() && !open.empty())
            open.pop_back();
        if (marker)
            writer.WriteString("\n");
    }
}

// Only kept notes of the given place are written, so each note is written once, at the row or
// section it stood before when read.
void WspWriteKept(orvane::TokenWriter& writer, const WspReadNotes& notes, int place)
{
    for (const WspReadNote& note : notes)
        if (note.Kept() && note.mPlace == place)
            WspWriteTokens(writer, note.mTokens, note.mDir);
}

namespace {

// A number in the file's own words: one beyond its field reads as another.
QString Shown(const WspReadToken& token)
{
    // Integers and strings show their value, while floats show their text as read, so 2.50 is
    // named as it stands in the file.
    return MokStyle::QStrFromStr(token.mToken.IsFloat() ? token.mText : token.mToken.Str());
}

QString Described(const WspReadTokens& tokens, const orvane::TokenDifference& difference)
{
    const orvane::Token& token = tokens.at(difference.mRead).mToken;
    const QString label = MokStyle::QStrFromStr(token.StringValue());
    if (token.IsBegin())
        return QStringLiteral("section \"%1\"").arg(label);
    return QStringLiteral("token \"%1\"").arg(Shown(tokens.at(difference.mRead)));
}

} // namespace

WspRecordCheck WspReadChecked(orvane::TokenReader& reader, const std::function<void()>& read,
                              const std::function<void(orvane::TokenWriter&)>& write, const QString& kind,
                              const std::function<QString()>& name)
{
    // The two positions bracket the record, so it can be compared and read again, and the reader
    // is left after it.
    const orvane::TokenReader::Position start = reader.Tell();
    read();
    const orvane::TokenReader::Position end = reader.Tell();
    // Under the file's name: a linked file's name is written relative to the project.
    orvane::TokenWriter writer(orvane::TokenWriter::String, reader.FileName());
    write(writer);
    WspRecordCheck check;
    // Mostly the write gives the record token by token: then no tree of either is needed.
    reader.Seek(start);
    // The fast path compares the read tokens with the written string directly; the reader is put
    // back at the end either way.
    const bool same = orvane::SameTokens(reader, end.mConsumed, writer.Str());
    reader.Seek(end);
    if (same)
        return check;
    // Only on a difference are both sides tokenized: the write's string is read again and the
    // record's tokens are read a second time from start.
    WspReadTokens written;
    orvane::TokenReader again(orvane::TokenReader::String, writer.Str());
    for (WspReadToken token; orvane::GetTextToken(again, token);)
        written.push_back(token);
    reader.Seek(start);
    WspReadTokens tokens;
    tokens.reserve(std::size_t(end.mConsumed - start.mConsumed));
    while (reader.Consumed() < end.mConsumed)
        tokens.push_back(WspGetToken(reader));
    reader.Seek(end);

    // What the write adds (a default, a name attribute) loses nothing of what was read.
    std::vector<orvane::TokenDifference> differences = orvane::CompareSections(tokens, written);
    differences.erase(std::remove_if(differences.begin(), differences.end(),
                                     [](const orvane::TokenDifference& difference) {
                                         return difference.mKind == orvane::TokenDifference::Added;
                                     }),
                      differences.end());
    // With nothing read, there is no line to report, so no notes are made.
    if (differences.empty() || tokens.empty())
        return check;
    // Sorting by read position makes the first note name the earliest difference and lets
    // neighbouring stray tokens of one line merge; stable keeps ties in the compare's order.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const orvane::TokenDifference& a, const orvane::TokenDifference& b) { return a.mRead < b.mRead; });
    // name() is asked only now, after read() has run, so it gives the name the record took.
    const QString record = name();
    WspReadNote note;
    note.mKind = kind;
    note.mName = record;
    note.mLine = tokens.front().mLine;
    note.mOutcome = QStringLiteral("differs from what a save writes, first at line %1: %2; %3")
                        .arg(tokens.at(differences.front().mRead).mLine)
                        .arg(Described(tokens, differences.front()), QString::fromLatin1(kWspAsReadOutcome));
    check.mNotes.append(note);
    const QString in = QStringLiteral("%1 \"%2\"").arg(kind, record);
    // This exact outcome text also marks the notes that stray tokens may join.
    const QString kept = QStringLiteral("not read as it stands into %1; a save writes it back with the record until that is changed").arg(in);
    for (const orvane::TokenDifference& difference : differences) {
        const WspReadToken& token = tokens.at(difference.mRead);
        if (!token.mToken.IsBegin()) {
            // Stray tokens of one line share a line of the box.
            const QString text = Shown(token);
            WspReadNote& last = check.mNotes.last();
            if (last.mLine == token.mLine && last.mKind.startsWith(QLatin1String("token")) && last.mOutcome == kept) {
                last.mKind = QStringLiteral("tokens");
                last.mName += ' ' + text;
                continue;
            }
            WspReadNote stray = WspSkippedToken(token.mToken, token.mLine);
            stray.mName = text;
            stray.mOutcome = kept;
            check.mNotes.append(stray);
            continue;
        }
        WspReadNote section;
        section.mKind = QStringLiteral("section");
        section.mName = MokStyle::QStrFromStr(token.mToken.StringValue());
        section.mLine = token.mLine;
        section.mOutcome = kept;
        // For a section given twice, mOther is the index of the copy that was read, when it lies
        // within the record's tokens.
        if (difference.mKind == orvane::TokenDifference::Twice) {
            section.mOutcome =
                difference.mOther < tokens.size()
                    ? QStringLiteral("given twice in %1, the one at line %2 is read; a save writes both back with the "
                                     "record until it is changed")
                          .arg(in)
                          .arg(tokens.at(difference.mOther).mLine)
                    : QStringLiteral("given twice in %1; a save writes both back with the record until it is changed")
                          .arg(in);
        }
        check.mNotes.append(section);
    }
    // The tokens as read, the written string and the file name together let WspWriteChecked tell
    // later whether the owner changed.
    check.mAsRead = std::move(tokens);
    check.mWritten = writer.Str();
    check.mFileName = reader.FileName();
    return check;
}

void WspWriteChecked(orvane::TokenWriter& writer, const WspRecordCheck& check,
                     const std::function<void(orvane::TokenWriter&)>& write)
{
    if (!check.mAsRead.empty()) {
        // Changed in any way (by the user, or by a rename it follows), the owner's own write.
        // Written as into the file it was read from: a save into another folder is no change.
        const std::string read = check.mFileName.empty() ? writer.FileName() : check.mFileName;
        orvane::TokenWriter probe(orvane::TokenWriter::String, read);
        write(probe);
        // An equal probe means the owner is unchanged since the read, so the record goes out as
        // read, with links resolved from the folder of that file.
        if (probe.Str() == check.mWritten) {
            WspWriteTokens(writer, check.mAsRead, DirectoryOf(read));
            return;
        }
    }
    write(writer);
}
