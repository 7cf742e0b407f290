#pragma once

#include <QLayout>
#include <QList>

// Common ground of the table and the flow layout: an owned list of items, a minimum size
// from the items' minimum sizes, and a height for every width, measured by the subclass's
// placement routine. The placement works inside the given rectangle; only the minimum size
// adds the margin.
class ItemListLayout : public QLayout {
public:
    // A negative margin keeps QLayout's default.
    ItemListLayout(QWidget* parent, int margin, int spacing);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // Places the items in rect, or only measures when measureOnly is set; returns the
    // rectangle they cover (rect's left, top and right, the bottom of the last row).
    virtual QRect layoutItems(const QRect& rect, bool measureOnly) const = 0;
    int Margin() const { return contentsMargins().left(); }

    QList<QLayoutItem*> mItems;
};
