#include "mokelementtable.h"

#include "moksymboledit.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

MokElementTable::MokElementTable(const QStringList& textColumns, const QStringList& flagColumns, QWidget* parent)
    : QTableView(parent), mpItems(new MokElementTableModel(textColumns, flagColumns, this))
{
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
    connect(mpItems, &MokElementTableModel::TextRequest, this, &MokElementTable::TextRequest);
    connect(mpItems, &MokElementTableModel::FlagRequest, this, &MokElementTable::FlagRequest);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ElementClicked(Element(index.row())); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(mpItems->flags(index) & Qt::ItemIsEditable))
            emit ElementDoubleClicked(Element(index.row()));
    });
}

void MokElementTable::Rows(const QVector<Row>& rows)
{
    MokElement current = Element(currentIndex().row());
    int currentColumn = qMax(0, currentIndex().column());
    mpItems->Rows(rows);
    int keep = RowOf(current);
    if (keep >= 0)
        setCurrentIndex(mpItems->index(keep, currentColumn));
}

int MokElementTable::RowCount() const
{
    return mpItems->rowCount();
}

MokElement MokElementTable::Element(int row) const
{
    return row >= 0 && row < RowCount() ? mpItems->Rows().at(row).mElement : MokElement();
}

int MokElementTable::RowOf(const MokElement& elem) const
{
    if (elem.IsNone())
        return -1;
    const QVector<Row>& rows = mpItems->Rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].mElement == elem)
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
    mpItems->Highlite(elements);
}

void MokElementTable::FlagColumnsVisible(bool visible)
{
    for (int c = mpItems->TextColumns(); c < mpItems->columnCount(); ++c)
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
        for (int c = 0; c < mpItems->TextColumns(); ++c)
            texts << mpItems->Rows().at(index.row()).mTexts.value(c);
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
