#pragma once

#include "gui/itemlistlayout.h"

// Items in a grid of equal-width columns, as many columns as the widest item's size hint
// fits into the width (at least one); each row as tall as its tallest item.
class TableLayout : public ItemListLayout {
public:
    explicit TableLayout(int spacing = -1);
    TableLayout(QWidget* parent, int margin = -1, int spacing = -1);

protected:
    QRect layoutItems(const QRect& rect, bool measureOnly) const override;
};
