#pragma once

// The main window driven by keys alone: the program's Alt keys, keys typed on the widget
// that has the keyboard, menus opened by their keys.
#include "browserfixture.h"
#include "userdriver.h"

#include "mokrel/mokaltkeys.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"

class KeyboardBrowserTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        MokAltKeys::Install();
    }

    static bool Typed(const QString& keys)
    {
        const bool typed = UserDriver::Type(keys);
        QApplication::processEvents();
        return typed;
    }

    // Types the keys that open a menu and picks the entry at the end of path in it.
    static bool Chosen(const QString& keys, const QStringList& path)
    {
        UserDriver driver;
        driver.Choose(path);
        if (!Typed(keys))
            return false;
        const bool answered = UserDriver::WaitFor([&driver] { return driver.AllAnswered(); });
        if (!answered)
            ADD_FAILURE() << qPrintable(driver.Missed());
        return answered;
    }

    // The window of the variable once it is active and has the keyboard.
    static WspItemWindow* ActiveWindowOf(WspVariable* variable)
    {
        WspItemWindow* window = nullptr;
        UserDriver::WaitFor([&] {
            window = variable ? KelProjectBrowser::FindItemWindow(variable->Id()) : nullptr;
            return window && UserDriver::IsActive(window) && QApplication::focusWidget();
        });
        return window && UserDriver::IsActive(window) ? window : nullptr;
    }
};
