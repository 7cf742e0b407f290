/*
 * Hands out the two tool bar extension button icons as icons whose engine fetches the real icon
 * from the base style only when one is painted, sized or asked for its sizes. Every other standard
 * icon goes straight to QProxyStyle. Each engine object caches the icon it fetched, so it asks the
 * style at most once.
 */
#include "kelstyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

// An icon that asks the style for its images on first use.
class LateIconEngine : public QIconEngine {
public:
    LateIconEngine(const QStyle* style, QStyle::StandardPixmap pixmap) : mStyle(style), mPixmap(pixmap) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return Icon().availableSizes(mode, state);
    }
    // The copy takes the cache state along, so a clone made before first use fetches on its own.
    QIconEngine* clone() const override { return new LateIconEngine(*this); }

private:
    const QIcon& Icon() const
    {
        // mStyle is a QPointer: once the base style is destroyed it reads null, and the engine
        // answers with its empty or cached icon.
        if (!mMade && mStyle) {
            mIcon = mStyle->standardIcon(mPixmap);
            mMade = true;
        }
        return mIcon;
    }

    QPointer<const QStyle> mStyle;
    QStyle::StandardPixmap mPixmap;
    mutable QIcon mIcon;
    mutable bool mMade = false;
};

} // namespace

QIcon KelStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const
{
    if (pixmap == SP_ToolBarHorizontalExtensionButton || pixmap == SP_ToolBarVerticalExtensionButton)
        return QIcon(new LateIconEngine(baseStyle(), pixmap));
    return QProxyStyle::standardIcon(pixmap, option, widget);
}
