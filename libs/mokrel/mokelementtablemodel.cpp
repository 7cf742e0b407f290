#include "mokelementtablemodel.h"

#include "mokstyle.h"

#include <QBrush>

MokElementTableModel::MokElementTableModel(const QStringList& textColumns, const QStringList& flagColumns,
                                           QObject* parent)
    : QAbstractTableModel(parent), mHeaders(textColumns + flagColumns), mTextColumns(textColumns.size())
{
}

void MokElementTableModel::Rows(const QVector<Row>& rows)
{
    // The rows that keep their elements at both ends stay; the run between them is
    // replaced, row by row where both have one, else by removing or inserting the rest.
    const int oldSize = mRows.size();
    const int newSize = rows.size();
    int head = 0;
    while (head < oldSize && head < newSize && mRows[head].mElement == rows[head].mElement)
        ++head;
    int tail = 0;
    while (tail < oldSize - head && tail < newSize - head &&
           mRows[oldSize - 1 - tail].mElement == rows[newSize - 1 - tail].mElement)
        ++tail;
    const int removed = oldSize - head - tail;
    const int inserted = newSize - head - tail;
    const int replaced = qMin(removed, inserted);
    if (removed > replaced) {
        beginRemoveRows(QModelIndex(), head + replaced, head + removed - 1);
        mRows.remove(head + replaced, removed - replaced);
        endRemoveRows();
    } else if (inserted > replaced) {
        beginInsertRows(QModelIndex(), head + replaced, head + inserted - 1);
        mRows.insert(head + replaced, inserted - replaced, Row());
        for (int r = head + replaced; r < head + inserted; ++r)
            mRows[r] = rows[r];
        endInsertRows();
    }
    int first = -1;
    int last = -1;
    for (int r = 0; r < newSize; ++r) {
        if (mRows[r] != rows[r]) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    mRows = rows;
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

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

bool MokElementTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= mRows.size())
        return false;
    Row& row = mRows[index.row()];
    const int c = index.column();
    if (c < mTextColumns && (role == Qt::EditRole || role == Qt::DisplayRole)) {
        const QString text = value.toString();
        if (text == row.mTexts.value(c))
            return true;
        while (row.mTexts.size() <= c)
            row.mTexts << QString();
        row.mTexts[c] = text;
        emit dataChanged(index, index);
        emit TextRequest(row.mElement, c, text);
        return true;
    }
    if (c >= mTextColumns && role == Qt::CheckStateRole) {
        const int flag = c - mTextColumns;
        const bool on = value.toInt() == Qt::Checked;
        if (on == row.mFlags.value(flag))
            return true;
        if (row.mFlags.size() <= flag)
            row.mFlags.resize(flag + 1);
        row.mFlags[flag] = on;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit FlagRequest(row.mElement, flag, on);
        return true;
    }
    return false;
}

Qt::ItemFlags MokElementTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int c = index.column();
    if (c >= mTextColumns)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (mEditable.contains(c) ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

QVariant MokElementTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return mHeaders.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
