#pragma once

#include "workspace/wspreadnote.h"
#include "mokrel/mokelement.h"
#include "orvane/sim/deviceexecutor.h"
#include "orvane/sim/executorrun.h"
#include "orvane/sim/simconditionset.h"

#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

class MokSymbolCompleter;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class SimDeviceWidget;
class SimRunThread;
class SimStatistics;
class SimTrace;
class WspVariable;
class WspVariablePool;

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The simulator panel of the "Animation" tab. It animates the workspace's generator
// variables that the two Animate actions select, as the components of one device executor:
// it proposes and executes transitions, lets the user execute an enabled event or revert
// steps, shows the components' states and the enabled and disabled events, highlights the
// current states in the variables' views, and keeps its configuration (the Animate
// choice, the device file, the events' simulation attributes and the conditions) in the
// project's "Simulator" section.
class SimWidget : public QWidget {
    Q_OBJECT

public:
    explicit SimWidget(QWidget* parent = nullptr);
    ~SimWidget() override;

    virtual void Modified(bool ch);

    orvane::DeviceExecutor& Executor() { return mExecutor; }
    SimTrace* Trace() const { return mpTrace; }
    SimStatistics* Statistics() const { return mpStatistics; }
    QAction* AnimateSupervisorAction() const { return mpAnimateSupervisorAction; }
    QAction* AnimatePlantAction() const { return mpAnimatePlantAction; }
    // "&Init", "&Step", "&Revert", "Run" and "Stop", for the windows that show the
    // simulation: their shortcuts work wherever such a window is active.
    QList<QAction*> ControlActions() const;

    // The section as read while its write would not give it back and the simulator is unchanged.
    void Write(orvane::TokenWriter& writer);
    // A section it does not know is kept as read and written back; what its reader does not
    // take in as it stands is named, and the section is then written back as read until the
    // simulator is changed; one its reader refuses is kept as read.
    void Read(orvane::TokenReader& reader);
    // What the last read did not take in; emptied by Clear.
    const WspReadNotes& ReadNotes() const { return mReadNotes; }
    void DevFile(const QString& name);
    const QString& DevFile() const { return mDevFile; }
    orvane::vDevice* Device() const { return mpDevice.get(); }
    // Why the device file named is not loaded, with its place in the file; empty when it
    // is loaded or none is named.
    const QString& DeviceError() const { return mDeviceError; }
    SimDeviceWidget* DeviceWidget() const { return mpDeviceWidget; }
    // Completes the names of the events of the attributes.
    MokSymbolCompleter* EventCompleter() const { return mpEventCompleter; }
    void LogFile(const QString& name);
    const QString& LogFile() const { return mLogFile; }
    // Writes the configuration as a ".sim" file: the executor as a reset builds it from
    // the workspace now, naming the device file from the file's place. The running
    // animation, its trace and its statistics stay as they are. Throws orvane::Exception.
    void WriteSimFile(const QString& file);

    // The run's length as the fields give it.
    int Steps() const { return mSteps; }
    orvane::tpTime::Type Duration() const { return mDuration; }
    // The texts of the step/time display and the proposal display.
    QString StepTimeText() const;
    QString ProposalText() const;
    // deadlock: no event is enabled and none will ever be.
    static QString ProposalText(const orvane::ProposingExecutor::Proposal& proposal, const orvane::EventSet& alphabet,
                                bool deadlock = false);

    // A background run is in progress: the executor belongs to the run's worker.
    bool Running() const { return mRunning; }
    // Stops a run in progress at its next copy, as the progress dialog's "Cancel" does.
    void CancelRun();
    // Why nothing more can happen now (a deadlock naming each component's state, a time
    // lock); empty while the animation can go on.
    QString BlockedText() const;

public slots:
    void UserLogFile(bool on);
    void UserLogFile() { UserLogFile(true); }
    void UserDevFile(bool on);
    void UserDevFile() { UserDevFile(true); }
    void VariablePool(WspVariablePool* pVarPool);
    void VariablePool() { VariablePool(nullptr); }
    void Clear();
    void Reset();
    void Back(int steps);
    void Back() { Back(-1); }
    void Step(int steps);
    void Step() { Step(1); }
    void Run(orvane::tpTime::Type duration, int steps);
    void Run(orvane::tpTime::Type duration) { Run(duration, 0); }
    void Run() { Run(0, 0); }
    void Quit();
    void ExecuteEvent(orvane::Idx fevent, bool silent);
    void ExecuteEvent(orvane::Idx fevent) { ExecuteEvent(fevent, false); }
    void ExecuteEvent(const std::string& evname, bool silent);
    void ExecuteEvent(const std::string& evname) { ExecuteEvent(evname, false); }
    void ExecuteEvent(const orvane::Transition& ftrans, bool silent) { ExecuteEvent(ftrans.Ev, silent); }
    void ExecuteEvent(const orvane::Transition& ftrans) { ExecuteEvent(ftrans.Ev, false); }
    void ExecuteTime(orvane::tpTime::Type duration, bool silent);
    void ExecuteTime(orvane::tpTime::Type duration) { ExecuteTime(duration, false); }
    // After an executed time step or event: the trace and the statistics follow.
    void RecordTime(orvane::tpTime::Type duration);
    void RecordEvent(orvane::Idx fevent);
    const orvane::NameSet& Alphabet() const { return mSimEvents; }
    void EventAttribute(const std::string& ev, const orvane::SimEventAttribute& sattr);
    orvane::SimEventAttribute EventAttribute(const std::string& ev) const;
    const QStringList& EventNames() const { return mEventNames; }
    const QStringList& ComponentNames() const { return mComponentNames; }
    const QString& ComponentName(int i) const;
    const orvane::vGenerator* ComponentGenerator(int i) const;
    const orvane::EventSet* ComponentAlphabet(int i) const;
    orvane::SimConditionSet* Conditions() { return &mConditions; }
    void Conditions(const orvane::SimConditionSet& conditions) { mConditions = conditions; }
    // After an edit of the conditions: one that a break uses makes the next step start
    // again; any other goes into the run at once, its statistics counted from the current
    // step, and the status bar says so.
    void ConditionsEdited();
    bool Modified() const { return mModified; }
    void ReceiveMouseClick(const QString& varname, const MokElement& elem);
    void ReceiveMouseDoubleClick(const QString& varname, const MokElement& elem);
    void ChildModified(bool changed);

signals:
    void NotifyModified(bool modified);
    void ExecuteNotify();
    void TextMessage(const QString& message, int time);
    // During a run, after the panel refreshed from a copy of the executor: the copy, with
    // the logged steps since the last copy in a device run. The run's lock is released.
    void RunSnapshot(const orvane::ExecutorRun::Snapshot& snapshot);
    // During a run, about once a second while the steps advance, with the run's lock held:
    // the executor's conditions may be read now, and only now. Connect directly.
    void RunStatisticsDue();
    void ShowTraceRequest(bool show);
    void ShowStatisticsRequest(bool show);

protected slots:
    void StateClicked(const QModelIndex& index);
    void EventActivated(const QModelIndex& index);
    void EventClicked(const QModelIndex& index);
    void EventClicked(orvane::Idx fev);
    void NeedReset();
    void Update();
    void UpdateCtrls();
    void UpdateDeviceStatus();
    void StateContextMenu(const QPoint& pod);
    void EventContextMenu(const QPoint& pod);

private:
    friend class SimRunThread;

    void CreateActions();
    void CreateLayout();
    void UserReset();
    QString NothingAnimatedText() const;
    static QString PressInitText();
    // Whether the Animate actions take the variable into the composition.
    bool Animated(const WspVariable* variable) const;
    // A generator variable that the Animate actions take, and its value's address.
    struct Source {
        QString mName;
        const orvane::Type* mpObject;
        bool operator==(const Source& other) const { return mName == other.mName && mpObject == other.mpObject; }
    };
    QList<Source> Sources() const;
    // Inserts the sources' generators into the executor; the names of those it took.
    static QStringList Compose(orvane::DeviceExecutor& executor, const QList<Source>& sources);
    // Marks the animation stale, with why.
    void Stale(const QString& reason);
    // Marks the animation stale after a change of what the run depends on (lower case,
    // "the attributes of a"): the reset names it and the steps it drops.
    void StaleRun(const QString& what);
    // The same for a file the run writes or follows: before the first step nothing is
    // dropped, so the reset needs no word.
    void StaleFile(const QString& what);
    // Marks the animation stale when the sources differ from those it was built from.
    void CheckSources();
    // The events whose stored attribute differs from the one the run uses.
    QStringList ChangedAttributes() const;
    // Resets when the executor no longer matches the workspace or the configuration; true
    // when it did, with the reason for the user (empty when none was given).
    bool ResetIfStale(QString& reason);
    // The status text at the end of a step or run: the reset's reason, then what follows.
    void ReportDone(const QString& resetReason, const QString& text);
    // The user chose an event to execute (a double-click): on the model as it is now,
    // reset first when stale, after a zero time step when zeroTimeFirst.
    void ExecuteChosen(orvane::Idx event, bool zeroTimeFirst);
    // No event is enabled and none will ever be.
    static bool Deadlocked(const orvane::ProposingExecutor::Proposal& proposal, const orvane::EventSet& enabled,
                           std::size_t components);
    void GiveDeviceInputsTheirPriority();
    // Why the run ended, for the user.
    QString RunEndText(orvane::ExecutorRun::StopReason stop) const;
    void ShowStates(const orvane::ParallelExecutor::ParallelTimedState& states);
    void UpdateStates() { ShowStates(mExecutor.CurrentParallelState()); }
    void ShowEvents(const orvane::EventSet& enabled, const orvane::EventSet& disabled);
    void UpdateEvents() { ShowEvents(mExecutor.EnabledEvents(), mExecutor.DisabledEvents()); }
    void ShowEventTable(QTableWidget* table, const orvane::EventSet& events);
    // Empties the table for rows new rows; false without a pool, which leaves it empty.
    bool PrepareTable(QTableWidget* table, int rows);
    void HighliteComponentEvents(const orvane::Executor& executor);
    void HighliteEventComponents(orvane::Idx event);
    void ShowStepTime(int step, orvane::tpTime::Type time);
    void UpdateStepTime() { ShowStepTime(mExecutor.CurrentStep(), mExecutor.CurrentTime()); }
    void ShowProposal(const orvane::ProposingExecutor::Proposal& proposal, bool deadlock);
    void UpdateProposal();
    void ShowHighlite(const orvane::ParallelExecutor::ParallelTimedState& states, const orvane::EventSet& enabled,
                      bool noClear);
    void UpdateHighlite();
    // The mode combo box chose step or time mode.
    void ApplyMode();
    // Refreshes the displays from a run's copy, taken after the one of lastStep, lastTime.
    void ShowRunSnapshot(const orvane::ExecutorRun::Snapshot& snapshot, int lastStep, orvane::tpTime::Type lastTime);
    // True, with the reason in the status bar, while a run owns the executor.
    bool RefusedWhileRunning();
    void ReportLogError();

    WspVariablePool* mpVarPool = nullptr;
    QAction* mpInitAction = nullptr;
    QAction* mpStepAction = nullptr;
    QAction* mpRevertAction = nullptr;
    QAction* mpRunAction = nullptr;
    QAction* mpStopAction = nullptr;
    QAction* mpAnimateSupervisorAction = nullptr;
    QAction* mpAnimatePlantAction = nullptr;
    QAction* mpLogFileAction = nullptr;
    QAction* mpDeviceAction = nullptr;
    MokSymbolCompleter* mpEventCompleter = nullptr;
    QVBoxLayout* mpLayout = nullptr;
    QLineEdit* mpStepTimeDisplay = nullptr;
    QLineEdit* mpStepsEdit = nullptr;
    QLineEdit* mpTimeEdit = nullptr;
    QComboBox* mpModeCombo = nullptr;
    QPushButton* mpExecButton = nullptr;
    QPushButton* mpInitButton = nullptr;
    QTableWidget* mpStateTable = nullptr;
    QLabel* mpStatePlaceholder = nullptr;
    QTableWidget* mpEnabledTable = nullptr;
    QTableWidget* mpDisabledTable = nullptr;
    QLineEdit* mpProposalDisplay = nullptr;
    QPushButton* mpPropButton = nullptr;
    QPushButton* mpStepButton = nullptr;
    QPushButton* mpRevertButton = nullptr;
    QPushButton* mpConfigureButton = nullptr;
    QMenu* mpConfigureMenu = nullptr;
    SimDeviceWidget* mpDeviceWidget = nullptr;
    QWidget* mpDeviceContainer = nullptr;

    orvane::DeviceExecutor mExecutor;
    SimTrace* mpTrace = nullptr;
    SimStatistics* mpStatistics = nullptr;
    int mSteps = 100;
    orvane::tpTime::Type mDuration = 100;
    bool mNeedReset = true;
    bool mRunning = false;
    bool mDeviceRun = false;
    SimRunThread* mpRunThread = nullptr;
    int mLastDeviceStatus = 0;
    bool mStepMode = true;
    orvane::TaNameSet<orvane::SimEventAttribute> mSimEvents;
    orvane::SimConditionSet mConditions;
    // Held here until the executor has taken it, so that a failed binding leaks nothing.
    std::unique_ptr<orvane::vDevice> mpDevice;
    QString mDevFile;
    // The device file's name as the section held it, written so again while it names that file.
    QString mDevFileText;
    QString mDeviceError;
    void ReadSection(orvane::TokenReader& reader);
    void WriteSection(orvane::TokenWriter& writer);

    WspReadNotes mReadNotes;
    // The section as read, while its write would not give it back: written so until the
    // simulator is changed.
    WspRecordCheck mAsRead;
    QString mLogFile;
    QStringList mEventNames;
    QStringList mComponentNames;
    // The variables the executor was built from, and why it no longer matches them.
    QList<Source> mSources;
    QString mStaleReason;
    // What changed of what the run depends on, for the next reset to name.
    QStringList mStaleChanges;
    bool mModified = false;
    // The table and notification connections that live from a reset to the next stop.
    QList<QMetaObject::Connection> mExecutorConnections;
};
