/*
 * Supplies an editor view's edit, view and file actions, and each list is empty unless the view
 * has an edited model and its main widget is a MokView. The load and save actions are made once,
 * renamed after the current item each time the file list is asked for, and bound by
 * BindFileActions to the item they act on.
 */
#include "workspace/wspeditorview.h"

#include "workspace/wspitem.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QAction>

WspEditorView::WspEditorView(WspPool* pool, QWidget* parent)
    : WspItemView(pool, parent),
      mEditSeparator(new QAction(this)),
      mListSeparator(new QAction(this)),
      mLoadAction(new QAction(this)),
      mSaveAction(new QAction(this))
{
    mEditSeparator->setSeparator(true);
    mListSeparator->setSeparator(true);
}

void WspEditorView::BindFileActions(WspItem* item)
{
    // Dropping every earlier connection keeps a previous item from also receiving the triggers; a
    // null item leaves both actions unconnected.
    mLoadAction->disconnect();
    mSaveAction->disconnect();
    if (item) {
        connect(mLoadAction, &QAction::triggered, item, &WspItem::UserLoad);
        connect(mSaveAction, &QAction::triggered, item, &WspItem::UserSave);
    }
}

MokView* WspEditorView::Editor() const
{
    return EditedModel() ? qobject_cast<MokView*>(MainWidget()) : nullptr;
}

// Undo, redo, a separator, cut, copy, paste, then the editor's further edit actions behind
// a second separator.
QList<QAction*> WspEditorView::EditActions() const
{
    MokView* editor = Editor();
    if (!editor)
        return {};
    QList<QAction*> actions{editor->UndoAction(), editor->RedoAction(), mEditSeparator,
                            editor->CutAction(), editor->CopyAction(), editor->PasteAction()};
    // The second separator is added only when the editor has further actions, so the list never
    // ends in a bare separator.
    if (!editor->EditActions().isEmpty())
        actions << mListSeparator << editor->EditActions();
    return actions;
}

QList<QAction*> WspEditorView::ViewActions() const
{
    MokView* editor = Editor();
    return editor ? editor->ViewActions() : QList<QAction*>();
}

QList<QAction*> WspEditorView::FileActions() const
{
    MokView* editor = Editor();
    if (!editor)
        return {};
    const QString name = Item()->Name();
    mLoadAction->setText(tr("&Load %1 from file ...").arg(name));
    mSaveAction->setText(tr("Save %1 &to file ...").arg(name));
    return QList<QAction*>{mLoadAction, mSaveAction} + editor->FileActions();
}
