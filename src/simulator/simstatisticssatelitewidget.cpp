#include "simstatisticssatelitewidget.h"

#include "simconditionseteditor.h"
#include "simlayout.h"
#include "simstatistics.h"
#include "simwidget.h"

#include "mokrel/mokregistry.h"
#include "mokrel/mokwidget.h"

#include <QCheckBox>
#include <QVBoxLayout>

SimStatisticsSateliteWidget::SimStatisticsSateliteWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    mpEditor = MokTypeRegistry::NewWidget(SimConditionSetEditor::msTag);
    if (mpEditor)
        layout->addWidget(mpEditor);
    mpEnableBox = new QCheckBox(tr("Enable Statistics"));
    SimNewGroup(layout, tr("Controls"))->addWidget(mpEnableBox);
    setMinimumWidth(150);
}

SimStatisticsSateliteWidget::~SimStatisticsSateliteWidget()
{
    Statistics(nullptr);
}

void SimStatisticsSateliteWidget::Statistics(SimStatistics* statistics)
{
    if (mpStatistics) {
        disconnect(mpStatistics, &SimStatistics::NotifyReset, this, &SimStatisticsSateliteWidget::Reset);
        disconnect(mpEnableBox, nullptr, nullptr, nullptr);
        if (mpEditor)
            mpEditor->TakeOrvaneObject();
    }
    mpStatistics = statistics;
    mpSimWidget = nullptr;
    if (!statistics)
        return;
    mpSimWidget = statistics->Simulator();
    statistics->StatisticsEnable(true);
    if (mpEditor) {
        if (auto* editor = qobject_cast<SimConditionSetEditor*>(mpEditor->View()))
            editor->Simulator(mpSimWidget);
        mpEditor->InsertOrvaneObject(mpSimWidget->Conditions());
    }
    connect(statistics, &SimStatistics::NotifyReset, this, &SimStatisticsSateliteWidget::Reset);
    connect(mpEnableBox, &QCheckBox::clicked, statistics, qOverload<bool>(&SimStatistics::StatisticsEnable));
    mpEnableBox->setChecked(statistics->StatisticsEnabled());
}

void SimStatisticsSateliteWidget::Reset()
{
    if (mpStatistics)
        mpEnableBox->setChecked(mpStatistics->StatisticsEnabled());
}
