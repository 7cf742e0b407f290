/*
 * Side pane of a trace with the "Enable Trace" box and two check tables listing the trace's events
 * and components. Update fills both tables from the trace, checking every name it does not
 * restrict, and ties the box to the trace's TraceEnable. Editing a check calls the trace to
 * restrict or free that name. A NotifyClear from the trace reaches ScheduleUpdate, which queues at
 * most one Update on the event loop through mUpdatePending.
 */
#include "simtracesatelitewidget.h"

#include "simlayout.h"
#include "simtrace.h"

#include <QCheckBox>
#include <QTableWidget>
#include <QVBoxLayout>

SimTraceSateliteWidget::SimTraceSateliteWidget(QWidget* parent) : QWidget(parent)
{
    mpEnableBox = new QCheckBox(tr("Enable Trace"));
    mpEventsTable = SimNewTable({tr("Events")});
    mpComponentsTable = SimNewTable({tr("Components")});
    mpLayout = new QVBoxLayout(this);
    mpLayout->setSpacing(2);
    mpLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* restrict = SimNewGroup(mpLayout, tr("Restrict Trace"));
    restrict->addWidget(mpEventsTable);
    restrict->addWidget(mpComponentsTable);
    SimNewGroup(mpLayout, tr("Controls"))->addWidget(mpEnableBox);
    setMinimumWidth(100);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
}

void SimTraceSateliteWidget::Trace(SimTrace* trace)
{
    if (mpTrace)
        disconnect(mpTrace, &SimTrace::NotifyClear, this, nullptr);
    mpTrace = trace;
    // A null trace leaves the tables and the box as they were.
    if (!trace)
        return;
    Update();
    connect(trace, &SimTrace::NotifyClear, this, &SimTraceSateliteWidget::ScheduleUpdate);
}

void SimTraceSateliteWidget::ScheduleUpdate()
{
    // One queued Update at a time: further clears before it runs add nothing.
    if (mUpdatePending)
        return;
    mUpdatePending = true;
    QMetaObject::invokeMethod(this, &SimTraceSateliteWidget::Update, Qt::QueuedConnection);
}

void SimTraceSateliteWidget::Update()
{
    // The flag drops first, so a clear arriving after this Update starts schedules another.
    mUpdatePending = false;
    if (!mpTrace)
        return;
    Fill(mpEventsTable, mpTrace->EventNames(), true);
    Fill(mpComponentsTable, mpTrace->ComponentNames(), false);
    mpEnableBox->setChecked(mpTrace->TraceEnabled());
    // All the box's connections go before it is tied to the current trace, so a click never
    // reaches a former trace or reaches this one twice.
    disconnect(mpEnableBox, nullptr, nullptr, nullptr);
    connect(mpEnableBox, &QCheckBox::clicked, mpTrace.data(), qOverload<bool>(&SimTrace::TraceEnable));
}

void SimTraceSateliteWidget::Fill(QTableWidget* table, const QStringList& names, bool events)
{
    // The table's itemChanged link is cut while rows are rebuilt, so setItem and setCheckState do
    // not call back into the trace as user edits.
    disconnect(table, nullptr, this, nullptr);
    // Sorting is off while filling, so rows stay where they are put; setRowCount(0) drops the old
    // items first.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    table->setRowCount(names.size());
    for (int row = 0; row < names.size(); ++row) {
        const QString& name = names.at(row);
        auto* item = new QTableWidgetItem(name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled |
                       Qt::ItemIsDropEnabled);
        const bool restricted = events ? mpTrace->EventRestricted(name) : mpTrace->ComponentRestricted(name);
        // A checked name is shown, an unchecked one restricted.
        item->setCheckState(restricted ? Qt::Unchecked : Qt::Checked);
        table->setItem(row, 0, item);
    }
    // Only events are sorted; components keep the order of ComponentNames.
    if (events) {
        table->setSortingEnabled(true);
        table->sortItems(0, Qt::AscendingOrder);
        connect(table, &QTableWidget::itemChanged, this, &SimTraceSateliteWidget::ActiveEventsEdited);
    } else {
        connect(table, &QTableWidget::itemChanged, this, &SimTraceSateliteWidget::ActiveComponentsEdited);
    }
}

void SimTraceSateliteWidget::ActiveEventsEdited(QTableWidgetItem* item)
{
    // Any state other than checked restricts the name.
    if (item && mpTrace)
        mpTrace->RestrictEvent(item->text(), item->checkState() != Qt::Checked);
}

void SimTraceSateliteWidget::ActiveComponentsEdited(QTableWidgetItem* item)
{
    if (item && mpTrace)
        mpTrace->RestrictComponent(item->text(), item->checkState() != Qt::Checked);
}
