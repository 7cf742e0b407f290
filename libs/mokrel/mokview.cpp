/*
 * Base of the model editors. It builds the five edit actions and binds one model at a time. It
 * keeps Undo and Redo enabled and named after that model's undo stack and the typing a subclass
 * holds. Binding connects the model's flush request, its destruction and its stack's index and
 * clean changes, and drops the old model's connections. Subclasses hook in through DoModel,
 * DoFlush and the typing methods. Cut, Copy and Paste call the same-named slot of the focused
 * widget inside the view, when that widget has one.
 */
#include "mokview.h"

#include "mokmodel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QUndoStack>

static QAction* NewEditAction(QWidget* parent, const QString& text, QKeySequence::StandardKey key)
{
    auto* action = new QAction(text, parent);
    action->setShortcut(key);
    // Only the view holding the focus reacts, so several views in one window do not fight over the
    // same keys.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return action;
}

MokView::MokView(QWidget* parent)
    : QWidget(parent), mpCutAction(NewEditAction(this, tr("Cu&t"), QKeySequence::Cut)),
      mpCopyAction(NewEditAction(this, tr("&Copy"), QKeySequence::Copy)),
      mpPasteAction(NewEditAction(this, tr("&Paste"), QKeySequence::Paste)),
      mpRedoAction(NewEditAction(this, tr("&Redo"), QKeySequence::Redo)),
      mpUndoAction(NewEditAction(this, tr("&Undo"), QKeySequence::Undo))
{
    // Both keys that users know for Redo, whatever the platform's scheme names first.
    QList<QKeySequence> redo = mpRedoAction->shortcuts();
    // Each key is added only when the platform's list lacks it, so none appears twice.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redo.contains(key))
            redo << key;
    mpRedoAction->setShortcuts(redo);
    connect(mpCutAction, &QAction::triggered, this, &MokView::Cut);
    connect(mpCopyAction, &QAction::triggered, this, &MokView::Copy);
    connect(mpPasteAction, &QAction::triggered, this, &MokView::Paste);
    connect(mpRedoAction, &QAction::triggered, this, &MokView::Redo);
    connect(mpUndoAction, &QAction::triggered, this, &MokView::Undo);
    // Shortcuts of the widget-with-children context work only on actions of a widget.
    addActions({mpCutAction, mpCopyAction, mpPasteAction, mpRedoAction, mpUndoAction});
    UpdateUndoActions();
}

MokView::~MokView() = default;

void MokView::Model(MokModel* model)
{
    // Binding the same model again returns at once, so DoModel does not connect its signals twice.
    if (model == mpModel)
        return;
    if (mpModel) {
        // Removes every connection from the old model and from its stack to this view.
        disconnect(mpModel, nullptr, this, nullptr);
        disconnect(mpModel->UndoStack(), nullptr, this, nullptr);
    }
    mpModel = model;
    if (mpModel) {
        connect(mpModel, &MokModel::FlushRequest, this, &MokView::DoFlush);
        connect(mpModel, &QObject::destroyed, this, [this] { Model(nullptr); });
        QUndoStack* stack = mpModel->UndoStack();
        connect(stack, &QUndoStack::indexChanged, this, &MokView::UpdateUndoActions);
        connect(stack, &QUndoStack::cleanChanged, this, &MokView::UpdateUndoActions);
    }
    // Runs on binding and on unbinding alike, so the actions always follow the current stack or
    // its absence.
    UpdateUndoActions();
    DoModel();
}

void MokView::Cut()
{
    ForwardToFocus("cut");
}

void MokView::Copy()
{
    ForwardToFocus("copy");
}

void MokView::Paste()
{
    ForwardToFocus("paste");
}

// What an open editor holds is the newest edit: its own history goes first; past that, it
// is committed, which leaves nothing to redo after it.
void MokView::Redo()
{
    if (!mpModel || RedoTyping())
        return;
    DoFlush();
    mpModel->UndoStack()->redo();
}

void MokView::Undo()
{
    // A flush can commit what an editor holds as the newest step; the undo then takes back that
    // step.
    if (!mpModel || UndoTyping())
        return;
    DoFlush();
    mpModel->UndoStack()->undo();
}

bool MokView::IsUndoKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Undo);
}

bool MokView::IsRedoKey(const QKeyEvent* key)
{
    // The keypad modifier is dropped so that only Ctrl and Shift count. matches(Redo) alone would
    // miss whichever of the two keys the platform does not list.
    const QKeySequence typed(int(key->modifiers() & ~Qt::KeypadModifier) | key->key());
    return key->matches(QKeySequence::Redo) || typed == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
           || typed == QKeySequence(Qt::CTRL | Qt::Key_Y);
}

void MokView::ReportError(const QString& text)
{
    // Without a model the error goes nowhere.
    if (mpModel)
        emit mpModel->ErrorMessage(text);
}

void MokView::ForwardToFocus(const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    // The graph, for one, has nothing to cut, copy or paste.
    const QByteArray signature = QByteArray(slot) + "()";
    // Nothing happens when the focus lies outside this view or the focused widget has no such
    // method.
    if (focus && isAncestorOf(focus) && focus->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

void MokView::UpdateUndoActions()
{
    QUndoStack* stack = mpModel ? mpModel->UndoStack() : nullptr;
    // Typing is asked about only while a model with a stack is bound.
    const bool undoTyping = stack && TypingUndoable();
    const bool redoTyping = stack && TypingRedoable();
    const bool undo = stack && stack->canUndo();
    // Typing not committed yet leaves nothing of the model's to redo after it.
    const bool redo = stack && stack->canRedo() && !undoTyping;
    mpUndoAction->setEnabled(undoTyping || undo);
    mpRedoAction->setEnabled(redoTyping || redo);
    // For example, a stack whose undo text is "Move State" gives "&Undo Move State".
    mpUndoAction->setText(undoTyping ? tr("&Undo Typing") : undo ? tr("&Undo %1").arg(stack->undoText()) : tr("&Undo"));
    mpRedoAction->setText(redoTyping ? tr("&Redo Typing") : redo ? tr("&Redo %1").arg(stack->redoText()) : tr("&Redo"));
}
