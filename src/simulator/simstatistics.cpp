#include "simstatistics.h"

#include "simstatisticsmainwidget.h"
#include "simstatisticssatelitewidget.h"
#include "simwidget.h"

SimStatistics::SimStatistics(SimWidget* simulator) : WspItem(simulator), mpSimWidget(simulator)
{
    mType = TypeSimStatistics;
    mName = QStringLiteral("Statistics");
    HelpPage(QStringLiteral("kelnora_statistics.html"));
    mPersistent = false;
    mVisual = true;
    mSatelite = true;
    Reset();
}

QWidget* SimStatistics::NewMainWidget()
{
    auto* widget = new SimStatisticsMainWidget;
    // The simulator's commands work from this window too, where one watches the run.
    widget->addActions(mpSimWidget->ControlActions());
    widget->Statistics(this);
    return widget;
}

QWidget* SimStatistics::NewSateliteWidget()
{
    auto* widget = new SimStatisticsSateliteWidget;
    widget->Statistics(this);
    return widget;
}

void SimStatistics::Update()
{
    if (mEnabled)
        emit NotifyUpdate();
}

void SimStatistics::Reset()
{
    emit NotifyReset();
    Update();
}

// Switching off draws the charts once more, so that they show the last values.
void SimStatistics::StatisticsEnable(bool on)
{
    mEnabled = on;
    if (!on)
        Reset();
}
