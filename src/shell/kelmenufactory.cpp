/*
 * Builds the main window's actions once, then makes the File, Edit, View, Windows and Help menus,
 * both for the main window's menu bar and for item windows through the WspMenuFactory interface.
 * NewUpdatingMenu makes the first four menus: it fills each once for the window it is made for,
 * and again from the active item window on every aboutToShow, so each Update method clears its
 * menu and refills it from scratch. The actions belong to the browser and are shared by all these
 * menus, while entries made for a single menu are parented to that menu, so that clearing it
 * deletes them. The recent-file actions are a fixed set whose text, tip, data and visibility are
 * rewritten from the controller's list on each update. The constructor runs CreateActions, so
 * every action exists before any menu is made.
 */
#include "kelmenufactory.h"
#include "kelprojectbrowser.h"
#include "kelprojectcontroller.h"

#include "workspace/wspitem.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include "mokrel/mokaltkeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

// The factory is a child of the browser and so lives as long as the main window.
KelMenuFactory::KelMenuFactory(KelProjectBrowser* browser) : QObject(browser), mpBrowser(browser)
{
    CreateActions();
}

// Every action belongs to the main window, whose shortcuts they are.
QAction* KelMenuFactory::NewAction(const QString& text, const QString& tip, const QKeySequence& shortcut)
{
    // With the default empty shortcut, the action gets no key.
    auto* action = new QAction(text, mpBrowser);
    action->setStatusTip(tip);
    action->setShortcut(shortcut);
    return action;
}

void KelMenuFactory::CreateActions()
{
    KelProjectBrowser* b = mpBrowser;
    // Commands that replace the workspace run after the menu that triggered them closed.
    mpNewAction = NewAction(QStringLiteral("&New Project"), QStringLiteral("Create a new project"));
    connect(mpNewAction, &QAction::triggered, b, &KelProjectBrowser::New, Qt::QueuedConnection);
    mpOpenAction = NewAction(QStringLiteral("&Open..."), QStringLiteral("Open an existing project"),
                             QKeySequence(QStringLiteral("Ctrl+O")));
    connect(mpOpenAction, &QAction::triggered, b, &KelProjectBrowser::Open, Qt::QueuedConnection);
    mpSaveAction = NewAction(QStringLiteral("&Save"), QStringLiteral("Save the current project to disk"),
                             QKeySequence(QStringLiteral("Ctrl+S")));
    // Save and Save As are connected directly, so they run during the trigger's delivery, unlike
    // the queued New, Open and recent-file commands.
    connect(mpSaveAction, &QAction::triggered, b, &KelProjectBrowser::Save);
    // The key that desktops give it (Qt's standard key is none outside some desktops).
    mpSaveAsAction = NewAction(QStringLiteral("Save &As..."), QStringLiteral("Save the current project by a new name"),
                               QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    connect(mpSaveAsAction, &QAction::triggered, b, &KelProjectBrowser::SaveAs);
    // One action per possible recent file, each made hidden; UpdateFileMenu labels and shows those
    // that have a file, and OpenRecentFile takes the path from the sending action's data.
    for (int i = 0; i < KelProjectController::msMaxRecentFiles; ++i) {
        auto* action = new QAction(b);
        action->setVisible(false);
        connect(action, &QAction::triggered, b, &KelProjectBrowser::OpenRecentFile, Qt::QueuedConnection);
        mRecentFileActions.append(action);
    }
    mpExitAction = NewAction(QStringLiteral("E&xit"), QStringLiteral("Exit the Kelnora"),
                             QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(mpExitAction, &QAction::triggered, b, &KelProjectBrowser::Exit);
    mpNewVariableAction = NewAction(QStringLiteral("Ne&w Variable"), QStringLiteral("Create new variable"));
    // These three go to the pool browser and to the variable pool itself, not to the main window's
    // slots.
    connect(mpNewVariableAction, &QAction::triggered, b->VariablePoolBrowser(), &WspVariablePoolBrowser::UserInsert);
    mpLoadAllAction = NewAction(QStringLiteral("&Load All Variables"),
                                QStringLiteral("Load all variables from their respective files"));
    connect(mpLoadAllAction, &QAction::triggered, b->VariablePool(), &WspPool::LoadAll);
    mpSaveAllAction = NewAction(QStringLiteral("Save All &Variables"),
                                QStringLiteral("Save all variables to their respective file"));
    connect(mpSaveAllAction, &QAction::triggered, b->VariablePool(), &WspPool::SaveAll);
    mpImportAction = NewAction(QStringLiteral("&Import ORVANE Files ..."),
                               QStringLiteral("Instantiate new variables and functions from ORVANE files"));
    // qOverload<> picks the overload with no arguments, since these browser slots are overloaded.
    connect(mpImportAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::OrvaneImport));
    mpExportAction = NewAction(QStringLiteral("&Export ORVANE Files ..."),
                               QStringLiteral("Write variables and function to plain ORVANE files"));
    connect(mpExportAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::OrvaneExport));
    mpAboutAction = NewAction(QStringLiteral("&About"), QString());
    connect(mpAboutAction, &QAction::triggered, b, &KelProjectBrowser::About);
    // Help is made without NewAction, so it has no status tip.
    mpHelpAction = new QAction(QStringLiteral("&Help Contents"), b);
    mpHelpAction->setShortcut(QKeySequence(QStringLiteral("F1")));
    connect(mpHelpAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::ShowDocumentation));
    mpBrowserAction = NewAction(QStringLiteral("&Browser"), QStringLiteral("show project browser"));
    connect(mpBrowserAction, &QAction::triggered, b, &KelProjectBrowser::ActivateBrowser);
    mpTraceAction = NewAction(QStringLiteral("&Trace"), QStringLiteral("show execution trace"));
    connect(mpTraceAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::ShowTrace));
    mpStatisticsAction = NewAction(QStringLiteral("&Statistics"), QStringLiteral("show execution statistics"));
    connect(mpStatisticsAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::ShowStatistics));
    mpConsoleAction = NewAction(QStringLiteral("&Console"), QStringLiteral("show error console"));
    connect(mpConsoleAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::ShowConsole));
    mpExtensionsAction = NewAction(QStringLiteral("Extensions"), QStringLiteral("show extension manager"));
    connect(mpExtensionsAction, &QAction::triggered, b, qOverload<>(&KelProjectBrowser::ShowExtensionManager));
    // This uses the platform's standard key for What's This rather than a fixed key string.
    mpWhatsThisAction = NewAction(QStringLiteral("&?"), QStringLiteral("Enter help mode"), QKeySequence::WhatsThis);
    connect(mpWhatsThisAction, &QAction::triggered, b, &KelProjectBrowser::EnterWhatsThis);
}

void KelMenuFactory::CreateMenus()
{
    QMenuBar* bar = mpBrowser->menuBar();
    bar->addMenu(NewFileMenu(mpBrowser));
    bar->addMenu(NewEditMenu(mpBrowser));
    bar->addMenu(NewViewMenu(mpBrowser));
    bar->addMenu(NewWindowsMenu(mpBrowser));
    bar->addMenu(NewHelpMenu(mpBrowser));
}

QMenu* KelMenuFactory::NewUpdatingMenu(const QString& title, QWidget* window, Update update)
{
    auto* menu = new QMenu(title, window);
    (this->*update)(menu, qobject_cast<WspItemWindow*>(window));
    // On every show, the menu is refilled for whatever item window is active then, not for the
    // window it was made for; the connection ends when either the menu or the factory is
    // destroyed.
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, update] { (this->*update)(menu, KelProjectBrowser::ActiveItemWindow()); });
    return menu;
}

QMenu* KelMenuFactory::NewFileMenu(QWidget* window)
{
    return NewUpdatingMenu(QStringLiteral("&File"), window, &KelMenuFactory::UpdateFileMenu);
}

QMenu* KelMenuFactory::NewEditMenu(QWidget* window)
{
    return NewUpdatingMenu(QStringLiteral("&Edit"), window, &KelMenuFactory::UpdateEditMenu);
}

QMenu* KelMenuFactory::NewViewMenu(QWidget* window)
{
    return NewUpdatingMenu(QStringLiteral("&View"), window, &KelMenuFactory::UpdateViewMenu);
}

QMenu* KelMenuFactory::NewWindowsMenu(QWidget* window)
{
    return NewUpdatingMenu(QStringLiteral("&Windows"), window, &KelMenuFactory::UpdateWindowsMenu);
}

QMenu* KelMenuFactory::NewHelpMenu(QWidget* window)
{
    // The Help menu holds only fixed shared actions and is never rebuilt.
    auto* menu = new QMenu(QStringLiteral("&Help "), window);
    menu->addAction(mpAboutAction);
    menu->addAction(mpHelpAction);
    menu->addAction(mpWhatsThisAction);
    return menu;
}

void KelMenuFactory::UpdateFileMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    // Clearing removes the shared actions without deleting them, since the browser owns them; they
    // are added back below.
    menu->clear();
    // The previous "Open Recent" submenu; clearing leaves it, since its action is its own.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    const QStringList files = KelProjectController::RecentFiles();
    QStringList names;
    // Names are made only for files that have an action; the duplicate check below compares
    // against this list.
    for (int i = 0; i < mRecentFileActions.size() && i < files.size(); ++i)
        names << KelProjectBrowser::StrippedName(files.at(i));
    for (int i = 0; i < mRecentFileActions.size(); ++i) {
        QAction* action = mRecentFileActions.at(i);
        action->setVisible(i < files.size());
        if (i >= files.size())
            continue;
        // Entries of the same name tell their folders beside it; each its folder as tip.
        const QString folder = QDir::toNativeSeparators(QFileInfo(files.at(i)).absolutePath());
        QString name = names.at(i);
        // For example, "/a/x.pro" and "/b/x.pro" both strip to "x.pro", so their labels become
        // "x.pro  (/a)" and "x.pro  (/b)", with native separators.
        if (names.count(name) > 1)
            name += QStringLiteral("  (%1)").arg(folder);
        // A "&" in a file name is part of the name, not an accelerator.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name.replace('&', QStringLiteral("&&"))));
        action->setToolTip(QDir::toNativeSeparators(files.at(i)));
        // The data holds the full path that OpenRecentFile passes to the controller.
        action->setData(files.at(i));
    }
    // The submenu is a child of the menu, so the qDeleteAll above removes it on the next update;
    // its tooltips are turned on so that each entry shows its full path.
    QMenu* recent = new QMenu(QStringLiteral("Open &Recent"), menu);
    recent->setToolTipsVisible(true);
    recent->addActions(mRecentFileActions);
    // With no recent files, the submenu stays in the menu but is disabled.
    recent->setEnabled(!files.isEmpty());
    menu->addAction(mpNewAction);
    menu->addAction(mpOpenAction);
    menu->addMenu(recent);
    menu->addAction(mpSaveAsAction);
    menu->addAction(mpSaveAction);
    menu->addSeparator();
    // An item window's own file actions take the place of the import, export and variable actions;
    // the project commands and Exit appear in both cases.
    if (window) {
        menu->addActions(window->FileActions());
    } else {
        menu->addAction(mpImportAction);
        menu->addAction(mpExportAction);
        menu->addSeparator();
        menu->addAction(mpNewVariableAction);
        menu->addAction(mpLoadAllAction);
        menu->addAction(mpSaveAllAction);
    }
    menu->addSeparator();
    menu->addAction(mpExitAction);
}

void KelMenuFactory::UpdateEditMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    menu->clear();
    // An item window's edit actions replace the whole menu.
    if (window) {
        menu->addActions(window->EditActions());
        return;
    }
    // Each placeholder is created by the menu and owned by it, so the clear on the next show
    // deletes it; disabled, it still shows the usual key.
    const auto placeholder = [menu](const QString& text, const QString& shortcut, const QString& tip) {
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence(shortcut));
        action->setStatusTip(tip);
        action->setEnabled(false);
    };
    placeholder(QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"), QString());
    placeholder(QStringLiteral("&Redo"), QStringLiteral("Ctrl+Shift+Z"), QString());
    menu->addSeparator();
    placeholder(QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"),
                QStringLiteral("Cut the current selection's contents to the clipboard"));
    placeholder(QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"),
                QStringLiteral("Copy the current selection's contents to the clipboard"));
    placeholder(QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"),
                QStringLiteral("Paste the clipboard's contents into the current selection"));
}

void KelMenuFactory::UpdateViewMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    menu->clear();
    const QList<QAction*> actions = window ? window->ViewActions() : QList<QAction*>();
    // The View menu is enabled only when the active item window offers view actions.
    menu->setEnabled(!actions.isEmpty());
    if (!actions.isEmpty()) {
        menu->addActions(actions);
        return;
    }
    // Without them, two disabled zoom entries still show their keys; being owned by the menu, they
    // are deleted by the next clear.
    menu->addAction(QStringLiteral("Zoom &In"))->setShortcut(QKeySequence(QStringLiteral("Ctrl++")));
    menu->addAction(QStringLiteral("Zoom &Out"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+-")));
    for (QAction* action : menu->actions())
        action->setEnabled(false);
}

void KelMenuFactory::UpdateWindowsMenu(QMenu* menu, WspItemWindow*)
{
    if (!menu)
        return;
    // Entries made here belong to the menu, so that clearing it deletes them.
    menu->clear();
    menu->addAction(mpBrowserAction);
    menu->addAction(mpTraceAction);
    menu->addAction(mpStatisticsAction);
    menu->addAction(mpConsoleAction);
    menu->addSeparator();
    // The console, the trace and the statistics have their fixed entries above; the
    // extension manager has its own action.
    static const QSet<int> fixed{TypeWspConsole, TypeSimTrace, TypeSimStatistics, TypeWspExtensionManager};
    // Keyed by name, so the entries come out sorted by name, and of several windows with the same
    // name only the last one found stays.
    QMap<QString, int> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            if (window->Item() && !fixed.contains(window->Item()->type()))
                windows.insert(window->Name(), window->Id());
    // Bring-to-front and Close-all are made before the window entries, so that their keys can be
    // gathered into taken.
    QAction* front = new QAction(QStringLiteral("Bring all to &front"), menu);
    QAction* close = new QAction(QStringLiteral("Close &all"), menu);
    QSet<int> taken;
    // Taken gathers the key that MokAltKeys::Key reads from each fixed entry's text; it is handed
    // to WithKey along with each window name.
    for (QAction* action : {mpBrowserAction, mpTraceAction, mpStatisticsAction, mpConsoleAction, front, close})
        taken.insert(MokAltKeys::Key(action->text()));
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        QAction* action = menu->addAction(MokAltKeys::WithKey(it.key(), taken));
        // The slot takes no argument, so this property is what tells the window entries apart.
        action->setProperty("ActivateId", it.value());
        connect(action, &QAction::triggered, mpBrowser, qOverload<>(&KelProjectBrowser::ActivateWindow));
    }
    // The separator is added only when there are window entries, so two separators never follow
    // each other.
    if (!windows.isEmpty())
        menu->addSeparator();
    menu->addAction(front);
    menu->addAction(close);
    // These connections end with the two actions when the next clear deletes them.
    connect(front, &QAction::triggered, mpBrowser, &KelProjectBrowser::RaiseAllWindows);
    connect(close, &QAction::triggered, mpBrowser, &KelProjectBrowser::CloseAllWindows);
}
