/*
 * Serves a pool of items as a one-column Qt list model. The items sit in WspItemRows, alongside a
 * mutex-guarded name-to-item map, a lazily rebuilt item list, a selection model and the modified
 * state. Insert, RemoveAt, RenameAt and Move change rows through InsertRow and TakeRow, which wrap
 * the model's row signals and set each item's pool. They then bring the name map and cached list
 * in step, mark the pool modified, emit NotifyProperties and end in EmitNotifySelection, as the
 * selection model's own signals do. Drops only move rows and mark the pool modified.
 */
#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"

#include <QDataStream>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {
// The MIME type under which mimeData writes, and dropMimeData reads, a QDataStream of item names.
const char* const kNameListType = "application/vnd.text.list";
// Numbered candidates tried in order before random ones, and random ones tried before
// UniqueName gives up.
const int kNumberedNames = 199;
const int kRandomNames = 1000;
}

WspPool::WspPool(int itemType, QObject* parent)
    : QAbstractListModel(parent), mItemType(itemType)
{
    ResetHeader();
    // The pool owns its selection model; both of its change signals lead to EmitNotifySelection,
    // which recomputes mSelectedName.
    mSelectionModel = new QItemSelectionModel(this, this);
    connect(mSelectionModel, &QItemSelectionModel::currentChanged, this, &WspPool::EmitNotifySelection);
    connect(mSelectionModel, &QItemSelectionModel::selectionChanged, this, &WspPool::EmitNotifySelection);
}

WspPool::~WspPool()
{
    // Items are hidden and cut loose while signals still flow; only then is the pool silenced for
    // the deletions.
    ReleaseItems();
    // Nobody listens to a pool that is going.
    blockSignals(true);
    DeleteItems();
}

void WspPool::DeleteItems()
{
    // TakeAll empties the rows before any delete, and a cleared mPool leaves each item without a
    // pool while it goes; the name map and cached list are not touched here.
    for (WspItem* item : mRows.TakeAll()) {
        item->mPool = nullptr;
        delete item;
    }
}

void WspPool::ReleaseItems()
{
    // The loops run over a snapshot, so changes to the cached list during hiding leave them alone;
    // every item is hidden before any is disconnected.
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        item->ShowItem(false);
    for (WspItem* item : items)
        item->disconnect(this);
}

void WspPool::ResetHeader()
{
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

int WspPool::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRows.Size();
}

QVariant WspPool::data(const QModelIndex& index, int role) const
{
    const WspItem* item = index.isValid() ? At(index.row()) : nullptr;
    return item ? item->data(role) : QVariant();
}

bool WspPool::setData(const QModelIndex& index, const QVariant& value, int role)
{
    WspItem* item = index.isValid() ? At(index.row()) : nullptr;
    if (!item)
        return false;
    item->setData(value, role);
    return true;
}

// Rows are dropped before a row or at the end of the pool.
Qt::ItemFlags WspPool::flags(const QModelIndex& index) const
{
    const WspItem* item = index.isValid() ? At(index.row()) : nullptr;
    return item ? item->Flags() : Qt::ItemIsDropEnabled;
}

QVariant WspPool::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return mTitle;
    return QAbstractListModel::headerData(section, orientation, role);
}

void WspPool::InsertRow(int row, WspItem* item)
{
    beginInsertRows(QModelIndex(), row, row);
    mRows.Insert(row, item);
    item->mPool = this;
    endInsertRows();
}

WspItem* WspPool::TakeRow(int row)
{
    // row must be a valid row, since the item taken is used at once.
    beginRemoveRows(QModelIndex(), row, row);
    WspItem* item = mRows.Take(row);
    item->mPool = nullptr;
    endRemoveRows();
    return item;
}

void WspPool::ItemChanged(WspItem* item)
{
    const int row = mRows.Row(item);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void WspPool::Forget(WspItem* item)
{
    const int row = mRows.Row(item);
    if (row >= 0)
        TakeRow(row);
    item->mPool = nullptr;
    mAsRead.remove(item);
    Invalidate();
    // The name is freed only while the map still gives this item, so another item holding that
    // name keeps it.
    if (Find(item->Name()) == item)
        ShareName(item->Name(), nullptr);
}

void WspPool::Invalidate()
{
    mItemsValid = false;
}

// The item list follows an appended item instead of being rebuilt: a project of many items
// would otherwise rebuild it for each one. One inserted before is made anew when asked for,
// so that a change of one item moves no list of all. The names need nothing: an item knows
// its row.
void WspPool::IndexInserted(int row, WspItem* item)
{
    // With 5 items cached and an insert at row 5 of what are now 6 items, the item is appended; an
    // insert at row 2 drops the cache.
    if (mItemsValid && mItems.size() == Size() - 1 && row == mItems.size())
        mItems.append(item);
    else
        mItemsValid = false;
}

void WspPool::ShareName(const QString& name, WspItem* item)
{
    {
        std::lock_guard<std::mutex> lock(mSharedNamesLock);
        if (item)
            mSharedNames.insert(name, item);
        else
            mSharedNames.remove(name);
    }
    // The hook runs after the lock is released; Find takes the same non-recursive std::mutex, so a
    // hook calling it would otherwise deadlock.
    NameShared(name, item);
}

void WspPool::NameShared(const QString&, WspItem*)
{
}

WspItem* WspPool::Find(const QString& name) const
{
    std::lock_guard<std::mutex> lock(mSharedNamesLock);
    return mSharedNames.value(name);
}

WspItem* WspPool::At(int row)
{
    return const_cast<WspItem*>(static_cast<const WspPool*>(this)->At(row));
}

const WspItem* WspPool::At(int row) const
{
    return mRows.At(row);
}

int WspPool::Index(const QString& name) const
{
    const WspItem* item = mSharedNames.value(name);
    // An unknown name gives -1, since Row gives -1 for a null item.
    return mRows.Row(item);
}

const QList<WspItem*>& WspPool::Items() const
{
    // The list is rebuilt in row order when something has marked it invalid; the returned
    // reference is to the member list, so a later rebuild changes what it holds.
    if (!mItemsValid) {
        mItems.clear();
        mItems.reserve(Size());
        for (int row = 0; row < Size(); ++row)
            mItems.append(mRows.At(row));
        mItemsValid = true;
    }
    return mItems;
}

QStringList WspPool::Names() const
{
    QStringList names;
    for (const WspItem* item : Items())
        names.append(item->Name());
    return names;
}

QStringList WspPool::SelectedNames() const
{
    QStringList names;
    for (const QModelIndex& index : mSelectionModel->selectedIndexes()) {
        const WspItem* item = index.isValid() ? At(index.row()) : nullptr;
        // A row can have several selected indexes; each name is kept once, and the list ends
        // sorted by name, not by row.
        if (item && !names.contains(item->Name()))
            names.append(item->Name());
    }
    names.sort();
    return names;
}

QString WspPool::UniqueName(const QString& base) const
{
    const QString pattern = base + "_%1";
    const QString first = pattern.arg(Size() + 1);
    // With base "x" and 3 items, "x_4" is returned after only an existence check. If it is taken,
    // the loop tries "x_4" to "x_202" against the full ValidNewName, then 1000 random numbers, and
    // returns a null string when all fail.
    if (!Exists(first))
        return first;
    for (int k = Size() + 1; k < Size() + 1 + kNumberedNames; ++k)
        if (ValidNewName(pattern.arg(k)))
            return pattern.arg(k);
    for (int i = 0; i < kRandomNames; ++i) {
        const QString candidate = pattern.arg(QRandomGenerator::global()->bounded(RAND_MAX));
        if (ValidNewName(candidate))
            return candidate;
    }
    return QString();
}

int WspPool::Insert(int row, const QString& name)
{
    // The name is checked before an item is made; the base NewItem gives null, so a plain pool
    // adds nothing here.
    if (!ValidNewName(name))
        return -1;
    WspItem* item = NewItem();
    if (!item)
        return -1;
    item->Name(name);
    const int result = Insert(row, item);
    // The new item is deleted unless it now sits at the returned row, as when ItemCast refused it.
    if (result < 0 || At(result) != item)
        delete item;
    return result;
}

int WspPool::Insert(int row)
{
    return Insert(row, QString());
}

int WspPool::Insert(int row, WspItem* candidate)
{
    // A refused candidate is left to the caller; a name refused for a reason other than use, and
    // absent from the map, gives -1 just below.
    WspItem* item = ItemCast(candidate);
    if (!item)
        return -1;
    // An item of a name in use gives that name's row: one look-up in the common case.
    if (!ValidNewName(item->Name()))
        return Index(item->Name());
    // A row past the end appends: row 99 in a pool of 5 becomes 5.
    row = qBound(0, row, Size());
    InsertRow(row, item);
    // The rows, the cached list and the name map all hold the item before PoolHook and the signals
    // run.
    IndexInserted(row, item);
    ShareName(item->Name(), item);
    item->PoolHook(this);
    Modified(true);
    emit NotifyProperties();
    // Rows moved under the selection, which Qt does not report as a change of it.
    EmitNotifySelection();
    return row;
}

bool WspPool::RemoveAt(int row)
{
    WspItem* item = At(row);
    if (!item)
        return false;
    // Views drop the item first, while it still exists.
    emit ShowItemRequest(item->Name(), false);
    mAsRead.remove(item);
    TakeRow(row);
    // Removing the last row just trims a valid cache: with 6 cached and row 5 removed, 5 are left.
    if (mItemsValid && mItems.size() == Size() + 1 && row == Size())
        mItems.removeLast();
    else
        mItemsValid = false;
    ShareName(item->Name(), nullptr);
    Modified(true);
    emit NotifyProperties();
    item->disconnect(this);
    delete item;
    EmitNotifySelection();
    return true;
}

bool WspPool::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 0 || row + count > Size())
        return false;
    // Rows are removed from the last one back, so the rows not yet removed keep their numbers: row
    // 2 with count 3 removes 4, 3 and 2.
    for (int r = row + count - 1; r >= row; --r)
        RemoveAt(r);
    return true;
}

bool WspPool::RenameAt(int row, const QString& name)
{
    WspItem* item = At(row);
    if (!item)
        return false;
    // The same name counts as a success with nothing changed; a refused name reports its reason
    // through ErrorMessage.
    if (name == item->Name())
        return true;
    if (!ValidNewName(name)) {
        emit ErrorMessage(NameRefusal(name));
        return false;
    }
    // The item announces its new name while it takes it: whoever listens looks it up by
    // that name already, so the index knows it first. The row stays, so the item list
    // stays right.
    const QString old = item->Name();
    mAsRead.remove(item);
    ShareName(old, nullptr);
    ShareName(name, item);
    item->DoName(name);
    emit ItemRenamed(old, name);
    Modified(true);
    emit NotifyProperties();
    EmitNotifySelection();
    return true;
}

bool WspPool::Move(int from, int to)
{
    if (from < 0 || from >= Size() || to < 0 || to >= Size() || from == to)
        return false;
    // to counts after the take: moving row 1 to 3 in a, b, c, d gives a, c, d, b.
    InsertRow(to, TakeRow(from));
    Invalidate();
    Modified(true);
    emit NotifyProperties();
    EmitNotifySelection();
    return true;
}

void WspPool::Select(const QString& name)
{
    // An unknown name clears the selection; mSelectedName follows through the selection model's
    // signals.
    if (name == mSelectedName)
        return;
    // The selected row is the current one too, so that no other row looks selected.
    const int row = Index(name);
    if (row >= 0)
        mSelectionModel->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        mSelectionModel->clear();
}

void WspPool::EmitNotifySelection()
{
    const QModelIndexList indexes = mSelectionModel->selectedIndexes();
    QString candidate;
    // Only a single selected index names an item; several, or none, leave the name empty.
    if (indexes.size() == 1 && indexes.first().isValid())
        if (const WspItem* item = At(indexes.first().row()))
            candidate = item->Name();
    mSelectedName = candidate;
    emit NotifySelection();
}

void WspPool::Clear()
{
    ReleaseItems();
    {
        std::lock_guard<std::mutex> lock(mSharedNamesLock);
        mSharedNames.clear();
    }
    NameShared(QString(), nullptr);
    beginResetModel();
    // The items are deleted inside a model reset, and the cache then counts as valid and empty.
    DeleteItems();
    endResetModel();
    mItems.clear();
    mItemsValid = true;
    ResetHeader();
    mFileDir.clear();
    mReadNotes.clear();
    mAsRead.clear();
    mKeptElsewhere.clear();
    mRecordLines.clear();
    mRecordRows = 0;
    Modified(false);
    mSelectedName.clear();
    emit NotifyProperties();
}

void WspPool::Modified(bool flag)
{
    // mOwnChange records a change of the pool itself since it was last marked unmodified: a clear
    // resets it, a change from ChildModified leaves it as it was, and any other change sets it.
    mOwnChange = flag && (mOwnChange || !mChildChanging);
    if (flag) {
        if (!mModified) {
            mModified = true;
            emit NotifyModified(true);
        }
        return;
    }
    if (mModified) {
        mModified = false;
        emit NotifyModified(false);
    }
    // Marking the pool unmodified marks every item unmodified too.
    const QList<WspItem*> items = Items();
    for (WspItem* item : items)
        item->Modified(false);
}

void WspPool::ChildModified(bool flag)
{
    if (flag) {
        // The flag tells Modified that this change is an item's.
        mChildChanging = true;
        Modified(true);
        mChildChanging = false;
        return;
    }
    // An item undone back to what was saved.
    if (!mModified || mOwnChange)
        return;
    // The pool stays modified while it changed itself or any item still is modified: with one item
    // modified, then undone, and no change of the pool's own, the pool is unmodified again.
    for (const WspItem* item : Items())
        if (item->Modified())
            return;
    mModified = false;
    emit NotifyModified(false);
}

WspItem* WspPool::NewItem()
{
    return nullptr;
}

WspItem* WspPool::ItemCast(QObject* object)
{
    return qobject_cast<WspItem*>(object);
}

// Names need not be Lua names: a keyword names an item, only its Lua accessor fails.
bool WspPool::ValidNewName(const QString& name) const
{
    return MokStyle::ValidName(name) && !Exists(name) && !KeptRecord(name);
}

const WspReadNote* WspPool::KeptRecord(const QString& name) const
{
    // Both the pool's read notes and those kept elsewhere are searched, skipping notes of kind
    // section; the returned pointer is into those lists.
    for (const WspReadNotes* notes : {&mReadNotes, &mKeptElsewhere})
        for (const WspReadNote& note : *notes)
            if (note.Kept() && note.mName == name && note.mKind != QLatin1String("section"))
                return &note;
    return nullptr;
}

QString WspPool::NameRefusal(const QString& name) const
{
    // Exists and the kept records are checked first, so the last ValidNewName fails only on the
    // name rule; a name that passes every check gives a null string.
    if (Exists(name))
        return tr("%1 \"%2\" exists already").arg(mItemNoun, name);
    if (const WspReadNote* kept = KeptRecord(name))
        return tr("the %1 \"%2\" of line %3 is kept as read and holds that name").arg(kept->mKind, name).arg(kept->mLine);
    if (!ValidNewName(name))
        return tr("\"%1\" is no valid name: %2").arg(name, MokStyle::NameRule());
    return QString();
}

QString WspPool::SenderItemName() const
{
    const QObject* source = sender();
    if (!source)
        return QString();
    // Only a string property named Item counts; it names the item for the slots Erase() and
    // ShowItem(bool).
    const QVariant name = source->property("Item");
    return name.type() == QVariant::String ? name.toString() : QString();
}

bool WspPool::Erase()
{
    const QString name = SenderItemName();
    return !name.isEmpty() && Erase(name);
}

void WspPool::ShowItem(const QString& name, bool show)
{
    // Unknown names are ignored; the item is told before the signal goes out.
    WspItem* item = At(name);
    if (!item)
        return;
    item->ShowItem(show);
    emit ShowItemRequest(name, show);
}

void WspPool::ShowItem(bool show)
{
    const QString name = SenderItemName();
    if (!name.isEmpty())
        ShowItem(name, show);
}

void WspPool::StatusMessage(const QString& name, const QString& text)
{
    if (WspItem* item = At(name))
        item->EmitStatusMessage(text);
}

QMenu* WspPool::NewContextMenu(const QString& name)
{
    WspItem* item = At(name);
    if (!item) {
        auto* menu = new QMenu;
        menu->addAction("Insert", this, [this] { Append(); });
        return menu;
    }
    QMenu* menu = item->NewContextMenu();
    menu->addSeparator();
    // The lambdas keep the name, so the row is looked up when the action fires.
    menu->addAction("Delete", this, [this, name] { Erase(name); });
    menu->addAction("Insert", this, [this, name] { Insert(Index(name) + 1); });
    return menu;
}

void WspPool::RunContextMenu(const QPoint& pos, const QString& name)
{
    QMenu* menu = NewContextMenu(name);
    menu->exec(pos);
    delete menu;
}

void WspPool::sort(int column, Qt::SortOrder order)
{
    if (column != 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The item behind each persistent index is noted before the rows are rebuilt, so each index
    // can then move to wherever its item went.
    const QModelIndexList before = persistentIndexList();
    QVector<WspItem*> moved;
    for (const QModelIndex& index : before)
        moved.append(At(index.row()));
    std::vector<WspItem*> items = mRows.TakeAll();
    // Stable, so that rows of one text keep their order.
    std::stable_sort(items.begin(), items.end(), [order](const WspItem* a, const WspItem* b) {
        const QString left = a->data(Qt::DisplayRole).toString();
        const QString right = b->data(Qt::DisplayRole).toString();
        return order == Qt::AscendingOrder ? left < right : right < left;
    });
    mRows.Assign(items);
    QModelIndexList after;
    for (WspItem* item : qAsConst(moved))
        after.append(index(mRows.Row(item)));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Every row may have moved, so the cached list is dropped and Select is handed no name.
    Invalidate();
    Select(QString());
}

QStringList WspPool::mimeTypes() const
{
    return QStringList{kNameListType};
}

Qt::DropActions WspPool::supportedDropActions() const
{
    return Qt::MoveAction;
}

QMimeData* WspPool::mimeData(const QModelIndexList& indexes) const
{
    QByteArray names;
    QDataStream stream(&names, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes)
        if (const WspItem* item = index.isValid() ? At(index.row()) : nullptr)
            stream << item->Name();
    auto* data = new QMimeData;
    data->setData(kNameListType, names);
    return data;
}

bool WspPool::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                           const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (action != Qt::MoveAction || !data->hasFormat(kNameListType) || column > 0)
        return false;
    // The view removes the selected rows after a move; the pool has moved them already.
    mSelectionModel->clearSelection();
    int target = row;
    // A row of -1 means a drop onto an item, which puts the names at its row, or onto empty space,
    // which puts them at the end.
    if (row == -1)
        target = parent.isValid() ? parent.row() : Size();
    QDataStream stream(data->data(kNameListType));
    while (!stream.atEnd()) {
        QString name;
        stream >> name;
        if (stream.status() != QDataStream::Ok)
            break;
        const int from = Index(name);
        // A name already at the target is left there, and the target still moves past it.
        if (from == target)
            continue;
        if (from >= 0) {
            WspItem* moved = TakeRow(from);
            // Each name goes to target and target then advances, so the names keep their order:
            // dropping a and b at the end of a, b, c, d gives c, d, a, b.
            target = qMin(target, Size());
            InsertRow(target, moved);
            Invalidate();
            Modified(true);
        }
        ++target;
    }
    return true;
}
