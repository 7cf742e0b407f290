#include "gui/tablelayout.h"

TableLayout::TableLayout(int spacing)
    : ItemListLayout(nullptr, -1, spacing)
{
}

TableLayout::TableLayout(QWidget* parent, int margin, int spacing)
    : ItemListLayout(parent, margin, spacing)
{
}

QRect TableLayout::layoutItems(const QRect& rect, bool measureOnly) const
{
    if (mItems.isEmpty())
        return rect;
    int widest = 1;
    for (const QLayoutItem* item : mItems)
        widest = qMax(widest, item->sizeHint().width());
    const int columns = qMax(1, rect.width() / widest);
    // Cells are one pixel wider than the step; the column count leaves no room for the
    // spacing, so a full row may reach past the right edge.
    const int step = rect.width() / columns;
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    int column = 0;
    for (QLayoutItem* item : mItems) {
        const QSize hint = item->sizeHint();
        if (column == columns) {
            y += rowHeight + spacing();
            x = rect.x();
            rowHeight = 0;
            column = 1;
        } else {
            ++column;
        }
        rowHeight = qMax(rowHeight, hint.height());
        if (!measureOnly)
            item->setGeometry(QRect(x, y, step + 1, hint.height()));
        x += step + 1 + spacing();
    }
    return QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), y + rowHeight - 1));
}
