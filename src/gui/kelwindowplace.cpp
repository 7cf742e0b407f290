#include "gui/kelwindowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QRect gOverride;
QMargins gLastFrame;

// The rectangle moved into the available one; one larger than it keeps its top left
// corner there, so that the title bar stays reachable.
QRect Inside(QRect outer, const QRect& available)
{
    outer.moveLeft(std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width())));
    outer.moveTop(std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height())));
    return outer;
}

} // namespace

QRect KelWindowPlace::OnScreen(const QRect& outer, const QRect& available)
{
    return Inside(QRect(outer.topLeft(), outer.size().boundedTo(available.size())), available);
}

QRect KelWindowPlace::Place(const QSize& want, const QRect& available, const QRect& anchor, int step,
                            const QMargins& frame)
{
    const QSize size = want.grownBy(frame).boundedTo(available.size());
    const int shift = (step % 8) * msCascade;
    if (!anchor.isValid())
        return Inside(QRect(available.topLeft() + QPoint(shift, shift), size), available);
    const int top = anchor.top() + shift;
    // Beside the main window, right or left, where the whole window fits.
    if (anchor.right() + 1 + shift + size.width() <= available.right() + 1)
        return Inside(QRect(QPoint(anchor.right() + 1 + shift, top), size), available);
    if (anchor.left() - shift - size.width() >= available.left())
        return Inside(QRect(QPoint(anchor.left() - shift - size.width(), top), size), available);
    // Over it, from its left edge on.
    QRect outer = Inside(QRect(QPoint(anchor.left() + msIndent + shift, top), size), available);
    if (outer.contains(anchor))
        // Narrower, so that the main window's left strip stays free.
        outer.setLeft(std::max(available.left(), std::min(anchor.left() + msIndent, available.right() + 1 - msIndent)));
    return outer;
}

void KelWindowPlace::Apply(QWidget* window, const QRect& outer, const QMargins& frame)
{
    window->resize(outer.size().shrunkBy(frame));
    // Before a window is made, Qt takes a move as one of its frame.
    window->move(outer.topLeft());
}

QRect KelWindowPlace::Available(const QWidget* widget)
{
    if (gOverride.isValid())
        return gOverride;
    const QScreen* screen = widget && widget->windowHandle() ? widget->windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins KelWindowPlace::Frame(const QWidget* window)
{
    if (window && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect client = window->geometry();
        const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                             outer.right() - client.right(), outer.bottom() - client.bottom());
        if (!frame.isNull())
            gLastFrame = frame;
    }
    return gLastFrame;
}

void KelWindowPlace::OverrideAvailable(const QRect& available)
{
    gOverride = available;
}
