#pragma once

#include "workspace/wspitemview.h"

class WspVariable;

// The item view of a variable: the widget library's editor of its visual model in the main
// pane, and the editor's actions for the item window's menus, with the variable's own
// load and save in front of the file actions.
class WspVariableView : public WspItemView {
    Q_OBJECT

public:
    WspVariableView(WspPool* pool, QWidget* parent = nullptr);

    WspItem* Item() const override;
    void SetItem(WspItem* item) override;
    QList<QAction*> EditActions() const override;
    QList<QAction*> ViewActions() const override;
    QList<QAction*> FileActions() const override;
    // Current while the editor edits the variable's model (or neither exists).
    bool Current() const override;

private:
    // The editor in the main pane, when the shown variable has a visual model.
    class MokView* Editor() const;

    WspVariable* mVariable = nullptr;
    QAction* mEditSeparator;
    QAction* mListSeparator;
    QAction* mLoadAction;
    QAction* mSaveAction;
};
