#pragma once

#include <QPointer>
#include <QTableView>

class QHelpEvent;
class QKeySequence;
class WspPool;

// The table of a pool: one row an item. All views of a pool share its selection. Insert
// and Shift+Return insert a new item after the current one and open its name editor,
// Return goes on to the next row, Space edits the current row, Delete removes the
// selection, Ctrl+Return shows the current item's window, the Menu key and Shift+F10 open
// the current row's context menu, Home and End go to the first and the last row, F2 renames
// and typing finds a row by its name; the current row is framed while the table has the
// keyboard; a refused name stays in its editor; rows are reordered by dragging.
class WspPoolView : public QTableView {
    Q_OBJECT

public:
    explicit WspPoolView(QWidget* parent = nullptr);

    virtual WspPool* Pool() const;
    virtual void SetPool(WspPool* pool);
    // The key that shows the current item, as its context menu names it.
    static QKeySequence ShowKey();

public slots:
    void UserInsert();
    void UserDelSelection();
    void UserSelectionClear();
    void UserSelect(const QString& name, bool on);
    virtual void ContextMenuAtPoint(const QPoint& point);
    virtual void ContextMenu(const QPoint& globalPoint, const QModelIndex& index);
    void ShowItem(const QModelIndex& index);
    void RaiseItem(const QModelIndex& index);

signals:
    void RaiseItemRequest(const QString& name);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Home and End go to the first and the last row: the table has a single column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Frames the current row while the table has the keyboard, whatever the style shows.
    void paintEvent(QPaintEvent* event) override;

protected slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QString NameAt(int row) const;
    // Shows the tool tip of the item under the event (the item rebuilds it first).
    bool ShowToolTip(QHelpEvent* event);
    // Opens the editor of (row, column) when that cell is editable; otherwise the key goes
    // to the table's own handling.
    void TryEdit(int row, int column, QKeyEvent* event);
    void InsertAndEdit(int row);
    // Takes the entry of the open editor; true when it was refused, the editor kept.
    bool RefusedInEditor();

    QPointer<QWidget> mRefusedEditor;
    bool mInsertMode = true;
    bool mEditNextMode = true;
};
