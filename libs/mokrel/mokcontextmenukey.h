#pragma once

#include <QObject>

class QAbstractItemView;
class QKeyEvent;

// The keys that open a context menu from the keyboard: the Menu key and Shift+F10.
bool MokIsContextMenuKey(const QKeyEvent* event);

// Opens an item view's context menu by those keys at its current row, as a right click
// there does (at the top of the view without a current row); the view's own context-menu
// policy decides what shows. Belongs to the view.
class MokContextMenuKey : public QObject {
    Q_OBJECT
public:
    static void Install(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MokContextMenuKey(QAbstractItemView* view);

    QAbstractItemView* mpView;
};
