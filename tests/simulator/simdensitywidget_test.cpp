/*
 * Tests the density plot: how AxisTickStep picks a tick step, how AxisPath draws ticks and labels,
 * and what SimDensityScene::Draw puts in the scene (texts, item counts, scales and scene
 * rectangle). Density writes the statistics fields of DiscreteDensityFunction directly, so each
 * test controls exactly what Draw reads. Texts reads the text items back as "text@y", so a check
 * covers both the wording and the vertical placement.
 */
#include "simulator/simdensitywidget.h"

#include "testmain.h"

#include "orvane/sim/densityfunction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGraphicsSimpleTextItem>

#include <cmath>
#include <set>

namespace {

// A density function with the statistics set by hand.
class Density : public orvane::DiscreteDensityFunction {
public:
    // The average is the midpoint of the two quantiles and sigma is fixed at 1. For example, q05 0
    // and q95 2 give the "mue 1, sigma 1]" line expected below.
    Density(long long count, double q05, double q95, long long lowest, long long highest)
    {
        mName = "Duration";
        mCount = count;
        mQuantile05 = q05;
        mQuantile95 = q95;
        mMinSample = lowest;
        mMaxSample = highest;
        mAverage = (q05 + q95) / 2;
        mSigma = 1;
    }
    void Add(long long lower, long long upper, double density)
    {
        mEntries.push_back({lower, upper, density});
        // mMaxValue follows the largest density added; with bars of 0.1 the tests expect a YScale
        // of 100 / 0.1 = 1000.
        mMaxValue = std::max(mMaxValue, density);
    }
    // Overrides the tracked maximum after the bars are in, which is how a negative maximum is
    // reached.
    void MaxValue(double value) { mMaxValue = value; }
    // Adds n unit-wide bins of density 0.1 starting at the lowest sample; for lowest 49 and n 5
    // the bins run from [49,50) to [53,54).
    void Entries(int n)
    {
        for (int i = 0; i < n; ++i)
            Add(mMinSample + i, mMinSample + i + 1, 0.1);
    }
};

QStringList Texts(const QGraphicsScene& scene)
{
    QStringList texts;
    // Ascending stacking order keeps the texts in the order Draw added them.
    QList<QGraphicsItem*> items = scene.items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items)
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
            texts.append(QStringLiteral("%1@%2").arg(text->text()).arg(text->pos().y()));
    return texts;
}

struct StepCase {
    double scale;
    double step;
};

TEST(SimDensity, AxisTickStepIsOneTwoOrFiveTimesAPowerOfTen)
{
    const StepCase cases[] = {{2, 5}, {1, 10}, {4, 2}, {0.01, 1000}, {1e-9, 5e6}, {1e9, 1e-7}, {200.0 / 28, 2}};
    for (const StepCase& c : cases) {
        double step = 0;
        double min = 3;
        double max = 4;
        double scale = c.scale;
        // Only step is checked; min and max are fixed at 3 and 4 for every case.
        AxisTickStep(step, min, max, scale);
        EXPECT_DOUBLE_EQ(step, c.step) << c.scale;
    }
}

TEST(SimDensity, FewEntriesGiveTextLines)
{
    // With only three entries the bins are printed as text lines rather than drawn: each count is
    // density times the count of 10, so 0.5, 0.3 and 0.2 become #5, #3 and #2. Header lines are 12
    // apart, and the bin lines start after a larger gap.
    Density df(10, 0, 2, 0, 3);
    df.Add(0, 1, 0.5);
    df.Add(1, 2, 0.3);
    df.Add(2, 3, 0.2);
    SimDensityScene scene;
    scene.Draw(df);
    EXPECT_EQ(Texts(scene), (QStringList{"Duration@0", "#10 in [0,3]@16", "90% in [0,2]@28", "mue 1, sigma 1]@40",
                                         "#5 in [0,1]@56", "#3 in [1,2]@68", "#2 in [2,3]@80"}));
    EXPECT_EQ(scene.items().size(), 7);
    EXPECT_EQ(scene.sceneRect(), QRectF(-20, -2.5, 240, 117.5));
}

struct RangeCase {
    double q05, q95;
    long long lowest, highest;
    double xscale;
    int bars;
};

TEST(SimDensity, HistogramRangeRules)
{
    // The three cases are a wide sample range with narrow quantiles, a narrow range, and a single
    // value 7, where lowest equals highest and only 2 bars are expected.
    const RangeCase cases[] = {{10, 20, 0, 100, 200.0 / 28, 5}, {50, 52, 49, 53, 50, 5}, {7, 7, 7, 7, 200, 2}};
    for (const RangeCase& c : cases) {
        Density df(100, c.q05, c.q95, c.lowest, c.highest);
        df.Entries(5);
        SimDensityScene scene;
        scene.Draw(df);
        EXPECT_DOUBLE_EQ(scene.XScale(), c.xscale) << c.q05;
        EXPECT_DOUBLE_EQ(scene.YScale(), 100 / 0.1) << c.q05;
        // Four texts, the bars in range, axis lines and labels, sigma bar and mean mark.
        EXPECT_EQ(scene.items().size(), 8 + c.bars) << c.q05;
    }
    // A zero largest density draws flat bars, a negative one no histogram at all.
    Density flat(100, 1, 3, 0, 6);
    for (int i = 0; i < 5; ++i)
        flat.Add(i, i + 1, 0);
    SimDensityScene scene;
    scene.Draw(flat);
    EXPECT_DOUBLE_EQ(scene.YScale(), 100);
    // 8 fixed items plus the 5 flat bars: a zero maximum still draws the histogram.
    EXPECT_EQ(scene.items().size(), 13);
    flat.MaxValue(-1);
    scene.Draw(flat);
    // Only the four texts remain once the maximum is negative.
    EXPECT_EQ(scene.items().size(), 4);
}

TEST(SimDensity, AxisTicksAndLabels)
{
    // A fixed font keeps the label outlines, and so the intersect checks, the same on every
    // machine.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QPainterPath lines;
    QPainterPath labels;
    double min = 0;
    double max = 28;
    double scale = 200.0 / 28;
    double step = 0;
    double origin = 0;
    AxisTickStep(step, min, max, scale);
    AxisPath(lines, labels, min, max, step, scale, origin, origin);
    std::set<long> shortTicks;
    std::set<long> longTicks;
    for (int i = 0; i + 1 < lines.elementCount(); ++i) {
        const QPainterPath::Element a = lines.elementAt(i);
        const QPainterPath::Element b = lines.elementAt(i + 1);
        // A vertical segment longer than 5 counts as a long tick; dividing x by scale turns it
        // back into a value. With step 2 this gives long ticks at 0, 10, 20 and the end 28, and
        // short ticks at the other even values.
        if (a.isMoveTo() && a.x == b.x)
            (b.y - a.y > 5 ? longTicks : shortTicks).insert(std::lround(a.x / scale));
    }
    EXPECT_EQ(longTicks, (std::set<long>{0, 10, 20, 28}));
    EXPECT_EQ(shortTicks, (std::set<long>{2, 4, 6, 8, 12, 14, 16, 18, 22, 24, 26}));
    for (double value : {0.0, 10.0, 20.0, 28.0})
        EXPECT_TRUE(labels.intersects(QRectF(value * scale - 4, 5, 8, 10))) << value;
    // Short ticks have no label, so there is no text under the tick at 4.
    EXPECT_FALSE(labels.intersects(QRectF(4 * scale - 4, 5, 8, 10)));
}

} // namespace
