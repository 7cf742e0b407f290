#pragma once

#include "mokelement.h"
#include "mokview.h"

class QSplitter;
class QTabWidget;
class MokElementTable;
class MokGeneratorModel;
class MokGraphView;

// The editor of a generator: three tables (events with their flags for a system, states
// with their initial and marked flags, transitions) beside the graph. Names are edited in
// place and checked; a refused edit shows the table as it was.
class MokGeneratorView : public MokView {
    Q_OBJECT
public:
    explicit MokGeneratorView(QWidget* parent = nullptr);

    MokElementTable* EventTable() const { return mpEvents; }
    MokElementTable* StateTable() const { return mpStates; }
    MokElementTable* TransTable() const { return mpTrans; }
    MokGraphView* GraphView() const { return mpGraph; }
    QTabWidget* Tables() const { return mpTabs; }
    // Room for the tables' columns and a graph of a few states.
    QSize sizeHint() const override;
    QVariant ViewState() const override;
    void ViewState(const QVariant& state) override;

public slots:
    void UserAddState();
    void UserAddEvent();
    void UserAddTransition();
    void UserDelete();

protected:
    // What is being typed is taken when the editor goes, as when its window closes.
    void hideEvent(QHideEvent* event) override;
    void DoModel() override;
    void DoFlush() override;

private:
    MokGeneratorModel* GeneratorModel() const;
    MokElementTable* CurrentTable() const;
    void UpdateAll();
    void UpdateHighlites();
    void Click(const MokElement& elem);
    void DoubleClick(const MokElement& elem);
    void StartEdit(MokElementTable* table, const MokElement& elem);

    QSplitter* mpSplitter;
    QTabWidget* mpTabs;
    MokElementTable* mpEvents;
    MokElementTable* mpStates;
    MokElementTable* mpTrans;
    MokGraphView* mpGraph;
};
