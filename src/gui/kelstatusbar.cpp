/*
 * Works out from the font metrics whether the status message is wider than the room the bar paints
 * it in. A tool-tip event shows the whole message only then; any other event, or a message that
 * fits, goes on to QStatusBar.
 */
#include "gui/kelstatusbar.h"

#include <QHelpEvent>
#include <QSizeGrip>
#include <QToolTip>

KelStatusBar::KelStatusBar(QWidget* parent) : QStatusBar(parent) {}

bool KelStatusBar::MessageCut() const
{
    // The room QStatusBar paints the message in: its margins, and the size grip's place.
    int right = width() - 12;
    if (const auto* grip = findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly))
        if (grip->isVisible())
            right = qMin(right, grip->x());
    // With a 400-pixel bar and a visible grip at x 380, the room is 380 − 6 = 374 pixels, so a
    // message 375 pixels wide counts as cut.
    return fontMetrics().horizontalAdvance(currentMessage()) > right - 6;
}

bool KelStatusBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && MessageCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), currentMessage(), this);
        // Handled here, so QStatusBar does not show its own tip as well.
        return true;
    }
    return QStatusBar::event(event);
}
