#pragma once

#include <QWidget>

class MokWidget;
class QCheckBox;
class SimStatistics;
class SimWidget;

// The statistics window's side pane: the editor of the simulator's condition set, which
// edits the set in place (the executor takes it over at the next reset), and the switch
// "Enable Statistics".
class SimStatisticsSateliteWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimStatisticsSateliteWidget(QWidget* parent = nullptr);
    ~SimStatisticsSateliteWidget() override;

    void Statistics(SimStatistics* statistics);
    SimStatistics* Statistics() const { return mpStatistics; }
    MokWidget* Editor() const { return mpEditor; }
    QCheckBox* EnableBox() const { return mpEnableBox; }

public slots:
    void Reset();

private:
    SimStatistics* mpStatistics = nullptr;
    SimWidget* mpSimWidget = nullptr;
    MokWidget* mpEditor;
    QCheckBox* mpEnableBox;
};
