#include "gui/flowlayout.h"

FlowLayout::FlowLayout(QWidget* parent, int margin, int spacing)
    : ItemListLayout(parent, margin, spacing)
{
}

FlowLayout::FlowLayout(int spacing)
    : ItemListLayout(nullptr, -1, spacing)
{
}

QRect FlowLayout::layoutItems(const QRect& rect, bool measureOnly) const
{
    if (mItems.isEmpty())
        return rect;
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : mItems) {
        const QSize hint = item->sizeHint();
        // An item that does not fit with one spacing behind it starts a new row, even as
        // the first of its row.
        if (x + spacing() + hint.width() > rect.x() + rect.width()) {
            y += rowHeight + spacing();
            rowHeight = 0;
            x = rect.x();
        }
        rowHeight = qMax(rowHeight, hint.height());
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
    }
    return QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), y + rowHeight - 1));
}
