/*
 * Shows one Lua function of the pool: the view keeps its item as a WspFunction and tells whether
 * the shared editor currently holds that item's model, and the properties panel follows a pool
 * item by name, shows that name, and commits renames through the pool. The panel reconnects to the
 * item whenever its name changes, so its updates follow the renamed item.
 */
#include "lua/wspfunctionview.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

WspFunctionView::WspFunctionView(WspPool* pool, QWidget* parent)
    : WspEditorView(pool, parent)
{
}

WspItem* WspFunctionView::Item() const
{
    return mItem;
}

void WspFunctionView::SetItem(WspItem* item)
{
    WspItemView::SetItem(item);
    // The base stores the item first; an item that is not a WspFunction leaves mItem null, and the
    // file actions are bound to that null.
    mItem = qobject_cast<WspFunction*>(WspItemView::Item());
    BindFileActions(mItem);
}

bool WspFunctionView::Current() const
{
    // The editor may be showing another item's model, so a view counts as current only when the
    // editor's model is this item's.
    return mItem && Editor() && Editor()->Model() == mItem->Model();
}

MokModel* WspFunctionView::EditedModel() const
{
    return mItem ? mItem->Model() : nullptr;
}

WspFunctionProperties::WspFunctionProperties(WspFunctionPool* pool, QWidget* parent)
    : QWidget(parent), mPool(pool), mNameEdit(new QLineEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addStretch(1);
    mNameEdit->setText("< no item >");
    mNameEdit->setReadOnly(true);
    // No validator: one would drop the keys that do not fit where they are typed, so that
    // "1x" became "x". The whole name is judged when it is committed, and a refusal says why.
    connect(mNameEdit, &QLineEdit::editingFinished, this, &WspFunctionProperties::ReName);
    auto* label = new QLabel("Name:");
    label->setBuddy(mNameEdit);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch(10);
    row->addWidget(mNameEdit);
    layout->addLayout(row);
    layout->addSpacing(10);
}

void WspFunctionProperties::Connect(const QString& name)
{
    // Connections to the item under the old name are removed before switching, so an item that is
    // no longer shown cannot update the panel.
    if (mPool)
        if (WspFunction* previous = mPool->At(mName))
            disconnect(previous, nullptr, this, nullptr);
    mName = name;
    Update();
    if (mPool)
        if (WspFunction* function = mPool->At(mName))
            connect(function, &WspItem::NotifyProperties, this, &WspFunctionProperties::Update);
}

void WspFunctionProperties::Update()
{
    // The item is looked up by name each time: an unknown name shows the placeholder and blocks
    // editing.
    WspFunction* function = mPool ? mPool->At(mName) : nullptr;
    mNameEdit->setText(function ? function->Name() : "< no item >");
    mNameEdit->setReadOnly(!function);
}

void WspFunctionProperties::ReName()
{
    // Only the editingFinished signal commits a name; a direct call with no sender does nothing.
    if (!sender() || !mPool)
        return;
    const QString name = mNameEdit->text();
    // Leaving the field unchanged, as on every loss of focus, starts no rename.
    if (name == mName)
        return;
    // When the pool refuses the new name, the panel reconnects to the old one, and Update puts the
    // old name back into the field.
    Connect(mPool->Rename(mName, name) ? name : mName);
}
