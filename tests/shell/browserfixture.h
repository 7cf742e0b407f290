#pragma once

// A main window with the models the program registers at start-up, a prompt that answers
// its boxes, and a fresh directory.
#include "shell/kelprojectbrowser.h"

#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "orvane/base/registry.h"

#include "kelbrowsersettings.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <memory>

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool models = false;
        if (!models) {
            models = true;
            // In the order of the start-up: the widget library's registries read the core's.
            MokRegisterModels();
            orvane::LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
            MokTypeRegistry::Initialise();
            MokFunctionRegistry::Initialise();
        }
        ClearBrowserSettings();
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
    }

    // Shows the main window and makes it the active one, as a user sees it.
    void ShowActive()
    {
        mpBrowser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mpBrowser.get()));
        mpBrowser->activateWindow();
        QApplication::setActiveWindow(mpBrowser.get());
    }

    // Triggers the main window's command of that text, as its menu or shortcut does.
    void Trigger(const QString& text)
    {
        for (QAction* action : mpBrowser->findChildren<QAction*>())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no command " << qPrintable(text);
    }

    static std::unique_ptr<KelProjectBrowser> NewBrowser()
    {
        std::unique_ptr<KelProjectBrowser> browser(new KelProjectBrowser);
        browser->setAttribute(Qt::WA_DeleteOnClose, false);
        return browser;
    }

    ScriptedPrompt mPrompt;
    QString mDir;
    std::unique_ptr<KelProjectBrowser> mpBrowser;
};
