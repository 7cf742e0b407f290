#pragma once

#include <QStatusBar>

// A window's status bar whose message, when it is cut at the bar's width, shows whole as
// the bar's tool tip.
class KelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit KelStatusBar(QWidget* parent = nullptr);

    // Whether the current message is wider than the room the bar gives it.
    bool MessageCut() const;

protected:
    bool event(QEvent* event) override;
};
