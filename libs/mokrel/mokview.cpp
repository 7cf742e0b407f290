#include "mokview.h"

#include "mokmodel.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QUndoStack>

static QAction* NewEditAction(QWidget* parent, const QString& text, QKeySequence::StandardKey key)
{
    auto* action = new QAction(text, parent);
    action->setShortcut(key);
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
    if (model == mpModel)
        return;
    if (mpModel) {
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

void MokView::Redo()
{
    if (mpModel)
        mpModel->UndoStack()->redo();
}

void MokView::Undo()
{
    if (!mpModel)
        return;
    // What an open editor holds is an edit of its own: commit it, then undo it.
    DoFlush();
    mpModel->UndoStack()->undo();
}

void MokView::ReportError(const QString& text)
{
    if (mpModel)
        emit mpModel->ErrorMessage(text);
}

void MokView::ForwardToFocus(const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    // The graph, for one, has nothing to cut, copy or paste.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus && isAncestorOf(focus) && focus->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

void MokView::UpdateUndoActions()
{
    QUndoStack* stack = mpModel ? mpModel->UndoStack() : nullptr;
    mpUndoAction->setEnabled(stack && stack->canUndo());
    mpRedoAction->setEnabled(stack && stack->canRedo());
    mpUndoAction->setText(stack && stack->canUndo() ? tr("&Undo %1").arg(stack->undoText()) : tr("&Undo"));
    mpRedoAction->setText(stack && stack->canRedo() ? tr("&Redo %1").arg(stack->redoText()) : tr("&Redo"));
}
