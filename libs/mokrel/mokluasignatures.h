#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>

// The table of a Lua function's signatures: a row a variant, below it a row a parameter
// (name, Type, In/Out). Every cell opens for editing by keys as by a double click: F2,
// Return or the first letter typed; Tab in an open cell goes on to the next cell of the row.
// An entry the table refuses changes nothing: the editor stays open on it, selected, and
// the table tells why; Escape gives back the old text, and leaving the cell drops the entry.
class MokSignatureTable : public QTreeWidget {
    Q_OBJECT
public:
    using Report = std::function<void(const QString& reason)>;

    // report: where the reason of a refusal goes.
    explicit MokSignatureTable(const Report& report, QWidget* parent = nullptr);

    static bool Editable(const QModelIndex& index);
    // Why the text may not stand in the cell; empty when it may.
    QString Refusal(const QModelIndex& index, const QString& text) const;
    void Refused(const QString& reason) const { mReport(reason); }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString NameRefusal(const QModelIndex& index, const QString& name) const;

    Report mReport;
};

// Keeps a refused entry from the table's cells.
class MokSignatureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MokSignatureDelegate(MokSignatureTable* table);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The reason the editor's text is refused, told; empty when it is taken.
    QString Refuse(QWidget* editor) const;

    MokSignatureTable* mpTable;
};
