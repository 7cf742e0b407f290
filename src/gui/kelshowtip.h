#pragma once

#include <QObject>

class QStandardItem;
class QWidget;

// Shows a tool tip on request instead of on hovering.
class KelShowTip : public QObject {
    Q_OBJECT

public slots:
    // The sending widget's own tool tip at pos (in that widget's coordinates); connect a
    // widget's customContextMenuRequested(QPoint) to it.
    void Show(const QPoint& pos);
    // The item's tool tip near the widget, or at a fixed screen point without widget.
    void Show(QStandardItem* item, QWidget* widget = nullptr);
};

extern KelShowTip gKelShowTip;
