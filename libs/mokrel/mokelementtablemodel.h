#pragma once

#include "mokelement.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QVector>

// The rows behind a MokElementTable: one row an element, text columns first, then flag
// columns as check boxes. A new set of rows is taken as the change from the rows shown,
// so that an edit of a large generator touches the view only where it changed. Edits of
// the user leave as requests; the text typed stays shown until the rows are set anew.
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
    const QVector<Row>& Rows() const { return mRows; }
    // Removes, inserts and changes rows where they differ from the rows shown.
    void Rows(const QVector<Row>& rows);
    void Highlite(const QSet<MokElement>& elements);
    int TextColumns() const { return mTextColumns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void TextRequest(const MokElement& elem, int column, const QString& text);
    void FlagRequest(const MokElement& elem, int flag, bool on);

private:
    QStringList mHeaders;
    int mTextColumns;
    QSet<int> mEditable;
    QVector<Row> mRows;
    QSet<MokElement> mHighlites;
};
