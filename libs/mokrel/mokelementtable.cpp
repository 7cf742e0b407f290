/*
 * Wraps MokElementTableModel in a row-selecting table view that turns user actions into signals:
 * the model's text, flag and row requests are passed on, a click gives ElementClicked, a double
 * click on a non-editable cell ElementDoubleClicked, cut DeleteRequest and paste PasteRequest.
 * Rows replaces the model's contents. Edits reach the model only when their row is left or
 * CommitEditor runs, which is why the view's own submit on every row change is removed. Copy
 * writes the selected rows both as tab-separated text and in a format of its own that paste reads
 * back, flags included.
 */
#include "mokelementtable.h"

#include "mokcontextmenukey.h"
#include "moksymboledit.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QHeaderView>
#include <QMimeData>

// Data in this format: the flag titles, the row count, then the texts and flags of each row, as
// copy writes them.
const QString MokElementTable::msRowsMimeType = QStringLiteral("application/x-kelnora-table-rows");

MokElementTable::MokElementTable(const QStringList& textColumns, const QStringList& flagColumns, QWidget* parent)
    : QTableView(parent), mpItems(new MokElementTableModel(textColumns, flagColumns, this))
{
    setModel(mpItems);
    // The view submits on any change of the current row, also into a row just opened for a
    // new element; here only leaving the row being edited submits it (currentChanged).
    disconnect(selectionModel(), SIGNAL(currentRowChanged(QModelIndex, QModelIndex)), mpItems, SLOT(submit()));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // With AnyKeyPressed, typing on a selected cell starts editing it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab goes on to the next widget; within a row being typed, the cell editors pass it
    // from cell to cell.
    setTabKeyNavigation(false);
    MokContextMenuKey::Install(this);
    verticalHeader()->hide();
    // Rows are six pixels taller than a line of the font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    auto* names = new MokSymbolDelegate(true, this);
    // A name the delegate refuses is reported through ErrorMessage.
    connect(names, &MokSymbolDelegate::Refused, this, &MokElementTable::ErrorMessage);
    setItemDelegate(names);
    connect(mpItems, &MokElementTableModel::TextRequest, this, &MokElementTable::TextRequest);
    connect(mpItems, &MokElementTableModel::FlagRequest, this, &MokElementTable::FlagRequest);
    connect(mpItems, &MokElementTableModel::RowRequest, this, &MokElementTable::RowRequest);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ElementClicked(Element(index.row())); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on an editable cell opens its editor instead, so only non-editable cells
        // report the element.
        if (!(mpItems->flags(index) & Qt::ItemIsEditable))
            emit ElementDoubleClicked(Element(index.row()));
    });
}

void MokElementTable::Rows(const QVector<Row>& rows)
{
    mpItems->Rows(rows);
}

void MokElementTable::EnterRow(const QStringList& texts)
{
    // A pending edit is submitted first; Draft then returns the row that holds the new texts, and
    // its first cell is opened for editing.
    CommitEditor();
    const QModelIndex cell = mpItems->index(mpItems->Draft(texts), 0);
    setCurrentIndex(cell);
    scrollTo(cell);
    edit(cell);
}

void MokElementTable::KeepCurrent(const MokElement& elem, const std::function<MokElement()>& edit)
{
    const QModelIndex current = currentIndex();
    // Whether the element is current must be known before edit runs, since the edit may reorder
    // rows; its new row is then looked up by the element edit returns, and -1 or another current
    // row leaves the selection alone.
    const bool here = current.isValid() && Element(current.row()) == elem;
    const int row = RowOf(edit());
    // The row may have moved far: it stays selected, and the view scrolls to it.
    if (here && row >= 0)
        selectionModel()->setCurrentIndex(mpItems->index(row, current.column()),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int MokElementTable::RowCount() const
{
    return mpItems->rowCount();
}

MokElement MokElementTable::Element(int row) const
{
    // A row out of range gives the none element.
    return row >= 0 && row < RowCount() ? mpItems->Rows().at(row).mElement : MokElement();
}

int MokElementTable::RowOf(const MokElement& elem) const
{
    // A none element never matches; otherwise the first row holding the element wins.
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
    // Flag columns come after all text columns.
    for (int c = mpItems->TextColumns(); c < mpItems->columnCount(); ++c)
        setColumnHidden(c, !visible);
}

void MokElementTable::CommitEditor()
{
    // An open editor is committed and closed; submit runs even without one, so an edited row ends
    // here too.
    if (state() == EditingState) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    mpItems->submit();
}

void MokElementTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base commits and submits an editor still open; a row left otherwise (by Tab past
    // its last cell, by the arrow keys) ends its edit here.
    QTableView::currentChanged(current, previous);
    // Only leaving the edited row for another one submits; moving within the row does not.
    if (previous.isValid() && previous.row() != current.row() && previous.row() == mpItems->EditedRow())
        mpItems->submit();
}

QStringList MokElementTable::FlagTitles() const
{
    QStringList titles;
    for (int c = mpItems->TextColumns(); c < mpItems->columnCount(); ++c)
        titles << mpItems->headerData(c, Qt::Horizontal).toString();
    return titles;
}

void MokElementTable::copy()
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    QStringList lines;
    QByteArray rows;
    QDataStream out(&rows, QIODevice::WriteOnly);
    // Only the text columns go into the texts; the receiving table matches the flags by these
    // titles.
    out << FlagTitles() << int(selected.size());
    for (const QModelIndex& index : selected) {
        const Row& row = mpItems->Rows().at(index.row());
        const QStringList texts = row.mTexts.mid(0, mpItems->TextColumns());
        lines << texts.join('\t');
        out << texts << row.mFlags;
    }
    auto* data = new QMimeData;
    data->setText(lines.join('\n'));
    data->setData(msRowsMimeType, rows);
    // The clipboard takes ownership of the MIME data.
    QApplication::clipboard()->setMimeData(data);
}

void MokElementTable::cut()
{
    // Cut only copies and asks for deletion; the rows stay until the receiver of DeleteRequest
    // removes them.
    copy();
    const QList<MokElement> elements = SelectedElements();
    if (!elements.isEmpty())
        emit DeleteRequest(elements);
}

void MokElementTable::paste()
{
    QVector<Row> rows;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasFormat(msRowsMimeType)) {
        QDataStream in(data->data(msRowsMimeType));
        QStringList titles;
        int count = 0;
        in >> titles >> count;
        // Flags pass by the names of their columns, and only all of this table's.
        QVector<int> from;
        // For each of this table's flag columns, its position among the pasted titles, or -1 when
        // it is missing.
        for (const QString& title : FlagTitles())
            from << titles.indexOf(title);
        // If any flag column is missing, no flags are pasted. Copied titles "Marked","Init" into a
        // table with "Init","Marked" give from = [1, 0], so each row's flags are reordered to this
        // table's columns.
        const bool flagged = !from.contains(-1);
        // Reading stops at a stream error; the rows read so far are kept.
        for (int r = 0; r < count && in.status() == QDataStream::Ok; ++r) {
            Row row;
            QVector<bool> flags;
            in >> row.mTexts >> flags;
            if (flagged && !flags.isEmpty())
                for (int f : from)
                    row.mFlags << flags.value(f);
            rows << row;
        }
    } else if (data) {
        // Plain text: each non-empty line becomes a row of tab-separated texts, with no element
        // and no flags.
        const QStringList lines = data->text().split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            rows << Row{MokElement(), line.trimmed().split('\t'), {}};
    }
    // Nothing readable on the clipboard emits no request.
    if (!rows.isEmpty())
        emit PasteRequest(rows);
}
