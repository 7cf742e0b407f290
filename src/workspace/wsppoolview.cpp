#include "workspace/wsppoolview.h"

#include "workspace/wsppool.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokcontextmenukey.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

WspPoolView::WspPoolView(QWidget* parent)
    : QTableView(parent)
{
    setShowGrid(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    // Typing finds a row by its name, as in any list; F2 renames.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    verticalHeader()->hide();
    setFrameStyle(QFrame::StyledPanel);
    setMinimumSize(100, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &WspPoolView::ContextMenuAtPoint);
    MokContextMenuKey::Install(this);
}

QKeySequence WspPoolView::ShowKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

WspPool* WspPoolView::Pool() const
{
    return qobject_cast<WspPool*>(model());
}

void WspPoolView::SetPool(WspPool* pool)
{
    setModel(pool);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    if (pool)
        setSelectionModel(pool->SelectionModel());
}

QString WspPoolView::NameAt(int row) const
{
    const WspPool* pool = Pool();
    const WspItem* item = pool ? pool->At(row) : nullptr;
    return item ? item->Name() : QString();
}

void WspPoolView::UserInsert()
{
    WspPool* pool = Pool();
    if (!pool)
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() + 1 : pool->Size();
    pool->Insert(row);
    setCurrentIndex(pool->index(row, 0));
    if (pool->At(row))
        pool->ShowItem(pool->At(row)->Name(), true);
}

// Variables that operations use go only once the user agreed.
void WspPoolView::UserDelSelection()
{
    WspPool* pool = Pool();
    if (auto* variables = qobject_cast<WspVariablePool*>(pool)) {
        variables->UserErase(variables->SelectedNames());
        return;
    }
    if (pool)
        for (const QString& name : pool->SelectedNames())
            pool->Erase(name);
}

void WspPoolView::UserSelectionClear()
{
    // The current row goes too: left behind, it looks selected while the properties show
    // no item.
    if (selectionModel())
        selectionModel()->clear();
}

void WspPoolView::UserSelect(const QString& name, bool on)
{
    WspPool* pool = Pool();
    const int row = pool ? pool->Index(name) : -1;
    if (row < 0 || selectionModel()->isRowSelected(row, QModelIndex()) == on)
        return;
    const QModelIndex index = pool->index(row, 0);
    if (on) {
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        setCurrentIndex(index);
    } else {
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

void WspPoolView::ContextMenuAtPoint(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    QPoint global = point;
    if (auto* table = qobject_cast<QTableView*>(sender()))
        global = table->viewport()->mapToGlobal(point);
    ContextMenu(global, index);
}

void WspPoolView::ContextMenu(const QPoint& globalPoint, const QModelIndex& index)
{
    WspPool* pool = Pool();
    if (!pool)
        return;
    pool->RunContextMenu(globalPoint, NameAt(index.row()));
    UserSelectionClear();
}

void WspPoolView::ShowItem(const QModelIndex& index)
{
    if (WspPool* pool = Pool())
        pool->ShowItem(NameAt(index.row()), true);
}

void WspPoolView::RaiseItem(const QModelIndex& index)
{
    const QString name = NameAt(index.row());
    if (!name.isEmpty())
        emit RaiseItemRequest(name);
}

bool WspPoolView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::event(event);
    return ShowToolTip(static_cast<QHelpEvent*>(event));
}

// Tool-tip requests over the rows arrive at the viewport.
bool WspPoolView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    return ShowToolTip(static_cast<QHelpEvent*>(event));
}

bool WspPoolView::ShowToolTip(QHelpEvent* help)
{
    WspPool* pool = Pool();
    WspItem* item = pool ? pool->At(indexAt(viewport()->mapFromGlobal(help->globalPos())).row()) : nullptr;
    if (!item) {
        QToolTip::hideText();
        help->ignore();
        return true;
    }
    item->ToolTip();
    QToolTip::showText(help->globalPos(), item->data(Qt::ToolTipRole).toString());
    return true;
}

void WspPoolView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
}

// A refused entry is announced by the pool while it is taken: its editor stays open on it.
void WspPoolView::commitData(QWidget* editor)
{
    bool refused = false;
    QMetaObject::Connection watch;
    if (WspPool* pool = Pool())
        watch = connect(pool, &WspPool::ErrorMessage, this, [&refused] { refused = true; });
    QTableView::commitData(editor);
    disconnect(watch);
    mRefusedEditor = refused ? editor : nullptr;
}

// The editor of a refused entry stays open while it has the keyboard, the refused text
// selected, so that what is typed next replaces it; left by a click (or Escape), it closes
// with nothing changed.
void WspPoolView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == mRefusedEditor && hint != QAbstractItemDelegate::RevertModelCache && editor->hasFocus()) {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->selectAll();
        return;
    }
    mRefusedEditor = nullptr;
    QTableView::closeEditor(editor, hint);
}

// Return in a name's editor takes the name before it goes on: a refused one keeps it there.
bool WspPoolView::RefusedInEditor()
{
    QWidget* editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!editor)
        return false;
    commitData(editor);
    if (editor != mRefusedEditor)
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void WspPoolView::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first row current when the table gains the focus without a current
    // row: it would look selected while the properties show no item.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    if (!hadCurrent && selectionModel() && !selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

QModelIndex WspPoolView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && model() && model()->rowCount() > 0) {
        const int column = qMax(currentIndex().column(), 0);
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void WspPoolView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || state() == EditingState)
        return;
    // Many styles frame the current cell only after a key moved the focus, and a current
    // row without selection shows nothing else: the user would not see where the keys go.
    QRect row = visualRect(current);
    row.setLeft(0);
    row.setRight(viewport()->width() - 1);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = row.adjusted(0, 0, -1, -1);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor = palette().color(QPalette::Base);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

namespace {

bool IsModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

void WspPoolView::TryEdit(int row, int column, QKeyEvent* event)
{
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    if (index.isValid() && (model()->flags(index) & Qt::ItemIsEditable)) {
        mEditNextMode = true;
        setCurrentIndex(index);
        // The Return that ends an edit reaches the list too, while its editor still closes:
        // that row stays as the editor leaves it.
        edit(index, AllEditTriggers, nullptr);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
    mInsertMode = false;
    mEditNextMode = false;
}

void WspPoolView::InsertAndEdit(int row)
{
    Pool()->Insert(row);
    const QModelIndex index = model()->index(row, 0);
    setCurrentIndex(index);
    edit(index);
}

void WspPoolView::keyPressEvent(QKeyEvent* event)
{
    WspPool* pool = Pool();
    if (!pool) {
        QTableView::keyPressEvent(event);
        return;
    }
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int column = current.isValid() ? current.column() : -1;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (QKeySequence(int(event->modifiers()) | event->key()) == ShowKey()) {
        ShowItem(current);
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        event->ignore();
        return;
    case Qt::Key_Return:
        if (RefusedInEditor()) {
            event->accept();
            return;
        }
        if (!shift) {
            if (mInsertMode) {
                pool->Insert(row + 1);
                TryEdit(row + 1, column, event);
            } else {
                TryEdit(mEditNextMode ? row + 1 : row, column, event);
            }
            return;
        }
        Q_FALLTHROUGH();
    case Qt::Key_Insert: {
        mInsertMode = true;
        mEditNextMode = true;
        int at = row;
        if (at < 0 && pool->SelectedNames().size() == 1)
            at = pool->Index(pool->SelectedNames().first());
        InsertAndEdit(at + 1);
        event->accept();
        return;
    }
    case Qt::Key_Space: {
        mInsertMode = false;
        const QModelIndex next = model()->index(row, column + 1);
        if (next.isValid() && (model()->flags(next) & Qt::ItemIsEditable))
            TryEdit(row, column + 1, event);
        else
            TryEdit(row, 0, event);
        return;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        mInsertMode = false;
        mEditNextMode = false;
        UserDelSelection();
        setCurrentIndex(model()->index(qMax(row - 1, 0), 0));
        event->accept();
        return;
    default:
        QTableView::keyPressEvent(event);
        // A modifier pressed alone (the Shift of a capital in the new name) reaches the list
        // from the name's editor: the Return after the name must still go on to the next.
        if (!IsModifier(event->key())) {
            mInsertMode = false;
            mEditNextMode = false;
        }
    }
}
