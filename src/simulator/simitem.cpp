/*
 * Draws the execution trace's chart items: an event label as a hexagon, a state box, and the time
 * row of a column. Each item's UpdatePaths() clears and refills three parallel lists of path, pen
 * and brush, and also sets the core, extent and bounding rectangles. paint() rebuilds those lists,
 * draws them pairwise and empties them again, so paths are held only while painting. The
 * subclasses' UpdateGeometry() derives the bounding rectangle from the fields alone, without
 * building paths, and calls prepareGeometryChange() before the rectangle changes, as the scene
 * requires.
 */
#include "simitem.h"

#include "mokrel/mokstyle.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Falls back to a black one-pixel pen when the style has none set; ColoredPen() starts from this
// pen, so it keeps the pen's width and style.
QPen DefaultPen()
{
    return MokStyle::mpDefaultPen ? *MokStyle::mpDefaultPen : QPen(Qt::black, 1.0);
}

// Same fallback for the brush, which serves only as a base whose style and colour the callers
// below replace.
QBrush DefaultBrush()
{
    return MokStyle::mpDefaultBrush ? *MokStyle::mpDefaultBrush : QBrush(Qt::black);
}

// Texts are filled in the pen's colour: the style's default brush fills shapes and may be
// as light as the background.
QBrush TextBrush()
{
    QBrush brush = DefaultBrush();
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(DefaultPen().color());
    return brush;
}

// A solid brush in the style's palette colour; the time row uses the entries 5, 6 and 7.
QBrush ColoredBrush(int color)
{
    QBrush brush = DefaultBrush();
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(MokStyle::Color(color));
    return brush;
}

// Keeps the default pen's width and style but strokes in the palette colour.
QPen ColoredPen(int color)
{
    QPen pen = DefaultPen();
    pen.setBrush(QBrush(MokStyle::Color(color), Qt::SolidPattern));
    return pen;
}

// Rounds to the nearest integer, halves upward.
long long RoundHalfUp(double value)
{
    // floor(x + 0.5) also rounds negative halves upward: 2.5 gives 3 and -2.5 gives -2, where
    // std::round would give -3.
    return static_cast<long long>(std::floor(value + 0.5));
}

} // namespace

SimItem::SimItem(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    // A z value of -5 puts the item below siblings at the default 0; the items only display, so
    // moving, selecting and drops are off.
    setZValue(-5);
    setFlag(ItemIsMovable, false);
    setFlag(ItemIsSelectable, false);
    setFlag(ItemClipsToShape, false);
    setAcceptDrops(false);
}

void SimItem::UpdateGeometry()
{
    // For an item that does not override this, the bounding rectangle is whatever UpdatePaths()
    // sets; the lists stay filled until the next paint empties them.
    prepareGeometryChange();
    UpdatePaths();
}

void SimItem::Update()
{
    prepareGeometryChange();
    UpdatePaths();
    // Unlike UpdateGeometry(), this also schedules a repaint.
    update();
}

void SimItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The paths are built from the current fields rather than kept, so a field changed since the
    // last UpdateGeometry() shows at once.
    UpdatePaths();
    // The lists are parallel; the loop stops at the shortest, so a path without both a pen and a
    // brush is not drawn.
    for (int i = 0; i < mPaths.size() && i < mPens.size() && i < mBrushes.size(); ++i) {
        painter->setPen(mPens.at(i));
        painter->setBrush(mBrushes.at(i));
        painter->drawPath(mPaths.at(i));
    }
    // Emptied after drawing, so that the items hold no paths between paints.
    ClearPaths();
}

void SimItem::ClearPaths()
{
    mPaths.clear();
    mBrushes.clear();
    mPens.clear();
}

// Index i of each list belongs together; paint() relies on all three being appended at once.
void SimItem::AddPath(const QPainterPath& path, const QPen& pen, const QBrush& brush)
{
    mPaths.append(path);
    mPens.append(pen);
    mBrushes.append(brush);
}

// Event label

SimEvent::SimEvent(QGraphicsItem* parent) : SimItem(parent) {}

QRectF SimEvent::LabelRect()
{
    // The text width plus 20 of padding, 30 high and centred on the origin: a name 40 wide gives
    // (-30, -15, 60, 30).
    const double w = MokStyle::TextCP(mText, QPointF(0, 0)).width();
    mCoreRect = QRectF(-(w + 20) / 2, -15, w + 20, 30);
    return mCoreRect;
}

void SimEvent::UpdateGeometry()
{
    prepareGeometryChange();
    // Reaches to the row lines at mLeft and mRight, and at least to mHalfWidth on each side, so
    // the rectangle is known before the text is outlined; 2 px of margin leave room for the pen.
    const double right = std::max(mRight, mHalfWidth);
    const double left = std::min(mLeft, -mHalfWidth);
    mBoundingRect = QRectF(left - 2, -17, right - left + 4, 34);
}

void SimEvent::UpdatePaths()
{
    ClearPaths();
    // The first call gives the outline that is filled as text; the second only measures it.
    const QPainterPath text = MokStyle::TextCP(mText, QPointF(0, 0), true);
    const double w = MokStyle::TextCP(mText, QPointF(0, 0)).width() + 20;
    QPainterPath hexagon;
    // The points lie at ±w/2 on the row and the flat edges stop 5 px short of them: a name 40 wide
    // gives w = 60, points at ±30 and flat edges from -25 to 25.
    hexagon.moveTo(-w / 2, 0);
    hexagon.lineTo(-w / 2 + 5, 15);
    hexagon.lineTo(w / 2 - 5, 15);
    hexagon.lineTo(w / 2, 0);
    hexagon.lineTo(w / 2 - 5, -15);
    hexagon.lineTo(-w / 2 + 5, -15);
    hexagon.closeSubpath();
    // mWidth holds the half width here. mLeft and mRight only ever move outward, so the row lines
    // never end inside the label.
    mWidth = w / 2;
    mRight = std::max(mRight, w / 2);
    mLeft = std::min(mLeft, -w / 2);
    mCoreRect = QRectF(-w / 2, -15, w, 30);
    // The row lines start at the points and run out to mRight or mLeft, in the hexagon's pen.
    if (mRight > w / 2) {
        hexagon.moveTo(w / 2, 0);
        hexagon.lineTo(mRight, 0);
    }
    if (mLeft < -w / 2) {
        hexagon.moveTo(-w / 2, 0);
        hexagon.lineTo(mLeft, 0);
    }
    mExtentRect = hexagon.controlPointRect();
    mBoundingRect = mExtentRect.adjusted(-2, -2, 2, 2);
    // The text is filled without an outline, and the hexagon is outlined without a fill.
    AddPath(text, Qt::NoPen, TextBrush());
    AddPath(hexagon, DefaultPen(), Qt::NoBrush);
}

// State box

SimState::SimState(QGraphicsItem* parent) : SimItem(parent)
{
    // Clipping to the shape, which by default follows the bounding rectangle, keeps a closed box's
    // name inside bounds that leave the text out.
    setFlag(ItemClipsToShape, true);
}

void SimState::UpdateGeometry()
{
    prepareGeometryChange();
    // A closed box is exactly mWidth wide, and its name is elided to fit.
    if (mFlag) {
        mBoundingRect = QRectF(-2, -17, mWidth + 4, 34);
        return;
    }
    // Measured by the font's metrics: an outline per update would cost a glyph path.
    const double textEnd = 6 + MokStyle::TextCP(mText, QPointF(0, 0)).width();
    // An open box reaches 20 px past mWidth, or further when the name is longer: mWidth 30 and a
    // name 50 wide give textEnd 56, so bounds of (-2, -17, 60, 34).
    const double width = std::max(mWidth + 20, textEnd);
    mBoundingRect = QRectF(-2, -17, width + 4, 34);
}

// A closed box shows as much of the name as fits, ending in an ellipsis; the tool tip
// names the state in full.
QString SimState::ShownText() const
{
    if (!mFlag)
        return mText;
    // The text starts at x = 6 and the right edge lies at mWidth - 1, so the name may use mWidth -
    // 8; an open box shows its name whole.
    return QFontMetricsF(QGuiApplication::font()).elidedText(mText, Qt::ElideRight, mWidth - 8);
}

void SimState::UpdatePaths()
{
    ClearPaths();
    const QPainterPath text = MokStyle::TextLL(ShownText(), QPointF(6, 0));
    const double length = mFlag ? mWidth : mWidth + 20;
    QPainterPath box;
    // Nothing is drawn under 3 px; the lines are inset 1 px. The path runs along the bottom, the
    // left side and the top, and adds the right side only for a closed box, so an open box stays
    // open to the right.
    if (length > 2) {
        box.moveTo(length - 1, 15);
        box.lineTo(1, 15);
        box.lineTo(1, -15);
        box.lineTo(length - 1, -15);
        if (mFlag)
            box.lineTo(length - 1, 15);
    }
    mCoreRect = QRectF(0, -15, length, 30);
    mExtentRect = mCoreRect;
    QRectF bounds = box.controlPointRect();
    // An open box's name may run past its lines, so the bounds take it in.
    if (!mFlag)
        bounds = bounds.united(text.controlPointRect());
    mBoundingRect = bounds.adjusted(-2, -2, 2, 2);
    AddPath(text, Qt::NoPen, TextBrush());
    AddPath(box, DefaultPen(), Qt::NoBrush);
}

// Time row

SimDuration::SimDuration(QGraphicsItem* parent) : SimItem(parent)
{
    // Far to the left, so that the first tick is kept unless a caller raises mLeft past it.
    mLeft = -100000.0;
}

void SimDuration::UpdateGeometry()
{
    prepareGeometryChange();
    const double extent = std::max(mWidth, mRight);
    // 12 px of margin to the left, 2 to the right of the axis or bar end, and 27 above and below
    // the row.
    mBoundingRect = QRectF(-12, -27, extent + 14, 54);
}

void SimDuration::UpdatePaths()
{
    ClearPaths();
    const double w = mWidth;
    const double s = mScale;
    const double t0 = mStartTime;
    // An interval below 1 counts as 1, which also keeps the divisions below from dividing by zero.
    const int k = std::max(1, mTickInterval);
    // With a duration the axis ends at the bar's end and gets a closing tick; without one it runs
    // 20 px past.
    const double axisLength = mFlag ? w : w + 20;

    QPainterPath axis;
    if (axisLength > 0) {
        axis.moveTo(0, 0);
        axis.lineTo(axisLength, 0);
        axis.moveTo(0, -3);
        axis.lineTo(0, 3);
    }
    if (mFlag) {
        axis.moveTo(axisLength, -3);
        axis.lineTo(axisLength, 3);
    }
    // Ticks go at the multiples of k nearest the start and end times, halves rounded up. With t0 =
    // 7, k = 5, s = 2 and w = 20: first = round(1.4) = 1 and last = round(3.4) = 3, giving ticks
    // at x = -4, 6 and 16.
    long long first = RoundHalfUp(t0 / k);
    // Without a width or a positive scale only the first tick is drawn; the check also keeps w / s
    // from dividing by zero.
    const long long last = w > 0 && s > 0 ? RoundHalfUp((t0 + w / s) / k) : first;
    auto tickX = [&](long long m) { return (double(m) * k - t0) * s; };
    // A first tick that lies left of mLeft is dropped.
    if (mLeft > tickX(first))
        ++first;
    for (long long m = first; m <= last; ++m) {
        axis.moveTo(tickX(m), -3);
        axis.lineTo(tickX(m), 3);
    }

    QPainterPath bar;
    // The bar at y = -10 spans the duration with end caps; the closing cap comes only with a
    // duration.
    if (w > 0) {
        bar.moveTo(0, -10);
        bar.lineTo(axisLength, -10);
        bar.moveTo(0, -7);
        bar.lineTo(0, -13);
        if (mFlag) {
            bar.moveTo(axisLength, -7);
            bar.lineTo(axisLength, -13);
        }
    }
    // The core is the axis and the bar before the axis is stretched to mRight, which only ever
    // grows.
    mCoreRect = axis.controlPointRect().united(bar.controlPointRect());
    mRight = std::max(mRight, w);
    if (mRight > axisLength) {
        axis.moveTo(axisLength, 0);
        axis.lineTo(mRight, 0);
    }

    QRectF labels;
    // Each label adds its measured rectangle to labels and returns its outline for drawing.
    auto label = [&labels](const QString& text, const QPointF& p) {
        labels = labels.united(MokStyle::TextCP(text, p));
        return MokStyle::TextCP(text, p, true);
    };
    // Only above its own bar, so that the durations of narrow columns do not run together.
    QPainterPath duration;
    const QString durationText = QStringLiteral("%1").arg(w / s);
    if (w > 0 && s > 0 && MokStyle::TextCP(durationText, QPointF(w / 2, -18)).width() <= w)
        duration = label(durationText, QPointF(w / 2, -18));
    QPainterPath start;
    const QString startText = QStringLiteral("%1").arg(mStartTime);
    // The start time shows only when its left edge lies more than 10 px right of mLabelLimit, the
    // previous column's time-label end in this item's coordinates; with the default of 100000 it
    // stays hidden.
    if (MokStyle::TextCP(startText, QPointF(0, 10)).x() > mLabelLimit + 10)
        start = label(startText, QPointF(0, 10));
    QPainterPath end;
    if (mFlag && w > 0 && s > 0) {
        const QString endText = QStringLiteral("%1").arg(t0 + w / s);
        // The end time needs 20 px more than its own width under the bar; SimSample measures its
        // labels with the same test.
        if (w - 20 > MokStyle::TextCP(endText, QPointF(w, 10)).width())
            end = label(endText, QPointF(w, 10));
    }
    QPainterPath step;
    // A negative step means no step label; the label sits at the row's right end, below the axis.
    if (mStep >= 0)
        step = label(QStringLiteral("%1").arg(mStep), QPointF(mRight, 24));

    mExtentRect = labels.united(mCoreRect);
    mBoundingRect = mExtentRect.united(axis.controlPointRect()).adjusted(-2, -2, 2, 2);
    // The palette entries are 7 for the axis and times, 6 for the bar and duration, and 5 for the
    // step.
    AddPath(axis, ColoredPen(7), Qt::NoBrush);
    AddPath(bar, ColoredPen(6), ColoredBrush(6));
    AddPath(start, Qt::NoPen, ColoredBrush(7));
    AddPath(end, Qt::NoPen, ColoredBrush(7));
    AddPath(step, Qt::NoPen, ColoredBrush(5));
    AddPath(duration, Qt::NoPen, ColoredBrush(6));
}
