/*
 * Shows an item's main widget, and its satellite widget when it has one, in the two panes of a
 * splitter; the satellite pane stays hidden while empty. SetItem empties both panes and asks the
 * item for new widgets. SetMainWidget and SetSateliteWidget delete any widget a pane held before
 * placing the next, so the view owns what it is given. The constructor ties the pool's
 * ShowItemRequest to ShowItem.
 */
#include "workspace/wspitemview.h"

#include "gui/keltightlayout.h"
#include "workspace/wspitem.h"
#include "workspace/wsppool.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QAction>
#include <QSplitter>

#include <algorithm>

WspItemView::WspItemView(WspPool* pool, QWidget* parent)
    : QWidget(parent), mpPool(pool)
{
    mpSplitter = new QSplitter(Qt::Horizontal);
    mpMainPane = new QWidget;
    mpSatelitePane = new QWidget;
    mpSplitter->addWidget(mpMainPane);
    mpSplitter->addWidget(mpSatelitePane);
    mpSatelitePane->hide();
    mpMainLayout = KelTightLayout(mpMainPane);
    mpSateliteLayout = KelTightLayout(mpSatelitePane);
    mpLayout = KelTightLayout(this);
    mpLayout->addWidget(mpSplitter);
    if (pool)
        connect(pool, &WspPool::ShowItemRequest, this, qOverload<const QString&, bool>(&WspItemView::ShowItem));
}

void WspItemView::SetItem(WspItem* item)
{
    // The old panes are emptied even when the new item is null.
    if (mpItem) {
        SetSateliteWidget(nullptr);
        SetMainWidget(nullptr);
        mpItem = nullptr;
    }
    if (!item)
        return;
    // Every connection from the previous pool to this view is cut, the constructor's
    // ShowItemRequest one included; the item's pool is only kept for ShowItem's look-ups.
    if (mpPool)
        disconnect(mpPool, nullptr, this, nullptr);
    mpItem = item;
    mpPool = item->Pool();
    if (!item->Visual())
        return;
    SetMainWidget(item->NewMainWidget());
    if (item->HasSatelite())
        SetSateliteWidget(item->NewSateliteWidget());
}

void WspItemView::DropWidget(QVBoxLayout* layout, QWidget*& widget)
{
    if (!widget)
        return;
    layout->removeWidget(widget);
    delete widget;
    widget = nullptr;
}

void WspItemView::PlaceWidget(QVBoxLayout* layout, QWidget*& member, QWidget* widget)
{
    member = widget;
    // Detaching first takes the widget out of any earlier parent; addWidget then reparents it to
    // the pane.
    widget->setParent(nullptr);
    layout->addWidget(widget);
}

QVariant WspItemView::ViewState() const
{
    auto* editor = qobject_cast<MokView*>(mpMainWidget);
    return editor ? editor->ViewState() : QVariant();
}

void WspItemView::ViewState(const QVariant& state)
{
    if (auto* editor = qobject_cast<MokView*>(mpMainWidget))
        editor->ViewState(state);
}

void WspItemView::SetMainWidget(QWidget* widget)
{
    DropWidget(mpMainLayout, mpMainWidget);
    if (widget)
        PlaceWidget(mpMainLayout, mpMainWidget, widget);
    emit NotifyContent();
}

void WspItemView::SetSateliteWidget(QWidget* widget)
{
    if (mpSateliteWidget) {
        DropWidget(mpSateliteLayout, mpSateliteWidget);
        mpSatelitePane->hide();
    }
    if (!widget)
        return;
    mpSatelitePane->show();
    PlaceWidget(mpSateliteLayout, mpSateliteWidget, widget);
    // The side pane gets the room its contents ask for, so that no column of it is cut, but
    // no more than a third of the view.
    const int width = mpSplitter->width();
    // With a splitter 900 wide, a hint of 400 and a minimum of 200, the side pane gets min(400,
    // 300) = 300 and the main pane 600; a minimum of 350 would win over the third.
    const int side = std::max(widget->minimumSize().width(), std::min(widget->sizeHint().width(), width / 3));
    mpSplitter->setSizes({std::max(0, width - side), side});
}

void WspItemView::ShowItem(const QString& name, bool show)
{
    if (show) {
        if (mpPool && mpPool->Exists(name))
            SetItem(mpPool->At(name));
    } else if (mpItem && mpItem->Name() == name) {
        SetItem(nullptr);
    }
}
