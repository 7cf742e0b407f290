#pragma once

#include "orvane/containers/baseset.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class SimDensityWidget;
class SimStatistics;
class TableLayout;

namespace orvane {
class SimConditionAttribute;
}

// One row of the statistics: the condition's name above its two density charts, how long
// it held (left) and the time between its activations (right).
class SimConditionStatisticsWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimConditionStatisticsWidget(QWidget* parent = nullptr);

    // Draws compiled copies of the condition's densities; the condition is only read.
    void Condition(const orvane::SimConditionAttribute& attribute, orvane::Idx index);
    orvane::Idx ConditionIndex() const { return mCondition; }
    void Name(const QString& name);
    QString Name() const;
    SimDensityWidget* LeftChart() const { return mpLeft; }
    SimDensityWidget* RightChart() const { return mpRight; }
    // The charts get 150 pixels beside the name.
    QSize sizeHint() const override;

signals:
    void MousePressCondition(orvane::Idx condition);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    orvane::Idx mCondition = 0;
    QLabel* mpName;
    SimDensityWidget* mpLeft;
    SimDensityWidget* mpRight;
};

// The statistics window's main view: one row per enabled condition of the executor, in
// the executor's order, laid out in as many columns as the width allows; a single label
// when there is none. A condition deleted in the editor loses its row at once, although
// the executor keeps it until the simulator's next reset. Binding switches the statistics
// on, unbinding switches them off.
class SimStatisticsMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimStatisticsMainWidget(QWidget* parent = nullptr);
    ~SimStatisticsMainWidget() override;

    void Statistics(SimStatistics* statistics);
    SimStatistics* Statistics() const { return mpStatistics; }
    const QList<QWidget*>& Rows() const { return mRows; }
    // Room for two conditions' charts; with the condition editor beside it the window
    // still fits a 1024 pixels wide screen.
    QSize sizeHint() const override { return QSize(720, 500); }

public slots:
    void Reset();
    void Update();

signals:
    void MousePressCondition(orvane::Idx condition);

private:
    // Whether the executor's condition has a row.
    bool Shown(orvane::Idx condition) const;

    SimStatistics* mpStatistics = nullptr;
    TableLayout* mpLayout;
    QScrollArea* mpScrollArea;
    QWidget* mpContents;
    QList<QWidget*> mRows;
};
