#include "mokelementtable.h"

#include "mokstyle.h"
#include "moksymboledit.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QStandardItemModel>

namespace {
enum { ElementRole = Qt::UserRole + 1 };
}

MokElementTable::MokElementTable(const QStringList& textColumns, const QStringList& flagColumns, QWidget* parent)
    : QTableView(parent), mpItems(new QStandardItemModel(this)), mTextColumns(textColumns.size())
{
    mpItems->setHorizontalHeaderLabels(textColumns + flagColumns);
    setModel(mpItems);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    auto* names = new MokSymbolDelegate(true, this);
    connect(names, &MokSymbolDelegate::Refused, this, &MokElementTable::ErrorMessage);
    setItemDelegate(names);
    connect(mpItems, &QStandardItemModel::itemChanged, this, &MokElementTable::ItemChanged);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ElementClicked(Element(index.row())); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(mpItems->flags(index) & Qt::ItemIsEditable))
            emit ElementDoubleClicked(Element(index.row()));
    });
}

void MokElementTable::Rows(const QVector<Row>& rows)
{
    mFilling = true;
    MokElement current = Element(currentIndex().row());
    int currentColumn = qMax(0, currentIndex().column());
    mpItems->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        for (int c = 0; c < mpItems->columnCount(); ++c) {
            QStandardItem* item = mpItems->item(r, c);
            if (!item) {
                item = new QStandardItem;
                mpItems->setItem(r, c, item);
            }
            item->setData(QVariant::fromValue(row.mElement), ElementRole);
            if (c < mTextColumns) {
                item->setText(row.mTexts.value(c));
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                               (mEditable.contains(c) ? Qt::ItemIsEditable : Qt::NoItemFlags));
            } else {
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(row.mFlags.value(c - mTextColumns) ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    int keep = RowOf(current);
    if (keep >= 0)
        setCurrentIndex(mpItems->index(keep, currentColumn));
    mFilling = false;
}

int MokElementTable::RowCount() const
{
    return mpItems->rowCount();
}

MokElement MokElementTable::Element(int row) const
{
    QStandardItem* item = mpItems->item(row, 0);
    return item ? item->data(ElementRole).value<MokElement>() : MokElement();
}

int MokElementTable::RowOf(const MokElement& elem) const
{
    if (elem.IsNone())
        return -1;
    for (int r = 0; r < mpItems->rowCount(); ++r)
        if (Element(r) == elem)
            return r;
    return -1;
}

QList<MokElement> MokElementTable::SelectedElements() const
{
    QList<MokElement> elements;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        elements << Element(index.row());
    return elements;
}

void MokElementTable::Highlite(const QSet<MokElement>& elements)
{
    QBrush on(MokStyle::ColorTaint(Qt::white, MokStyle::Color(6), 0.5));
    mFilling = true;
    for (int r = 0; r < mpItems->rowCount(); ++r) {
        MokElement elem = Element(r);
        bool lit = elements.contains(elem);
        for (int c = 0; c < mpItems->columnCount(); ++c)
            mpItems->item(r, c)->setData(lit ? on : QVariant(), Qt::BackgroundRole);
    }
    mFilling = false;
}

void MokElementTable::FlagColumnsVisible(bool visible)
{
    for (int c = mTextColumns; c < mpItems->columnCount(); ++c)
        setColumnHidden(c, !visible);
}

void MokElementTable::CommitEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void MokElementTable::copy()
{
    QStringList lines;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex& index : rows) {
        QStringList texts;
        for (int c = 0; c < mTextColumns; ++c)
            texts << mpItems->item(index.row(), c)->text();
        lines << texts.join('\t');
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join('\n'));
}

void MokElementTable::cut()
{
    copy();
    const QList<MokElement> elements = SelectedElements();
    if (!elements.isEmpty())
        emit DeleteRequest(elements);
}

void MokElementTable::paste()
{
    QList<QStringList> rows;
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        rows << line.trimmed().split('\t');
    if (!rows.isEmpty())
        emit PasteRequest(rows);
}

void MokElementTable::ItemChanged(QStandardItem* item)
{
    if (mFilling)
        return;
    MokElement elem = item->data(ElementRole).value<MokElement>();
    if (item->column() < mTextColumns)
        emit TextRequest(elem, item->column(), item->text());
    else
        emit FlagRequest(elem, item->column() - mTextColumns, item->checkState() == Qt::Checked);
}
