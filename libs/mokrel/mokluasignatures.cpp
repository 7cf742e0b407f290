/*
 * Edits a Lua function's signatures as a two-level tree and keeps refused entries out of the
 * model. The table decides which cells open, why a text may not stand in a cell, and where Left,
 * Right, Tab and Return lead. Its delegate tags each editor with its cell and checks the editor's
 * text through the table before writing it, and again when Return, Tab or a focus change would
 * leave the cell. Each refusal goes to the table's report callback.
 */
#include "mokluasignatures.h"

#include "mokstyle.h"

#include "orvane/base/registry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Editor property that holds the persistent index of the edited cell; createEditor sets it and
// Refuse reads it.
const char* const kCell = "SignatureCell";
} // namespace

MokSignatureTable::MokSignatureTable(const Report& report, QWidget* parent) : QTreeWidget(parent), mReport(report)
{
    setColumnCount(3);
    setHeaderLabels({tr("Signature / Parameter"), tr("Type"), tr("In/Out")});
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setRootIsDecorated(true);
    // The keys reach a cell, not a row: Left and Right move between the cells of a row.
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setItemDelegate(new MokSignatureDelegate(this));
}

// A variant has its name alone; a parameter its name, type and direction.
bool MokSignatureTable::Editable(const QModelIndex& index)
{
    return index.isValid() && (index.column() == 0 || index.parent().isValid());
}

QString MokSignatureTable::Refusal(const QModelIndex& index, const QString& text) const
{
    // Both sides are trimmed, so a text that differs from the stored one only by spaces counts as
    // unchanged and is never refused.
    const QString entry = text.trimmed();
    if (entry == index.data().toString().trimmed())
        return QString();
    switch (index.column()) {
    case 0:
        return NameRefusal(index, entry);
    case 1:
        // Column 1 takes only a type the registry knows; column 2 takes only a direction that does
        // not parse to UnDef.
        return orvane::TypeRegistry::G()->Exists(MokStyle::StrFromQStr(entry))
                   ? QString()
                   : tr("\"%1\" is no type: a parameter is of a type such as Generator or Integer").arg(entry);
    default:
        return orvane::Parameter::AttrFromStr(MokStyle::StrFromQStr(entry)) != orvane::Parameter::UnDef
                   ? QString()
                   : tr("\"%1\" is no direction: a parameter is In, Out or InOut").arg(entry);
    }
}

QString MokSignatureTable::NameRefusal(const QModelIndex& index, const QString& name) const
{
    const QModelIndex parent = index.parent();
    const bool parameter = parent.isValid();
    // The checks run in order (empty, name rule, Lua keyword, duplicate), so the reason given is
    // the first one that fails.
    if (name.isEmpty())
        return parameter ? tr("A parameter needs a name") : tr("A variant needs a name");
    if (!MokStyle::ValidName(name))
        return tr("\"%1\" is no name: %2").arg(name, MokStyle::NameRule());
    if (!MokStyle::ValidSymbol(name))
        return tr("\"%1\" is a keyword of Lua").arg(name);
    // Duplicates are sought only under the same parent, and the edited row itself is skipped: two
    // variants may each have a parameter a, but a second a within one variant is refused.
    for (int row = 0; row < model()->rowCount(parent); ++row) {
        const QModelIndex other = model()->index(row, 0, parent);
        if (other != index.sibling(index.row(), 0) && other.data().toString().trimmed() == name)
            return parameter ? tr("\"%1\" names another parameter of %2").arg(name, parent.data().toString())
                             : tr("\"%1\" names another variant").arg(name);
    }
    return QString();
}

// Left and Right go between the cells of a parameter's row; Tab in an open cell goes
// through the cells of its row, then on to the next row.
QModelIndex MokSignatureTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex cell = currentIndex();
    const int step = action == MoveRight ? 1 : action == MoveLeft ? -1 : 0;
    // At the edge of a row, and on a variant row, Left and Right fall through to the tree's own
    // handling.
    if (step && cell.parent().isValid() && cell.column() + step >= 0 && cell.column() + step < columnCount())
        return cell.sibling(cell.row(), cell.column() + step);
    if ((action != MoveNext && action != MovePrevious) || !cell.isValid())
        return QTreeWidget::moveCursor(action, modifiers);
    // The walk skips cells that do not open: Next from a variant's name tries columns 1 and 2,
    // which a variant row never edits, and lands on column 0 of the row below. Past either end of
    // the tree it returns an invalid index.
    do {
        if (action == MoveNext) {
            cell = cell.column() + 1 < columnCount() ? cell.sibling(cell.row(), cell.column() + 1)
                                                     : indexBelow(cell.sibling(cell.row(), 0));
        } else if (cell.column() > 0) {
            cell = cell.sibling(cell.row(), cell.column() - 1);
        } else {
            // Previous from column 0 goes to the last column of the row above; above the first row
            // both indexes are invalid, which ends the loop.
            cell = indexAbove(cell);
            cell = cell.sibling(cell.row(), columnCount() - 1);
        }
    } while (cell.isValid() && !Editable(cell));
    return cell;
}

void MokSignatureTable::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Plain or keypad Return opens the current cell when no editor is open; with other modifiers,
    // during editing, or on a cell that does not open, the tree handles the key.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState &&
        Editable(currentIndex())) {
        edit(currentIndex());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

MokSignatureDelegate::MokSignatureDelegate(MokSignatureTable* table) : QStyledItemDelegate(table), mpTable(table) {}

QWidget* MokSignatureDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    // Returning no editor keeps a variant row's type and direction cells closed, whatever trigger
    // fires.
    if (!MokSignatureTable::Editable(index))
        return nullptr;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setProperty(kCell, QVariant::fromValue(QPersistentModelIndex(index)));
    return editor;
}

QString MokSignatureDelegate::Refuse(QWidget* editor) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QModelIndex index = editor->property(kCell).value<QPersistentModelIndex>();
    // Only line edits are checked; any other editor, or a cell whose row is gone, counts as taken.
    const QString reason = line && index.isValid() ? mpTable->Refusal(index, line->text()) : QString();
    if (!reason.isEmpty())
        mpTable->Refused(reason);
    return reason;
}

void MokSignatureDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = line->text().trimmed();
    // An untouched cell is not written; a refused entry leaves the model as it was once its reason
    // is reported.
    if (text != index.data().toString() && Refuse(editor).isEmpty())
        model->setData(index, text);
}

bool MokSignatureDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool leaves =
            key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
        // Swallowing the key keeps the editor open on the refused entry, selected so that typing
        // replaces it.
        if (leaves && !Refuse(editor).isEmpty()) {
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->selectAll();
            return true;
        }
    }
    // Leaving the cell with a refused entry gives the old text back.
    if (editor && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const QWidget* focus = QApplication::focusWidget();
        // Focus that moves into the editor's own children is not leaving; another window becoming
        // active, or no focus widget at all, is.
        const bool leaving = !editor->isActiveWindow() || !focus || (focus != editor && !editor->isAncestorOf(focus));
        if (leaving && !Refuse(editor).isEmpty()) {
            // Closing here, before the base filter runs, keeps the refused text from being
            // committed on focus loss.
            emit closeEditor(editor, RevertModelCache);
            return false;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
