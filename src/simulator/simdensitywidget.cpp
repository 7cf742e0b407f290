/*
 * Draws a discrete density function into a graphics scene. Draw writes the name and statistics as
 * text lines. With up to four entries it then lists each bin's count; from five entries on it
 * calls DrawHistogram. DrawHistogram fixes an x range around the 5% and 95% quantiles and scales
 * the bars into a 200 by 100 area. Below the bars it draws an axis built by AxisTickStep and
 * AxisPath, and it marks the average with a triangle and a one-sigma bar. SimDensityWidget shows
 * the scene without scroll bars and lets mouse presses reach its parent.
 */
#include "simdensitywidget.h"

#include "mokrel/mokstyle.h"
#include "orvane/sim/densityfunction.h"

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Tick lengths, and the spacing in scene units that the ticks aim for.
const double kShortTick = 4;
const double kLongTick = 6;
const double kTickSpacing = 20;

QString Number(double value)
{
    return QStringLiteral("%1").arg(value);
}

QBrush StyleBrush(const QColor& color)
{
    QBrush brush = MokStyle::mpDefaultBrush ? *MokStyle::mpDefaultBrush : QBrush(Qt::SolidPattern);
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(color);
    return brush;
}

QPen StylePen(const QColor& color)
{
    QPen pen = MokStyle::mpDefaultPen ? *MokStyle::mpDefaultPen : QPen();
    pen.setColor(color);
    return pen;
}

} // namespace

void AxisTickStep(double& step, double&, double&, double& scale)
{
    // span is the data distance that kTickSpacing scene units cover: a scale of 2 gives 10.
    const double span = kTickSpacing / scale;
    // Searched by exponent, so that the bounds 10^6 and 10^-7 are met exactly.
    int exponent = 0;
    // Finds the power of ten below span: 37 gives exponent 1, so with power 10 the step is 20
    // because 37 > 20 but not > 50; 0.3 gives exponent -1 and a step of 0.2.
    if (span > 1) {
        while (exponent < 6 && std::pow(10.0, exponent + 1) < span)
            ++exponent;
    } else {
        while (exponent > -7 && std::pow(10.0, exponent) >= span)
            --exponent;
    }
    const double power = std::pow(10.0, exponent);
    step = span > 5 * power ? 5 * power : span > 2 * power ? 2 * power : power;
    // Keeps the step positive before AxisPath divides by it.
    if (!(step > 0))
        step = 1;
}

void AxisPath(QPainterPath& lines, QPainterPath& labels, double& min, double& max, double& step, double& scale,
              double& x0, double& y0)
{
    const double length = (max - min) * scale;
    lines.moveTo(x0, y0);
    lines.lineTo(x0 + length, y0);
    // Both ends of the axis always get long ticks and their own labels.
    for (double x : {x0, x0 + length}) {
        lines.moveTo(x, y0 - kLongTick / 2);
        lines.lineTo(x, y0 + kLongTick / 2);
    }
    labels.addPath(MokStyle::TextCP(Number(min), QPointF(x0, y0 + 10), true));
    labels.addPath(MokStyle::TextCP(Number(max), QPointF(x0 + length, y0 + 10), true));
    // Rounds half up to whole step counts.
    const auto round = [](double value) { return static_cast<long long>(std::floor(value + 0.5)); };
    // The index range covers min to max with a spare step; values within half a step of either end
    // are skipped so they do not crowd the end ticks and labels.
    const long long last = round(max / step) + 1;
    for (long long i = round(min / step); i <= last; ++i) {
        const double value = double(i) * step;
        if (value < min + step / 2 || value > max - step / 2)
            continue;
        const double x = x0 + (value - min) * scale;
        // Every fifth step is major: with a step of 2 the ticks at 10, 20 and 30 are long and
        // labelled.
        const bool major = i % 5 == 0;
        const double tick = major ? kLongTick : kShortTick;
        lines.moveTo(x, y0 - tick / 2);
        lines.lineTo(x, y0 + tick / 2);
        if (!major)
            continue;
        const QPainterPath label = MokStyle::TextCP(Number(value), QPointF(x, y0 + 10), true);
        // A label widened by 7 on each side is dropped when it touches one already placed,
        // including the end labels.
        if (!labels.intersects(label.controlPointRect().adjusted(-7, 0, 7, 0)))
            labels.addPath(label);
    }
}

void PlotPen(QPen& pen)
{
    pen = QPen();
    pen.setStyle(Qt::SolidLine);
    // The plot pen and brush both take palette entry 7, like the sigma bar and the average mark.
    pen.setBrush(QBrush(MokStyle::Color(7), Qt::SolidPattern));
    pen.setWidthF(1.0);
}

void PlotBrush(QBrush& brush)
{
    brush = QBrush();
    brush.setStyle(Qt::SolidPattern);
    brush.setColor(MokStyle::Color(7));
}

SimDensityScene::SimDensityScene(QObject* parent) : QGraphicsScene(parent) {}

void SimDensityScene::Draw(const orvane::DiscreteDensityFunction& df)
{
    // The plot area is a fixed 200 by 100 scene units; the scene rect leaves room around it for
    // the axis and labels.
    mWidth = 200;
    mHeight = 100;
    setSceneRect(-20, -2.5, 240, 117.5);
    // Removes every item from the previous draw.
    clear();
    const auto text = [this](const QString& line, double y) { addSimpleText(line)->setPos(0, y); };
    text(MokStyle::QStrFromStr(df.Name()), 0);
    text(QStringLiteral("#%1 in [%2,%3]").arg(df.Count()).arg(df.MinSample()).arg(df.MaxSample()), 16);
    text(QStringLiteral("90% in [%1,%2]").arg(df.Quantile05()).arg(df.Quantile95()), 28);
    text(QStringLiteral("mue %1, sigma %2]").arg(df.Average()).arg(df.Sigma()), 40);
    const std::vector<orvane::DiscreteDensityFunction::Entry>& entries = df.Entries();
    if (entries.empty())
        return;
    if (entries.size() >= 5) {
        DrawHistogram(df);
        return;
    }
    double y = 56;
    for (const auto& entry : entries) {
        // A bin's sample count is width × total count × density, rounded: bin [2,4] with density
        // 0.1 out of 50 samples gives 2 × 50 × 0.1 = 10.
        const auto samples =
            static_cast<long long>(double(entry.mUpper - entry.mLower) * double(df.Count()) * entry.mDensity + 0.5);
        text(QStringLiteral("#%1 in [%2,%3]").arg(samples).arg(entry.mLower).arg(entry.mUpper), y);
        y += 12;
    }
}

void SimDensityScene::DrawHistogram(const orvane::DiscreteDensityFunction& df)
{
    // The core range is the truncated 5% to 95% quantiles, and w counts both ends: quantiles 3.7
    // and 9.2 give 3 and 9, so w is 7.
    const double lo = std::trunc(df.Quantile05());
    const double hi = std::trunc(df.Quantile95());
    const double w = hi + 1 - lo;
    // The view reaches up to 0.75 w beyond the core on each side but not past the sample extremes.
    double xmin = std::trunc(std::max(double(df.MinSample()), lo - 0.75 * w));
    double xmax = std::trunc(std::min(double(df.MaxSample()), hi + 0.75 * w));
    // A start closer to 0 than a quarter of w is pulled down to 0.
    if (xmin < 0.25 * w)
        xmin = 0;
    if (xmin > xmax || xmin < 0)
        xmin = 0;
    // Keeps the range at least 1 wide, so the scale stays finite.
    if (xmin >= xmax)
        xmax = xmin + 1;
    mXScale = mWidth / (xmax - xmin);

    const double top = df.MaxValue();
    if (top < 0)
        return;
    // A maximum of 0 uses scale mHeight, so all bars stay flat.
    mYScale = top == 0 ? mHeight : mHeight / top;

    // Bars are clipped at 5% beyond the plot on either side.
    const QRectF clip(-0.05 * mWidth, 0, 1.1 * mWidth, mHeight);
    // Lightened only so far that a bright palette colour does not turn white.
    const QBrush barBrush = StyleBrush(MokStyle::Color(5).lighter(130));
    for (const auto& entry : df.Entries()) {
        if (entry.mUpper < xmin || entry.mLower > xmax)
            continue;
        // Bars are shifted half a unit left so that an integer value sits centred in its bin;
        // heights grow upward from the base line at mHeight.
        const QRectF bar((double(entry.mLower) - xmin - 0.5) * mXScale, mHeight - entry.mDensity * mYScale,
                         double(entry.mUpper - entry.mLower) * mXScale, entry.mDensity * mYScale);
        QGraphicsRectItem* item = addRect(bar.intersected(clip), Qt::NoPen, barBrush);
        // Places the bars behind the axis and the marks.
        item->setZValue(-20);
        item->setPos(0, 0);
    }

    double step = 1;
    double origin = 0;
    AxisTickStep(step, xmin, xmax, mXScale);
    QPainterPath lines;
    QPainterPath labels;
    // The axis is built at the origin and then moved below the bars with setPos.
    AxisPath(lines, labels, xmin, xmax, step, mXScale, origin, origin);
    QPen plotPen;
    PlotPen(plotPen);
    QBrush plotBrush;
    PlotBrush(plotBrush);
    addPath(lines, plotPen, Qt::NoBrush)->setPos(0, mHeight + 6);
    addPath(labels, Qt::NoPen, plotBrush)->setPos(0, mHeight + 6);

    // The mark sits 6 above the base line at the average, and the sigma bar spans one standard
    // deviation on either side, scaled into scene units.
    const QPointF mark((df.Average() - xmin) * mXScale, mHeight - 6);
    const double sigma = df.Sigma() * mXScale;
    QPainterPath bar;
    bar.moveTo(-sigma, 0);
    bar.lineTo(sigma, 0);
    for (double x : {-sigma, sigma}) {
        bar.moveTo(x, -3);
        bar.lineTo(x, 3);
    }
    addPath(bar, StylePen(MokStyle::Color(7)), Qt::NoBrush)->setPos(mark);
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    // The triangle points down onto the average.
    triangle.lineTo(-6, -6);
    triangle.lineTo(6, -6);
    triangle.closeSubpath();
    addPath(triangle, Qt::NoPen, StyleBrush(MokStyle::Color(7)))->setPos(mark);
}

SimDensityWidget::SimDensityWidget(QWidget* parent) : QGraphicsView(parent)
{
    mpScene = new SimDensityScene(this);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setScene(mpScene);
    setMinimumSize(250, 150);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContentsMargins(0, 0, 0, 0);
    setLineWidth(0);
}

void SimDensityWidget::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    // Ignored after the view's own handling, so the press also reaches the parent widget.
    event->ignore();
}
