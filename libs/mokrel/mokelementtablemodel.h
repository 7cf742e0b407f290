#pragma once

#include "mokelement.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>
#include <QVector>

// The rows behind a MokElementTable: one row an element, text columns first, then flag
// columns as check boxes. A new set of rows is taken as the change from the rows shown:
// rows of elements that went are removed, rows of new elements inserted, so that an edit
// of a large generator touches the view only where it changed and whatever follows a row
// (the current index, an open editor) stays with its element. Edits of the user leave as
// requests; the text typed stays shown until the rows are set anew.
//
// With row edits, the texts typed into the cells of one row are one edit: they are kept
// until the row is submitted (QAbstractItemModel::submit, as a view does when the user
// leaves the row or presses Return) and then asked for at once; revert gives the row back.
// A draft is a row for an element still to be made (its element none), always the last.
class MokElementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        MokElement mElement;
        QStringList mTexts;   // one a text column
        QVector<bool> mFlags; // one a flag column
        bool operator==(const Row& other) const
        {
            return mElement == other.mElement && mTexts == other.mTexts && mFlags == other.mFlags;
        }
        bool operator!=(const Row& other) const { return !(*this == other); }
    };

    MokElementTableModel(const QStringList& textColumns, const QStringList& flagColumns, QObject* parent = nullptr);

    void EditableColumns(const QSet<int>& columns) { mEditable = columns; }
    void RowEdits(bool on) { mRowEdits = on; }
    const QVector<Row>& Rows() const { return mRows; }
    // Removes, inserts and changes rows where they differ from the rows shown. A row being
    // edited keeps what was typed while its element is there, a draft stays last.
    void Rows(const QVector<Row>& rows);
    // A draft with the texts as the row being edited; returns its row.
    int Draft(const QStringList& texts);
    // The row being edited, -1 for none.
    int EditedRow() const { return mEdited.row(); }
    void Highlite(const QSet<MokElement>& elements);
    int TextColumns() const { return mTextColumns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    bool submit() override;
    void revert() override;

signals:
    void TextRequest(const MokElement& elem, int column, const QString& text);
    void FlagRequest(const MokElement& elem, int flag, bool on);
    // A row edit ends: the row's element (none for a draft) and all its texts.
    void RowRequest(const MokElement& elem, const QStringList& texts);

private:
    // Makes the rows shown those given; rows of elements that stay keep their indexes.
    void Change(const QVector<Row>& rows);
    // The rows between the first head and the last tail rows, which keep their elements,
    // change by a removal or an insertion a run when they are few ...
    void ChangeRuns(const QVector<Row>& rows, int head, int tail);
    // ... else in one change of the layout.
    void Rearrange(const QVector<Row>& rows, int head, int tail);
    static constexpr int msFewRows = 64;

    QStringList mHeaders;
    int mTextColumns;
    QSet<int> mEditable;
    QVector<Row> mRows;
    QSet<MokElement> mHighlites;
    bool mRowEdits = false;
    // The row being edited and its texts before, while row edits are typed.
    QPersistentModelIndex mEdited;
    QStringList mEditedBefore;
    bool mChanging = false;
};
