#include "gui/kelshowtip.h"

#include <QStandardItem>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

KelShowTip gKelShowTip;

void KelShowTip::Show(const QPoint& pos)
{
    auto* widget = qobject_cast<QWidget*>(sender());
    if (!widget)
        return;
    QToolTip::showText(widget->mapToGlobal(pos), widget->toolTip(), widget, widget->geometry());
}

void KelShowTip::Show(QStandardItem* item, QWidget* widget)
{
    const QPoint at = widget ? QPoint(widget->geometry().x() + 100, widget->geometry().y()) : QPoint(250, 250);
    const QString text = item->data(Qt::ToolTipRole).toString();
    QToolTip::showText(at, text);
    // Asked from a menu, the tip would go with the closing menu: it shows again once the
    // menu has gone.
    if (widget)
        QTimer::singleShot(0, this, [at, text] { QToolTip::showText(at, text); });
}
