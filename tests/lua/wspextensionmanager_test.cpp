// The extension manager's window: its browser and the properties panel.
#include "lua/extension.h"
#include "lua/wspextensionmanager.h"

#include "extensionfixture.h"

#include "mokrel/mokcheckbox.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspitemview.h"
#include "workspace/wsppoolview.h"

#include <QApplication>
#include <QPushButton>

namespace {

class WspExtensionManagerTest : public ExtensionFixture {
protected:
    void Select(ExtensionPool* pool, const QStringList& names)
    {
        pool->SelectionModel()->clearSelection();
        for (const QString& name : names)
            pool->SelectionModel()->select(pool->index(pool->Index(name), 0), QItemSelectionModel::Select);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(WspExtensionManagerTest, EveryWindowBuildScansAnew)
{
    WspExtensionManager manager;
    EXPECT_EQ(manager.Name(), "Extension Manager");
    EXPECT_EQ(manager.type(), int(TypeWspExtensionManager));
    EXPECT_EQ(manager.Extensions()->parent(), &manager);
    Package("foo.olx", "foo");
    auto* window = new WspItemWindow(&manager);
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    EXPECT_EQ(manager.Extensions()->Names(), QStringList("foo"));
    EXPECT_EQ(browser->ApplyButton()->text(), "Apply");
    EXPECT_EQ(browser->QuitButton()->text(), "Quit");
    EXPECT_EQ(browser->findChildren<QPushButton*>().size(), 2) << "no hidden buttons";
    manager.Extensions()->At("foo")->Enabled(false);
    delete window;
    window = new WspItemWindow(&manager);
    EXPECT_TRUE(manager.Extensions()->At("foo")->Enabled()) << "changes not applied die with the window";
    delete window;
}

TEST_F(WspExtensionManagerTest, PanelShowsAndEditsTheSelection)
{
    Package("on.olx", "on");
    Package("off.olx_disabled", "off");
    Package("on2.olx", "on2");
    WspExtensionManager manager;
    ExtensionPool* pool = manager.Extensions();
    pool->Initialize();
    ExtensionProperties panel(pool);
    MokCheckBox* box = panel.EnabledBox();
    EXPECT_EQ(panel.FileText(), "< no item >");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);

    Select(pool, {"off"});
    EXPECT_EQ(panel.FileText(), "off.olx");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    box->click();
    EXPECT_TRUE(pool->At("off")->Enabled());
    panel.Commit();
    EXPECT_TRUE(pool->At("off")->Enabled()) << "only the box's click commits";

    pool->At("off")->Enabled(false);
    QCoreApplication::processEvents();
    Select(pool, {"on", "off"});
    EXPECT_EQ(panel.FileText(), "< selection >");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->click();
    EXPECT_TRUE(pool->At("on")->Enabled());
    EXPECT_TRUE(pool->At("off")->Enabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    box->click();
    EXPECT_FALSE(pool->At("on")->Enabled());
    EXPECT_FALSE(pool->At("off")->Enabled());
    EXPECT_TRUE(pool->At("on2")->Enabled()) << "not selected";

    Select(pool, {});
    EXPECT_EQ(panel.FileText(), "< no item >");
    EXPECT_FALSE(box->isEnabled());
}

TEST_F(WspExtensionManagerTest, QuitClosesEveryWindowAfterTheClick)
{
    WspExtensionManager manager;
    auto* window = new WspItemWindow(&manager);
    QWidget other;
    window->show();
    other.show();
    auto* browser = qobject_cast<ExtensionPoolBrowser*>(window->View()->MainWidget());
    ASSERT_TRUE(browser);
    QPointer<WspItemWindow> guard(window);
    browser->QuitButton()->click();
    EXPECT_TRUE(other.isVisible());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(guard.isNull());
}
