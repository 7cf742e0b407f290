#pragma once

#include "workspace/wspeditorview.h"

#include <QWidget>

class QLineEdit;
class WspFunction;
class WspFunctionPool;

// The view of a Lua function's window: the widget library's editor of the function's model.
class WspFunctionView : public WspEditorView {
    Q_OBJECT

public:
    WspFunctionView(WspPool* pool, QWidget* parent = nullptr);

    WspItem* Item() const override;
    void SetItem(WspItem* item) override;
    // Current while its editor edits the function's model: a rename keeps the editor, and
    // the keyboard in it.
    bool Current() const override;

protected:
    MokModel* EditedModel() const override;

private:
    WspFunction* mItem = nullptr;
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
