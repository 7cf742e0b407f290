/*
 * Reads and writes a project file as one "Project" token block that holds the registered sections,
 * and records what a read did not take in. Add registers each component's section with its
 * callbacks. Read and Clear drive the owners through those callbacks. Write emits the sections in
 * the order they were added, puts unowned or unknown sections back behind the section they
 * followed, and restores unknown marker attributes and any text after the end. Notes and
 * KeptTokens merge the file's own records with those that each section's callbacks report.
 */
#include "kelprojectfile.h"

#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QFile>

#include <algorithm>

const char* const KelProjectFile::msApplication = "Kelnora";
// Written on every save; Read skips the application and version attributes it finds, so these two
// constants always replace the file's own values.
const char* const KelProjectFile::msVersion = "0.76";

namespace {

const std::string kProject = "Project";

} // namespace

// Keeps NotingSection's notes but replaces its kept-token callback, which would derive the tokens
// from ReadNotes, with the pool's own KeptTokens.
KelProjectSection PoolSection(WspPool* pool)
{
    KelProjectSection section = NotingSection(pool->Label(), pool);
    section.mKeptTokens = [pool] { return pool->KeptTokens(); };
    return section;
}

// A repeated label keeps the earlier section's position in the write order. Its kept tokens are
// dropped so that KeptTokens no longer reports what the new owner now reads.
void KelProjectFile::Add(const KelProjectSection& section)
{
    for (KelProjectSection& present : mSections) {
        if (present.mLabel == section.mLabel) {
            present = section;
            mKept.remove(section.mLabel);
            return;
        }
    }
    mSections.append(section);
}

// Runs backwards over mSections, and sections without mClear are passed over.
void KelProjectFile::Clear()
{
    mKept.clear();
    mNotes.clear();
    mAttributes.clear();
    mAfterEnd.clear();
    for (int i = mSections.size() - 1; i >= 0; --i)
        if (mSections.at(i).mClear)
            mSections.at(i).mClear();
}

int KelProjectFile::IndexOf(const QString& label) const
{
    for (int i = 0; i < mSections.size(); ++i)
        if (mSections.at(i).mLabel == label)
            return i;
    return -1;
}

void KelProjectFile::Read(const QString& fileName)
{
    orvane::TokenReader reader(MokStyle::LfnFromQStr(fileName));
    orvane::Token project;
    reader.ReadBegin(kProject, project);
    if (mSections.isEmpty())
        throw orvane::Exception("KelProjectFile::Read()", "no component reads a project");
    // These are cleared only after the begin marker and the empty check. An exception thrown
    // before this point leaves the previous read's notes, kept tokens and attributes in place.
    mKept.clear();
    mNotes.clear();
    mAttributes.clear();
    mAfterEnd.clear();
    // Attributes of a later version, or of another program, go back on the marker.
    for (const auto& attribute : project.Attributes()) {
        if (attribute.first == "application" || attribute.first == "version")
            continue;
        mAttributes.push_back(attribute);
        WspReadNote note;
        note.mKind = QStringLiteral("attribute");
        note.mName = MokStyle::QStrFromStr(attribute.first);
        note.mLine = 1;
        note.mOutcome = QStringLiteral("on \"Project\", unknown to this version; a save writes it back as it was");
        mNotes.append(note);
    }
    if (reader.ByteOrderMark()) {
        WspReadNote mark;
        mark.mKind = QStringLiteral("byte order mark");
        mark.mName = QStringLiteral("EF BB BF");
        mark.mLine = 1;
        mark.mOutcome = QStringLiteral("passed over; a save writes the file without it");
        mNotes.append(mark);
    }
    // Said once for the file: each name it spoils would only be "no valid name".
    if (const int line = reader.NotUtf8Line()) {
        WspReadNote encoding;
        encoding.mKind = QStringLiteral("file");
        encoding.mName = fileName;
        encoding.mLine = line;
        encoding.mOutcome = QStringLiteral("not UTF-8, first on this line; a name with bytes that are no UTF-8 is no "
                                           "valid name, and its record is kept as read");
        mNotes.append(encoding);
    }
    // The loop stops above index 0. The first section is not cleared here because its own read
    // comes next.
    for (int i = mSections.size() - 1; i > 0; --i)
        if (mSections.at(i).mClear)
            mSections.at(i).mClear();
    // The first section reads its own begin marker, so a file that starts with another
    // section fails right here.
    mSections.first().mRead(reader);
    // Where each section was read, and the section that an unknown one follows.
    QHash<int, int> readAt;
    // The index of the last known section read, 0 before any. Each unknown section is noted with
    // it, so Write puts that section back after this one.
    int place = 0;
    orvane::Token token;
    while (!reader.Eos(kProject)) {
        reader.Peek(token);
        const int line = reader.Line();
        if (!token.IsBegin()) {
            reader.Get(token);
            mNotes.append(WspSkippedToken(token, line));
            continue;
        }
        const int index = IndexOf(MokStyle::QStrFromStr(token.StringValue()));
        // Index 0 is the first section repeated and -1 is an unknown label. Both go to the else
        // branch and are kept where they stood.
        if (index > 0) {
            if (readAt.contains(index)) {
                WspReadNote replaced;
                replaced.mKind = QStringLiteral("section");
                replaced.mName = mSections.at(index).mLabel;
                replaced.mLine = readAt.value(index);
                replaced.mOutcome = QStringLiteral("replaced by the section at line %1; a save drops it").arg(line);
                mNotes.append(replaced);
            }
            if (mSections.at(index).mRead)
                mSections.at(index).mRead(reader);
            else
                mKept.insert(mSections.at(index).mLabel, WspReadWhole(reader));
            readAt.insert(index, line);
            place = index;
        } else {
            mNotes.append(WspKeptNote(QStringLiteral("section"), line, place, WspReadWhole(reader)));
            mNotes.last().mDir = DirectoryOf(reader.FileName());
        }
    }
    reader.ReadEnd(kProject);
    // What follows the project's end no reader takes in, damaged or not: named, and written
    // back behind the end as it stands.
    QFile file(fileName);
    // Reopens the file at the reader's position behind the end marker. If the open or the seek
    // fails, the tail is empty and is treated as nothing after the end.
    const QByteArray tail =
        file.open(QIODevice::ReadOnly) && file.seek(qint64(reader.Tell().mPos)) ? file.readAll() : QByteArray();
    const std::string_view rest(tail.constData(), std::size_t(tail.size()));
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return;
    // Trailing whitespace is trimmed and leading whitespace is kept. Write strips the leading
    // part, so "\n\n  foo \n" is stored as "\n\n  foo" and written as "foo".
    mAfterEnd = std::string(rest.substr(0, rest.find_last_not_of(" \t\r\n") + 1));
    WspReadNote after;
    after.mKind = QStringLiteral("text");
    after.mLine = reader.Line() + int(std::count(rest.begin(), rest.begin() + first, '\n'));
    try {
        if (reader.Peek(token))
            after = WspSkippedToken(token, reader.Line());
        else
            after.mName = MokStyle::QStrFromStr(std::string(rest.substr(first, rest.find('\n', first) - first))).trimmed();
    } catch (const orvane::Exception& exception) {
        // Damaged beyond the end (a 0 byte, an unterminated string): named by the fault.
        after.mName = MokStyle::QStrFromStr(exception.Message()).trimmed();
    }
    // Set after the branches because WspSkippedToken replaces the whole note.
    after.mOutcome = QStringLiteral("after the end of \"Project\"; a save writes it back, and what follows it, as it was");
    mNotes.append(after);
}

WspReadNotes KelProjectFile::Notes() const
{
    // What the box tells, without the tokens a kept record holds: a deep one's are many.
    WspReadNotes notes;
    const auto tell = [&notes](const WspReadNotes& from) {
        for (const WspReadNote& note : from) {
            WspReadNote told;
            told.mKind = note.mKind;
            told.mName = note.mName;
            told.mLine = note.mLine;
            told.mOutcome = note.mOutcome;
            told.mReason = note.mReason;
            told.mPlace = note.mPlace;
            notes.append(told);
        }
    };
    tell(mNotes);
    for (const KelProjectSection& section : mSections)
        if (section.mNotes)
            tell(section.mNotes());
    // The stable sort keeps the file's own notes ahead of section notes on the same line and keeps
    // read order within each.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const WspReadNote& a, const WspReadNote& b) { return a.mLine < b.mLine; });
    return notes;
}

// The pointers into mKept follow QHash rules: they hold only until mKept changes, which Add, Clear
// and Read do.
QList<const WspReadTokens*> KelProjectFile::KeptTokens() const
{
    QList<const WspReadTokens*> kept = WspKeptTokens(mNotes);
    for (auto it = mKept.cbegin(); it != mKept.cend(); ++it)
        kept.append(&it.value());
    for (const KelProjectSection& section : mSections)
        if (section.mKeptTokens)
            kept += section.mKeptTokens();
    return kept;
}

void KelProjectFile::Write(const QString& fileName)
{
    orvane::TokenWriter writer(MokStyle::LfnFromQStr(fileName));
    orvane::Token begin;
    begin.SetBegin(kProject);
    begin.InsAttributeString("application", msApplication);
    begin.InsAttributeString("version", msVersion);
    // Unknown attributes follow application and version, in the order they were read.
    for (const auto& attribute : mAttributes)
        begin.InsAttributeString(attribute.first, attribute.second);
    writer.Write(begin);
    for (int i = 0; i < mSections.size(); ++i) {
        const KelProjectSection& section = mSections.at(i);
        if (section.mNewLine)
            writer.WriteString("\n");
        // An owner's write wins, then the tokens kept as read, then an empty section when mAlways
        // is set; otherwise nothing is written.
        if (section.mWrite) {
            section.mWrite(writer);
        } else if (mKept.contains(section.mLabel)) {
            WspWriteTokens(writer, mKept.value(section.mLabel));
        } else if (section.mAlways) {
            writer.WriteBegin(MokStyle::StrFromQStr(section.mLabel));
            writer.WriteEnd(MokStyle::StrFromQStr(section.mLabel));
        }
        for (const WspReadNote& note : mNotes) {
            // Kept sections go behind the section whose index they recorded, so those with place 0
            // follow the first section.
            if (note.Kept() && note.mPlace == i) {
                writer.WriteString("\n");
                WspWriteKept(writer, {note}, i);
            }
        }
    }
    writer.WriteEnd(kProject);
    if (!mAfterEnd.empty())
        writer.WriteText(std::string_view(mAfterEnd).substr(mAfterEnd.find_first_not_of(" \t\r\n")));
    writer.Close();
}
