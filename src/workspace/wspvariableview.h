#pragma once

#include "workspace/wspeditorview.h"

class WspVariable;

// The item view of a variable: the widget library's editor of its visual model.
class WspVariableView : public WspEditorView {
    Q_OBJECT

public:
    WspVariableView(WspPool* pool, QWidget* parent = nullptr);

    WspItem* Item() const override;
    void SetItem(WspItem* item) override;
    // Current while the editor edits the variable's model (or neither exists).
    bool Current() const override;

protected:
    MokModel* EditedModel() const override;

private:
    WspVariable* mVariable = nullptr;
};
