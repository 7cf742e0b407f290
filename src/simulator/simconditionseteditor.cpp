/*
 * Edits a simulator condition set through a MokModel. A table lists each condition with its name,
 * a kind combo box, enabled and break check boxes and a read-only summary. A stacked detail pane
 * below it shows the selected condition's state table or its two event lines. Refresh rebuilds the
 * whole table from the model and ShowDetail refills the pane; both set mFilling so that the item
 * signals they raise are ignored. User changes go through EditCurrent or Model()->Edit, and the
 * model's queued change notice runs Refresh again. Each condition's index travels in the UserRole
 * data of its name cell, and 0 means no condition.
 */
#include "simconditionseteditor.h"

#include "simwidget.h"

#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/moksymboledit.h"
#include "mokrel/mokwidget.h"
#include "orvane/sim/simconditionset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column order of the condition table; Refresh, TableEdited and the header labels all rely on
// these positions.
enum Column { NameColumn, KindColumn, EnabledColumn, BreakColumn, SummaryColumn };

QStringList Words(const QString& text)
{
    // Splits on any run of blanks or commas and drops empty pieces: "a, b  c," gives a, b and c.
    return text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

// Joins the set's symbolic names with single blanks, the same form that EventsEdited compares
// against the typed line.
QString EventNames(const orvane::EventSet& events)
{
    QStringList names;
    for (auto it = events.Begin(); it != events.End(); ++it)
        names.append(MokStyle::QStrFromStr(events.SymbolicName(*it)));
    return names.join(QLatin1Char(' '));
}

// The flags replace the defaults, so a cell is editable only when the caller passes
// ItemIsEditable.
QTableWidgetItem* NewItem(const QString& text, Qt::ItemFlags flags)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(flags);
    return item;
}

// A check box cell without text and without ItemIsEditable, so the user can change only its check
// state, which TableEdited then reads.
QTableWidgetItem* NewCheckItem(bool checked)
{
    QTableWidgetItem* item = NewItem(QString(), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Selection is by whole rows and one row at a time, so the current row always stands for a single
// condition, which Current reads.
void PrepareTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace

// Names edit

SimNamesEdit::SimNamesEdit(QWidget* parent) : QLineEdit(parent)
{
    mpCompleter = new MokSymbolCompleter(this);
    mpCompleter->setWidget(this);
    mpCompleter->setCompletionMode(QCompleter::PopupCompletion);
    // Only user typing, through textEdited, starts completion; the setText calls from ShowDetail
    // do not.
    connect(this, &QLineEdit::textEdited, this, &SimNamesEdit::CompleteWord);
    connect(mpCompleter, qOverload<const QString&>(&QCompleter::activated), this, &SimNamesEdit::InsertWord);
}

void SimNamesEdit::CompleteWord()
{
    // The word being typed runs from the last blank or comma before the cursor up to the cursor:
    // for "a, bo|x" it is "bo".
    const QString before = text().left(cursorPosition());
    // When there is no separator, lastIndexOf gives -1, so the word starts at position 0.
    const QString word = before.mid(before.lastIndexOf(QRegularExpression(QStringLiteral("[\\s,]"))) + 1);
    // An empty word, right after a separator, closes any open popup instead of listing every name.
    if (word.isEmpty()) {
        mpCompleter->popup()->hide();
        return;
    }
    mpCompleter->setCompletionPrefix(word);
    mpCompleter->complete();
}

void SimNamesEdit::InsertWord(const QString& word)
{
    const QString before = text().left(cursorPosition());
    // Finds the word start the same way CompleteWord does; the typed prefix is replaced by the
    // chosen word and the text after the cursor is kept.
    const int start = before.lastIndexOf(QRegularExpression(QStringLiteral("[\\s,]"))) + 1;
    const QString after = text().mid(cursorPosition());
    setText(before.left(start) + word + after);
    // Puts the cursor just behind the inserted word: a start of 3 and the word "stop" put it at 7.
    setCursorPosition(start + word.size());
    // Emitted so that the chosen name is committed at once, since EventsEdited listens to
    // editingFinished.
    emit editingFinished();
}

// Model

SimConditionSetModel::SimConditionSetModel(QObject* parent) : MokModel(QStringLiteral("SimConditionSet"), parent) {}

// Each new view is a condition set editor bound to this model.
MokView* SimConditionSetModel::NewView(QWidget* parent)
{
    auto* view = new SimConditionSetEditor(parent);
    view->Model(this);
    return view;
}

// Editor

const char* const SimConditionSetEditor::msTag = "KELN_SimConditionSet";

void SimConditionSetEditor::Register()
{
    // Each widget made under the tag gets a fresh model of its own.
    MokTypeRegistry::RegisterWidget(QString::fromLatin1(msTag), [] { return new MokWidget(new SimConditionSetModel); });
}

SimConditionSetEditor::SimConditionSetEditor(QWidget* parent) : MokView(parent)
{
    mpTable = new QTableWidget;
    PrepareTable(mpTable, {tr("Condition"), tr("Kind"), tr("Enabled"), tr("Break"), tr("Definition")});
    connect(mpTable, &QTableWidget::itemChanged, this, &SimConditionSetEditor::TableEdited);
    connect(mpTable, &QTableWidget::currentCellChanged, this, &SimConditionSetEditor::ShowDetail);
    mpAddButton = new QPushButton(tr("New"));
    connect(mpAddButton, &QPushButton::clicked, this, &SimConditionSetEditor::UserAdd);
    mpRemoveButton = new QPushButton(tr("Delete"));
    connect(mpRemoveButton, &QPushButton::clicked, this, &SimConditionSetEditor::UserRemove);

    auto* statePage = new QWidget;
    auto* stateLayout = new QVBoxLayout(statePage);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    mpConjunction = new QComboBox;
    mpConjunction->addItems({tr("all components match"), tr("one component matches")});
    // activated fires only on user choices, not on the setCurrentIndex call in ShowDetail.
    connect(mpConjunction, qOverload<int>(&QComboBox::activated), this, &SimConditionSetEditor::ConjunctionChosen);
    mpStatesTable = new QTableWidget;
    PrepareTable(mpStatesTable, {tr("Component"), tr("States")});
    connect(mpStatesTable, &QTableWidget::itemChanged, this, &SimConditionSetEditor::StatesEdited);
    stateLayout->addWidget(mpConjunction);
    stateLayout->addWidget(mpStatesTable);

    auto* eventPage = new QWidget;
    auto* eventLayout = new QFormLayout(eventPage);
    eventLayout->setContentsMargins(0, 0, 0, 0);
    mpStartEdit = new SimNamesEdit;
    mpStopEdit = new SimNamesEdit;
    // The flag tells EventsEdited which of the two sets the finished line holds.
    connect(mpStartEdit, &QLineEdit::editingFinished, this, [this] { EventsEdited(true); });
    connect(mpStopEdit, &QLineEdit::editingFinished, this, [this] { EventsEdited(false); });
    eventLayout->addRow(tr("Start events"), mpStartEdit);
    eventLayout->addRow(tr("Stop events"), mpStopEdit);

    mpHint = new QLabel(tr("Components show as #1, #2, ... and states as numbers until the simulator is "
                           "initialised (Init.)."));
    mpHint->setWordWrap(true);
    mpHint->hide();

    // The page order 0 (nothing selected), 1 (state condition) and 2 (event condition) is what
    // ShowDetail selects by index.
    mpDetail = new QStackedWidget;
    mpDetail->addWidget(new QLabel(tr("No condition selected")));
    mpDetail->addWidget(statePage);
    mpDetail->addWidget(eventPage);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(mpAddButton);
    buttons->addWidget(mpRemoveButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mpTable, 2);
    layout->addLayout(buttons);
    layout->addWidget(mpHint);
    layout->addWidget(mpDetail, 1);
    // Room for the flags and a line of definition beside the names.
    setMinimumWidth(320);
}

void SimConditionSetEditor::Simulator(SimWidget* simulator)
{
    mpSimulator = simulator;
    // Without a simulator the completers get an empty list, so nothing is offered.
    QStringList events = simulator ? simulator->EventNames() : QStringList();
    mpStartEdit->Completer()->SymbolWorld(events);
    mpStopEdit->Completer()->SymbolWorld(events);
    // The table is refilled because component and state names depend on the simulator.
    Refresh();
}

void SimConditionSetEditor::DoModel()
{
    if (Model())
        // Later: a change may come from a cell or a combo box that the refill deletes.
        connect(Model(), &MokModel::NotifyObjectChanged, this, &SimConditionSetEditor::Refresh, Qt::QueuedConnection);
    // Fills the table even without a model, which leaves it empty.
    Refresh();
}

const orvane::SimConditionSet* SimConditionSetEditor::Conditions() const
{
    // Null when there is no model or when the model's object is not a condition set; every caller
    // checks for this.
    return Model() ? dynamic_cast<const orvane::SimConditionSet*>(Model()->OrvaneObject()) : nullptr;
}

orvane::Idx SimConditionSetEditor::Current() const
{
    const QTableWidgetItem* item = mpTable->item(mpTable->currentRow(), NameColumn);
    // When there is no current row, item() gives null and the result is 0.
    return item ? orvane::Idx(item->data(Qt::UserRole).toUInt()) : 0;
}

void SimConditionSetEditor::Refresh()
{
    const orvane::SimConditionSet* conditions = Conditions();
    const QTableWidgetItem* currentItem = mpTable->item(mpTable->currentRow(), NameColumn);
    // A name queued by UserAdd or by a rename wins over the current row, so the new or renamed
    // condition is selected after the refill.
    const QString current = !mSelectName.isEmpty() ? mSelectName : currentItem ? currentItem->text() : QString();
    mSelectName.clear();
    // Set while filling so that TableEdited and ShowDetail ignore the item and cell signals the
    // refill raises.
    mFilling = true;
    // Clearing the table deletes every old item and combo box; that is why model changes arrive
    // through a queued connection.
    mpTable->setRowCount(0);
    int row = 0;
    int currentRow = -1;
    if (conditions) {
        mpTable->setRowCount(int(conditions->Size()));
        for (auto it = conditions->Begin(); it != conditions->End(); ++it, ++row) {
            const orvane::SimConditionAttribute& condition = conditions->Attribute(*it);
            const QString name = MokStyle::QStrFromStr(conditions->SymbolicName(*it));
            QTableWidgetItem* nameItem =
                NewItem(name, Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            nameItem->setData(Qt::UserRole, uint(*it));
            mpTable->setItem(row, NameColumn, nameItem);
            mpTable->setItem(row, KindColumn, NewItem(QString(), Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            auto* kind = new QComboBox;
            kind->addItems({tr("state"), tr("event")});
            kind->setCurrentIndex(condition.IsEventCondition() ? 1 : 0);
            // The row is captured by value, which stays correct because the combo boxes are
            // rebuilt on every refill.
            connect(kind, qOverload<int>(&QComboBox::activated), this,
                    [this, row](int index) { KindChosen(row, index); });
            mpTable->setCellWidget(row, KindColumn, kind);
            mpTable->setItem(row, EnabledColumn, NewCheckItem(condition.Enabled()));
            mpTable->setItem(row, BreakColumn, NewCheckItem(condition.Breakpoint()));
            mpTable->setItem(row, SummaryColumn,
                             NewItem(Summary(condition), Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            // Matched by name because a rename can give the condition a new index.
            if (name == current)
                currentRow = row;
        }
    }
    mpTable->resizeColumnsToContents();
    mpTable->horizontalHeader()->setStretchLastSection(true);
    // If the earlier selection is gone, the first row is selected; an empty table keeps -1, which
    // leaves no current cell.
    if (currentRow < 0 && mpTable->rowCount() > 0)
        currentRow = 0;
    mpTable->setCurrentCell(currentRow, NameColumn);
    mFilling = false;
    mpRemoveButton->setEnabled(mpTable->rowCount() > 0);
    // The hint shows only when a simulator is set but names no components yet.
    mpHint->setVisible(mpSimulator && mpSimulator->ComponentNames().isEmpty());
    // Called after mFilling is cleared, because the signal from setCurrentCell above was ignored
    // while filling.
    ShowDetail();
}

void SimConditionSetEditor::ShowDetail()
{
    const orvane::SimConditionSet* conditions = Conditions();
    const orvane::Idx index = Current();
    if (mFilling)
        return;
    // Index 0, or a condition erased in the meantime, shows the empty page.
    if (!conditions || index == 0 || !conditions->Exists(index)) {
        mpDetail->setCurrentIndex(0);
        return;
    }
    const orvane::SimConditionAttribute& condition = conditions->Attribute(index);
    // The setText and setItem calls below raise change signals that must not write back into the
    // model.
    mFilling = true;
    if (condition.IsEventCondition()) {
        mpDetail->setCurrentIndex(2);
        mpStartEdit->setText(EventNames(condition.StartEvents()));
        mpStopEdit->setText(EventNames(condition.StopEvents()));
    } else {
        mpDetail->setCurrentIndex(1);
        // Combo row 0 means that all components must match (the conjunction); row 1 means one
        // component is enough.
        mpConjunction->setCurrentIndex(condition.StateConjunction() ? 0 : 1);
        const int components = ComponentCount(condition);
        mpStatesTable->setRowCount(components);
        for (int i = 0; i < components; ++i) {
            mpStatesTable->setItem(i, 0, NewItem(ComponentName(i), Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            QTableWidgetItem* states =
                NewItem(StateNames(i, condition), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            // The tooltip lists every state the component's generator has, so the user can see
            // which names are accepted.
            states->setToolTip(StateWorld(i).join(QLatin1Char(' ')));
            mpStatesTable->setItem(i, 1, states);
        }
        mpStatesTable->resizeColumnToContents(0);
        // Every component in view, without a scroll bar for the third one.
        const int rows = std::min(components, 8);
        mpStatesTable->setMinimumHeight(mpStatesTable->horizontalHeader()->sizeHint().height() +
                                        rows * mpStatesTable->verticalHeader()->defaultSectionSize() +
                                        2 * mpStatesTable->frameWidth());
    }
    mFilling = false;
}

QString SimConditionSetEditor::Summary(const orvane::SimConditionAttribute& condition) const
{
    // Start events a and b with stop event c give "from a b to c".
    if (condition.IsEventCondition())
        return tr("from %1 to %2").arg(EventNames(condition.StartEvents()), EventNames(condition.StopEvents()));
    QStringList parts;
    for (int i = 0; i < ComponentCount(condition); ++i) {
        const QString states = StateNames(i, condition);
        // Components without states are left out, so a condition on only the second component
        // reads "#2: 3 4".
        if (!states.isEmpty())
            parts.append(QStringLiteral("%1: %2").arg(ComponentName(i), states));
    }
    return parts.join(condition.StateConjunction() ? tr(" and ") : tr(" or "));
}

int SimConditionSetEditor::ComponentCount(const orvane::SimConditionAttribute& condition) const
{
    // There are at least as many rows as the condition has state sets, so sets beyond the
    // simulator's components still show.
    const int components = mpSimulator ? mpSimulator->ComponentNames().size() : 0;
    return std::max(components, int(condition.StateSets().size()));
}

QString SimConditionSetEditor::ComponentName(int component) const
{
    const QString name = mpSimulator ? mpSimulator->ComponentName(component) : QString();
    // The fallback name is 1-based: component 0 shows as #1.
    return name.isEmpty() ? QStringLiteral("#%1").arg(component + 1) : name;
}

QStringList SimConditionSetEditor::StateWorld(int component) const
{
    QStringList names;
    // With no simulator, or no generator for the component, the list is empty.
    const orvane::vGenerator* generator = mpSimulator ? mpSimulator->ComponentGenerator(component) : nullptr;
    if (generator)
        for (auto it = generator->StatesBegin(); it != generator->StatesEnd(); ++it)
            names.append(MokStyle::QStrFromStr(generator->SStr(*it)));
    return names;
}

QString SimConditionSetEditor::StateNames(int component, const orvane::SimConditionAttribute& condition) const
{
    // A component beyond the condition's state sets has no states yet and shows as empty.
    if (std::size_t(component) >= condition.StateSets().size())
        return QString();
    const orvane::vGenerator* generator = mpSimulator ? mpSimulator->ComponentGenerator(component) : nullptr;
    QStringList names;
    const orvane::IndexSet& states = condition.StateSets().at(std::size_t(component));
    for (auto it = states.Begin(); it != states.End(); ++it)
        names.append(generator ? MokStyle::QStrFromStr(generator->SStr(*it)) : QString::number(*it));
    return names.join(QLatin1Char(' '));
}

bool SimConditionSetEditor::ParseStates(int component, const QString& text, std::vector<orvane::Idx>& states,
                                        QString& error) const
{
    const orvane::vGenerator* generator = mpSimulator ? mpSimulator->ComponentGenerator(component) : nullptr;
    for (const QString& word : Words(text)) {
        bool number = false;
        // A word is first read as an index; a word that is not a number, or an index the generator
        // lacks, is looked up as a state name. Without a generator only numbers are accepted.
        orvane::Idx state = word.toUInt(&number);
        if (!number || (generator && !generator->ExistsState(state)))
            state = generator ? generator->StateIndex(MokStyle::StrFromQStr(word)) : 0;
        // A result of 0, from a failed lookup or a literal 0, stops the parse at that word;
        // StatesEdited drops the partial vector when the result is false.
        if (state == 0) {
            error = tr("no state \"%1\" in %2").arg(word, ComponentName(component));
            return false;
        }
        states.push_back(state);
    }
    return true;
}

void SimConditionSetEditor::EditCurrent(const QString& text,
                                        const std::function<void(orvane::SimConditionAttribute&)>& change)
{
    const orvane::Idx index = Current();
    if (!Model() || index == 0)
        return;
    // Inside the object that the model hands to the lambda, the condition is looked up again by
    // index, so the change is made there as one edit named by text.
    Model()->Edit(text, [index, &change](orvane::Type& object) {
        auto& conditions = dynamic_cast<orvane::SimConditionSet&>(object);
        change(*conditions.Attributep(index));
    });
}

void SimConditionSetEditor::UserAdd()
{
    const orvane::SimConditionSet* conditions = Conditions();
    if (!conditions)
        return;
    // The callback tells UniqueSymbol which candidate names the set already has.
    const QString name = MokStyle::UniqueSymbol(QStringLiteral("Condition"), [conditions](const QString& candidate) {
        return conditions->Exists(MokStyle::StrFromQStr(candidate));
    });
    // Set before the edit so that the refill after the change selects the new row.
    mSelectName = name;
    Model()->Edit(tr("add condition"), [&name](orvane::Type& object) {
        auto& set = dynamic_cast<orvane::SimConditionSet&>(object);
        const orvane::Idx index = set.Insert(MokStyle::StrFromQStr(name));
        orvane::SimConditionAttribute condition;
        // A new condition starts enabled; its other attributes keep their defaults.
        condition.Enabled(true);
        set.Attribute(index, condition);
    });
}

void SimConditionSetEditor::UserRemove()
{
    const orvane::Idx index = Current();
    if (!Model() || index == 0)
        return;
    Model()->Edit(tr("delete condition"), [index](orvane::Type& object) {
        dynamic_cast<orvane::SimConditionSet&>(object).Erase(index);
    });
}

void SimConditionSetEditor::TableEdited(QTableWidgetItem* item)
{
    const orvane::SimConditionSet* conditions = Conditions();
    if (mFilling || !item || !conditions)
        return;
    const QTableWidgetItem* nameItem = mpTable->item(item->row(), NameColumn);
    const orvane::Idx index = nameItem ? orvane::Idx(nameItem->data(Qt::UserRole).toUInt()) : 0;
    if (index == 0 || !conditions->Exists(index))
        return;
    // Read for every column but used only by the two check box columns.
    const bool checked = item->checkState() == Qt::Checked;
    // Makes the edited row current, because EditCurrent acts on Current().
    mpTable->setCurrentCell(item->row(), item->column());
    switch (item->column()) {
    case NameColumn: {
        const QString name = item->text().trimmed();
        const QString old = MokStyle::QStrFromStr(conditions->SymbolicName(index));
        if (name == old)
            return;
        // An invalid name, or one already in use, is reported, and the refill puts the old name
        // back into the cell.
        if (!MokStyle::ValidSymbol(name) || conditions->Exists(MokStyle::StrFromQStr(name))) {
            ReportError(MokStyle::ValidSymbol(name) ? tr("a condition \"%1\" exists already").arg(name)
                                                    : tr("\"%1\" is no valid name: %2").arg(name, MokStyle::NameRule()));
            Refresh();
            return;
        }
        mSelectName = name;
        Model()->Edit(tr("rename condition"), [index, &name](orvane::Type& object) {
            auto& set = dynamic_cast<orvane::SimConditionSet&>(object);
            // A rename erases the condition and inserts it again under the new name with a copy of
            // its attributes, so the index can change; mSelectName selects it again by name.
            const orvane::SimConditionAttribute condition = set.Attribute(index);
            set.Erase(index);
            set.Attribute(set.Insert(MokStyle::StrFromQStr(name)), condition);
        });
        break;
    }
    case EnabledColumn:
        EditCurrent(tr("enable condition"), [checked](orvane::SimConditionAttribute& c) { c.Enabled(checked); });
        break;
    case BreakColumn:
        EditCurrent(tr("break on condition"), [checked](orvane::SimConditionAttribute& c) { c.Breakpoint(checked); });
        break;
    default:
        break;
    }
}

void SimConditionSetEditor::KindChosen(int row, int kind)
{
    mpTable->setCurrentCell(row, NameColumn);
    // Combo index 1 is event and 0 is state, as filled in Refresh.
    EditCurrent(tr("condition kind"), [kind](orvane::SimConditionAttribute& c) { c.IsEventCondition(kind == 1); });
}

void SimConditionSetEditor::ConjunctionChosen(int index)
{
    // Index 0 is "all components match", which sets the conjunction.
    EditCurrent(tr("condition states"), [index](orvane::SimConditionAttribute& c) { c.StateConjunction(index == 0); });
}

void SimConditionSetEditor::StatesEdited(QTableWidgetItem* item)
{
    // Only the States column is editable; the Component column is never changed by hand.
    if (mFilling || !item || item->column() != 1)
        return;
    const int component = item->row();
    std::vector<orvane::Idx> states;
    QString error;
    if (!ParseStates(component, item->text(), states, error)) {
        ReportError(error);
        // Refilling the pane puts the stored states back into the rejected cell.
        ShowDetail();
        return;
    }
    // Empty text gives an empty set, which clears the component's states.
    EditCurrent(tr("condition states"), [component, &states](orvane::SimConditionAttribute& c) {
        orvane::IndexSet set;
        for (orvane::Idx state : states)
            set.Insert(state);
        c.StateSet(component, set);
    });
}

void SimConditionSetEditor::EventsEdited(bool start)
{
    if (mFilling)
        return;
    const QStringList names = Words((start ? mpStartEdit : mpStopEdit)->text());
    // Every name is checked before any change; one invalid name stops the whole edit and the pane
    // restores the line.
    for (const QString& name : names) {
        if (!MokStyle::ValidSymbol(name)) {
            ReportError(tr("\"%1\" is no valid event name: %2").arg(name, MokStyle::NameRule()));
            ShowDetail();
            return;
        }
    }
    const orvane::SimConditionSet* conditions = Conditions();
    const orvane::Idx index = Current();
    if (!conditions || index == 0)
        return;
    const orvane::SimConditionAttribute& condition = conditions->Attribute(index);
    // A line that matches the stored set in its blank-joined form makes no edit, so repeated
    // editingFinished signals leave the model untouched.
    if (EventNames(start ? condition.StartEvents() : condition.StopEvents()) == names.join(QLatin1Char(' ')))
        return;
    EditCurrent(start ? tr("start events") : tr("stop events"), [start, &names](orvane::SimConditionAttribute& c) {
        orvane::EventSet events;
        for (const QString& name : names)
            events.Insert(MokStyle::StrFromQStr(name));
        start ? c.StartEvents(events) : c.StopEvents(events);
    });
}
