/*
 * Keeps the rows of an element table and turns each new set of rows into a small series of Qt
 * model changes. Change skips the rows whose elements match at both ends, hands the middle to
 * ChangeRuns or Rearrange, then signals the rows whose texts or flags differ. User edits never
 * change an element: setData shows what was typed and emits a request. With row edits, mEdited and
 * mEditedBefore hold one row's edit until submit emits it or revert undoes it. mChanging keeps
 * submit and revert idle while Change runs.
 */
#include "mokelementtablemodel.h"

#include "mokstyle.h"

#include <QBrush>
#include <QHash>
#include <QScopedValueRollback>

#include <algorithm>

MokElementTableModel::MokElementTableModel(const QStringList& textColumns, const QStringList& flagColumns,
                                           QObject* parent)
    : QAbstractTableModel(parent), mHeaders(textColumns + flagColumns), mTextColumns(textColumns.size())
{
}

// Without a row edit the given rows are taken as they are. With one, what was typed survives: a
// draft is appended so it stays last, and an existing element's row takes the typed texts if that
// element is still given. If the element is not given, its row goes and mEdited becomes invalid
// with it.
void MokElementTableModel::Rows(const QVector<Row>& given)
{
    if (!mEdited.isValid()) {
        Change(given);
        return;
    }
    const Row& edited = mRows[mEdited.row()];
    QVector<Row> rows = given;
    if (edited.mElement.IsNone()) {
        rows.append(edited);
    } else {
        auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.mElement == edited.mElement; });
        if (same != rows.end())
            same->mTexts = edited.mTexts;
    }
    Change(rows);
}

void MokElementTableModel::Change(const QVector<Row>& rows)
{
    // Stays true until return, so that submit and revert, if called while rows are inserted,
    // removed or moved, leave the edit alone.
    QScopedValueRollback<bool> changing(mChanging, true);
    // The rows that keep their elements at both ends stay; what lies between them changes.
    const int newSize = rows.size();
    int head = 0;
    while (head < mRows.size() && head < newSize && mRows[head].mElement == rows[head].mElement)
        ++head;
    // Tail is bounded by what head leaves, so the two ends never overlap, even when one list is a
    // prefix of the other.
    int tail = 0;
    while (tail < mRows.size() - head && tail < newSize - head &&
           mRows[mRows.size() - 1 - tail].mElement == rows[newSize - 1 - tail].mElement)
        ++tail;
    // A few rows between are removed and inserted one run at a time; many (an event renamed
    // in a large generator moves rows all over) change in one layout change.
    if (mRows.size() + newSize - 2 * (head + tail) > msFewRows)
        Rearrange(rows, head, tail);
    else
        ChangeRuns(rows, head, tail);
    // Either path leaves mRows with the same elements as rows, in the same order, so they compare
    // row by row. Only texts and flags can still differ, and one dataChanged covers the first to
    // the last such row. For example, old a b c d against new a x d gives head 1 and tail 1, and 4
    // + 3 - 2·2 = 3 rows change, at most msFewRows, so ChangeRuns did it.
    int first = -1;
    int last = -1;
    for (int r = 0; r < newSize; ++r) {
        if (mRows[r] != rows[r]) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    // Assigned after the comparison, which needs the old texts and flags.
    mRows = rows;
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// Walks the old middle (i) and the new middle (j) together. A match advances both. A new element
// that is not among the old rows still ahead (left) starts a run of such elements, inserted at i.
// Otherwise old rows are removed from i up to the next wanted one. For a b c d to a x d, x is
// inserted before b, then b and c go in one removal. An old element met out of order is removed
// here and inserted again later, so its indexes are not kept.
void MokElementTableModel::ChangeRuns(const QVector<Row>& rows, int head, int tail)
{
    // Rows of elements that are given stay where the order allows, the others are removed,
    // and rows of new elements are inserted in runs.
    const int newEnd = rows.size() - tail;
    QSet<MokElement> wanted;
    QSet<MokElement> left;
    for (int j = head; j < newEnd; ++j)
        wanted.insert(rows[j].mElement);
    for (int i = head; i < mRows.size() - tail; ++i)
        left.insert(mRows[i].mElement);
    int i = head;
    int j = head;
    while (j < newEnd || i < mRows.size() - tail) {
        // Recomputed on each pass, since insertions and removals change the size of mRows.
        const int oldEnd = mRows.size() - tail;
        if (i < oldEnd && j < newEnd && mRows[i].mElement == rows[j].mElement) {
            left.remove(mRows[i].mElement);
            ++i;
            ++j;
        } else if (j < newEnd && !left.contains(rows[j].mElement)) {
            int k = j + 1;
            while (k < newEnd && !left.contains(rows[k].mElement))
                ++k;
            beginInsertRows(QModelIndex(), i, i + k - j - 1);
            // Default rows are inserted between the begin and end calls and then filled with the
            // given rows.
            mRows.insert(i, k - j, Row());
            std::copy(rows.cbegin() + j, rows.cbegin() + k, mRows.begin() + i);
            endInsertRows();
            i += k - j;
            j = k;
        } else {
            int k = i + 1;
            while (k < oldEnd && !wanted.contains(mRows[k].mElement))
                ++k;
            beginRemoveRows(QModelIndex(), i, k - 1);
            for (int r = i; r < k; ++r)
                left.remove(mRows[r].mElement);
            mRows.remove(i, k - i);
            endRemoveRows();
        }
    }
}

// Evens out the row count first, so the layout change maps rows onto the same number of rows.
// Growing inserts empty rows at the middle's end; shrinking removes the surplus after it.
// Persistent indexes (current index, selection, an open editor) in the head and tail keep their
// rows. Those in the middle follow their element to its new row, found through at, and those whose
// element is gone become invalid.
void MokElementTableModel::Rearrange(const QVector<Row>& rows, int head, int tail)
{
    // The number of rows changes at the end of the rows between, the layout with the same
    // number: every index of an element that stays moves to its row, the others go.
    const int grow = rows.size() - mRows.size();
    if (grow > 0) {
        const int end = mRows.size() - tail;
        beginInsertRows(QModelIndex(), end, end + grow - 1);
        mRows.insert(end, grow, Row());
        endInsertRows();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int newEnd = rows.size() - tail;
    const int end = mRows.size() - tail;
    QHash<MokElement, int> at;
    at.reserve(newEnd - head);
    for (int r = head; r < newEnd; ++r)
        at.insert(rows[r].mElement, r);
    // Read before mRows is overwritten, because each old row's element must still be looked up.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int r = index.row();
        const int moved = r < head || r >= end ? r : at.value(mRows[r].mElement, -1);
        to << (moved < 0 ? QModelIndex() : this->index(moved, index.column()));
    }
    std::copy(rows.cbegin() + head, rows.cbegin() + newEnd, mRows.begin() + head);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (grow < 0) {
        beginRemoveRows(QModelIndex(), newEnd, newEnd - grow - 1);
        mRows.remove(newEnd, -grow);
        endRemoveRows();
    }
}

// Ends any row edit first, so an edit of another row is requested before the draft starts. An
// unanswered draft in the last row is reused with the new texts, so there is at most one draft,
// and it is last. mEditedBefore is cleared because submit requests a draft whatever its texts.
int MokElementTableModel::Draft(const QStringList& texts)
{
    submit();
    int r = mRows.size();
    // A draft asked for and not yet answered gives its row to the new one.
    if (r > 0 && mRows.last().mElement.IsNone()) {
        --r;
        mRows[r].mTexts = texts;
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    } else {
        beginInsertRows(QModelIndex(), r, r);
        mRows.append({MokElement(), texts, {}});
        endInsertRows();
    }
    mEdited = index(r, 0);
    mEditedBefore.clear();
    return r;
}

// Always reports success. A draft is requested even when unchanged; an existing row only when its
// texts differ from those before the edit. The row is copied, and mEdited cleared, before the
// signal. Rows set in answer to it are then taken as given, without keeping the typed texts.
bool MokElementTableModel::submit()
{
    if (mChanging || !mEdited.isValid())
        return true;
    const Row row = mRows[mEdited.row()];
    const bool changed = row.mElement.IsNone() || row.mTexts != mEditedBefore;
    mEdited = QPersistentModelIndex();
    if (changed)
        emit RowRequest(row.mElement, row.mTexts);
    return true;
}

// A draft's row is dropped entirely; an existing row gets back the texts it had when its edit
// began.
void MokElementTableModel::revert()
{
    if (mChanging || !mEdited.isValid())
        return;
    const int r = mEdited.row();
    mEdited = QPersistentModelIndex();
    if (mRows[r].mElement.IsNone()) {
        beginRemoveRows(QModelIndex(), r, r);
        mRows.remove(r);
        endRemoveRows();
    } else {
        mRows[r].mTexts = mEditedBefore;
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    }
}

// Nothing is signalled for the same set; otherwise only the background role changes, across all
// rows.
void MokElementTableModel::Highlite(const QSet<MokElement>& elements)
{
    if (elements == mHighlites)
        return;
    mHighlites = elements;
    if (!mRows.isEmpty())
        emit dataChanged(index(0, 0), index(mRows.size() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int MokElementTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRows.size();
}

int MokElementTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mHeaders.size();
}

// Missing texts read as empty and missing flags as unchecked, so rows with short lists still show
// every column. A highlighted row gets a tinted background, from MokStyle, in every column.
QVariant MokElementTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return QVariant();
    const Row& row = mRows[index.row()];
    const int c = index.column();
    if (role == Qt::BackgroundRole) {
        if (!mHighlites.contains(row.mElement))
            return QVariant();
        return QBrush(MokStyle::ColorTaint(Qt::white, MokStyle::Color(6), 0.5));
    }
    if (c < mTextColumns)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.mTexts.value(c)) : QVariant();
    if (role == Qt::CheckStateRole)
        return row.mFlags.value(c - mTextColumns) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

// An unchanged text is accepted without starting an edit. A check box takes effect and is
// requested at once, also while a row edit is open. Other roles and columns are refused.
bool MokElementTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= mRows.size())
        return false;
    const int c = index.column();
    if (c < mTextColumns && (role == Qt::EditRole || role == Qt::DisplayRole)) {
        const QString text = value.toString();
        if (text == mRows[index.row()].mTexts.value(c))
            return true;
        // The first changed cell of a row opens the edit and records the row's texts before it;
        // later cells of the same row add to that edit.
        if (mRowEdits) {
            // One row is edited at a time: the edit of another ends first.
            if (mEdited.isValid() && mEdited.row() != index.row())
                submit();
            if (!mEdited.isValid()) {
                mEdited = index.siblingAtColumn(0);
                mEditedBefore = mRows[index.row()].mTexts;
            }
        }
        Row& row = mRows[index.row()];
        // Pads the list so that column c exists, however few texts the row was given.
        while (row.mTexts.size() <= c)
            row.mTexts << QString();
        row.mTexts[c] = text;
        emit dataChanged(index, index);
        // Without row edits, each cell is a request of its own.
        if (!mRowEdits)
            emit TextRequest(row.mElement, c, text);
        return true;
    }
    if (c >= mTextColumns && role == Qt::CheckStateRole) {
        Row& row = mRows[index.row()];
        const int flag = c - mTextColumns;
        const bool on = value.toInt() == Qt::Checked;
        if (on == row.mFlags.value(flag))
            return true;
        // A short flag vector is grown here, as data reads missing flags as false.
        if (row.mFlags.size() <= flag)
            row.mFlags.resize(flag + 1);
        row.mFlags[flag] = on;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit FlagRequest(row.mElement, flag, on);
        return true;
    }
    return false;
}

// Flag columns are checkable but never editable. A text column is editable only when it was listed
// through EditableColumns.
Qt::ItemFlags MokElementTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int c = index.column();
    if (c >= mTextColumns)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (mEditable.contains(c) ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

// Vertical headers, and other roles, fall back to the base class.
QVariant MokElementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return mHeaders.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
