/*
 * Edits a variable's model in the editor view and leaves elementary variables out. SetItem keeps
 * the accepted variable in mVariable and binds the file actions to it. Current and EditedModel
 * work from that variable's model.
 */
#include "workspace/wspvariableview.h"

#include "workspace/wspvariable.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QAction>

WspVariableView::WspVariableView(WspPool* pool, QWidget* parent)
    : WspEditorView(pool, parent)
{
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
    // An elementary variable is ignored, and the item shown before stays.
    if (variable && variable->Elementary())
        return;
    WspItemView::SetItem(item);
    mVariable = qobject_cast<WspVariable*>(WspItemView::Item());
    BindFileActions(mVariable);
}

MokModel* WspVariableView::EditedModel() const
{
    return mVariable ? mVariable->Model() : nullptr;
}
