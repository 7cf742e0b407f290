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
    for (WspItem* item : Items())
        item->Write(writer, QString());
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
        const int level = reader.Level();
        const long long consumed = reader.Consumed();
        try {
            item->Read(reader, QString());
        } catch (const orvane::Exception&) {
            // A reader that failed after its whole record leaves the next one alone.
            // Otherwise Recover always consumes a token, so a reader that failed without
            // reading anything cannot make this loop meet the same token again.
            const bool pastRecord = reader.Level() == level && reader.Consumed() > consumed;
            if (!pastRecord && !reader.Recover(level))
                throw;
            orvane::Warning("WspPool::Read(): ignoring invalid variable");
            continue;
        }
        WspItem* candidate = item.release();
        const int row = Append(candidate);
        if (row < 0 || At(row) != candidate)
            delete candidate;
    }
    reader.ReadEnd(section);
    blocker.unblock();
    beginResetModel();
    endResetModel();
    emit NotifyProperties();
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        if (item->Shown())
            item->ShowItem(true);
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
