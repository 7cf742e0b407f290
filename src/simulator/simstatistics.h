#pragma once

#include "workspace/wspitem.h"

class SimWidget;

// The statistics item "Statistics": the switch that decides whether the views redraw the
// conditions' density charts as the simulation advances, and the signals that tell them
// to rebuild (NotifyReset) or to refresh (NotifyUpdate). The simulator panel owns it,
// resets it with every reset of its executor and updates it after every step; during a
// background run it updates it only while it holds the run's lock, since the views read
// the executor's conditions.
class SimStatistics : public WspItem {
    Q_OBJECT

public:
    explicit SimStatistics(SimWidget* simulator);

    SimWidget* Simulator() const { return mpSimWidget; }
    QWidget* NewMainWidget() override;
    QWidget* NewSateliteWidget() override;

public slots:
    void Reset();
    void StatisticsEnable(bool on);
    void StatisticsEnable() { StatisticsEnable(true); }
    bool StatisticsEnabled() const { return mEnabled; }
    void Update();

signals:
    void NotifyUpdate();
    void NotifyReset();
    // The simulator's conditions were edited and the run has taken up what it takes now.
    void NotifyConditionsEdited();
    void TextMessage(const QString& message, int time);

private:
    SimWidget* mpSimWidget;
    bool mEnabled = false;
};
