/*
 * Builds the statistics window's side pane: a condition-set editor, created through the type
 * registry when one is registered for the tag, above a "Controls" group holding the enable check
 * box. Statistics() binds the pane to a SimStatistics item. It hands the simulator's conditions to
 * the editor, routes the editor's edits and errors to the simulator panel and the item, and ties
 * the check box to the item's switch. Reset keeps the box and the editor in step after each reset,
 * and unbinding undoes each of these connections.
 */
#include "simstatisticssatelitewidget.h"

#include "simconditionseteditor.h"
#include "simlayout.h"
#include "simstatistics.h"
#include "simwidget.h"

#include "mokrel/mokmodel.h"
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
    // The registry may return no editor; every later use checks mpEditor first.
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
        if (mpEditor) {
            disconnect(mpEditor, nullptr, mpSimWidget, nullptr);
            disconnect(mpEditor->Model(), nullptr, mpSimWidget, nullptr);
            disconnect(mpEditor->Model(), nullptr, mpStatistics, nullptr);
            // The conditions are taken back out of the editor before it is bound elsewhere or
            // destroyed.
            mpEditor->TakeOrvaneObject();
        }
    }
    mpStatistics = statistics;
    // Cleared even when a new item follows; it is set again from that item below.
    mpSimWidget = nullptr;
    if (!statistics)
        return;
    mpSimWidget = statistics->Simulator();
    statistics->StatisticsEnable(true);
    if (mpEditor) {
        if (auto* editor = qobject_cast<SimConditionSetEditor*>(mpEditor->View()))
            editor->Simulator(mpSimWidget);
        mpEditor->InsertOrvaneObject(mpSimWidget->Conditions());
        // An edit changes the project, the run and the charts shown; a refused one says why
        // in the window's status bar.
        connect(mpEditor, &MokWidget::NotifyModified, mpSimWidget, &SimWidget::ChildModified);
        connect(mpEditor->Model(), &MokModel::ErrorMessage, statistics, &WspItem::ErrorMessage);
        connect(mpEditor->Model(), &MokModel::NotifyObjectChanged, mpSimWidget, &SimWidget::ConditionsEdited);
    }
    connect(statistics, &SimStatistics::NotifyReset, this, &SimStatisticsSateliteWidget::Reset);
    // clicked comes only from the user, not from setChecked, so setting the box here and in Reset
    // does not call back into the switch.
    connect(mpEnableBox, &QCheckBox::clicked, statistics, qOverload<bool>(&SimStatistics::StatisticsEnable));
    mpEnableBox->setChecked(statistics->StatisticsEnabled());
}

// The simulator's conditions may have been replaced meanwhile (a project was read): the
// editor takes them up again, so that its next edit does not write an old copy back.
void SimStatisticsSateliteWidget::Reset()
{
    if (!mpStatistics)
        return;
    mpEnableBox->setChecked(mpStatistics->StatisticsEnabled());
    if (mpEditor)
        mpEditor->InsertOrvaneObject(mpSimWidget->Conditions());
}
