#pragma once

#include "workspace/wspitemview.h"

class MokModel;
class MokView;

// The item view of an item that a widget-library editor edits (a variable's visual model,
// a Lua function's model): the editor in the main pane, its actions for the item window's
// menus, and the item's own load and save, named after it, in front of the file actions.
class WspEditorView : public WspItemView {
    Q_OBJECT

public:
    WspEditorView(WspPool* pool, QWidget* parent = nullptr);

    QList<QAction*> EditActions() const override;
    QList<QAction*> ViewActions() const override;
    QList<QAction*> FileActions() const override;

protected:
    // The model the shown item's editor edits, or null.
    virtual MokModel* EditedModel() const = 0;
    // The load and save actions act on item (null: on nothing).
    void BindFileActions(WspItem* item);
    // The editor in the main pane, when the shown item has a model.
    MokView* Editor() const;

private:
    QAction* mEditSeparator;
    QAction* mListSeparator;
    QAction* mLoadAction;
    QAction* mSaveAction;
};
