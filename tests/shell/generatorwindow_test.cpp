// A generator variable's window as the program opens it from a project: transitions typed
// through its Edit menu and the Insert key, refusals told in its status bar.
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratorview.h"
#include "orvane/gen/vgenerator.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

const char* const kProject = R"(<Project application="Kelnora" version="0.76">
  <VariablePool>
    <Variable>
      G System +Visual+
      <Value>
        <System name="G">
          <Alphabet> a b </Alphabet>
          <States> X0 X1 X2 </States>
          <TransRel>
            X0 a X1
            X1 a X2
          </TransRel>
          <InitStates> X0 </InitStates>
          <MarkedStates> </MarkedStates>
        </System>
      </Value>
    </Variable>
  </VariablePool>
</Project>
)";

class GeneratorWindowTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        const QString file = mDir + "/typed.pro";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kProject);
        out.close();
        mpBrowser->LoadProject(file);
        ASSERT_NE(mpBrowser->VariablePool()->At("G"), nullptr);
        mpBrowser->ShowVariable("G");
        window = KelProjectBrowser::FindItemWindow(mpBrowser->VariablePool()->At("G")->Id());
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view = window->findChild<MokGeneratorView*>();
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override { mpBrowser->CloseAllWindows(); }

    QString Transitions() const
    {
        const auto* gen = dynamic_cast<const orvane::vGenerator*>(mpBrowser->VariablePool()->At("G")->OrvaneObject());
        QStringList all;
        for (auto it = gen->TransRelBegin(); it != gen->TransRelEnd(); ++it)
            all << QString::fromStdString(gen->StateName(it->X1) + " " + gen->EventName(it->Ev) + " " +
                                          gen->StateName(it->X2));
        all.sort();
        return all.join(", ");
    }

    // Clicks the window's Edit menu in its menu bar, then the entry.
    bool ChooseEdit(const QString& entry)
    {
        QMenuBar* bar = window->menuBar();
        for (QAction* title : bar->actions()) {
            if (title->text() != "&Edit" || !title->menu())
                continue;
            QMenu* menu = title->menu();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
            if (!UserDriver::WaitFor([menu] { return UserDriver::IsActive(menu); }))
                return false;
            for (QAction* action : menu->actions())
                if (action->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    // Without a window manager the closed menu leaves another window
                    // active; a desktop gives the activation back to the menu's window.
                    QApplication::processEvents();
                    QApplication::setActiveWindow(window);
                    return QTest::qWaitForWindowActive(window);
                }
            menu->close();
        }
        return false;
    }

    QString Status() const { return window->statusBar()->currentMessage(); }

    WspItemWindow* window = nullptr;
    MokGeneratorView* view = nullptr;
};

} // namespace

TEST_F(GeneratorWindowTest, TypedTransitionsAreTheModelAndRefusalsAreTold)
{
    ASSERT_TRUE(ChooseEdit("Add Tra&nsition"));
    ASSERT_TRUE(UserDriver::Type("X1<Tab>b<Tab>X0<Return>"));
    EXPECT_EQ(Transitions().toStdString(), "X0 a X1, X1 a X2, X1 b X0");
    EXPECT_TRUE(window->isWindowModified());

    // The same again is refused, says why and leaves the table as it was.
    ASSERT_TRUE(ChooseEdit("Add Tra&nsition"));
    ASSERT_TRUE(UserDriver::Type("X1<Tab>b<Tab>X0<Return>"));
    EXPECT_EQ(Transitions().toStdString(), "X0 a X1, X1 a X2, X1 b X0");
    EXPECT_EQ(Status().toStdString(), "transition X1--(b)->X0 exists already in G");
    EXPECT_EQ(view->TransTable()->RowCount(), 3);

    // The next edit, by the Insert key, takes the refusal's text away.
    view->TransTable()->setFocus();
    ASSERT_TRUE(UserDriver::Type("<Ins>X2<Tab>b<Tab>X0<Return>"));
    EXPECT_EQ(Transitions().toStdString(), "X0 a X1, X1 a X2, X1 b X0, X2 b X0");
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
}

// Closing the window while a transition is typed keeps the transition its row shows.
TEST_F(GeneratorWindowTest, ClosingTheWindowKeepsWhatIsTyped)
{
    ASSERT_TRUE(ChooseEdit("Add Tra&nsition"));
    ASSERT_TRUE(UserDriver::Type("X2<Tab>b<Tab>X0"));
    QPointer<WspItemWindow> closed(window);
    window->close();
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    EXPECT_EQ(Transitions().toStdString(), "X0 a X1, X1 a X2, X2 b X0");
}
