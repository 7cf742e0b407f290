#pragma once

#include "mokelement.h"
#include "mokelementtablemodel.h"

#include <QSet>
#include <QTableView>

#include <functional>

// A table of the elements of a generator or an alphabet (events, states or transitions),
// one row an element, with check-box columns for their flags. It does not change the
// object itself: the user's changes leave as requests, which the view turns into edits of
// its model and answers by filling the table anew. A click on a row reports its element.
// With row edits, what is typed into the cells of a row is asked for as one request when
// the user leaves the row or presses Return (Escape gives the row back); a new element is
// entered in a row of its own below the others in the same way.
class MokElementTable : public QTableView {
    Q_OBJECT
public:
    using Row = MokElementTableModel::Row;

    // The first columns hold texts, the others flags; editable columns are given by index.
    MokElementTable(const QStringList& textColumns, const QStringList& flagColumns, QWidget* parent = nullptr);

    void EditableColumns(const QSet<int>& columns) { mpItems->EditableColumns(columns); }
    void RowEdits(bool on) { mpItems->RowEdits(on); }
    // Opens a row for a new element with the texts, its first cell's editor open.
    void EnterRow(const QStringList& texts);
    // Runs the edit that a request of elem's row asked for (elem none: the new element's
    // row), which gives back the element it made of it, none when refused. When that row
    // was current, the row of the element made is current afterwards, in the same column:
    // the user goes on where the element went, not at the row number it had.
    void KeepCurrent(const MokElement& elem, const std::function<MokElement()>& edit);
    // Fills the table, changing only the rows that differ; keeps the current row where
    // its element is still there.
    void Rows(const QVector<Row>& rows);
    const QVector<Row>& Rows() const { return mpItems->Rows(); }
    int RowCount() const;
    MokElement Element(int row) const;
    int RowOf(const MokElement& elem) const;
    QList<MokElement> SelectedElements() const;
    void Highlite(const QSet<MokElement>& elements);
    void FlagColumnsVisible(bool visible);
    // Takes what an open editor holds, and a row being edited, as if the user had left it.
    void CommitEditor();

    // The clipboard's format of copied rows with their flags, beside their plain text.
    static const QString msRowsMimeType;

public slots:
    // The selected rows' texts, one line a row with tabs between the text columns, go to
    // the clipboard, and with them the rows' flags under the names of their columns; paste
    // reads them back as requests, so that the view decides what a pasted row becomes. A
    // pasted row has the flags of this table's columns when it was copied with all of them,
    // else none (plain text, another kind of table).
    void copy();
    void cut();
    void paste();

signals:
    void TextRequest(const MokElement& elem, int column, const QString& text);
    void RowRequest(const MokElement& elem, const QStringList& texts);
    void FlagRequest(const MokElement& elem, int flag, bool on);
    void ElementClicked(const MokElement& elem);
    void ElementDoubleClicked(const MokElement& elem);
    void PasteRequest(const QVector<Row>& rows);
    void DeleteRequest(const QList<MokElement>& elements);
    // A refused edit, with the reason.
    void ErrorMessage(const QString& text);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QStringList FlagTitles() const;

    MokElementTableModel* mpItems;
};
