#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class SimTrace;

// The side pane of a trace: "Enable Trace" and the check lists of the events and the
// components that the chart shows. A change of a check mark restricts the trace, which
// starts over and so refills the lists; the refill waits for the event loop, so that the
// table that reported the change is not rebuilt while it is still reporting.
class SimTraceSateliteWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimTraceSateliteWidget(QWidget* parent = nullptr);

    void Trace(SimTrace* trace);
    SimTrace* Trace() const { return mpTrace; }
    QCheckBox* EnableBox() const { return mpEnableBox; }
    QTableWidget* EventsTable() const { return mpEventsTable; }
    QTableWidget* ComponentsTable() const { return mpComponentsTable; }

public slots:
    void Update();

protected slots:
    void ActiveEventsEdited(QTableWidgetItem* item);
    void ActiveComponentsEdited(QTableWidgetItem* item);

private:
    void ScheduleUpdate();
    void Fill(QTableWidget* table, const QStringList& names, bool events);

    QPointer<SimTrace> mpTrace;
    QCheckBox* mpEnableBox;
    QTableWidget* mpEventsTable;
    QTableWidget* mpComponentsTable;
    QVBoxLayout* mpLayout;
    bool mUpdatePending = false;
};
