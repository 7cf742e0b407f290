#pragma once

#include <QObject>

class QPoint;
class QRect;
class QString;
class QWidget;

// Shows a tool tip on request instead of on hovering.
class KelShowTip : public QObject {
    Q_OBJECT

public slots:
    // The sending widget's own tool tip at pos (in that widget's coordinates), up while the
    // mouse stays on the widget; connect a widget's customContextMenuRequested(QPoint) to it.
    void Show(const QPoint& pos);
    // An item's tool tip near the widget, or at a fixed screen point without widget.
    void Show(const QString& tip, QWidget* widget = nullptr);

private:
    // Qt takes a tip down on every button release and every change of focus, so a tip
    // asked for on a press or from a menu would go at once: it shows once the buttons are
    // up and the focus is back from the menu, or after a short while at the latest.
    void ShowSettled(const QPoint& at, const QString& text, QWidget* widget, const QRect& rect);
};

extern KelShowTip gKelShowTip;
