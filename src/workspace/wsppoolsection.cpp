// A pool as one token section (a begin marker with the pool's label, one record an item,
// the end marker), and the bulk load and save of the items' own files.
#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QSignalBlocker>

#include <memory>

void WspPool::Write(orvane::TokenWriter& writer, const QString& label)
{
    const std::string section = MokStyle::StrFromQStr(label.isEmpty() ? mLabel : label);
    mFileDir = DirectoryOf(writer.FileName());
    writer.WriteBegin(section);
    const QList<WspItem*> items = Items();
    for (int row = 0; row < items.size(); ++row) {
        WspWriteKept(writer, mReadNotes, row);
        WspItem* item = items.at(row);
        WspWriteChecked(writer, mAsRead.value(item), [item](orvane::TokenWriter& out) { item->Write(out, QString()); });
    }
    // Records kept behind rows that are gone since stay behind the last one.
    for (int row = items.size(); !mReadNotes.isEmpty() && row <= mReadNotes.last().mPlace; ++row)
        WspWriteKept(writer, mReadNotes, row);
    writer.WriteEnd(section);
}

void WspPool::Read(orvane::TokenReader& reader, const QString& label)
{
    const std::string section = MokStyle::StrFromQStr(label.isEmpty() ? mLabel : label);
    Clear();
    QSignalBlocker blocker(this);
    mFileDir = DirectoryOf(reader.FileName());
    reader.ReadBegin(section);
    while (!reader.Eos(section)) {
        std::unique_ptr<WspItem> item(NewItem());
        if (!item)
            throw orvane::Exception("WspPool::Read()", "this pool cannot hold the records of \"" +
                                                           section + "\"");
        const int line = reader.Line();
        ReadRecord(
            reader, Size(),
            [&] {
                item->Read(reader, QString());
                WspItem* candidate = item.release();
                const int row = Append(candidate);
                if (row < 0 || At(row) != candidate) {
                    delete candidate;
                    return false;
                }
                // Only a linked file can fail after the read, and its note names the line.
                if (candidate->HasFile())
                    mRecordLines.insert(candidate->Name(), line);
                return true;
            },
            "WspPool::Read(): ignoring invalid variable");
    }
    reader.ReadEnd(section);
    mRecordRows = Size();
    blocker.unblock();
    beginResetModel();
    endResetModel();
    emit NotifyProperties();
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        if (item->Shown())
            item->ShowItem(true);
}

QString WspPool::RecordKind(const std::string&) const
{
    return QStringLiteral("section");
}

bool WspPool::ReadRecord(orvane::TokenReader& reader, int row, const std::function<bool()>& read, const char* warning)
{
    const orvane::TokenReader::Position start = reader.Tell();
    const int level = reader.Level();
    const long long consumed = reader.Consumed();
    const int line = reader.Line();
    QString outcome = QString::fromLatin1(kWspKeptOutcome);
    QString reason;
    try {
        // A record whose write does not give back what was read is written back as read
        // until the item is changed.
        bool taken = false;
        WspRecordCheck check = WspReadChecked(
            reader, [&] { taken = read(); },
            [&](orvane::TokenWriter& writer) {
                if (taken)
                    At(row)->Write(writer, QString());
            },
            start.mPeeked ? RecordKind(start.mPeek.StringValue()) : QStringLiteral("record"),
            [&] { return taken ? At(row)->Name() : QString(); });
        if (taken) {
            mReadNotes += check.mNotes;
            check.mNotes.clear();
            // Moved in: a deep record's tokens are not copied.
            if (!check.mAsRead.empty())
                mAsRead[At(row)] = std::move(check);
            return true;
        }
        outcome = QStringLiteral("its name is in use or no valid name; a save writes it back as it was");
    } catch (const orvane::Exception& exception) {
        reason = MokStyle::QStrFromStr(exception.Message());
        // A reader that failed after its whole record leaves the next one alone.
        // Otherwise Recover always consumes a token, so a reader that failed without
        // reading anything cannot make this loop meet the same token again.
        const bool pastRecord = reader.Level() == level && reader.Consumed() > consumed;
        if (!pastRecord && !reader.Recover(level)) {
            // A fault of the file itself where the reader stopped (a 0 byte, an unterminated
            // string) is the cause to name, not what the record's reader made of it.
            reader.Peek();
            throw;
        }
        orvane::Warning(warning);
    }
    // The record once more, token by token, as it stands in the file.
    const long long end = reader.Consumed();
    reader.Seek(start);
    WspReadTokens tokens;
    tokens.reserve(std::size_t(end - start.mConsumed));
    tokens.push_back(WspGetToken(reader));
    if (!tokens.front().mToken.IsBegin()) {
        mReadNotes.append(WspSkippedToken(tokens.front().mToken, line));
        return false;
    }
    while (reader.Consumed() < end)
        tokens.push_back(WspGetToken(reader));
    const QString kind = RecordKind(tokens.front().mToken.StringValue());
    WspReadNote note = WspKeptNote(kind, line, row, std::move(tokens));
    note.mDir = DirectoryOf(reader.FileName());
    note.mOutcome = outcome;
    note.mReason = reason;
    mReadNotes.append(WspReadNote());
    mReadNotes.last() = std::move(note);
    return false;
}

QList<const WspReadTokens*> WspPool::KeptTokens() const
{
    QList<const WspReadTokens*> kept = WspKeptTokens(mReadNotes);
    for (const WspRecordCheck& check : mAsRead)
        kept.append(&check.mAsRead);
    return kept;
}

bool WspPool::KeepNames(const QList<const WspReadTokens*>& kept)
{
    for (const WspReadTokens* tokens : kept) {
        for (std::size_t i = 0; i + 1 < tokens->size(); ++i) {
            const WspReadToken& marker = tokens->at(i);
            if (!marker.mToken.IsBegin() || !tokens->at(i + 1).mToken.IsString())
                continue;
            const QString kind = RecordKind(marker.mToken.StringValue());
            if (kind == QLatin1String("section"))
                continue;
            const QString name = MokStyle::QStrFromStr(tokens->at(i + 1).mToken.StringValue());
            const int row = Index(name);
            if ((row >= 0 && row < mRecordRows) || KeptRecord(name))
                continue;
            // Its marker and name hold the name; the record is written back by its keeper.
            WspReadNote note = WspKeptNote(kind, marker.mLine, 0, {marker, tokens->at(i + 1)});
            note.mOutcome = QStringLiteral("kept as read inside another record or section");
            mKeptElsewhere.append(note);
        }
    }
    bool removed = false;
    for (const WspReadNotes* notes : {&mReadNotes, &mKeptElsewhere}) {
        for (const WspReadNote& note : *notes) {
            const int row = note.Kept() && note.mKind != QLatin1String("section") ? Index(note.mName) : -1;
            if (row >= mRecordRows && RemoveAt(row))
                removed = true;
        }
    }
    return removed;
}

void WspPool::LoadAll()
{
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        item->Load();
}

void WspPool::SaveAll()
{
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        item->Save();
}

void WspPool::SaveChanges()
{
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        if (item->Modified())
            item->Save();
}
