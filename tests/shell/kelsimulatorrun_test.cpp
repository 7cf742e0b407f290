// The animation as a user meets it in the main window: an edit of an animated generator in
// its editor is simulated from the next step, a save keeps the run, a deadlock is named,
// and the simulator's keys work from the Trace and Statistics windows.
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokmodel.h"
#include "orvane/gen/vgenerator.h"

#include "../simulator/simlogevents.h"
#include "browserfixture.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// G runs X0 -a-> X1 -a-> X2; with back, also X2 -b-> X0.
QByteArray Project(bool back)
{
    return QByteArray(R"(<Project application="Kelnora" version="0.76">
  <VariablePool>
    <Variable>
      G System +Visual+ +Plant+
      <Value>
        <System name="G">
          <Alphabet> a b </Alphabet>
          <States> X0 X1 X2 </States>
          <TransRel>
            X0 a X1
            X1 a X2
)") + (back ? "            X2 b X0\n" : "") +
           R"(          </TransRel>
          <InitStates> X0 </InitStates>
          <MarkedStates> </MarkedStates>
        </System>
      </Value>
    </Variable>
  </VariablePool>
</Project>
)";
}

class SimulatorRunTest : public BrowserTest {
protected:
    void Open(bool back)
    {
        mFile = mDir + "/animated.pro";
        QFile out(mFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Project(back));
        out.close();
        mpBrowser->LoadProject(mFile);
        mpSim = mpBrowser->Simulator();
        mLog = mDir + "/run.log";
        mpSim->LogFile(mLog);
        ShowActive();
        auto* tabs = mpBrowser->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        ASSERT_TRUE(UserDriver::WaitFor([this] { return mpSim->isVisible(); }));
        ASSERT_TRUE(Activate(mpBrowser.get()));
    }

    void TearDown() override { mpBrowser->CloseAllWindows(); }

    static bool Activate(QWidget* window)
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    }

    QString Status() const { return mpBrowser->statusBar()->currentMessage(); }

    // Double-clicks the event's row in the Enabled table, as a user does.
    void DoubleClickEnabled(const QString& event)
    {
        QTableWidget* enabled = mpSim->findChildren<QTableWidget*>().at(1);
        const QList<QTableWidgetItem*> items = enabled->findItems(event, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << event.toStdString();
        // Through the window, which makes the double click of the second press as the
        // window system's events do.
        QWidget* window = enabled->window();
        const QPoint at = enabled->viewport()->mapTo(window, enabled->visualItemRect(items.first()).center());
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Undoes the last edit in the generator's window with its key.
    void UndoInGeneratorWindow()
    {
        WspItemWindow* window = KelProjectBrowser::FindItemWindow(mpBrowser->VariablePool()->At("G")->Id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Activate(window));
        ASSERT_TRUE(UserDriver::Type("<Ctrl+Z>"));
    }
    int Step() const { return mpSim->Executor().CurrentStep(); }

    // Adds a transition through the generator window's Edit menu and typing, as a user does.
    void AddTransition(const QString& typed)
    {
        WspVariable* variable = mpBrowser->VariablePool()->At("G");
        mpBrowser->ShowVariable("G");
        WspItemWindow* window = KelProjectBrowser::FindItemWindow(variable->Id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Activate(window));
        QMenuBar* bar = window->menuBar();
        QMenu* menu = nullptr;
        QAction* entry = nullptr;
        for (QAction* title : bar->actions())
            if (title->text() == "&Edit" && title->menu()) {
                menu = title->menu();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
            }
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(UserDriver::WaitFor([menu] { return UserDriver::IsActive(menu); }));
        for (QAction* action : menu->actions())
            if (action->text() == "Add Tra&nsition")
                entry = action;
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        QApplication::processEvents();
        ASSERT_TRUE(Activate(window));
        ASSERT_TRUE(UserDriver::Type(typed));
        EXPECT_TRUE(window->isWindowModified());
    }

    QString mFile;
    QString mLog;
    SimWidget* mpSim = nullptr;
};

} // namespace

// The edit used to go unsimulated: the run went on on the model as it was at Init.
TEST_F(SimulatorRunTest, AnEditOfTheAnimatedGeneratorIsSimulatedFromTheNextStep)
{
    Open(false);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I><Ctrl+N><Ctrl+N>"));
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Status(), "Simulation: deadlock at step 2: G in X2");

    AddTransition("X2<Tab>b<Tab>X0<Return>");
    ASSERT_TRUE(Activate(mpBrowser.get()));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N>"));
    EXPECT_EQ(Status(), "G changed: the simulation starts again. Simulation: done");
    EXPECT_EQ(Step(), 1);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N><Ctrl+N>"));
    EXPECT_EQ(Step(), 3);
    EXPECT_EQ(Status(), "Simulation: done");
    mpSim->LogFile(QString());
    EXPECT_EQ(SimLogEvents(mLog), (QStringList{"reset", "a", "a", "reset", "a", "a", "b"}));
}

// A double click used to execute on the model as Init. built it: after an undo in the
// generator's window it logged a transition that the generator no longer had, and one
// on a transition just added executed nothing until Init.
TEST_F(SimulatorRunTest, ADoubleClickExecutesOnTheModelAsTheUserSeesIt)
{
    Open(false);
    AddTransition("X0<Tab>b<Tab>X0<Return>");
    ASSERT_TRUE(Activate(mpBrowser.get()));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I>"));
    ASSERT_EQ(mpSim->Executor().EnabledEvents().Size(), 2u);
    UndoInGeneratorWindow();
    ASSERT_TRUE(Activate(mpBrowser.get()));
    DoubleClickEnabled("b");
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Status(),
              "G changed: the simulation starts again. Simulation: b is not enabled at step 0: nothing executed");
    DoubleClickEnabled("a");
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Status(), "Simulation: done");

    // The graph's double click on a transition added since: executed after the reset.
    AddTransition("X0<Tab>b<Tab>X1<Return>");
    WspVariable* variable = mpBrowser->VariablePool()->At("G");
    const auto* generator = dynamic_cast<const orvane::vGenerator*>(variable->OrvaneObject());
    ASSERT_NE(generator, nullptr);
    emit variable->Model()->MouseDoubleClick(
        MokElement::FromTrans(generator->StateIndex("X0"), generator->EventIndex("b"), generator->StateIndex("X1")));
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(Status(), "G changed: the simulation starts again. Simulation: done");
    mpSim->LogFile(QString());
    EXPECT_EQ(SimLogEvents(mLog), (QStringList{"reset", "reset", "a", "reset", "b"}));
}

// A save (and the ".sim" export) used to make the next step start again at step 0.
TEST_F(SimulatorRunTest, ASaveKeepsTheRun)
{
    Open(true);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+I><Ctrl+N><Ctrl+N><Ctrl+N>"));
    EXPECT_EQ(Step(), 3);
    // A change the run does not depend on, so that the save writes.
    mpBrowser->VariablePool()->InsertType(mpBrowser->VariablePool()->Size(), "Integer");
    QTest::keyClick(mpBrowser.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Project saved");
    EXPECT_FALSE(mpBrowser->isWindowModified());
    mpBrowser->OrvaneExport({}, {}, {"animated.sim"}, mDir);
    QFile sim(mDir + "/animated.sim");
    ASSERT_TRUE(sim.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sim.readAll().contains("TimedGenerator"));
    ASSERT_TRUE(Activate(mpBrowser.get()));
    ASSERT_TRUE(UserDriver::Type("<Ctrl+N>"));
    EXPECT_EQ(Step(), 4);
    EXPECT_EQ(Status(), "Simulation: done");
    mpSim->LogFile(QString());
    EXPECT_EQ(SimLogEvents(mLog), (QStringList{"reset", "a", "a", "b", "a"}));
}

// Init., Step, Revert and Run answer their keys in the windows where one watches a run.
TEST_F(SimulatorRunTest, TheSimulatorsKeysWorkFromTheTraceAndStatisticsWindows)
{
    Open(true);
    ASSERT_TRUE(UserDriver::Type("<Ctrl+R>"));
    EXPECT_EQ(Step(), mpSim->Steps());
    mpBrowser->ShowTrace(true);
    mpBrowser->ShowStatistics(true);
    for (WspItem* item : {static_cast<WspItem*>(mpSim->Trace()), static_cast<WspItem*>(mpSim->Statistics())}) {
        SCOPED_TRACE(item->Name().toStdString());
        WspItemWindow* window = KelProjectBrowser::FindItemWindow(item->Id());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Activate(window));
        ASSERT_TRUE(UserDriver::Type("<Ctrl+I>"));
        EXPECT_EQ(Step(), 0);
        ASSERT_TRUE(UserDriver::Type("<Ctrl+N><Ctrl+N>"));
        EXPECT_EQ(Step(), 2);
        ASSERT_TRUE(UserDriver::Type("<Ctrl+Shift+N>"));
        EXPECT_EQ(Step(), 1);
        ASSERT_TRUE(UserDriver::Type("<Ctrl+R>"));
        EXPECT_EQ(Step(), 1 + mpSim->Steps());
    }
    mpSim->LogFile(QString());
}
