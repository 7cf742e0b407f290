/*
 * Tests the simulator panel SimWidget on the fixture's workspace of generators P1, P2, S and Spec.
 * It covers which components the Animate Plant and Animate Supervisor choices pick, stepping and
 * reverting on the panel's executor, and the pending reset that a changed attribute, model, device
 * or log file causes before the next step. It also covers the log markers, the tables of states
 * and events with their colouring, the run-length fields, and the round trip of the panel's
 * project section. The last part is the loading of device and log files and how failures are
 * reported. SignalRecorder captures the panel's signals, and ScriptedPrompt or UserDriver answers
 * its dialogs.
 */
#include "simulator/simwidget.h"

#include "simulator/simdevicewidget.h"

#include "simpanelfixture.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "userdriver.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/gen/timedgenerator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include "../workspace/signalrecorder.h"

#include <functional>

using orvane::Idx;
using orvane::vGenerator;

namespace {

// One choice of the two Animate actions and the component names, in executor order, that it must
// yield.
struct AnimateCase {
    bool supervisor;
    bool plant;
    QStringList components;
};

TEST_F(SimWidgetTest, AnimateActionsChooseTheComponents)
{
    // Neither choice animates every generator, Spec included; both give plants and supervisors
    // together, which leaves out Spec, chosen by neither.
    const AnimateCase cases[] = {
        {false, false, {"P1", "P2", "S", "Spec"}},
        {true, false, {"S"}},
        {false, true, {"P1", "P2"}},
        {true, true, {"P1", "P2", "S"}},
    };
    for (const AnimateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "supervisor " << c.supervisor << " plant " << c.plant);
        Animate(c.supervisor, c.plant);
        EXPECT_EQ(mSim.ComponentNames(), c.components);
        // The executor's size must match the names, so the index loop below stays within its
        // components.
        ASSERT_EQ(mSim.Executor().Size(), c.components.size());
        for (int i = 0; i < c.components.size(); ++i)
            EXPECT_EQ(QString::fromStdString(mSim.ComponentGenerator(i)->Name()), c.components.at(i));
        // An index just past the end or a negative one gives null or an empty name.
        EXPECT_EQ(mSim.ComponentGenerator(c.components.size()), nullptr);
        EXPECT_TRUE(mSim.ComponentName(-1).isEmpty());
    }
}

// Each reset of the simulator starts the log afresh at step 0 behind a marker that names
// the components of the new run, which an Animate action may have changed.
TEST_F(SimWidgetTest, LogMarksEveryResetWithItsComponents)
{
    const QString log = TestTempDir() + "/animate.log";
    Animate(false, true);
    mSim.LogFile(log);
    mSim.Step(1);
    // Triggering the action ticks Animate Supervisor too, which adds S and starts a new run, so
    // the log gets its second marker.
    mSim.AnimateSupervisorAction()->trigger();
    ASSERT_EQ(mSim.ComponentNames(), (QStringList{"P1", "P2", "S"}));
    mSim.Step(1);
    mSim.LogFile(QString());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("% reset\n")), 2) << text.toStdString();
    // Each marker is followed at once by the component line and step 0, so every run in the log
    // begins with the components it ran on.
    EXPECT_TRUE(text.contains(QStringLiteral("% reset\n% components: P1 P2\nstep 0")));
    EXPECT_TRUE(text.contains(QStringLiteral("% reset\n% components: P1 P2 S\nstep 0")));
}

TEST_F(SimWidgetTest, ResetTakesEveryEventIntoTheAttributesAndKeepsTheirs)
{
    Animate(false, true);
    orvane::SimEventAttribute urgent;
    urgent.SetPriority(5);
    mSim.EventAttribute("a", urgent);
    // Any attribute change marks the panel modified; writing the section clears the flag again
    // (see RoundTrip).
    EXPECT_TRUE(mSim.Modified());
    // An attribute for an event outside the alphabet is not kept: it reads back with priority 0.
    mSim.EventAttribute("unknown", urgent);
    EXPECT_EQ(mSim.EventAttribute("unknown").PriorityLevel(), 0);

    // The reset with supervisors added takes all four events into the alphabet and keeps a's
    // priority, in the panel and in the executor alike.
    Animate(true, true);
    for (const char* ev : {"a", "b", "c", "d"})
        EXPECT_TRUE(mSim.Alphabet().Exists(ev)) << ev;
    EXPECT_EQ(mSim.EventAttribute("a").PriorityLevel(), 5);
    EXPECT_EQ(mSim.Executor().EventAttribute(Event("a")).PriorityLevel(), 5);
}

TEST_F(SimWidgetTest, StepExecutesTheProposalAndBackReverts)
{
    Animate(false, true);
    // Before any step the proposal names the first enabled event, a.
    EXPECT_EQ(mSim.ProposalText(), "a");
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    SignalRecorder notified(&mSim, &SimWidget::ExecuteNotify);

    mSim.Step();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(mSim.Executor().CurrentParallelState().State.at(0), 2u);
    // One step reports twice, when it starts and when it is done, and notifies once.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Simulation ...");
    EXPECT_EQ(messages.at(1).at(0).toString(), "Simulation: done");
    EXPECT_EQ(notified.size(), 1);
    ProcessEvents();
    // The step time and proposal labels change only after queued events run.
    EXPECT_EQ(mSim.StepTimeText(), "1");
    EXPECT_EQ(mSim.ProposalText(), "b");

    // Nothing to execute still reports and notifies once.
    mSim.Step(-3);
    // A negative count executes nothing and leaves the step at 1.
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(notified.size(), 2);

    mSim.Step(4);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 5);
    mSim.Back(2);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 2);
    mSim.Back();
    mSim.Back();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
    // Back at step 0 stays at step 0.
    mSim.Back();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
}

// A changed attribute resets at the next step (a revert too) and says what it dropped;
// the same attribute again, one changed and changed back before the step, or writing the
// configuration (a save), keeps the run.
TEST_F(SimWidgetTest, PendingResetComesFirst)
{
    Animate(false, true);
    mSim.Step(3);
    orvane::SimEventAttribute urgent;
    urgent.SetPriority(2);
    mSim.EventAttribute("a", urgent);
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    // The changed attribute resets the run before the revert runs, so Back lands at step 0, and
    // one message names the event and the 3 steps dropped.
    mSim.Back();
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.back().at(0).toString(),
              "The attributes of a changed: the simulation starts again, 3 steps dropped");
    mSim.Step(3);
    mSim.EventAttribute("a", urgent);
    // Setting a's attribute again stored nothing new, and clearing the modified flag, as writing
    // the section does, keeps the run: Step(2) goes on from 3 to 5.
    mSim.Modified(false);
    mSim.Step(2);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 5);
    EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");

    // The run depends on the stored values only: two events changed, one of them back.
    orvane::SimEventAttribute late;
    late.SetPriority(-4);
    // a goes to the default and back to urgent before the step, so only b differs from what the
    // run was built with; the reset drops 5 steps, then the step runs from 0 to 1.
    mSim.EventAttribute("a", orvane::SimEventAttribute());
    mSim.EventAttribute("b", late);
    mSim.EventAttribute("a", urgent);
    EXPECT_TRUE(mSim.Modified());
    mSim.Step(1);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(messages.back().at(0).toString(),
              "The attributes of b changed: the simulation starts again, 5 steps dropped. Simulation: done");
    // b changed and changed back before the step leaves nothing pending, so the step goes on from
    // 1 to 2.
    mSim.EventAttribute("b", orvane::SimEventAttribute());
    mSim.EventAttribute("b", late);
    mSim.Step(1);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 2);
    EXPECT_EQ(messages.back().at(0).toString(), "Simulation: done");
}

// Choosing a device or a log file in the middle of a run starts it again, with a word.
TEST_F(SimWidgetTest, AFileChosenMidRunSaysWhatItDropped)
{
    Animate(false, true);
    const QString dir = QDir(TestTempDir()).absolutePath();
    // Each choice pairs the message's opening words with the call that picks that file.
    const QList<std::pair<QString, std::function<void()>>> choices{
        {"The device file", [&] { mSim.DevFile(dir + "/missing.dev"); }},
        {"The log file", [&] { mSim.LogFile(dir + "/mid.log"); }},
    };
    for (const auto& [what, choose] : choices) {
        SCOPED_TRACE(what.toStdString());
        // Each choice starts from a fresh run of 3 steps, so the message can report exactly 3
        // dropped.
        mSim.Reset();
        mSim.Step(3);
        choose();
        // The recorder starts after the choice; the message checked is the last one the next step
        // sends.
        SignalRecorder messages(&mSim, &SimWidget::TextMessage);
        mSim.Step(1);
        EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.back().at(0).toString().startsWith(
            what + " changed: the simulation starts again, 3 steps dropped"))
            << qPrintable(messages.back().at(0).toString());
    }
}

// A double click used to execute on the executor as the last reset built it, and logged
// a transition that the generator no longer had; now a stale executor starts again first.
TEST_F(SimWidgetTest, ADoubleClickExecutesOnTheModelAsItIsNow)
{
    Animate(false, true);
    const QString log = TestTempDir() + "/double.log";
    mSim.LogFile(log);
    // c and d are P2's events, so P1 stays in P1_0 after these two steps and a still shows as
    // enabled.
    mSim.ExecuteEvent(std::string("c"));
    mSim.ExecuteEvent(std::string("d"));
    ASSERT_EQ(mSim.Executor().CurrentStep(), 2);
    ProcessEvents();
    // Tables are found in child order; the second is the Enabled table, as in SimTablesTest.
    QTableWidget* enabled = mSim.findChildren<QTableWidget*>().at(1);
    // P1 without its transitions from P1_0: a is no longer enabled, the table still shows it.
    WspVariable* p1 = mPool.At("P1");
    // Editing the model removes P1_0 a P1_1 while the panel's tables still show a as enabled.
    p1->Model()->Edit("drop a", [](orvane::Type& object) {
        auto& generator = dynamic_cast<vGenerator&>(object);
        generator.ClrTransition(generator.StateIndex("P1_0"), generator.EventIndex("a"), generator.StateIndex("P1_1"));
    });
    ASSERT_EQ(enabled->item(0, 0)->text(), "a");
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    // Activating the stale row starts the run again on the edited model first, then finds a not
    // enabled at step 0 and executes nothing.
    emit enabled->activated(enabled->model()->index(0, 0));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.back().at(0).toString(),
              "P1 changed: the simulation starts again. Simulation: a is not enabled at step 0: nothing executed");

    // The transition just added is executed at once.
    p1->Model()->Edit("add a", [](orvane::Type& object) {
        auto& generator = dynamic_cast<vGenerator&>(object);
        generator.SetTransition(generator.StateIndex("P1_0"), generator.InsEvent("e"), generator.StateIndex("P1_0"));
    });
    // The new event e gets its index from the global event symbol table that InsEvent added it to.
    const Idx e = orvane::SymbolTable::GlobalEventSymbolTablep()->Index("e");
    mSim.ReceiveMouseDoubleClick("P1", MokElement::FromTrans(1, e, 1));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    EXPECT_EQ(messages.back().at(0).toString(), "P1 changed: the simulation starts again. Simulation: done");
    mSim.LogFile(QString());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // No step in the log executes a, and e follows a reset marker with the current components, at
    // step 0 in states (P1_0,P2_0).
    EXPECT_FALSE(text.contains(" event a")) << text.toStdString();
    const QRegularExpression executed("% reset\n% components: P1 P2\nstep 0 .*states \\(P1_0,P2_0\\) event e\n");
    EXPECT_TRUE(text.contains(executed)) << text.toStdString();
}

// Init. used to leave its marker out of the log until the next step.
TEST_F(SimWidgetTest, InitsMarkerIsInTheLogAtOnce)
{
    Animate(false, true);
    const QString log = TestTempDir() + "/init.log";
    mSim.LogFile(log);
    mSim.Step(2);
    // The Init. button is found by its text; if several matched, the last one would be taken.
    QPushButton* init = nullptr;
    for (QPushButton* button : mSim.findChildren<QPushButton*>())
        if (button->text() == "Init.")
            init = button;
    ASSERT_NE(init, nullptr);
    // Init. returns the run to step 0 and writes its marker straight away.
    QTest::mouseClick(init, Qt::LeftButton);
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The log ends with the last step's event b and then the marker with its component line, and
    // no step after it.
    EXPECT_TRUE(text.endsWith("event b\n% reset\n% components: P1 P2\n")) << text.toStdString();
    mSim.LogFile(QString());
}

// Init. or a choice in Configure that animates nothing says why in the status bar: the
// ticks that choose the generators are in the variables' properties, out of sight here.
TEST_F(SimWidgetTest, AnAnimationOfNothingSaysWhy)
{
    QPushButton* init = nullptr;
    for (QPushButton* button : mSim.findChildren<QPushButton*>())
        if (button->text() == "Init.")
            init = button;
    ASSERT_NE(init, nullptr);
    // %1 names the ticks missing in the properties and %2 the Configure actions; each case fills
    // them for plants, supervisors or both.
    const QString none = "Nothing to animate: no generator has %1 ticked in its properties (Configure > %2)";
    const struct {
        const char* mWhat;
        bool mSupervisor;
        bool mPlant;
        QStringList mPlants;
        QString mMessage;
    } cases[] = {
        {"plants, none ticked", false, true, {}, none.arg("\"Plant Model\"", "Animate Plant")},
        {"supervisors, none ticked", true, false, {}, none.arg("\"Supervisor Model\"", "Animate Supervisor")},
        {"both, none ticked", true, true, {},
         none.arg("\"Plant Model\" or \"Supervisor Model\"", "Animate Plant, Animate Supervisor")},
        {"only a refused generator ticked", false, true, {"Bad"}, "Nothing to animate: no chosen generator can be animated"},
        {"one plant ticked", false, true, {"P2"}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Each case first sets every variable's plant tick from the case's list and clears all
        // supervisor ticks.
        for (WspItem* item : mPool.Items()) {
            auto* variable = static_cast<WspVariable*>(item);
            variable->Plant(c.mPlants.contains(variable->Name()));
            variable->Supervisor(false);
        }
        mSim.AnimateSupervisorAction()->setChecked(c.mSupervisor);
        mSim.AnimatePlantAction()->setChecked(c.mPlant);
        SignalRecorder messages(&mSim, &SimWidget::TextMessage);
        QTest::mouseClick(init, Qt::LeftButton);
        // A case without a message animates something; any case with a message leaves no component
        // chosen.
        EXPECT_EQ(mSim.ComponentNames().isEmpty(), !c.mMessage.isEmpty());
        QStringList texts;
        for (const QVariantList& message : messages)
            texts << message.at(0).toString();
        EXPECT_EQ(texts, c.mMessage.isEmpty() ? QStringList() : QStringList{c.mMessage});
        // The empty table says it too, where no other message overwrites it.
        QStringList labels;
        // The message must also appear in one of the panel's labels.
        for (const QLabel* label : mSim.findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(c.mMessage.isEmpty() || labels.contains(c.mMessage)) << labels.join("; ").toStdString();
    }

    // Unticking Animate Plant, the user's toggle, animates every generator again.
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    // The last case left Animate Plant ticked; trigger() unticks it, and with neither choice every
    // generator is animated, without any message.
    mSim.AnimatePlantAction()->trigger();
    EXPECT_EQ(mSim.ComponentNames(), (QStringList{"P1", "P2", "S", "Spec"}));
    EXPECT_TRUE(messages.isEmpty());

    // An empty pool yields the third kind of message; the fixture's pool is put back afterwards.
    WspVariablePool empty;
    mSim.VariablePool(&empty);
    QTest::mouseClick(init, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Nothing to animate: the workspace has no generator");
    mSim.VariablePool(&mPool);
}

// The workspace's generators carry no clocks: a time lock comes from a timed generator of
// the core library, here "late", enabled but due only after 10 while time stops at 5.
TEST_F(SimWidgetTest, ATimeLockIsToldAsSuch)
{
    // A timed generator built here directly: in x the invariant c ≤ 5 holds, while late from x to
    // y may only trigger at a time from 10 to 20.
    orvane::TimedGenerator locked;
    locked.Name("L");
    locked.InsState("x");
    locked.InsState("y");
    locked.SetInitState("x");
    locked.InsEvent("late");
    locked.SetTransition("x", "late", "y");
    locked.InsClock("c");
    orvane::TimeConstraint invariant;
    invariant.Insert("c", orvane::ElemConstraint::LessEqual, 5);
    locked.Invariant(locked.StateIndex("x"), invariant);
    orvane::DeviceExecutor& executor = mSim.Executor();
    executor.Clear();
    executor.Insert(locked);
    orvane::SimEventAttribute trigger;
    trigger.SetStochastic(orvane::SimEventAttribute::Trigger, orvane::SimEventAttribute::Uniform, {10, 20});
    executor.EventAttribute(Event("late"), trigger);
    executor.Reset(0);
    EXPECT_EQ(mSim.BlockedText(), "");
    // Passing the proposed time brings the clock to the invariant's bound, where late is not yet
    // due and time may not pass, so the blocked text names a time lock.
    ASSERT_TRUE(executor.ExecuteTime(executor.ProposeNextTransition().second));
    EXPECT_EQ(mSim.BlockedText(), "Simulation: time lock at step 0: time may not pass on to the enabled events");
    mSim.Reset();
}

TEST_F(SimWidgetTest, UserExecutesOnlyEnabledEvents)
{
    Animate(false, true);
    SignalRecorder notified(&mSim, &SimWidget::ExecuteNotify);
    // b and an unknown event are refused without a notify; only the time step notifies, and the
    // step count stays 0.
    mSim.ExecuteEvent(std::string("b"));
    mSim.ExecuteEvent(std::string("nosuchevent"));
    mSim.ExecuteTime(5);
    EXPECT_EQ(notified.size(), 1);  // the time step: the composition lets time pass
    EXPECT_EQ(mSim.Executor().CurrentStep(), 0);
    mSim.ExecuteEvent(std::string("c"));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    // c moves P2, component 1, to its state with index 2.
    EXPECT_EQ(mSim.Executor().CurrentParallelState().State.at(1), 2u);
    EXPECT_EQ(notified.size(), 2);

    // A double click on a transition in a variable's view executes its event.
    mSim.ReceiveMouseDoubleClick("P1", MokElement::FromTrans(1, Event("a"), 2));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 2);
    // A double click on an event instead of a transition executes nothing.
    mSim.ReceiveMouseDoubleClick("P1", MokElement::FromEvent(Event("b")));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 2);
}

// The tables: rows of components and events, coloured by a click on a component or an event.
class SimTablesTest : public SimWidgetTest {
protected:
    void SetUp() override
    {
        SimWidgetTest::SetUp();
        Animate(true, true);  // P1 (a b), P2 (c d), S (a c): a and c are enabled
        const QList<QTableWidget*> tables = mSim.findChildren<QTableWidget*>();
        // The three tables in child order are states, enabled events and disabled events; the
        // pointers depend on that order.
        ASSERT_EQ(tables.size(), 3);
        mpStates = tables.at(0);
        mpEnabled = tables.at(1);
        mpDisabled = tables.at(2);
    }

    // Collects the text of one column, row by row; every row must have an item there.
    static QStringList Column(const QTableWidget* table, int column = 0)
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, column)->text();
        return texts;
    }
    // Index of the first row whose first column has that text, −1 if none.
    static int Row(const QTableWidget* table, const QString& text)
    {
        return Column(table).indexOf(text);
    }
    // Colour of the first cell in the row with that text.
    static QColor Background(const QTableWidget* table, const QString& text)
    {
        return table->item(Row(table, text), 0)->background().color();
    }
    // The cell colour expected for a status: the window colour tainted toward the style's colour
    // for that status by 0.6.
    static QColor Tint(int status)
    {
        return MokStyle::ColorTaint(QApplication::palette().color(QPalette::Window), MokStyle::Color(status), 0.6);
    }

    QTableWidget* mpStates = nullptr;
    QTableWidget* mpEnabled = nullptr;
    QTableWidget* mpDisabled = nullptr;
};

TEST_F(SimTablesTest, RowsShowComponentsAndEvents)
{
    EXPECT_EQ(Column(mpStates), (QStringList{"P1", "P2", "S"}));
    EXPECT_EQ(Column(mpStates, 1), (QStringList{"P1_0", "P2_0", "S_0"}));
    EXPECT_EQ(Column(mpEnabled), (QStringList{"a"}));
    EXPECT_EQ(Column(mpDisabled), (QStringList{"b", "c", "d"}));
    // A double click in the Enabled table executes the event.
    emit mpEnabled->activated(mpEnabled->model()->index(0, 0));
    EXPECT_EQ(mSim.Executor().CurrentStep(), 1);
    ProcessEvents();
    // a is shared by P1 and S, so both move on while P2 stays in P2_0.
    EXPECT_EQ(Column(mpStates, 1), (QStringList{"P1_1", "P2_0", "S_1"}));
}

TEST_F(SimTablesTest, ClickColoursByStatus)
{
    // P2 enables c (which S blocks) and disables d; a and b are not its events.
    emit mpStates->clicked(mpStates->model()->index(Row(mpStates, "P2"), 1));
    // A click on P2's state cell colours the event tables by what P2 does with each event.
    EXPECT_EQ(Background(mpEnabled, "a"), Tint(8));
    EXPECT_EQ(Background(mpDisabled, "b"), Tint(8));
    EXPECT_EQ(Background(mpDisabled, "c"), Tint(6));
    EXPECT_EQ(Background(mpDisabled, "d"), Tint(5));

    // Clicking an event colours the components instead, and whitens the event tables.
    emit mpDisabled->clicked(mpDisabled->model()->index(Row(mpDisabled, "c"), 0));
    EXPECT_EQ(Background(mpStates, "P1"), Tint(8));
    EXPECT_EQ(Background(mpStates, "P2"), Tint(6));
    EXPECT_EQ(Background(mpStates, "S"), Tint(5));
    EXPECT_EQ(Background(mpDisabled, "c"), QColor(Qt::white));

    // So does a click on a transition in a variable's view.
    mSim.ReceiveMouseClick("P1", MokElement::FromTrans(1, Event("a"), 2));
    EXPECT_EQ(Background(mpStates, "P1"), Tint(6));
    EXPECT_EQ(Background(mpStates, "P2"), Tint(8));
}

TEST(SimWidgetProposal, Texts)
{
    orvane::EventSet alphabet;
    const Idx a = alphabet.Insert("a");
    // Each case pairs an event index and a time with its text; index 0 means no event, only time
    // to pass, and a negative, UnDef or Min time reads as blocking.
    const std::pair<orvane::ProposingExecutor::Proposal, QString> cases[] = {
        {{a, 3}, "a in 3"},
        {{a, 0}, "a"},
        {{a, orvane::tpTime::Max}, "a in inf"},
        {{a, -1}, "blocking"},
        {{0, 0}, "pass 0"},
        {{0, 7}, "pass 7"},
        {{0, orvane::tpTime::Max}, "wait forever"},
        {{0, orvane::tpTime::UnDef}, "blocking"},
        {{0, orvane::tpTime::Min}, "blocking"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimWidget::ProposalText(c.first, alphabet), c.second) << c.first.first << " " << c.first.second;
    // Nothing enabled and nothing ever due reads as what it is.
    EXPECT_EQ(SimWidget::ProposalText({0, orvane::tpTime::Max}, alphabet, true), "deadlock");
}

TEST(SimWidgetControls, FieldsGiveTheRunLength)
{
    SimWidget sim;
    QLineEdit* steps = nullptr;
    QLineEdit* time = nullptr;
    // The steps field is the one with an integer validator, the time field the one with a
    // floating-point validator.
    for (QLineEdit* edit : sim.findChildren<QLineEdit*>()) {
        if (qobject_cast<const QIntValidator*>(edit->validator()))
            steps = edit;
        if (qobject_cast<const QDoubleValidator*>(edit->validator()))
            time = edit;
    }
    ASSERT_TRUE(steps && time);
    EXPECT_EQ(sim.Steps(), 100);
    EXPECT_EQ(sim.Duration(), 100);
    // Durations are cut toward zero, 12.75 → 12 and 0.9 → 0, an empty field gives 0, and 1e12 is
    // capped at one below Max.
    const std::pair<QString, orvane::tpTime::Type> durations[] = {
        {"12.75", 12}, {"0.9", 0}, {"", 0}, {"1e12", orvane::tpTime::Max - 1}};
    for (const auto& d : durations) {
        time->setText(d.first);
        emit time->textEdited(d.first);
        EXPECT_EQ(sim.Duration(), d.second) << d.first.toStdString();
    }
    // An empty steps field gives a run of 0 steps.
    steps->setText("");
    emit steps->textEdited("");
    EXPECT_EQ(sim.Steps(), 0);
}

// The section round trip.

struct SectionCase {
    // The case's name, shown by SCOPED_TRACE.
    const char* name;
    bool supervisor;
    bool plant;
    QString devFile;    // relative to the project directory, empty for none
    QString written;    // the "DevFile" string as written
};

class SimSectionTest : public SimWidgetTest {
protected:
    static QString WriteSection(SimWidget& sim, const QString& file)
    {
        {
            // The writer lives in its own block, so it is destroyed before the file is read back.
            orvane::TokenWriter writer(MokStyle::LfnFromQStr(file));
            sim.Write(writer);
        }
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return QString::fromUtf8(in.readAll());
    }

    static void ReadSection(SimWidget& sim, const QString& file)
    {
        orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
        sim.Read(reader);
    }
};

TEST_F(SimSectionTest, RoundTrip)
{
    const QString dir = QDir(TestTempDir()).absolutePath();
    const SectionCase cases[] = {
        {"both options, device in a subdirectory", true, true, "dev/io.dev", "dev/io.dev"},
        {"plant only, device beside the project", false, true, "io.dev", "io.dev"},
        {"no option, no device", false, false, "", "\"\""},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Animate(c.supervisor, c.plant);
        orvane::SimEventAttribute attribute;
        attribute.SetStochastic(orvane::SimEventAttribute::Delay, orvane::SimEventAttribute::Uniform, {1, 4});
        mSim.EventAttribute("c", attribute);
        // DevFile takes an absolute path; the written text holds it relative to the project
        // directory, as the case's written column shows.
        mSim.DevFile(c.devFile.isEmpty() ? QString() : dir + "/" + c.devFile);
        const QString text = WriteSection(mSim, dir + "/sim.pro");
        EXPECT_FALSE(mSim.Modified());
        EXPECT_EQ(text.contains("+Supervisor+"), c.supervisor);
        EXPECT_EQ(text.contains("+Plant+"), c.plant);
        const QRegularExpression devFile("<DevFile>\\s*" + QRegularExpression::escape(c.written) + "\\s*</DevFile>");
        EXPECT_TRUE(text.contains(devFile)) << text.toStdString();

        // A second panel on the same pool, cleared and marked modified, reads the section; reading
        // must clear the flag.
        SimWidget other;
        other.VariablePool(&mPool);
        other.Clear();
        other.Modified(true);
        ReadSection(other, dir + "/sim.pro");
        EXPECT_FALSE(other.Modified());
        EXPECT_EQ(other.AnimateSupervisorAction()->isChecked(), c.supervisor);
        EXPECT_EQ(other.AnimatePlantAction()->isChecked(), c.plant);
        EXPECT_EQ(other.DevFile(), c.devFile.isEmpty() ? QString() : dir + "/" + c.devFile);
        EXPECT_EQ(other.EventAttribute("c"), attribute);
        EXPECT_EQ(other.Executor().Size(), 0);  // the reset is pending
        // Step(0) runs the pending reset without executing any step, which builds the components
        // the section chose.
        other.Step(0);
        EXPECT_EQ(other.ComponentNames(), mSim.ComponentNames());
    }
}

TEST_F(SimSectionTest, ReadToleratesOrderRepetitionAndStrangers)
{
    const QString file = TestTempDir() + "/odd.pro";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Options in odd order and one given twice, an unknown option with a stray number, an unknown
    // nested section and an empty DevFile.
    out.write("<Simulator> <SimEvents> a <SimEvent> <Priority> 3 </Priority> </SimEvent> </SimEvents>\n"
              "+Plant+ +Unknown+ 42 <Other> <Nested> 1 </Nested> </Other> +Plant+ +Supervisor+\n"
              "<DevFile> </DevFile> <Conditions> </Conditions> </Simulator>");
    out.close();
    // The file is opened again only later, to compare its tokens with a save.
    QFile in(file);
    ReadSection(mSim, file);
    EXPECT_TRUE(mSim.AnimatePlantAction()->isChecked());
    EXPECT_TRUE(mSim.AnimateSupervisorAction()->isChecked());
    EXPECT_EQ(mSim.EventAttribute("a").PriorityLevel(), 3);
    EXPECT_TRUE(mSim.DevFile().isEmpty());
    // A section it does not know is kept; what a save would not write again (an option it
    // does not know, a stray number, an option given twice) is named with its line, and the
    // section is written back as it was read.
    QStringList notes;
    for (const WspReadNote& note : mSim.ReadNotes())
        notes << note.Text();
    // The notes come in the order the panel gives them: the unknown section, the section as a
    // whole, then the unread tokens.
    EXPECT_EQ(notes.join('\n').toStdString(),
              QStringList({"line 2: section \"Other\": not read; a save writes it back as it was",
                           "line 1: section \"Simulator\": differs from what a save writes, first at line 2: token "
                           "\"+Unknown+\"; a save writes it back as it was read until it is changed",
                           "line 2: tokens \"+Unknown+ 42 +Plant+\": not read as it stands into section \"Simulator\"; a save "
                           "writes it back with the record until that is changed"})
                  .join('\n')
                  .toStdString());
    // Splits a text into its tokens, so the comparison below ignores spacing and line breaks.
    const auto words = [](const QString& text) {
        QStringList tokens;
        orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
        for (orvane::Token token; reader.Get(token);)
            tokens << QString::fromStdString(std::string(reader.Text()));
        return tokens;
    };
    in.open(QIODevice::ReadOnly);
    // Unchanged, the saved section has the same tokens as the file read.
    EXPECT_EQ(words(WriteSection(mSim, file + ".saved")), words(QString::fromUtf8(in.readAll())));
    // Changed, the simulator writes its own section.
    mSim.AnimateSupervisorAction()->setChecked(false);
    EXPECT_FALSE(WriteSection(mSim, file + ".saved").contains("+Unknown+"));
}

TEST_F(SimSectionTest, NoPoolWritesNothingAndClearResets)
{
    // A panel without a variable pool writes nothing and keeps its modified flag.
    SimWidget lone;
    lone.Modified(true);
    EXPECT_TRUE(WriteSection(lone, TestTempDir() + "/lone.pro").isEmpty());
    EXPECT_TRUE(lone.Modified());

    Animate(false, false);
    mSim.DevFile(TestTempDir() + "/missing.dev");
    EXPECT_EQ(mSim.Device(), nullptr);
    // Clear ticks both Animate actions again and leaves no device file, alphabet or executor
    // components.
    mSim.Clear();
    EXPECT_TRUE(mSim.AnimatePlantAction()->isChecked());
    EXPECT_TRUE(mSim.AnimateSupervisorAction()->isChecked());
    EXPECT_TRUE(mSim.DevFile().isEmpty());
    EXPECT_EQ(mSim.Alphabet().Size(), 0u);
    EXPECT_EQ(mSim.Executor().Size(), 0);
}

TEST_F(SimWidgetTest, DeviceFileLoadsWithoutStartingAndFailuresLeaveNone)
{
    const QString dir = QDir(TestTempDir()).absolutePath();
    QFile dev(dir + "/belt.dev");
    ASSERT_TRUE(dev.open(QIODevice::WriteOnly));
    // A minimal device with input a and output b.
    dev.write("<SimulatedDevice name=\"belt\"> <Inputs> a </Inputs> <Outputs> b </Outputs> </SimulatedDevice>");
    dev.close();
    mSim.DevFile(dev.fileName());
    ASSERT_NE(mSim.Device(), nullptr);
    EXPECT_EQ(mSim.Executor().Devicep(), mSim.Device());
    // The loaded device is attached to the executor but not started: its status is Down.
    EXPECT_EQ(mSim.Device()->Status(), orvane::vDevice::Down);

    // Opening for writing creates an empty file that holds no device section.
    QFile(dir + "/empty.dev").open(QIODevice::WriteOnly);
    const QStringList reasons{"no device section (" + dir + "/empty.dev, line 1)",
                              "cannot open file " + dir + "/missing.dev: No such file or directory"};
    for (const QString& bad : {dir + "/empty.dev", dir + "/missing.dev"}) {
        SCOPED_TRACE(bad.toStdString());
        mSim.DevFile(bad);
        EXPECT_EQ(mSim.Device(), nullptr);
        EXPECT_EQ(mSim.Executor().Devicep(), nullptr);
        EXPECT_EQ(mSim.DevFile(), bad);  // written again with the project
        // The device box stays, and says that the device is not loaded and why.
        EXPECT_EQ(mSim.DeviceError(), reasons.at(bad.endsWith("missing.dev")));
        EXPECT_TRUE(mSim.DeviceWidget()->isVisibleTo(&mSim));
        EXPECT_EQ(mSim.DeviceWidget()->title(), "Device: not loaded");
        EXPECT_EQ(mSim.DeviceWidget()->StatusText(), "not loaded");
        const QString name = QFileInfo(bad).fileName();
        // The short reason shows the file name where the error gives the full path.
        EXPECT_EQ(mSim.DeviceWidget()->ReasonText(), name + ": " + QString(mSim.DeviceError()).replace(bad, name));
        EXPECT_TRUE(mSim.DeviceWidget()->ReasonToolTip().startsWith("The device file " + bad + " is not loaded: " +
                                                                    mSim.DeviceError()))
            << qPrintable(mSim.DeviceWidget()->ReasonToolTip());
        EXPECT_FALSE(mSim.DeviceWidget()->ButtonEnabled());
    }

    // The user's dialog: cancelling or unchecking leaves no device.
    ScriptedPrompt prompt;
    // Only one answer is queued, belt.dev; the second call leaves no device, as a cancelled dialog
    // does.
    prompt.mFiles << QStringList{dev.fileName()};
    mSim.UserDevFile(true);
    EXPECT_NE(mSim.Device(), nullptr);
    EXPECT_EQ(mSim.DeviceWidget()->title(), "Device: belt");
    EXPECT_TRUE(mSim.DeviceWidget()->ReasonText().isEmpty());
    EXPECT_TRUE(mSim.DeviceWidget()->ButtonEnabled());
    EXPECT_EQ(prompt.mRequests.last().mSettingsKey, "devFileDialog");
    // The dialog opens at the file chosen last: first the missing one set above, then belt.dev.
    EXPECT_EQ(prompt.mRequests.last().mDirectory, dir + "/missing.dev");
    mSim.UserDevFile(true);
    EXPECT_EQ(prompt.mRequests.last().mDirectory, dev.fileName());
    EXPECT_EQ(mSim.Device(), nullptr);
    EXPECT_TRUE(mSim.DevFile().isEmpty());
    EXPECT_FALSE(mSim.DeviceWidget()->isVisibleTo(&mSim));
}

// A device file chosen that cannot be loaded is told in a box with the file, the reason
// and the line; the device box shows it as not loaded until the mended file is chosen.
TEST_F(SimWidgetTest, ChosenDamagedDeviceFileIsToldInABox)
{
    const QString file = QDir(TestTempDir()).absolutePath() + "/belt.dev";
    // Writes a device file whose script's fourth line is the given text, after the header, the
    // inputs and the script's first entry.
    const auto write = [&file](const QByteArray& script) {
        QFile dev(file);
        ASSERT_TRUE(dev.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dev.write("<SimulatedDevice name=\"belt\">\n<Inputs> a </Inputs>\n<Script> 1 a\n" + script +
                  " </Script>\n</SimulatedDevice>\n");
    };
    write("4 gamma");
    mSim.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mSim));
    const QString reason = "script event \"gamma\" is no input (" + file + ", line 4)";
    {
        UserDriver user;
        // The driver answers the file dialog with the damaged file and then presses Ok on the box
        // that follows.
        user.ChooseFile(file).Press("Ok");
        mSim.UserDevFile(true);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(user.Missed());
        EXPECT_TRUE(user.SeenText(1).contains("Cannot read file " + file)) << qPrintable(user.SeenText(1));
        EXPECT_TRUE(user.SeenText(1).contains(reason)) << qPrintable(user.SeenText(1));
    }
    EXPECT_EQ(mSim.Device(), nullptr);
    // A failed load leaves the IO Device action unticked.
    for (QAction* action : mSim.findChildren<QAction*>()) {
        if (action->text() == "IO Device ...") {
            EXPECT_FALSE(action->isChecked());
        }
    }
    EXPECT_TRUE(mSim.DeviceWidget()->isVisible());
    EXPECT_EQ(mSim.DeviceWidget()->title(), "Device: not loaded");
    EXPECT_EQ(mSim.DeviceWidget()->ReasonText(), "belt.dev: script event \"gamma\" is no input (belt.dev, line 4)");
    EXPECT_TRUE(mSim.DeviceWidget()->ReasonToolTip().contains(reason)) << qPrintable(mSim.DeviceWidget()->ReasonToolTip());

    write("4 a");
    UserDriver user;
    // With the mended file, no box is expected after the file dialog.
    user.ChooseFile(file).NoDialog(300);
    mSim.UserDevFile(true);
    ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(user.Missed());
    EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
    ASSERT_NE(mSim.Device(), nullptr);
    EXPECT_EQ(mSim.DeviceWidget()->title(), "Device: belt");
    EXPECT_EQ(mSim.DeviceWidget()->StatusText(), "down");
    EXPECT_TRUE(mSim.DeviceWidget()->ReasonText().isEmpty());
}

TEST_F(SimWidgetTest, LogFileIsEmptiedAndAnUnopenableOneIsReported)
{
    const QString log = TestTempDir() + "/run.log";
    QFile old(log);
    // Old contents let the test see that choosing the file empties it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    ScriptedPrompt prompt;
    prompt.mFiles << QStringList{log};
    mSim.UserLogFile(true);
    EXPECT_EQ(mSim.LogFile(), log);
    EXPECT_TRUE(mSim.Executor().LogOpened());
    // The dialog asks before overwriting, and it keeps its own settings key.
    EXPECT_TRUE(prompt.mRequests.last().mConfirmOverwrite);
    EXPECT_EQ(prompt.mRequests.last().mSettingsKey, "logFileDialog");
    QFile emptied(log);
    ASSERT_TRUE(emptied.open(QIODevice::ReadOnly));
    EXPECT_FALSE(emptied.readAll().contains("old contents"));
    // Unticking the log closes it in the executor.
    mSim.UserLogFile(false);
    EXPECT_FALSE(mSim.Executor().LogOpened());

    // A path in a directory that does not exist cannot be opened: the log file is cleared and a
    // single message reports it.
    mSim.LogFile(TestTempDir() + "/no/such/dir/run.log");
    EXPECT_TRUE(mSim.LogFile().isEmpty());
    EXPECT_FALSE(mSim.Executor().LogOpened());
    ASSERT_EQ(prompt.mMessages.size(), 1);
    EXPECT_TRUE(prompt.mMessages.first().mText.startsWith("Cannot write file")) << prompt.mMessages.first().mText.toStdString();
}

} // namespace

// The variables' views show each component's state and the enabled transitions leaving it.
TEST_F(SimWidgetTest, HighlitesFollowTheStateAndItsEnabledTransitions)
{
    Animate(false, true);
    const MokModel* p1 = mPool.At("P1")->Model();
    ASSERT_TRUE(p1);
    // Before any step P1's view marks its initial state and the a transition leaving it.
    EXPECT_EQ(p1->Highlites(), (QSet<MokElement>{MokElement::FromState(1), MokElement::FromTrans(1, Event("a"), 2)}));
    mSim.Step();
    ProcessEvents();
    // After one step the marks move to P1's next state and the b transition leaving it.
    EXPECT_EQ(p1->Highlites(), (QSet<MokElement>{MokElement::FromState(2), MokElement::FromTrans(2, Event("b"), 1)}));
}
