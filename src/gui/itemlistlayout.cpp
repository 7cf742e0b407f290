/*
 * Implements the shared QLayout plumbing over mItems and leaves placement to the subclass's
 * layoutItems, which setGeometry calls to place and heightForWidth calls to measure.
 */
#include "gui/itemlistlayout.h"

ItemListLayout::ItemListLayout(QWidget* parent, int margin, int spacing)
    : QLayout(parent)
{
    if (margin >= 0)
        setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

ItemListLayout::~ItemListLayout()
{
    // The layout owns its items: each is taken off the list and deleted.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    mItems.append(item);
}

Qt::Orientations ItemListLayout::expandingDirections() const
{
    return Qt::Vertical;
}

QSize ItemListLayout::minimumSize() const
{
    // Example: margin 5 and item minimums 30x20 and 40x10 give 40x20 plus 10x10, that is 50x30.
    QSize size(-1, -1);
    for (const QLayoutItem* item : mItems)
        size = size.expandedTo(item->minimumSize());
    return size + QSize(2 * Margin(), 2 * Margin());
}

void ItemListLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    layoutItems(rect, false);
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    return mItems.value(index, nullptr);
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    if (index < 0 || index >= mItems.size())
        return nullptr;
    return mItems.takeAt(index);
}

int ItemListLayout::count() const
{
    return mItems.size();
}

bool ItemListLayout::hasHeightForWidth() const
{
    return true;
}

int ItemListLayout::heightForWidth(int width) const
{
    // A zero-height rectangle of the given width; only the bottom of the returned rectangle
    // matters.
    return layoutItems(QRect(0, 0, width, 0), true).height();
}

QSize ItemListLayout::sizeHint() const
{
    return minimumSize();
}
