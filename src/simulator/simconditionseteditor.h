#pragma once

#include "mokrel/mokmodel.h"
#include "mokrel/mokview.h"

#include <QLineEdit>
#include <QPointer>

class MokSymbolCompleter;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class SimWidget;

namespace orvane {
class SimConditionAttribute;
class SimConditionSet;
}

// A line of names separated by blanks that completes the word being typed from its
// completer's symbol world.
class SimNamesEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SimNamesEdit(QWidget* parent = nullptr);

    MokSymbolCompleter* Completer() const { return mpCompleter; }

private:
    void CompleteWord();
    void InsertWord(const QString& word);

    MokSymbolCompleter* mpCompleter;
};

// The model of a condition set whose view is the condition set editor.
class SimConditionSetModel : public MokModel {
    Q_OBJECT

public:
    explicit SimConditionSetModel(QObject* parent = nullptr);

    MokView* NewView(QWidget* parent = nullptr) override;
};

// The editor of the simulator's conditions, registered with the widget library under the
// tag msTag: a table of the conditions with their name, kind (state or event), the
// enabled and break flags and a summary of what they watch, buttons to add and remove a
// condition, and below the table the definition of the selected one: for a state
// condition whether all or one of the components must match and the states of each
// component, for an event condition the start and the stop events. Names are completed
// from the simulator's components and events once the editor knows the simulator.
// Every change is one edit of the model, which the editor widget carries into the edited
// set at once.
class SimConditionSetEditor : public MokView {
    Q_OBJECT

public:
    static const char* const msTag;
    // Registers the editor's widget under msTag.
    static void Register();

    explicit SimConditionSetEditor(QWidget* parent = nullptr);

    // Where the component and event names come from; without one, states show as numbers.
    void Simulator(SimWidget* simulator);
    QTableWidget* Table() const { return mpTable; }
    QTableWidget* StatesTable() const { return mpStatesTable; }
    QComboBox* ConjunctionCombo() const { return mpConjunction; }
    SimNamesEdit* StartEdit() const { return mpStartEdit; }
    SimNamesEdit* StopEdit() const { return mpStopEdit; }
    // Shown while the simulator has no components to name the rows after.
    QLabel* Hint() const { return mpHint; }

public slots:
    void UserAdd();
    void UserRemove();

protected:
    void DoModel() override;

private:
    const orvane::SimConditionSet* Conditions() const;
    // The condition of the current row, 0 when none is selected.
    orvane::Idx Current() const;
    void Refresh();
    void ShowDetail();
    void TableEdited(QTableWidgetItem* item);
    void KindChosen(int row, int kind);
    void StatesEdited(QTableWidgetItem* item);
    void ConjunctionChosen(int index);
    void EventsEdited(bool start);
    // Applies change to the current condition as one edit.
    void EditCurrent(const QString& text, const std::function<void(orvane::SimConditionAttribute&)>& change);
    QString Summary(const orvane::SimConditionAttribute& condition) const;
    int ComponentCount(const orvane::SimConditionAttribute& condition) const;
    QString ComponentName(int component) const;
    QString StateNames(int component, const orvane::SimConditionAttribute& condition) const;
    // The states named in text, false with the reason in error for an unknown one.
    bool ParseStates(int component, const QString& text, std::vector<orvane::Idx>& states, QString& error) const;
    QStringList StateWorld(int component) const;

    QPointer<SimWidget> mpSimulator;
    QTableWidget* mpTable;
    QPushButton* mpAddButton;
    QPushButton* mpRemoveButton;
    QStackedWidget* mpDetail;
    QComboBox* mpConjunction;
    QTableWidget* mpStatesTable;
    SimNamesEdit* mpStartEdit;
    SimNamesEdit* mpStopEdit;
    QLabel* mpHint;
    bool mFilling = false;
    // The condition to select at the next refill.
    QString mSelectName;
};
