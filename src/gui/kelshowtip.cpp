/*
 * Shows tooltips only once the mouse buttons are released and no popup is open, polling briefly
 * for that state when it does not hold yet.
 */
#include "gui/kelshowtip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

KelShowTip gKelShowTip;

namespace {

const int kPollMs = 10;
const int kSettleMs = 500;

bool InPopup()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    return QApplication::activePopupWidget() || (focus && focus->type() == Qt::Popup);
}

} // namespace

void KelShowTip::Show(const QPoint& pos)
{
    auto* widget = qobject_cast<QWidget*>(sender());
    if (!widget)
        return;
    // Shows the sender's own tooltip at the point mapped to global coordinates, tied to the
    // widget's rect.
    ShowSettled(widget->mapToGlobal(pos), widget->toolTip(), widget, widget->rect());
}

void KelShowTip::Show(const QString& tip, QWidget* widget)
{
    // Places the tip 100 pixels right of the widget's geometry origin, or at a fixed point without
    // a widget; no owner widget is attached.
    const QPoint at = widget ? QPoint(widget->geometry().x() + 100, widget->geometry().y()) : QPoint(250, 250);
    ShowSettled(at, tip, nullptr, QRect());
}

void KelShowTip::ShowSettled(const QPoint& at, const QString& text, QWidget* widget, const QRect& rect)
{
    // Leaving a menu, the focus passes through no window before it is back.
    const bool fromPopup = InPopup();
    auto settled = [fromPopup] {
        return QApplication::mouseButtons() == Qt::NoButton && !InPopup() &&
               (!fromPopup || QGuiApplication::focusWindow());
    };
    if (settled()) {
        QToolTip::showText(at, text, widget, rect);
        return;
    }
    QPointer<QWidget> owner(widget);
    QElapsedTimer clock;
    clock.start();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [=] {
        // Polls every 10 ms; after 500 ms the tip shows even if the state never settled.
        if (!settled() && clock.elapsed() < kSettleMs)
            return;
        timer->deleteLater();
        // A tip whose widget has been destroyed in the meantime is dropped.
        if (owner || !widget)
            QToolTip::showText(at, text, owner, rect);
    });
    timer->start(kPollMs);
}
