#include "gui/kelshowtip.h"

#include <QStandardItem>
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
    QToolTip::showText(at, item->data(Qt::ToolTipRole).toString());
}
