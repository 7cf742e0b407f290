#pragma once

#include "gui/itemlistlayout.h"

// Items left to right, wrapped into rows like words in a line of text.
class FlowLayout : public ItemListLayout {
public:
    FlowLayout(QWidget* parent, int margin = -1, int spacing = -1);
    explicit FlowLayout(int spacing = -1);

protected:
    QRect layoutItems(const QRect& rect, bool measureOnly) const override;
};
