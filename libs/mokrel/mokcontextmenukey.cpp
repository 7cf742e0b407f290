/*
 * Turns the Menu key, or Shift+F10, pressed in a watched item view into a keyboard
 * QContextMenuEvent sent to the view's viewport, so the view's usual context-menu handling runs.
 */
#include "mokcontextmenukey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>

bool MokIsContextMenuKey(const QKeyEvent* event)
{
    // The keypad modifier is ignored, so a keypad Menu key also counts.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

void MokContextMenuKey::Install(QAbstractItemView* view)
{
    // Parented to the view, the filter is deleted with it.
    view->installEventFilter(new MokContextMenuKey(view));
}

MokContextMenuKey::MokContextMenuKey(QAbstractItemView* view) : QObject(view), mpView(view)
{
}

bool MokContextMenuKey::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mpView || event->type() != QEvent::KeyPress || !MokIsContextMenuKey(static_cast<QKeyEvent*>(event)))
        return false;
    const QRect row = mpView->visualRect(mpView->currentIndex());
    // Eight pixels in from the row's left edge at its vertical middle; without a current row, (8,
    // 4) in viewport coordinates.
    const QPoint pos = row.isValid() ? QPoint(row.left() + 8, row.center().y()) : QPoint(8, 4);
    QWidget* viewport = mpView->viewport();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &menu);
    return true;
}
