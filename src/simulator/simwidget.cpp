/*
 * Runs the interactive simulation panel: it composes the generators chosen from the workspace's
 * variable pool into a DeviceExecutor and shows the parallel state, the enabled and disabled
 * events and the proposed next transition in tables. Step, time runs, chosen events and reverts
 * act on that executor; each executed transition updates the SimTrace and SimStatistics, and a
 * queued ExecuteNotify refreshes tables and the generators' highlights in the pool. Reset rebuilds
 * the executor with its per-run connections and Quit tears them down. Before a command
 * ResetIfStale compares sources, event attributes and flags left by model edits with those of the
 * last reset, rebuilds on a difference and reports why.
 */
#include "simwidget.h"
#include "simlayout.h"
#include "simstatistics.h"
#include "simtrace.h"

#include "simdevicewidget.h"
#include "simeventattributewidget.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokcontextmenukey.h"
#include "mokrel/mokmodel.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "mokrel/moksymboledit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>
#include <limits>

namespace {

// Negative durations never reach the texts: they show as blocking.
QString TimeText(orvane::tpTime::Type time)
{
    // tpTime::Max shows as "inf"; every other duration as its plain number.
    return time == orvane::tpTime::Max ? QStringLiteral("inf") : QString::number(time);
}

QTableWidgetItem* NewItem(const QString& text, const QVariant& data)
{
    auto* item = new QTableWidgetItem(text);
    // The user role holds the event index or component number that the highlight and state-click
    // handlers read back.
    item->setData(Qt::UserRole, data);
    // Without ItemIsEditable no cell can be edited in place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
    return item;
}

// A status colour tints the palette's window and text colours; no status is white.
void PaintRow(QTableWidget* table, int row, const QColor* status)
{
    const QPalette palette = QApplication::palette();
    const QBrush background(status ? MokStyle::ColorTaint(palette.color(QPalette::Window), *status, 0.6)
                                   : QColor(Qt::white));
    const QBrush text(status ? MokStyle::ColorTaint(palette.color(QPalette::WindowText), *status, 0.4)
                             : QColor(Qt::black));
    // Every cell of the row takes the colours; empty cells are skipped.
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QTableWidgetItem* item = table->item(row, column)) {
            item->setBackground(background);
            item->setForeground(text);
        }
    }
}

void PaintTable(QTableWidget* table)
{
    // Resets every row of the table to plain colours.
    for (int row = 0; row < table->rowCount(); ++row)
        PaintRow(table, row, nullptr);
}

QHBoxLayout* NewRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

SimWidget::SimWidget(QWidget* parent) : QWidget(parent)
{
    mSimEvents.Name("SimEvents");
    mConditions.Name("Conditions");
    mpEventCompleter = new MokSymbolCompleter(this);
    CreateActions();
    CreateLayout();
    // With no pool, Reset returns right after Quit, before it touches the trace or statistics,
    // which are created only below.
    VariablePool(nullptr);
    mpTrace = new SimTrace(this);
    mpStatistics = new SimStatistics(this);
    mpStatistics->Reset();
    // During a run the trace takes the steps the snapshots copied, and the statistics read
    // the executor while the run's lock is held, never at any other time.
    connect(this, &SimWidget::RunSnapshot, mpTrace,
            [this](const orvane::ExecutorRun::Snapshot& snapshot) { mpTrace->AppendSamples(snapshot.Samples); });
    connect(this, &SimWidget::RunStatisticsDue, mpStatistics, &SimStatistics::Update, Qt::DirectConnection);
    DevFile(QString());
    LogFile(QString());
    setMinimumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mRunning = false;
    // A pending reset makes the first command build the executor through ResetIfStale.
    mNeedReset = true;
}

SimWidget::~SimWidget()
{
    DevFile(QString());
}

void SimWidget::CreateActions()
{
    // Each action is parented to this widget.
    auto newAction = [this](const QString& text, const QString& tip, const QKeySequence& shortcut = {}) {
        auto* action = new QAction(text, this);
        action->setStatusTip(tip);
        action->setShortcut(shortcut);
        return action;
    };
    mpInitAction = newAction(tr("&Init"), tr("reset to initial states"), QKeySequence(tr("Ctrl+I")));
    connect(mpInitAction, &QAction::triggered, this, &SimWidget::UserReset);
    mpStepAction = newAction(tr("&Step"), tr("execute transitions"), QKeySequence(tr("Ctrl+N")));
    // The lambdas call with the default arguments instead of taking triggered's checked flag as a
    // count.
    connect(mpStepAction, &QAction::triggered, this, [this] { Step(); });
    mpRevertAction = newAction(tr("&Revert"), tr("revert last transitions"), QKeySequence(tr("Ctrl+Shift+N")));
    connect(mpRevertAction, &QAction::triggered, this, [this] { Back(); });
    mpRunAction = newAction(tr("Run"), tr("run animation"), QKeySequence(tr("Ctrl+R")));
    connect(mpRunAction, &QAction::triggered, this, [this] { Run(); });
    mpStopAction = newAction(tr("Stop"), tr("stop animation"));
    connect(mpStopAction, &QAction::triggered, this, &SimWidget::Quit);
    mpAnimateSupervisorAction = newAction(tr("Animate Supervisor"), tr("animate supervisor models"));
    mpAnimateSupervisorAction->setCheckable(true);
    // Ticking or unticking what is animated rebuilds the executor at once.
    connect(mpAnimateSupervisorAction, &QAction::triggered, this, &SimWidget::UserReset);
    mpAnimatePlantAction = newAction(tr("Animate Plant"), tr("animate plant models"));
    mpAnimatePlantAction->setCheckable(true);
    connect(mpAnimatePlantAction, &QAction::triggered, this, &SimWidget::UserReset);
    mpLogFileAction = newAction(tr("Log File..."), tr("set file for logging"));
    mpLogFileAction->setCheckable(true);
    // qOverload picks the bool overload of UserLogFile, which receives the action's checked state.
    connect(mpLogFileAction, &QAction::triggered, this, qOverload<bool>(&SimWidget::UserLogFile));
    mpDeviceAction = newAction(tr("IO Device ..."), tr("configure device from file"));
    mpDeviceAction->setCheckable(true);
    connect(mpDeviceAction, &QAction::triggered, this, qOverload<bool>(&SimWidget::UserDevFile));

    mpConfigureMenu = new QMenu(tr("Configure"), this);
    mpConfigureMenu->addAction(mpAnimatePlantAction);
    mpConfigureMenu->addAction(mpAnimateSupervisorAction);
    mpConfigureMenu->addSeparator();
    mpConfigureMenu->addAction(mpLogFileAction);
    mpConfigureMenu->addAction(mpDeviceAction);
    // Added to this widget, the actions' shortcuts work while it is shown.
    addActions(mpConfigureMenu->actions());
    // The panel is visible exactly while the "Animation" tab is shown: there the window's
    // shortcuts reach the commands, wherever the focus is in the main window.
    addActions(ControlActions());
}

QList<QAction*> SimWidget::ControlActions() const
{
    return {mpInitAction, mpStepAction, mpRevertAction, mpRunAction, mpStopAction};
}

void SimWidget::CreateLayout()
{
    mpLayout = new QVBoxLayout(this);
    mpLayout->setSpacing(0);
    mpLayout->setContentsMargins(2, 2, 2, 2);

    QVBoxLayout* state = SimNewGroup(mpLayout, tr("System State"));
    mpStateTable = SimNewTable({tr("Generator"), tr("State")});
    // The components in their own order, that of the trace, the log and the conditions,
    // until the user sorts by a column.
    mpStateTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    mpStateTable->setSortingEnabled(true);
    mpStateTable->resizeColumnToContents(0);
    // An animation not built yet (as after loading a project) shows nothing to step: say how.
    mpStatePlaceholder = new QLabel(PressInitText());
    mpStatePlaceholder->setAlignment(Qt::AlignCenter);
    mpStatePlaceholder->setWordWrap(true);
    mpStatePlaceholder->setEnabled(false);
    (new QVBoxLayout(mpStateTable->viewport()))->addWidget(mpStatePlaceholder);
    mpStateTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mpStateTable, &QWidget::customContextMenuRequested, this, &SimWidget::StateContextMenu);
    MokContextMenuKey::Install(mpStateTable);
    state->addWidget(mpStateTable);
    state->addSpacing(5);
    auto* modeRow = NewRow(10);
    mpModeCombo = new QComboBox;
    mpModeCombo->addItems({tr("Step No."), tr("Time Units")});
    // Index 0 is step mode, index 1 time mode, as ApplyMode reads them back.
    mpModeCombo->setCurrentIndex(mStepMode ? 0 : 1);
    // activated fires only on a user's choice, so ApplyMode's own setCurrentIndex does not call it
    // again.
    connect(mpModeCombo, qOverload<int>(&QComboBox::activated), this, &SimWidget::ApplyMode);
    mpStepTimeDisplay = new QLineEdit(QStringLiteral("0"));
    mpStepTimeDisplay->setReadOnly(true);
    mpStepTimeDisplay->setAlignment(Qt::AlignRight);
    modeRow->addWidget(mpModeCombo);
    modeRow->addWidget(mpStepTimeDisplay);
    state->addLayout(modeRow);

    mpLayout->addSpacing(10);
    QVBoxLayout* execute = SimNewGroup(mpLayout, tr("Execute Transition/Time"));
    auto* tables = NewRow(0);
    mpEnabledTable = SimNewTable({tr("Enabled")});
    mpDisabledTable = SimNewTable({tr("Disabled")});
    for (QTableWidget* table : {mpEnabledTable, mpDisabledTable}) {
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QWidget::customContextMenuRequested, this, &SimWidget::EventContextMenu);
        MokContextMenuKey::Install(table);
    }
    tables->addWidget(mpEnabledTable);
    tables->addWidget(mpDisabledTable);
    execute->addLayout(tables);
    execute->addSpacing(5);
    auto* runRow = NewRow(0);
    mpExecButton = new QPushButton(mStepMode ? tr("Exec. Steps") : tr("Exec. Time"));
    connect(mpExecButton, &QPushButton::pressed, this, [this] { Run(); });
    mpTimeEdit = new QLineEdit(QStringLiteral("%1").arg(mDuration));
    mpTimeEdit->setAlignment(Qt::AlignRight);
    // The time edit takes 0 to 1000000 with two decimals; UpdateCtrls truncates the value.
    auto* timeValidator = new QDoubleValidator(0.0, 1000000.0, 2, mpTimeEdit);
    timeValidator->setNotation(QDoubleValidator::StandardNotation);
    mpTimeEdit->setValidator(timeValidator);
    mpTimeEdit->setVisible(!mStepMode);
    // textEdited fires only on typing, so the values follow what the user types, not programmatic
    // texts.
    connect(mpTimeEdit, &QLineEdit::textEdited, this, &SimWidget::UpdateCtrls);
    connect(mpTimeEdit, &QLineEdit::returnPressed, this, [this] { Run(); });
    mpStepsEdit = new QLineEdit(QStringLiteral("%1").arg(mSteps));
    mpStepsEdit->setAlignment(Qt::AlignRight);
    mpStepsEdit->setValidator(new QIntValidator(0, 1000000, mpStepsEdit));
    mpStepsEdit->setVisible(mStepMode);
    connect(mpStepsEdit, &QLineEdit::textEdited, this, &SimWidget::UpdateCtrls);
    connect(mpStepsEdit, &QLineEdit::returnPressed, this, [this] { Run(); });
    runRow->addWidget(mpExecButton);
    runRow->addSpacing(10);
    runRow->addWidget(mpTimeEdit);
    runRow->addWidget(mpStepsEdit);
    execute->addLayout(runRow);
    execute->addSpacing(5);
    auto* proposalRow = NewRow(0);
    mpPropButton = new QPushButton(tr("Exec. Prop."));
    connect(mpPropButton, &QPushButton::pressed, this, [this] { Step(); });
    mpProposalDisplay = new QLineEdit;
    mpProposalDisplay->setReadOnly(true);
    mpProposalDisplay->setAlignment(Qt::AlignRight);
    proposalRow->addWidget(mpPropButton);
    proposalRow->addSpacing(10);
    proposalRow->addWidget(mpProposalDisplay);
    execute->addLayout(proposalRow);

    mpDeviceContainer = new QWidget;
    auto* container = new QVBoxLayout(mpDeviceContainer);
    container->setContentsMargins(5, 5, 5, 5);
    container->setSpacing(0);
    mpDeviceContainer->hide();
    mpLayout->addWidget(mpDeviceContainer);
    mpDeviceWidget = new SimDeviceWidget(this);
    mpDeviceWidget->hide();
    connect(mpDeviceWidget, &SimDeviceWidget::TextMessage, this, &SimWidget::TextMessage);
    mpLayout->addWidget(mpDeviceWidget);

    mpLayout->addSpacing(10);
    QVBoxLayout* controls = SimNewGroup(mpLayout, tr("Controls"));
    auto* buttons = NewRow(10);
    mpInitButton = new QPushButton(tr("Init."));
    // Buttons trigger the actions, so a button and its shortcut run the same slot.
    connect(mpInitButton, &QPushButton::pressed, mpInitAction, &QAction::trigger);
    mpStepButton = new QPushButton(tr("Step"));
    connect(mpStepButton, &QPushButton::pressed, mpStepAction, &QAction::trigger);
    mpRevertButton = new QPushButton(tr("Revert"));
    connect(mpRevertButton, &QPushButton::pressed, mpRevertAction, &QAction::trigger);
    mpConfigureButton = new QPushButton(tr("Configure"));
    mpConfigureButton->setMenu(mpConfigureMenu);
    buttons->addWidget(mpInitButton);
    buttons->addWidget(mpStepButton);
    buttons->addWidget(mpRevertButton);
    buttons->addStretch(10);
    buttons->addWidget(mpConfigureButton);
    controls->addLayout(buttons);
}

// The pool

void SimWidget::VariablePool(WspVariablePool* pVarPool)
{
    if (RefusedWhileRunning())
        return;
    if (mpVarPool) {
        // The old pool's executor stops before its connections go.
        Quit();
        // Every connection from the old pool to this widget is cut.
        disconnect(mpVarPool, nullptr, this, nullptr);
    }
    mpVarPool = pVarPool;
    // A change of the pool or of a variable's properties is found by comparing the
    // sources at the next step: one that leaves the animated generators as they are (a
    // save, a link to a file) keeps the run.
    if (mpVarPool) {
        // UniqueConnection keeps a repeated connect from delivering each click twice.
        connect(mpVarPool, &WspVariablePool::MouseClick, this, &SimWidget::ReceiveMouseClick, Qt::UniqueConnection);
        connect(mpVarPool, &WspVariablePool::MouseDoubleClick, this, &SimWidget::ReceiveMouseDoubleClick,
                Qt::UniqueConnection);
    }
    // Reset runs with a null pool too, leaving empty tables after Quit.
    Reset();
}

bool SimWidget::Animated(const WspVariable* variable) const
{
    const bool supervisor = mpAnimateSupervisorAction->isChecked();
    const bool plant = mpAnimatePlantAction->isChecked();
    // Neither ticked animates every generator; otherwise a variable needs a ticked kind that it
    // has.
    if (!supervisor && !plant)
        return true;
    return (supervisor && variable->Supervisor()) || (plant && variable->Plant());
}

// Building and stopping the executor

void SimWidget::Reset()
{
    if (RefusedWhileRunning())
        return;
    // Quit clears the old executor and cuts its per-run connections before the new composition.
    Quit();
    mNeedReset = false;
    mRunning = false;
    mStaleReason.clear();
    mStaleChanges.clear();
    if (!mpVarPool)
        return;
    // The sources are kept for CheckSources to compare at the next command.
    mSources = Sources();
    // The names match the executor's components by index, as ComponentName relies on.
    mComponentNames = Compose(mExecutor, mSources);
    // An edit of a shown generator's content arrives here; a new value of a plain one is
    // a new object, which the next step's comparison of the sources finds.
    for (const QString& name : qAsConst(mComponentNames)) {
        const WspVariable* variable = mpVarPool->At(name);
        if (MokModel* model = variable ? variable->Model() : nullptr)
            mExecutorConnections << connect(model, &MokModel::NotifyObjectChanged, this, [this, name] {
                Stale(tr("%1 changed: the simulation starts again").arg(name));
            });
    }
    mExecutor.Reset(0);
    mExecutor.TraceClear(1000);
    // mEventNames was emptied by Quit, so it holds just this composition's alphabet.
    const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
    for (auto it = alphabet.Begin(); it != alphabet.End(); ++it)
        mEventNames.append(QString::fromStdString(alphabet.Str(*it)));
    // The stored attributes go to the executor first; a device run then overrides its inputs'
    // priority.
    mExecutor.Alphabet(mSimEvents);
    if (mDeviceRun)
        GiveDeviceInputsTheirPriority();
    mExecutor.Reset(0);
    // mSimEvents then takes in the executor's alphabet, so lookups there find every event of this
    // composition.
    mSimEvents.InsertSet(mExecutor.Alphabet());
    mExecutor.Conditions(mConditions);
    mExecutor.Reset(0);
    mExecutor.LogReset();
    // Table and notification links are made per reset and cut by Quit. ExecuteNotify is queued, so
    // Update runs from the event loop after the command returns.
    mExecutorConnections
        << connect(mpEnabledTable, &QTableWidget::activated, this, &SimWidget::EventActivated)
        << connect(mpEnabledTable, &QTableWidget::clicked, this, qOverload<const QModelIndex&>(&SimWidget::EventClicked))
        << connect(mpDisabledTable, &QTableWidget::clicked, this, qOverload<const QModelIndex&>(&SimWidget::EventClicked))
        << connect(mpStateTable, &QTableWidget::clicked, this, &SimWidget::StateClicked)
        << connect(this, &SimWidget::ExecuteNotify, this, &SimWidget::Update, Qt::QueuedConnection);
    UpdateStates();
    UpdateEvents();
    UpdateProposal();
    UpdateHighlite();
    mpEventCompleter->SymbolWorld(mSimEvents);
    if (mpTrace)
        mpTrace->Reset();
    if (mpStatistics)
        mpStatistics->Reset();
    // Update refreshes everything once more after the trace and statistics have restarted.
    Update();
}

// The user's Init. or choice of what is animated: an animation of nothing says why, as
// the ticks that choose the generators are in another tab.
void SimWidget::UserReset()
{
    if (RefusedWhileRunning())
        return;
    Reset();
    // The explanation comes only with a pool and nothing composed.
    if (!mpVarPool || !mComponentNames.isEmpty())
        return;
    // The status bar's text goes, the empty table keeps it in full.
    const QString why = NothingAnimatedText();
    mpStatePlaceholder->setText(why);
    emit TextMessage(why, 5000);
}

QString SimWidget::PressInitText()
{
    return tr("Press Init. (Ctrl+I) to animate the generators");
}

QString SimWidget::NothingAnimatedText() const
{
    bool anyGenerator = false;
    // Whether any variable in the pool holds a generator, animated or not.
    for (WspItem* item : mpVarPool->Items()) {
        auto* variable = qobject_cast<WspVariable*>(item);
        if (variable && dynamic_cast<const orvane::vGenerator*>(variable->OrvaneObject()))
            anyGenerator = true;
    }
    if (!anyGenerator)
        return tr("Nothing to animate: the workspace has no generator");
    // Chosen generators exist, but Compose refused each of them.
    if (!mSources.isEmpty())
        return tr("Nothing to animate: no chosen generator can be animated");
    // This point needs generators and no chosen one; with neither action ticked every generator
    // would be chosen, so at least one tick is named here.
    QStringList ticks, actions;
    if (mpAnimatePlantAction->isChecked()) {
        ticks << tr("\"Plant Model\"");
        actions << tr("Animate Plant");
    }
    if (mpAnimateSupervisorAction->isChecked()) {
        ticks << tr("\"Supervisor Model\"");
        actions << tr("Animate Supervisor");
    }
    return tr("Nothing to animate: no generator has %1 ticked in its properties (Configure > %2)")
        .arg(ticks.join(tr(" or ")), actions.join(tr(", ")));
}

// A device run lets the device's inputs come first of all: they take the lowest
// priority, and the device delivers them when it has them.
void SimWidget::GiveDeviceInputsTheirPriority()
{
    if (!mpDevice)
        return;
    orvane::SimEventAttribute deviceInput;
    // -9999 as the priority of every device input that the alphabet knows.
    deviceInput.SetPriority(-9999);
    const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
    const orvane::EventSet& inputs = mpDevice->Inputs();
    for (auto it = inputs.Begin(); it != inputs.End(); ++it) {
        const std::string name = inputs.SymbolicName(*it);
        // Inputs outside the composed alphabet are skipped.
        if (alphabet.Exists(name))
            mExecutor.EventAttribute(alphabet.Index(name), deviceInput);
    }
}

QList<SimWidget::Source> SimWidget::Sources() const
{
    QList<Source> sources;
    if (!mpVarPool)
        return sources;
    // Sources keep the pool's item order, which becomes the component order.
    for (WspItem* item : mpVarPool->Items()) {
        auto* variable = qobject_cast<WspVariable*>(item);
        if (!variable || !Animated(variable))
            continue;
        // Reading the value commits what the variable's open editors hold.
        const orvane::Type* object = variable->OrvaneObject();
        // Only variables whose value is a generator become sources.
        if (dynamic_cast<const orvane::vGenerator*>(object))
            sources.append({variable->Name(), object});
    }
    return sources;
}

QStringList SimWidget::Compose(orvane::DeviceExecutor& executor, const QList<Source>& sources)
{
    QStringList names;
    for (const Source& source : sources) {
        // A generator the executor refuses stays out, and so does its name, so that the
        // names keep matching the components.
        try {
            // The cast cannot fail, as Sources admits only generators; the executor gets a
            // TimedGenerator built from it.
            executor.Insert(orvane::TimedGenerator(*dynamic_cast<const orvane::vGenerator*>(source.mpObject)));
            names.append(source.mName);
        } catch (const orvane::Exception&) {
        }
    }
    return names;
}

void SimWidget::Stale(const QString& reason)
{
    mNeedReset = true;
    // A later reason replaces an earlier one; only the last is reported.
    mStaleReason = reason;
}

void SimWidget::StaleRun(const QString& what)
{
    mNeedReset = true;
    // Each change is listed once, however often it is reported.
    if (!mStaleChanges.contains(what))
        mStaleChanges.append(what);
}

void SimWidget::StaleFile(const QString& what)
{
    // At step 0 no step would be dropped, so a changed file just flags the reset with no message.
    if (mExecutor.CurrentStep() > 0)
        StaleRun(what);
    else
        mNeedReset = true;
}

void SimWidget::CheckSources()
{
    // A pending reset or no pool leaves nothing to compare.
    if (mNeedReset || !mpVarPool)
        return;
    const QList<Source> sources = Sources();
    // Reading the sources commits open editors, which may mark the run stale by itself; then that
    // reason stands.
    if (mNeedReset || sources == mSources)
        return;
    QString changed;
    // With equal counts the first same-named source holding another object is named; any other
    // difference gets the general text.
    if (sources.size() == mSources.size()) {
        for (int i = 0; i < sources.size() && changed.isEmpty(); ++i)
            if (sources.at(i).mName == mSources.at(i).mName && sources.at(i).mpObject != mSources.at(i).mpObject)
                changed = sources.at(i).mName;
    }
    Stale(changed.isEmpty() ? tr("The animated generators changed: the simulation starts again")
                            : tr("%1 changed: the simulation starts again").arg(changed));
}

QStringList SimWidget::ChangedAttributes() const
{
    QStringList changed;
    const orvane::TaNameSet<orvane::SimEventAttribute>& used = mExecutor.Alphabet();
    // Every event in use is compared with its stored attributes; an event missing from the store
    // compares against default attributes.
    for (const orvane::Idx event : used.Elements()) {
        const orvane::SimEventAttribute stored =
            mSimEvents.Exists(event) ? mSimEvents.Attribute(event) : orvane::SimEventAttribute();
        if (!(stored == used.Attribute(event)))
            changed << MokStyle::QStrFromStr(used.SymbolicName(event));
    }
    return changed;
}

bool SimWidget::ResetIfStale(QString& reason)
{
    CheckSources();
    // Each event whose attributes differ from those the run was made under is listed as a change.
    for (const QString& event : ChangedAttributes())
        StaleRun(tr("the attributes of %1").arg(event));
    if (!mNeedReset)
        return false;
    reason = mStaleReason;
    if (!mStaleChanges.isEmpty()) {
        // The count of dropped steps is read before Reset sets the step back to 0.
        const int dropped = mExecutor.CurrentStep();
        QString what = mStaleChanges.join(QStringLiteral(", "));
        // The joined list starts with a capital: "the conditions, the attributes of a" becomes
        // "The conditions, the attributes of a".
        what[0] = what.at(0).toUpper();
        const QString count = dropped == 1 ? tr("1 step dropped") : tr("%1 steps dropped").arg(dropped);
        const QString changes = tr("%1 changed: the simulation starts again, %2").arg(what, count);
        // A model reason and a list of changes are joined as "reason. changes".
        reason = reason.isEmpty() ? changes : tr("%1. %2").arg(reason, changes);
    }
    Reset();
    return true;
}

void SimWidget::ReportDone(const QString& resetReason, const QString& text)
{
    // A reset reason, when there is one, comes before the command's own text.
    emit TextMessage(resetReason.isEmpty() ? text : tr("%1. %2").arg(resetReason, text), 5000);
}

bool SimWidget::Deadlocked(const orvane::ProposingExecutor::Proposal& proposal, const orvane::EventSet& enabled,
                           std::size_t components)
{
    // A deadlock needs at least one component, no enabled event, no proposed event (index 0) and
    // time that either never comes or cannot pass.
    return components > 0 && enabled.Empty() && proposal.first == 0 &&
           (proposal.second == orvane::tpTime::Max || proposal.second < 0);
}

QString SimWidget::BlockedText() const
{
    // With no components there is nothing to report.
    if (mExecutor.Size() == 0)
        return QString();
    const orvane::ProposingExecutor::Proposal proposal = mExecutor.ProposeNextTransition();
    const int step = mExecutor.CurrentStep();
    const bool endless = proposal.second == orvane::tpTime::Max;
    if (Deadlocked(proposal, mExecutor.EnabledEvents(), std::size_t(mExecutor.Size()))) {
        const orvane::ParallelExecutor::ParallelTimedState& states = mExecutor.CurrentParallelState();
        QStringList components;
        // Both bounds hold, so a state vector shorter than the components ends the list early.
        for (int i = 0; i < mExecutor.Size() && i < int(states.State.size()); ++i)
            components << tr("%1 in %2").arg(ComponentName(i),
                                             QString::fromStdString(ComponentGenerator(i)->SStr(states.State.at(std::size_t(i)))));
        return tr("Simulation: deadlock at step %1: %2").arg(step).arg(components.join(QStringLiteral(", ")));
    }
    // A negative proposed time or the executor's BreakBlocking reports a time lock.
    if (proposal.second < 0 || mExecutor.BreakBlocking())
        return tr("Simulation: time lock at step %1: time may not pass on to the enabled events").arg(step);
    // No event proposed and an endless wait means the run has settled.
    if (proposal.first == 0 && endless)
        return tr("Simulation: nothing more happens after step %1: no enabled event is ever due").arg(step);
    return QString();
}

void SimWidget::Quit()
{
    if (RefusedWhileRunning())
        return;
    mRunning = false;
    mExecutor.Reset(0);
    // Every per-run connection made by Reset is cut, so the tables stop acting on an emptied
    // executor.
    for (const QMetaObject::Connection& connection : qAsConst(mExecutorConnections))
        disconnect(connection);
    mExecutorConnections.clear();
    mExecutor.Clear();
    mExecutor.Reset(0);
    mEventNames.clear();
    mComponentNames.clear();
    // Why the last Init. animated nothing held for the generators of then, perhaps of
    // another project.
    mpStatePlaceholder->setText(PressInitText());
    UpdateStates();
    UpdateEvents();
    UpdateProposal();
}

// Executing

void SimWidget::ExecuteTime(orvane::tpTime::Type duration, bool silent)
{
    if (RefusedWhileRunning())
        return;
    // A duration outside the enabled time interval is ignored.
    if (!mExecutor.EnabledTime().In(duration))
        return;
    mExecutor.ExecuteTime(duration);
    RecordTime(duration);
    // Silent calls skip the notification so that Step can send one for a whole batch.
    if (!silent)
        emit ExecuteNotify();
}

void SimWidget::ExecuteEvent(orvane::Idx fevent, bool silent)
{
    if (RefusedWhileRunning())
        return;
    // An index that is not enabled, such as 0 for no event, is ignored.
    if (!mExecutor.EnabledEvents().Exists(fevent))
        return;
    mExecutor.ExecuteEvent(fevent);
    RecordEvent(fevent);
    if (!silent)
        emit ExecuteNotify();
}

void SimWidget::ExecuteEvent(const std::string& evname, bool silent)
{
    if (RefusedWhileRunning())
        return;
    const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
    // A name outside the alphabet becomes index 0.
    ExecuteEvent(alphabet.Exists(evname) ? alphabet.Index(evname) : orvane::Idx(0), silent);
}

void SimWidget::Step(int steps)
{
    if (RefusedWhileRunning())
        return;
    emit TextMessage(tr("Simulation ..."), 0);
    QString reason;
    // A stale executor is rebuilt first; the reason goes into the final message.
    ResetIfStale(reason);
    for (int i = 0; i < steps; ++i) {
        // An input the device delivered while no run went comes first, in its order.
        if (const orvane::Idx input = mExecutor.ExecuteInput()) {
            RecordEvent(input);
            continue;
        }
        const orvane::ProposingExecutor::Proposal proposal = mExecutor.ProposeNextTransition();
        // The proposed wait comes first, then the proposed event; the checks above drop either one
        // that is not enabled.
        ExecuteTime(proposal.second, true);
        ExecuteEvent(proposal.first, true);
    }
    // One notification after the loop refreshes the views once.
    emit ExecuteNotify();
    const QString blocked = BlockedText();
    ReportDone(reason, blocked.isEmpty() ? tr("Simulation: done") : blocked);
}

void SimWidget::Back(int steps)
{
    if (RefusedWhileRunning())
        return;
    QString reason;
    // After a rebuild the executor stands at step 0, so nothing is reverted.
    if (ResetIfStale(reason)) {
        if (!reason.isEmpty())
            emit TextMessage(reason, 5000);
        return;
    }
    // Non-negative steps name the target step; negative ones count back: at step 7, -1 reverts to
    // 6, while 3 reverts to 3.
    const int target = steps >= 0 ? steps : mExecutor.CurrentStep() + steps;
    if (target < 0)
        return;
    // The trace follows only when the executor actually reverted.
    if (mExecutor.RevertToStep(target)) {
        mpTrace->Revert();
        emit ExecuteNotify();
    }
}

void SimWidget::RecordTime(orvane::tpTime::Type)
{
    // The argument is not used; every executed time refreshes the trace and statistics.
    mpTrace->Update();
    mpStatistics->Update();
}

void SimWidget::RecordEvent(orvane::Idx)
{
    // The argument is not used; every executed event refreshes the trace and statistics.
    mpTrace->Update();
    mpStatistics->Update();
}

void SimWidget::EventActivated(const QModelIndex& index)
{
    const QTableWidgetItem* item = mpEnabledTable->item(index.row(), index.column());
    if (!index.isValid() || !item)
        return;
    const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
    const std::string name = item->text().toStdString();
    // Activating an enabled event executes it with zero time passing first.
    ExecuteChosen(alphabet.Exists(name) ? alphabet.Index(name) : orvane::Idx(0), true);
}

void SimWidget::ReceiveMouseDoubleClick(const QString&, const MokElement& elem)
{
    // A double-click on a transition executes its event without the zero-time step.
    if (elem.Type() == MokElement::ETrans)
        ExecuteChosen(elem.Event(), false);
}

// The tables and the views may still show the model as it was at the last reset: a
// stale executor starts again first, as a step does, so that what runs is what the user
// sees now.
void SimWidget::ExecuteChosen(orvane::Idx event, bool zeroTimeFirst)
{
    if (RefusedWhileRunning())
        return;
    QString reason;
    ResetIfStale(reason);
    // Index 0 or an event that is not enabled reports the event and step without executing.
    if (event == 0 || !mExecutor.EnabledEvents().Exists(event)) {
        const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
        const QString name = event == 0 ? QString() : MokStyle::QStrFromStr(alphabet.SymbolicName(event));
        ReportDone(reason, tr("Simulation: %1 is not enabled at step %2: nothing executed")
                               .arg(name.isEmpty() ? tr("the event") : name)
                               .arg(mExecutor.CurrentStep()));
        return;
    }
    // The zero-time step notifies on its own, before the event does.
    if (zeroTimeFirst)
        ExecuteTime(0, false);
    ExecuteEvent(event, false);
    const QString blocked = BlockedText();
    ReportDone(reason, blocked.isEmpty() ? tr("Simulation: done") : blocked);
}

// Event attributes and components

// The executor draws its delays and picks among enabled events by the attributes: the next
// step starts again when they differ from those the run so far was made under, which an
// attribute changed and changed back before it does not (ChangedAttributes).
void SimWidget::EventAttribute(const std::string& ev, const orvane::SimEventAttribute& sattr)
{
    if (!mSimEvents.Exists(ev))
        return;
    const orvane::Idx event = mSimEvents.Index(ev);
    // Setting an equal attribute leaves the modified flag as it was.
    if (mSimEvents.Attribute(event) == sattr)
        return;
    mSimEvents.Attribute(event, sattr);
    // The executor is not touched: ChangedAttributes finds the difference at the next command.
    Modified(true);
}

orvane::SimEventAttribute SimWidget::EventAttribute(const std::string& ev) const
{
    if (!mSimEvents.Exists(ev))
        return orvane::SimEventAttribute();
    // An unknown event gets default attributes.
    return mSimEvents.Attribute(mSimEvents.Index(ev));
}

const QString& SimWidget::ComponentName(int i) const
{
    // An index out of range returns a reference to a static empty string, which stays valid.
    static const QString none;
    return i >= 0 && i < mComponentNames.size() ? mComponentNames.at(i) : none;
}

const orvane::vGenerator* SimWidget::ComponentGenerator(int i) const
{
    return mExecutor.ComponentGenerator(i);
}

const orvane::EventSet* SimWidget::ComponentAlphabet(int i) const
{
    return mExecutor.ComponentAlphabet(i);
}

// Modified flag

// Only the project's flag: each change of the configuration decides itself whether the
// run depends on it (EventAttribute, ConditionsEdited); writing it changes nothing.
void SimWidget::Modified(bool ch)
{
    // NotifyModified fires only when the flag changes.
    if (ch == mModified)
        return;
    mModified = ch;
    emit NotifyModified(ch);
}

void SimWidget::ChildModified(bool changed)
{
    // Only a change sets the flag; an unchanged child never clears it.
    if (changed)
        Modified(true);
}

void SimWidget::NeedReset()
{
    mNeedReset = true;
}

void SimWidget::ConditionsEdited()
{
    // During a run the change only marks a restart for the next command.
    if (mRunning) {
        StaleRun(tr("the conditions"));
        return;
    }
    QStringList started;
    QStringList stopped;
    const orvane::SimConditionSet& running = mExecutor.Conditions();
    // The conditions that differ between those running and those edited.
    const std::vector<orvane::Idx> changes = mExecutor.ConditionChanges(mConditions);
    for (const orvane::Idx condition : changes) {
        const QString name = MokStyle::QStrFromStr(mConditions.SymbolicName(condition));
        const bool was = running.Exists(condition) && running.Attribute(condition).Enabled();
        const bool is = mConditions.Exists(condition) && mConditions.Attribute(condition).Enabled();
        // A break condition on either side, before or after the edit, forces a restart; enabled
        // plain conditions apply live and disabled ones stop counting.
        if ((was && running.Attribute(condition).Breakpoint()) || (is && mConditions.Attribute(condition).Breakpoint()))
            StaleRun(tr("break condition %1").arg(name));
        else if (is)
            started << name;
        else if (was)
            stopped << name;
    }
    // A pending reset takes the conditions as they are then.
    if (!mNeedReset && ChangedAttributes().isEmpty() && !changes.empty()) {
        // Applied live only when no restart is pending and no attribute changed.
        mExecutor.ChangeConditions(mConditions);
        QStringList texts;
        if (!started.isEmpty())
            texts << tr("Statistics of %1 start at step %2")
                         .arg(started.join(QStringLiteral(", ")))
                         .arg(mExecutor.CurrentStep());
        if (!stopped.isEmpty())
            texts << tr("%1 no longer counted").arg(stopped.join(QStringLiteral(", ")));
        if (!texts.isEmpty()) {
            const QString text = tr("%1: the simulation goes on").arg(texts.join(QStringLiteral("; ")));
            emit TextMessage(text, 5000);
            mpStatistics->EmitStatusMessage(text);
        }
    }
    // The statistics hear of every edit, applied live or not.
    emit mpStatistics->NotifyConditionsEdited();
}

// Views

// After a run the queued notification refreshes everything; during one only the copies
// of the run are shown.
void SimWidget::Update()
{
    if (mRunning)
        return;
    ReportLogError();
    UpdateStates();
    UpdateEvents();
    UpdateStepTime();
    UpdateProposal();
    UpdateHighlite();
    if (mpStatistics)
        mpStatistics->Update();
}

// A log write that failed (a full disk) closed the log: the user learns it once, and
// "Log File..." shows that no log is kept.
void SimWidget::ReportLogError()
{
    // An empty text means no log write failed.
    const std::string error = mExecutor.TakeLogError();
    if (error.empty())
        return;
    // The stored log name clears and the action unticks, so the menu shows no log.
    mLogFile.clear();
    mpLogFileAction->setChecked(false);
    MokPrompt::Warning(tr("Simulation"), tr("The log file was closed."), MokStyle::QStrFromStr(error));
}

bool SimWidget::PrepareTable(QTableWidget* table, int rows)
{
    // Sorting is off while filling so rows stay where they are put. Rows are sized even without a
    // pool; the result says whether to fill them.
    table->setSortingEnabled(false);
    table->setRowCount(0);
    table->setRowCount(rows);
    return mpVarPool != nullptr;
}

void SimWidget::ShowStates(const orvane::ParallelExecutor::ParallelTimedState& states)
{
    // Only components that have a state are listed.
    const int rows = std::min(int(states.State.size()), mExecutor.Size());
    const bool shown = PrepareTable(mpStateTable, rows);
    // The placeholder shows while no component is listed.
    mpStatePlaceholder->setVisible(rows == 0);
    if (!shown)
        return;
    for (int i = 0; i < rows; ++i) {
        const orvane::Idx state = states.State.at(std::size_t(i));
        // The component's index rides in the user role, so lookups hold after the user sorts.
        mpStateTable->setItem(i, 0, NewItem(ComponentName(i), i));
        mpStateTable->setItem(i, 1, NewItem(QString::fromStdString(ComponentGenerator(i)->SStr(state)), uint(state)));
    }
    // The header's sort indicator counts in its width only while sorting is on.
    mpStateTable->setSortingEnabled(true);
    mpStateTable->resizeColumnToContents(0);
}

void SimWidget::ShowEvents(const orvane::EventSet& enabled, const orvane::EventSet& disabled)
{
    ShowEventTable(mpEnabledTable, enabled);
    ShowEventTable(mpDisabledTable, disabled);
}

void SimWidget::ShowEventTable(QTableWidget* table, const orvane::EventSet& events)
{
    if (!PrepareTable(table, int(events.Size())))
        return;
    int row = 0;
    // Rows follow the set's order, then sorting orders them by name.
    for (auto it = events.Begin(); it != events.End(); ++it, ++row)
        table->setItem(row, 0, NewItem(QString::fromStdString(events.Str(*it)), uint(*it)));
    table->setSortingEnabled(true);
}

// Colours the events by their status in one component.
void SimWidget::HighliteComponentEvents(const orvane::Executor& executor)
{
    if (!mpVarPool)
        return;
    const QColor enabled = MokStyle::Color(6);
    const QColor disabled = MokStyle::Color(5);
    const QColor absent = MokStyle::Color(8);
    // A copy of the component's enabled events, looked up for every row.
    const orvane::EventSet enabledEvents = executor.EnabledEvents();
    for (QTableWidget* table : {mpEnabledTable, mpDisabledTable}) {
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* item = table->item(row, 0);
            if (!item)
                continue;
            const orvane::Idx event = item->data(Qt::UserRole).toUInt();
            // Enabled in the component, in its alphabet but disabled, or not in its alphabet at
            // all.
            const QColor* status = enabledEvents.Exists(event)        ? &enabled
                                   : executor.Alphabet().Exists(event) ? &disabled
                                                                       : &absent;
            PaintRow(table, row, status);
        }
    }
    // The state table goes back to plain colours, so only one highlight shows at a time.
    PaintTable(mpStateTable);
}

// Colours the components by one event's status in each.
void SimWidget::HighliteEventComponents(orvane::Idx event)
{
    if (!mpVarPool)
        return;
    const QColor enabled = MokStyle::Color(6);
    const QColor disabled = MokStyle::Color(5);
    const QColor absent = MokStyle::Color(8);
    mpStateTable->clearSelection();
    for (int row = 0; row < mpStateTable->rowCount(); ++row) {
        const QTableWidgetItem* item = mpStateTable->item(row, 0);
        if (!item || !mpStateTable->item(row, 1))
            continue;
        const int component = item->data(Qt::UserRole).toInt();
        if (component < 0 || component >= mExecutor.Size())
            continue;
        const orvane::Executor& executor = mExecutor.ExecutorAt(component);
        // The event's status in each component: absent from its alphabet, enabled, or disabled.
        const QColor* status = !executor.Alphabet().Exists(event) ? &absent
                               : executor.IsEnabled(event)         ? &enabled
                                                                   : &disabled;
        PaintRow(mpStateTable, row, status);
    }
    // The event tables go back to plain colours.
    PaintTable(mpEnabledTable);
    PaintTable(mpDisabledTable);
}

void SimWidget::StateClicked(const QModelIndex& index)
{
    if (RefusedWhileRunning())
        return;
    if (!index.isValid() || index.column() > 1)
        return;
    const QTableWidgetItem* item = mpStateTable->item(index.row(), 0);
    if (!item || !mpStateTable->item(index.row(), 1))
        return;
    // The component's index, read from the user role so that sorted rows still find it.
    const int component = item->data(Qt::UserRole).toInt();
    if (component < 0 || component >= mExecutor.Size())
        return;
    HighliteComponentEvents(mExecutor.ExecutorAt(component));
    mpEnabledTable->clearSelection();
    mpDisabledTable->clearSelection();
}

void SimWidget::EventClicked(const QModelIndex& index)
{
    const orvane::EventSet& alphabet = mExecutor.ParallelExecutor::Alphabet();
    for (const QTableWidget* table : {mpEnabledTable, mpDisabledTable}) {
        // The clicked table is recognised by its model; only that table's item is read.
        if (index.model() != table->model() || !index.isValid())
            continue;
        if (const QTableWidgetItem* item = table->item(index.row(), index.column())) {
            const std::string name = item->text().toStdString();
            // A name outside the alphabet becomes index 0.
            EventClicked(alphabet.Exists(name) ? alphabet.Index(name) : orvane::Idx(0));
        }
    }
}

void SimWidget::EventClicked(orvane::Idx fev)
{
    if (RefusedWhileRunning())
        return;
    // Selections elsewhere clear, so only the clicked event's table keeps one.
    if (mExecutor.DisabledEvents().Exists(fev)) {
        mpEnabledTable->clearSelection();
        mpStateTable->clearSelection();
    }
    if (mExecutor.EnabledEvents().Exists(fev)) {
        mpDisabledTable->clearSelection();
        mpStateTable->clearSelection();
    }
    HighliteEventComponents(fev);
}

void SimWidget::ReceiveMouseClick(const QString&, const MokElement& elem)
{
    // Clicks on transitions or events in a generator's view highlight that event here too.
    if (elem.Type() == MokElement::ETrans || elem.Type() == MokElement::EEvent)
        EventClicked(elem.Event());
}

void SimWidget::StateContextMenu(const QPoint& pod)
{
    const QModelIndex index = mpStateTable->indexAt(pod);
    if (!mpVarPool || !index.isValid() || index.column() > 1)
        return;
    const QTableWidgetItem* item = mpStateTable->item(index.row(), 0);
    if (!item || !mpStateTable->item(index.row(), 1))
        return;
    // The variable is found by the shown component name.
    WspVariable* variable = mpVarPool->At(item->text());
    if (!variable)
        return;
    // The unique_ptr owns the returned menu and deletes it after exec; a null menu shows nothing.
    std::unique_ptr<QMenu> menu(variable->NewContextMenu());
    if (menu)
        menu->exec(mpStateTable->viewport()->mapToGlobal(pod));
}

void SimWidget::EventContextMenu(const QPoint& pod)
{
    // One slot serves both event tables, so the sending table says which one was clicked.
    auto* table = qobject_cast<QTableWidget*>(sender());
    if (!table || (table != mpEnabledTable && table != mpDisabledTable))
        return;
    const QTableWidgetItem* item = table->itemAt(pod);
    if (!item)
        return;
    QMenu menu;
    auto* action = new QWidgetAction(&menu);
    // The attribute editor is shown inside the menu for the clicked event's name.
    auto* editor = new SimEventAttributeWidget(this);
    action->setDefaultWidget(editor);
    editor->Name(item->text());
    menu.addAction(action);
    // exec blocks until the menu closes; the stack menu then deletes its action.
    menu.exec(table->viewport()->mapToGlobal(pod));
}

void SimWidget::ShowStepTime(int step, orvane::tpTime::Type time)
{
    // Step mode shows the step number, time mode the time.
    mpStepTimeDisplay->setText(QStringLiteral("%1").arg(mStepMode ? step : time));
}

QString SimWidget::StepTimeText() const
{
    return mpStepTimeDisplay->text();
}

void SimWidget::UpdateProposal()
{
    const orvane::ProposingExecutor::Proposal proposal = mExecutor.ProposeNextTransition();
    // The proposal and whether it is a deadlock are worked out from the same executor state.
    ShowProposal(proposal, Deadlocked(proposal, mExecutor.EnabledEvents(), std::size_t(mExecutor.Size())));
}

void SimWidget::ShowProposal(const orvane::ProposingExecutor::Proposal& proposal, bool deadlock)
{
    mpProposalDisplay->setText(ProposalText(proposal, mExecutor.ParallelExecutor::Alphabet(), deadlock));
}

QString SimWidget::ProposalText() const
{
    return mpProposalDisplay->text();
}

QString SimWidget::ProposalText(const orvane::ProposingExecutor::Proposal& proposal, const orvane::EventSet& alphabet,
                                bool deadlock)
{
    const orvane::Idx event = proposal.first;
    const orvane::tpTime::Type duration = proposal.second;
    // Checked in order: deadlock, blocking, an event, endless wait, a plain wait. Event a after 3
    // units reads "a in 3"; no event after 5 reads "pass 5".
    if (deadlock)
        return tr("deadlock");
    if (duration < 0)
        return tr("blocking");
    if (event != 0) {
        const QString name = QString::fromStdString(alphabet.Str(event));
        return duration == 0 ? name : tr("%1 in %2").arg(name, TimeText(duration));
    }
    if (duration == orvane::tpTime::Max)
        return tr("wait forever");
    return tr("pass %1").arg(TimeText(duration));
}

void SimWidget::UpdateHighlite()
{
    ShowHighlite(mExecutor.CurrentParallelState(), mExecutor.EnabledEvents(), false);
}

void SimWidget::ShowHighlite(const orvane::ParallelExecutor::ParallelTimedState& states,
                             const orvane::EventSet& enabled, bool noClear)
{
    if (!mpVarPool)
        return;
    for (int i = 0; i < int(states.State.size()) && i < mExecutor.Size(); ++i) {
        const QString& name = ComponentName(i);
        // Components whose name has no variable in the pool are skipped.
        if (!mpVarPool->At(name))
            continue;
        // With noClear the new marks add to those already shown.
        if (!noClear)
            mpVarPool->HighliteClear(name);
        const orvane::Idx state = states.State.at(std::size_t(i));
        mpVarPool->Highlite(name, MokElement::FromState(state), true);
        const orvane::vGenerator* generator = ComponentGenerator(i);
        // Every transition from the current state under an enabled event is marked too.
        for (auto ev = enabled.Begin(); ev != enabled.End(); ++ev)
            for (auto t = generator->TransRelBegin(state, *ev); t != generator->TransRelEnd(state, *ev); ++t)
                mpVarPool->Highlite(name, MokElement::FromTrans(*t), true);
    }
}

// Controls

void SimWidget::UpdateCtrls()
{
    // toInt returns 0 for text that is not a number.
    mSteps = mpStepsEdit->text().toInt();
    // Truncated toward zero; a text beyond the range that the validator still lets
    // through while it is typed is held at the range's end instead of overflowing.
    const double duration = mpTimeEdit->text().toDouble();
    // "12.7" becomes 12; text beyond the bound is held at the type's maximum less one.
    mDuration = orvane::tpTime::Type(std::trunc(
        qBound(0.0, duration, double(std::numeric_limits<orvane::tpTime::Type>::max() - 1))));
}

void SimWidget::ApplyMode()
{
    // Typed values are read before the mode changes, so neither edit loses its text.
    UpdateCtrls();
    mStepMode = mpModeCombo->currentIndex() == 0;
    mpModeCombo->setCurrentIndex(mStepMode ? 0 : 1);
    mpExecButton->setText(mStepMode ? tr("Exec. Steps") : tr("Exec. Time"));
    mpTimeEdit->setVisible(!mStepMode);
    mpStepsEdit->setVisible(mStepMode);
    // The display switches to step number or time to match the new mode.
    UpdateStepTime();
}
