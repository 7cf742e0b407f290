#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QGraphicsView;
class SimTrace;

// The names of a trace chart's component rows, beside its view: each name stands level
// with its row however the view scrolls and zooms, so that a long chart stays readable.
// Names that do not fit are elided; the tool tip names the row in full.
class SimTraceRowHeader : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString mName;
        double mY;  // in the scene
    };

    SimTraceRowHeader(QGraphicsView* view, QWidget* parent = nullptr);

    void Trace(SimTrace* trace);
    // The shown component rows, top to bottom.
    QVector<Row> Rows() const;
    // The row at a height of this widget, -1 for none.
    int RowAt(int y) const;

public slots:
    // Takes up the rows again after the chart was cleared.
    void Refresh();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The row's centre in this widget's coordinates.
    int WidgetY(double sceneY) const;

    QGraphicsView* mpView;
    SimTrace* mpTrace = nullptr;
};
