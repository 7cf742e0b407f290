#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "workspace/wspitem.h"
#include "workspace/wspitemrows.h"
#include "workspace/wspreadnote.h"

#include <functional>
#include <mutex>
#include <string>

class QMenu;

namespace orvane {
class TokenReader;
class TokenWriter;
}

// Base of every collection of workspace items: a one-column model whose rows are the items
// themselves. The pool keeps every name a valid symbol and unique, caches a name-to-row
// index, owns the selection that all its views share, and re-emits the show requests and
// property changes of its items, so that listeners need the pool only.
//
// Subclasses supply the item factory (NewItem) and may narrow ItemCast and ValidNewName.
// A subclass that adds an Insert overload of its own must bring the base forms back into
// scope with `using WspPool::Insert;`, or Insert(int,QString) (row, name) is hidden.
class WspPool : public QAbstractListModel {
    Q_OBJECT

public:
    WspPool(int itemType, QObject* parent = nullptr);
    ~WspPool() override;

    int Size() const { return mRows.Size(); }
    WspItem* At(int row);
    const WspItem* At(int row) const;
    WspItem* At(const QString& name) { return At(Index(name)); }
    int Index(const QString& name) const;
    bool Exists(const QString& name) const { return mSharedNames.contains(name); }
    const QList<WspItem*>& Items() const;
    // The item of that name, for any thread. A worker running Lua looks variables up while
    // the GUI thread changes the pool: it reads an index of its own that the GUI thread
    // updates under a lock with each change, never the model or the name cache.
    WspItem* Find(const QString& name) const;
    QStringList Names() const;
    QStringList SelectedNames() const;
    const QString& SelectedName() const { return mSelectedName; }
    QItemSelectionModel* SelectionModel() const { return mSelectionModel; }
    const QString& FileDir() const { return mFileDir; }
    void FileDir(const QString& dir) { mFileDir = dir; }
    bool Modified() const { return mModified; }
    const QString& Label() const { return mLabel; }
    const QString& Title() const { return mTitle; }
    int ItemType() const { return mItemType; }

    QString UniqueName(const QString& base) const;
    // Why the name cannot be given to a new or renamed item; empty when it can.
    virtual QString NameRefusal(const QString& name) const;

    int Insert(int row, const QString& name);
    int Append(const QString& name) { return Insert(Size(), name); }
    int InsertItem(int row, WspItem* item) { return Insert(row, item); }
    bool RemoveAt(int row);
    bool Erase(const QString& name) { return RemoveAt(Index(name)); }
    bool RenameAt(int row, const QString& name);
    bool Rename(const QString& oldName, const QString& newName) { return RenameAt(Index(oldName), newName); }
    bool Move(int from, int to);
    void Select(const QString& name);

    virtual void Clear();
    // A new default item at the row; the new row, or -1 when refused.
    virtual int Insert(int row);
    virtual int Append() { return Insert(Size()); }
    // A record that the item's reader rejects, or that the pool does not take (its name is
    // in use or no valid name), is kept as read and written back at its place; one whose
    // item's write would not give back what was read is written back as read until the
    // item is changed.
    virtual void Read(orvane::TokenReader& reader, const QString& label = QString());
    virtual void Write(orvane::TokenWriter& writer, const QString& label = QString());
    // What the last read did not take in; emptied by Clear.
    const WspReadNotes& ReadNotes() const { return mReadNotes; }
    // The record kept as read under that name: the name stays taken while it is kept, so
    // that no second item of that name is made beside it. Null when there is none.
    const WspReadNote* KeptRecord(const QString& name) const;
    // The records kept as read by this pool and written back as read: the tokens that
    // stay the file's own after a read.
    QList<const WspReadTokens*> KeptTokens() const;
    // The records of this pool's kind that the tokens hold at any depth, as kept as read
    // elsewhere (inside another record, a section of another owner, a nested pool): their
    // names stay taken. An item made under such a name since the read (a variable that an
    // operation read before the record bound) goes again. Whether one went. Emptied by
    // Clear.
    bool KeepNames(const QList<const WspReadTokens*>& kept);
    // The line of a linked item's record in the file last read; 0 for an item not read or
    // not linked to a file.
    int RecordLine(const QString& name) const { return mRecordLines.value(name); }
    // What a record under that label is called in the notes.
    virtual QString RecordKind(const std::string& label) const;
    virtual void Modified(bool flag);
    virtual WspItem* NewItem();
    virtual WspItem* ItemCast(QObject* object);
    virtual int Insert(int row, WspItem* item);
    virtual int Append(WspItem* item) { return Insert(Size(), item); }
    virtual bool ValidNewName(const QString& name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    // Sorts the rows by what they show, as a list sorts its rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Views remove rows here (a drag that ends in a move, for one): every removal goes
    // through RemoveAt, so that the pool's caches and listeners stay right.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

public slots:
    bool Erase();
    void SaveChanges();
    void SaveAll();
    void LoadAll();
    void ShowItem(const QString& name, bool show);
    void ShowItem(const QString& name) { ShowItem(name, true); }
    void ShowItem(bool show);
    void ShowItem() { ShowItem(true); }
    void StatusMessage(const QString& name, const QString& text);
    virtual void RunContextMenu(const QPoint& pos, const QString& name);
    virtual void RunContextMenu(const QPoint& pos) { RunContextMenu(pos, QString()); }
    virtual void ChildModified(bool flag);
    void EmitNotifySelection();

signals:
    void ShowItemRequest(const QString& name, bool show);
    void NotifyProperties();
    void NotifyModified(bool modified);
    void NotifySelection();
    // A refused change, with the reason.
    void ErrorMessage(const QString& text);
    // An item took a new name; whoever refers to items by name follows it.
    void ItemRenamed(const QString& oldName, const QString& newName);

protected:
    // The pool's context menu for the named item (or for the pool as a whole when no item
    // has that name); RunContextMenu runs it and deletes it.
    QMenu* NewContextMenu(const QString& name);
    void Invalidate();
    void IndexInserted(int row, WspItem* item);
    void ResetHeader();
    // Asks every item to close its window, then stops listening to the items.
    void ReleaseItems();
    // The name carried by the sender's "Item" property; null when there is none.
    QString SenderItemName() const;

    // Reads the record at the reader's position through read, which returns whether the
    // pool took the item. A record that read rejects or the pool does not take is kept
    // before the item row (after one console line for a rejected one); a token that is no
    // record is skipped alone. Only an error the reader cannot recover from passes on.
    bool ReadRecord(orvane::TokenReader& reader, int row, const std::function<bool()>& read, const char* warning);

    // Enters an item into the index that Find reads; null takes the name out.
    void ShareName(const QString& name, WspItem* item);
    // The name now names the item (null: no item any more); an empty name: every name went.
    virtual void NameShared(const QString& name, WspItem* item);

    mutable QList<WspItem*> mItems;
    mutable bool mItemsValid = true;
    // The index of the names, by item: an item knows its row. Only the GUI thread writes
    // it, under the lock, so the GUI thread reads it without; workers read it under the
    // lock. A standard mutex: ThreadSanitizer sees it, and Qt is not built for
    // ThreadSanitizer.
    mutable std::mutex mSharedNamesLock;
    QHash<QString, WspItem*> mSharedNames;
    QItemSelectionModel* mSelectionModel;
    QString mSelectedName;
    QString mLabel;
    int mItemType;
    QString mTitle;
    // What an item is called in messages, with its article.
    QString mItemNoun = QStringLiteral("an item");
    QString mFileDir;
    bool mModified = false;
    // A change of the rows themselves (not of an item) since the pool was saved.
    bool mOwnChange = false;
    bool mChildChanging = false;
    WspReadNotes mReadNotes;
    // The records whose write would not give back what was read, as read: written so
    // until their item is changed.
    QHash<const WspItem*, WspRecordCheck> mAsRead;
    WspReadNotes mKeptElsewhere;
    QHash<QString, int> mRecordLines;
    // The rows that the last read took from records: the rows after them were made since.
    int mRecordRows = 0;

private:
    // The one way rows come and go, so that the item knows its pool.
    void InsertRow(int row, WspItem* item);
    WspItem* TakeRow(int row);
    // Called by the item.
    void ItemChanged(WspItem* item);
    void Forget(WspItem* item);
    void DeleteItems();

    WspItemRows mRows;

    // What an item of the pool emits, relayed as the pool's own (WspItem::EmitProperties and
    // the like).
    friend class WspItem;
    void RelayProperties() { emit NotifyProperties(); }
    void RelayShowItemRequest(const QString& name, bool show) { emit ShowItemRequest(name, show); }
};
