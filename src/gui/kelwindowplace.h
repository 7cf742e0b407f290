#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where a top-level window opens: at the size its content asks for, wholly on the
// available part of the screen, and beside the main window where there is room, else
// cascaded over it from its left edge so that a strip of it stays in sight.
// Rectangles are frame rectangles (the window with its decoration); the frame is the
// decoration's margins as the window manager draws them.
class KelWindowPlace {
public:
    // The frame rectangle for a window whose content wants the size, near the anchor's
    // frame rectangle (an invalid anchor means none); step counts the windows opened before.
    static QRect Place(const QSize& want, const QRect& available, const QRect& anchor, int step,
                       const QMargins& frame);
    // The frame rectangle moved, and shrunk when it must be, onto the available one.
    static QRect OnScreen(const QRect& outer, const QRect& available);

    // Opens the window in the frame rectangle: a window not shown yet is moved by its frame.
    static void Apply(QWidget* window, const QRect& outer, const QMargins& frame);

    // The available geometry of the screen that shows the widget (the primary screen for
    // one not shown yet), or the override.
    static QRect Available(const QWidget* widget);
    // The decoration's margins of a shown window, else those of the last window seen
    // framed; none before the window manager framed any.
    static QMargins Frame(const QWidget* window);

    // Pretends a screen of this available geometry; an invalid one returns to the real
    // screens. For tests of other screen sizes than the one they run on.
    static void OverrideAvailable(const QRect& available);

    // How far each further window is moved, and how much of the main window stays free.
    static const int msCascade = 24;
    static const int msIndent = 48;
};
