#pragma once

#include "mokelement.h"
#include "mokelementtablemodel.h"

#include <QSet>
#include <QTableView>

// A table of the elements of a generator or an alphabet (events, states or transitions),
// one row an element, with check-box columns for their flags. It does not change the
// object itself: the user's changes leave as requests, which the view turns into edits of
// its model and answers by filling the table anew. A click on a row reports its element.
class MokElementTable : public QTableView {
    Q_OBJECT
public:
    using Row = MokElementTableModel::Row;

    // The first columns hold texts, the others flags; editable columns are given by index.
    MokElementTable(const QStringList& textColumns, const QStringList& flagColumns, QWidget* parent = nullptr);

    void EditableColumns(const QSet<int>& columns) { mpItems->EditableColumns(columns); }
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
    // Takes what an open editor holds, as if the user had left it.
    void CommitEditor();

public slots:
    // The selected rows' texts, one line a row with tabs between the text columns, go to
    // the clipboard; paste reads them back as requests, so that the view decides what a
    // pasted row becomes.
    void copy();
    void cut();
    void paste();

signals:
    void TextRequest(const MokElement& elem, int column, const QString& text);
    void FlagRequest(const MokElement& elem, int flag, bool on);
    void ElementClicked(const MokElement& elem);
    void ElementDoubleClicked(const MokElement& elem);
    void PasteRequest(const QList<QStringList>& rows);
    void DeleteRequest(const QList<MokElement>& elements);
    // A refused edit, with the reason.
    void ErrorMessage(const QString& text);

private:
    MokElementTableModel* mpItems;
};
