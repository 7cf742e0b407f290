#pragma once

#include "workspace/wspitemview.h"

#include <QWidget>

class QLineEdit;
class MokView;
class WspFunction;
class WspFunctionPool;

// The view of a Lua function's window: the function's editor in the main pane, its
// actions for the window's menus, and the function's own load and save in front of the
// file actions.
class WspFunctionView : public WspItemView {
    Q_OBJECT

public:
    WspFunctionView(WspPool* pool, QWidget* parent = nullptr);

    WspItem* Item() const override;
    void SetItem(WspItem* item) override;
    QList<QAction*> EditActions() const override;
    QList<QAction*> ViewActions() const override;
    QList<QAction*> FileActions() const override;

private:
    // The editor in the main pane, when the function has a model.
    MokView* Editor() const;

    WspFunction* mItem = nullptr;
    QAction* mEditSeparator;
    QAction* mListSeparator;
    QAction* mLoadAction;
    QAction* mSaveAction;
};

// A line edit for the name of one function of a pool; leaving it renames the function,
// and a refused name comes back as it was.
class WspFunctionProperties : public QWidget {
    Q_OBJECT

public:
    WspFunctionProperties(WspFunctionPool* pool, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return mNameEdit; }

public slots:
    void Connect(const QString& name);
    void Update();
    void Commit() {}

protected slots:
    void ReName();

private:
    WspFunctionPool* mPool;
    QString mName;
    QLineEdit* mNameEdit;
};
