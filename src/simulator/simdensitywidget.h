#pragma once

#include <QGraphicsScene>
#include <QGraphicsView>

class QBrush;
class QPainterPath;
class QPen;

namespace orvane {
class DiscreteDensityFunction;
}

// The tick step of an axis at scale pixels per value unit: the largest of 1, 2 or 5
// times a power of ten that is smaller than the value span of 20 pixels. min and max do
// not influence it.
void AxisTickStep(double& step, double& min, double& max, double& scale);
// Appends an axis from min to max with its origin at (x0, y0) to two paths: the line and
// its ticks, and the outlines of the labels (the two ends always, inner labels at every
// fifth tick where they keep 7 pixels from the labels before them).
void AxisPath(QPainterPath& lines, QPainterPath& labels, double& min, double& max, double& step, double& scale,
              double& x0, double& y0);
void PlotPen(QPen& pen);
void PlotBrush(QBrush& brush);

// The picture of one compiled density function: four lines of summary, then one line per
// entry for up to four entries, or a histogram with an axis, the sigma bar and the mean
// mark for five or more.
class SimDensityScene : public QGraphicsScene {
    Q_OBJECT

public:
    explicit SimDensityScene(QObject* parent = nullptr);

    void Draw(const orvane::DiscreteDensityFunction& df);

    double Width() const { return mWidth; }
    double Height() const { return mHeight; }
    double XScale() const { return mXScale; }
    double YScale() const { return mYScale; }

private:
    void DrawHistogram(const orvane::DiscreteDensityFunction& df);

    double mWidth = 200;
    double mHeight = 100;
    double mXScale = 1.0;
    double mYScale = 1.0;
};

// A small fixed-size view of a density chart. Mouse presses also reach the parent.
class SimDensityWidget : public QGraphicsView {
    Q_OBJECT

public:
    explicit SimDensityWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(250, 150); }
    void Draw(const orvane::DiscreteDensityFunction& df) { mpScene->Draw(df); }
    SimDensityScene* Scene() const { return mpScene; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    SimDensityScene* mpScene;
};
