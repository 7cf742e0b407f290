// Item windows: top-level windows found again by the id of the item they show; the main
// window keeps no list of them.
#include "kelprojectbrowser.h"

#include "workspace/wspitem.h"
#include "workspace/wspitemwindow.h"

#include <QAction>
#include <QApplication>

WspItemWindow* KelProjectBrowser::FindItemWindow(int id)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            if (window->Id() == id)
                return window;
    return nullptr;
}

WspItemWindow* KelProjectBrowser::ShowItemWindow(WspItem* item)
{
    WspItemWindow* window = FindItemWindow(item->Id());
    if (!window) {
        window = new WspItemWindow(item, this);
        window->show();
    }
    window->raise();
    return window;
}

void KelProjectBrowser::ActivateBrowser()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    raise();
    activateWindow();
}

int KelProjectBrowser::SenderActivateId() const
{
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
        ActivateBrowser();
        return;
    }
    window->activateWindow();
    window->raise();
}

void KelProjectBrowser::RaiseWindow()
{
    const int id = SenderActivateId();
    if (id >= 0)
        RaiseWindow(id);
}

void KelProjectBrowser::RaiseWindow(int id)
{
    if (WspItemWindow* window = FindItemWindow(id))
        window->raise();
}

void KelProjectBrowser::RaiseAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->raise();
}

void KelProjectBrowser::CloseAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            window->close();
}
