// Item windows: top-level windows found again by the id of the item they show; the main
// window keeps no list of them.
#include "kelprojectbrowser.h"
#include "kelmenufactory.h"

#include "lua/wspconsole.h"
#include "lua/wspextensionmanager.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitem.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include <QAction>
#include <QApplication>

WspItemWindow* KelProjectBrowser::FindItemWindow(int id)
{
    // Linear search over every top-level widget; the first item window with the id wins, and
    // nullptr means no window shows that item.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            if (window->Id() == id)
                return window;
    return nullptr;
}

WspItemWindow* KelProjectBrowser::ActiveItemWindow()
{
    // Null when the active window is the browser or any other window that is not an item window.
    return qobject_cast<WspItemWindow*>(QApplication::activeWindow());
}

namespace {

int OpenItemWindows()
{
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<WspItemWindow*>(widget) && widget->isVisible())
            ++open;
    return open;
}

// A minimised window comes back as it was before (maximised stays maximised).
void Restore(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Showing also brings back hidden windows; raise does not give focus, so callers that need it
    // call activateWindow.
    window->show();
    window->raise();
}

} // namespace

WspItemWindow* KelProjectBrowser::NewItemWindow(WspItem* item)
{
    // Counted before the new window exists: with two item windows visible, the new one is placed
    // with step 2.
    const int step = OpenItemWindows();
    auto* window = new WspItemWindow(item, mpMenus);
    window->Place(this, step);
    window->show();
    return window;
}

void KelProjectBrowser::ShowPoolItem(WspItem* item, bool on)
{
    WspItemWindow* window = FindItemWindow(item->Id());
    if (!on) {
        if (window) {
            // The window goes whatever its close handling decided: its item is leaving.
            window->close();
            // Deleted after close, since close alone may only hide the window and it would then be
            // found again by id.
            delete window;
        }
        return;
    }
    if (!window) {
        window = NewItemWindow(item);
        // Connected only when the window is made, so the signal is never connected twice.
        connect(window, &WspItemWindow::NotifyWindowActivate, this, &KelProjectBrowser::TrackActiveWindow);
    }
    Restore(window);
    emit ShowItemNotify(item->Name(), true);
}

void KelProjectBrowser::ShowVariable(const QString& name, bool on)
{
    WspVariable* variable = mpVariablePool->At(name);
    // A variable without the visual flag is skipped both ways: no window opens, and none is
    // closed.
    if (variable && variable->Visual())
        ShowPoolItem(variable, on);
}

// A function's window opens whatever its visual flag.
void KelProjectBrowser::ShowFunction(const QString& name, bool on)
{
    if (WspFunction* function = mpFunctionPool->At(name))
        ShowPoolItem(function, on);
}

void KelProjectBrowser::ShowOwnWindow(WspItem* item, bool on)
{
    WspItemWindow* window = FindItemWindow(item->Id());
    if (!on) {
        // Deleting nullptr does nothing, so switching off an item without a window is harmless;
        // unlike ShowPoolItem, no close runs first.
        delete window;
        return;
    }
    if (!window)
        window = NewItemWindow(item);
    Restore(window);
    window->activateWindow();
}

void KelProjectBrowser::ShowConsole(bool on)
{
    ShowOwnWindow(mpConsole, on);
}

void KelProjectBrowser::ShowExtensionManager(bool on)
{
    // A manager not made yet has no window open.
    if (on || mpExtensionManager)
        ShowOwnWindow(ExtensionManager(), on);
}

void KelProjectBrowser::ShowTrace(bool on)
{
    // A simulator not made yet has no window open.
    if (on || mpSimWidget)
        ShowOwnWindow(Simulator()->Trace(), on);
}

void KelProjectBrowser::ShowStatistics(bool on)
{
    if (on || mpSimWidget)
        ShowOwnWindow(Simulator()->Statistics(), on);
}

void KelProjectBrowser::ActivateBrowser()
{
    // Pending events, such as shows and paints, run first; user input is held back so no command
    // can start in the middle of this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RaiseBrowser();
}

void KelProjectBrowser::RaiseBrowser()
{
    Restore(this);
    activateWindow();
}

int KelProjectBrowser::SenderActivateId() const
{
    // Returns -1 when the sender is not a QAction, or its ActivateId property is missing or not a
    // number; callers act only on ids of 0 and above.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return -1;
    bool ok = false;
    const int id = action->property("ActivateId").toInt(&ok);
    return ok ? id : -1;
}

void KelProjectBrowser::ActivateWindow()
{
    const int id = SenderActivateId();
    if (id >= 0)
        ActivateWindow(id);
}

void KelProjectBrowser::ActivateWindow(int id)
{
    WspItemWindow* window = FindItemWindow(id);
    if (!window) {
        // An id with no window falls back to bringing up the browser.
        ActivateBrowser();
        return;
    }
    Restore(window);
    window->activateWindow();
    mpVariablePoolBrowser->ActiveItem(window->Name());
}

void KelProjectBrowser::ActivateVariable(const QString& name)
{
    if (WspVariable* variable = mpVariablePool->At(name))
        ActivateWindow(variable->Id());
}

void KelProjectBrowser::RaiseWindow()
{
    const int id = SenderActivateId();
    if (id >= 0)
        RaiseWindow(id);
}

void KelProjectBrowser::RaiseWindow(int id)
{
    if (WspItemWindow* window = FindItemWindow(id)) {
        Restore(window);
        // Unlike ActivateWindow, focus is not taken, and an unknown id does nothing.
        mpVariablePoolBrowser->ActiveItem(window->Name());
    }
}

void KelProjectBrowser::RaiseVariable(const QString& name)
{
    if (WspVariable* variable = mpVariablePool->At(name))
        RaiseWindow(variable->Id());
}

void KelProjectBrowser::RaiseFunction(const QString& name)
{
    if (WspFunction* function = mpFunctionPool->At(name))
        RaiseWindow(function->Id());
}

void KelProjectBrowser::TrackActiveWindow(int id)
{
    WspItemWindow* window = FindItemWindow(id);
    // Only variable windows move the selection in the variable pool browser; other item windows
    // are ignored.
    if (window && window->Item() && window->Item()->type() == TypeWspVariable)
        mpVariablePoolBrowser->ActiveItem(window->Name());
}

void KelProjectBrowser::RaiseAllWindows()
{
    // Every visible top-level window, including the browser and windows that are not item windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            Restore(widget);
}

void KelProjectBrowser::CloseAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            window->close();
}
