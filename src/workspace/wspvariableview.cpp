#include "workspace/wspvariableview.h"

#include "workspace/wspvariable.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QAction>

WspVariableView::WspVariableView(WspPool* pool, QWidget* parent)
    : WspItemView(pool, parent),
      mEditSeparator(new QAction(this)),
      mListSeparator(new QAction(this)),
      mLoadAction(new QAction(this)),
      mSaveAction(new QAction(this))
{
    mEditSeparator->setSeparator(true);
    mListSeparator->setSeparator(true);
}

bool WspVariableView::Current() const
{
    if (!mVariable)
        return false;
    auto* editor = qobject_cast<MokView*>(MainWidget());
    return (editor ? editor->Model() : nullptr) == mVariable->Model();
}

WspItem* WspVariableView::Item() const
{
    return mVariable;
}

void WspVariableView::SetItem(WspItem* item)
{
    auto* variable = qobject_cast<WspVariable*>(item);
    if (variable && variable->Elementary())
        return;
    WspItemView::SetItem(item);
    mVariable = qobject_cast<WspVariable*>(WspItemView::Item());
    mLoadAction->disconnect();
    mSaveAction->disconnect();
    if (mVariable) {
        connect(mLoadAction, &QAction::triggered, mVariable, &WspItem::UserLoad);
        connect(mSaveAction, &QAction::triggered, mVariable, &WspItem::UserSave);
    }
}

MokView* WspVariableView::Editor() const
{
    if (!mVariable || !mVariable->Model())
        return nullptr;
    return qobject_cast<MokView*>(MainWidget());
}

QList<QAction*> WspVariableView::EditActions() const
{
    return EditorEditActions(Editor(), mEditSeparator, mListSeparator);
}

QList<QAction*> WspVariableView::ViewActions() const
{
    MokView* editor = Editor();
    return editor ? editor->ViewActions() : QList<QAction*>();
}

QList<QAction*> WspVariableView::FileActions() const
{
    MokView* editor = Editor();
    return editor ? EditorFileActions(editor, mLoadAction, mSaveAction, mVariable->Name()) : QList<QAction*>();
}
