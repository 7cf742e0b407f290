#pragma once

#include "workspace/wspitemview.h"

class WspConsole;

// The console's view in its window: the console widget as main widget, and the edit
// actions of the window's Edit menu, with the interpreter's reset.
class WspConsoleView : public WspItemView {
    Q_OBJECT

public:
    explicit WspConsoleView(WspPool* pool, QWidget* parent = nullptr);

    WspItem* Item() const override;
    void SetItem(WspItem* item) override;
    QList<QAction*> EditActions() const override;

public slots:
    void Reset();

private:
    QAction* NewAction(const QString& text, const char* shortcut = nullptr);

    WspConsole* mConsole = nullptr;
    QAction* mUndoAction;
    QAction* mRedoAction;
    QAction* mCutAction;
    QAction* mCopyAction;
    QAction* mPasteAction;
    QAction* mClearAction;
    QAction* mResetAction;
    QAction* mFindAction;
    QAction* mFindAgainAction;
    QAction* mSeparators[3];
};
