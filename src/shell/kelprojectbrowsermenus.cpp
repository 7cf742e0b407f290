// The main window's actions, its five menus and the same menus made for item windows.
#include "kelprojectbrowser.h"

#include "workspace/wspitem.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

// The action is owned by this window, so it lives as long as the window and survives every menu's
// clear().
QAction* KelProjectBrowser::NewAction(const QString& text, const QString& tip, const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(tip);
    action->setShortcut(shortcut);
    return action;
}

// The pool and its browser must exist before this runs: connecting to a null receiver makes no
// connection, and "New Variable", "Load All" and "Save All" would then do nothing.
void KelProjectBrowser::CreateActions()
{
    // Commands that replace the workspace run after the menu that triggered them closed.
    mpNewAction = NewAction(QStringLiteral("&New Project"), QStringLiteral("Create a new project"));
    // Queued, so the workspace is replaced only after the menu that triggered it has closed.
    connect(mpNewAction, &QAction::triggered, this, &KelProjectBrowser::New, Qt::QueuedConnection);
    mpOpenAction = NewAction(QStringLiteral("&Open..."), QStringLiteral("Open an existing project"),
                             QKeySequence(QStringLiteral("Ctrl+O")));
    connect(mpOpenAction, &QAction::triggered, this, &KelProjectBrowser::Open, Qt::QueuedConnection);
    mpSaveAction = NewAction(QStringLiteral("&Save"), QStringLiteral("Save the current project to disk"),
                             QKeySequence(QStringLiteral("Ctrl+S")));
    // Save and Save As run at once; they keep the workspace.
    connect(mpSaveAction, &QAction::triggered, this, &KelProjectBrowser::Save);
    mpSaveAsAction = NewAction(QStringLiteral("Save &As..."), QStringLiteral("Save the current project by a new name"));
    connect(mpSaveAsAction, &QAction::triggered, this, &KelProjectBrowser::SaveAs);
    // A fixed set of hidden actions, made once and reused: UpdateFileMenu gives them text, file
    // name and visibility each time a File menu opens.
    for (int i = 0; i < msMaxRecentFiles; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, &KelProjectBrowser::OpenRecentFile, Qt::QueuedConnection);
        mRecentFileActions.append(action);
    }
    mpExitAction = NewAction(QStringLiteral("Exit"), QStringLiteral("Exit the Kelnora"),
                             QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(mpExitAction, &QAction::triggered, this, &KelProjectBrowser::Exit);
    mpNewVariableAction = NewAction(QStringLiteral("New Variable"), QStringLiteral("Create new variable"));
    connect(mpNewVariableAction, &QAction::triggered, mpVariablePoolBrowser, &WspVariablePoolBrowser::UserInsert);
    mpLoadAllAction = NewAction(QStringLiteral("Load All Variables"),
                                QStringLiteral("Load all variables from their respective files"));
    connect(mpLoadAllAction, &QAction::triggered, mpVariablePool, &WspPool::LoadAll);
    mpSaveAllAction = NewAction(QStringLiteral("Save All Variables"),
                                QStringLiteral("Save all variables to their respective file"));
    connect(mpSaveAllAction, &QAction::triggered, mpVariablePool, &WspPool::SaveAll);
    mpAboutAction = NewAction(QStringLiteral("&About"), QString());
    connect(mpAboutAction, &QAction::triggered, this, &KelProjectBrowser::About);
    mpHelpAction = new QAction(QStringLiteral("&Help Contents"), this);
    mpHelpAction->setShortcut(QKeySequence(QStringLiteral("F1")));
    // qOverload picks the overload without arguments, which asks for the documentation with an
    // empty page.
    connect(mpHelpAction, &QAction::triggered, this, qOverload<>(&KelProjectBrowser::ShowDocumentation));
    mpBrowserAction = NewAction(QStringLiteral("Browser"), QStringLiteral("show project browser"));
    connect(mpBrowserAction, &QAction::triggered, this, &KelProjectBrowser::ActivateBrowser);
    mpConsoleAction = NewAction(QStringLiteral("Console"), QStringLiteral("show error console"));
    // The overload without arguments shows the console, as ShowConsole(true) does.
    connect(mpConsoleAction, &QAction::triggered, this, qOverload<>(&KelProjectBrowser::ShowConsole));
    mpWhatsThisAction = NewAction(QStringLiteral("?"), QStringLiteral("Enter help mode"), QKeySequence::WhatsThis);
    connect(mpWhatsThisAction, &QAction::triggered, this, &KelProjectBrowser::EnterWhatsThis);
}

// The menus are filled at once with this window as their window; since it is no item window, they
// hold the main window's own entries.
void KelProjectBrowser::CreateMenus()
{
    menuBar()->addMenu(NewFileMenu(this));
    menuBar()->addMenu(NewEditMenu(this));
    menuBar()->addMenu(NewViewMenu(this));
    menuBar()->addMenu(NewWindowsMenu(this));
    menuBar()->addMenu(NewHelpMenu(this));
}

namespace {
// Fills the menu once when it is made, so it has entries before it first opens, and refills it on
// each aboutToShow; that refill uses the active item window, not the window given here.
template <class Update>
QMenu* NewUpdatingMenu(KelProjectBrowser* browser, const QString& title, QWidget* window,
                       void (KelProjectBrowser::*onShow)(), Update update)
{
    auto* menu = new QMenu(title, window);
    // Null when the window is not an item window, which selects the main window's entries.
    update(menu, qobject_cast<WspItemWindow*>(window));
    QObject::connect(menu, &QMenu::aboutToShow, browser, onShow);
    return menu;
}
}

QMenu* KelProjectBrowser::NewFileMenu(QWidget* window)
{
    return NewUpdatingMenu(this, QStringLiteral("&File"), window, qOverload<>(&KelProjectBrowser::UpdateFileMenu),
                           [this](QMenu* menu, WspItemWindow* iwin) { UpdateFileMenu(menu, iwin); });
}

QMenu* KelProjectBrowser::NewEditMenu(QWidget* window)
{
    return NewUpdatingMenu(this, QStringLiteral("Edit"), window, qOverload<>(&KelProjectBrowser::UpdateEditMenu),
                           [this](QMenu* menu, WspItemWindow* iwin) { UpdateEditMenu(menu, iwin); });
}

QMenu* KelProjectBrowser::NewViewMenu(QWidget* window)
{
    return NewUpdatingMenu(this, QStringLiteral("View"), window, qOverload<>(&KelProjectBrowser::UpdateViewMenu),
                           [this](QMenu* menu, WspItemWindow* iwin) { UpdateViewMenu(menu, iwin); });
}

QMenu* KelProjectBrowser::NewWindowsMenu(QWidget* window)
{
    return NewUpdatingMenu(this, QStringLiteral("Windows"), window, qOverload<>(&KelProjectBrowser::UpdateWindowsMenu),
                           [this](QMenu* menu, WspItemWindow* iwin) { UpdateWindowsMenu(menu, iwin); });
}

// Not refilled on opening: its three shared actions are the same for every window.
QMenu* KelProjectBrowser::NewHelpMenu(QWidget* window)
{
    auto* menu = new QMenu(QStringLiteral("&Help "), window);
    menu->addAction(mpAboutAction);
    menu->addAction(mpHelpAction);
    menu->addAction(mpWhatsThisAction);
    return menu;
}

// sender() is the menu that emitted aboutToShow; when the slot is called directly, the sender is
// no menu and nothing is refilled.
template <class Update>
void KelProjectBrowser::UpdateSenderMenu(Update update)
{
    if (auto* menu = qobject_cast<QMenu*>(sender()))
        (this->*update)(menu, ActiveItemWindow());
}

void KelProjectBrowser::UpdateFileMenu()
{
    UpdateSenderMenu(qOverload<QMenu*, WspItemWindow*>(&KelProjectBrowser::UpdateFileMenu));
}

void KelProjectBrowser::UpdateEditMenu()
{
    UpdateSenderMenu(qOverload<QMenu*, WspItemWindow*>(&KelProjectBrowser::UpdateEditMenu));
}

void KelProjectBrowser::UpdateViewMenu()
{
    UpdateSenderMenu(qOverload<QMenu*, WspItemWindow*>(&KelProjectBrowser::UpdateViewMenu));
}

void KelProjectBrowser::UpdateWindowsMenu()
{
    UpdateSenderMenu(qOverload<QMenu*, WspItemWindow*>(&KelProjectBrowser::UpdateWindowsMenu));
}

// Null when no window is active or the active one is no item window, such as the main window or a
// dialog.
WspItemWindow* KelProjectBrowser::ActiveItemWindow()
{
    return qobject_cast<WspItemWindow*>(QApplication::activeWindow());
}

void KelProjectBrowser::UpdateFileMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    // clear() deletes only actions owned by the menu; the browser's shared actions stay and are
    // added again below.
    menu->clear();
    // The previous "Open Recent" submenu; clearing leaves it, since its action is its own.
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    // Stored names beyond msMaxRecentFiles are ignored, and with fewer names only the first count
    // actions are shown.
    const QStringList files = QSettings().value(msRecentFiles).toStringList();
    const int count = qMin(files.size(), int(msMaxRecentFiles));
    for (int i = 0; i < msMaxRecentFiles; ++i) {
        QAction* action = mRecentFileActions.at(i);
        action->setVisible(i < count);
        if (i >= count)
            continue;
        // A "&" in a file name is part of the name, not an accelerator.
        QString name = StrippedName(files.at(i));
        // E.g. for the first stored file, a stripped name "R&D.kel" becomes "&1 R&&D.kel", shown
        // as "1 R&D.kel" with 1 as the accelerator.
        action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name.replace('&', QStringLiteral("&&"))));
        action->setData(files.at(i));
    }
    // A new submenu each time, owned by the menu and deleted at the next refill; the recent
    // actions can sit in the submenus of several windows at once.
    QMenu* recent = new QMenu(QStringLiteral("Open Recent"), menu);
    recent->addActions(mRecentFileActions);
    // Stays in the menu but cannot be opened when no file is remembered.
    recent->setEnabled(count > 0);
    menu->addAction(mpNewAction);
    menu->addAction(mpOpenAction);
    menu->addMenu(recent);
    menu->addAction(mpSaveAsAction);
    menu->addAction(mpSaveAction);
    menu->addSeparator();
    // An item window's own file commands take the place of the variable commands.
    if (window) {
        menu->addActions(window->FileActions());
    } else {
        menu->addAction(mpNewVariableAction);
        menu->addAction(mpLoadAllAction);
        menu->addAction(mpSaveAllAction);
    }
    menu->addSeparator();
    menu->addAction(mpExitAction);
}

void KelProjectBrowser::UpdateEditMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    menu->clear();
    if (window) {
        menu->addActions(window->EditActions());
        return;
    }
    // Placeholders are made by the menu, so the next clear() deletes them; being disabled, they
    // show the usual shortcuts without taking them.
    const auto placeholder = [menu](const QString& text, const QString& shortcut, const QString& tip) {
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence(shortcut));
        action->setStatusTip(tip);
        action->setEnabled(false);
    };
    placeholder(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"), QString());
    placeholder(QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z"), QString());
    menu->addSeparator();
    placeholder(QStringLiteral("Cut"), QStringLiteral("Ctrl+X"),
                QStringLiteral("Cut the current selection's contents to the clipboard"));
    placeholder(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"),
                QStringLiteral("Copy the current selection's contents to the clipboard"));
    placeholder(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"),
                QStringLiteral("Paste the clipboard's contents into the current selection"));
}

void KelProjectBrowser::UpdateViewMenu(QMenu* menu, WspItemWindow* window)
{
    if (!menu)
        return;
    menu->clear();
    const QList<QAction*> actions = window ? window->ViewActions() : QList<QAction*>();
    // The main window, and any item window without view actions, gets a disabled View menu that
    // still lists the zoom entries.
    menu->setEnabled(!actions.isEmpty());
    if (!actions.isEmpty()) {
        menu->addActions(actions);
        return;
    }
    menu->addAction(QStringLiteral("Zoom In"))->setShortcut(QKeySequence(QStringLiteral("Ctrl++")));
    menu->addAction(QStringLiteral("Zoom Out"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+-")));
    for (QAction* action : menu->actions())
        action->setEnabled(false);
}

// Lists every top-level item window by name; the QMap sorts them and keeps one id per name, so two
// windows of the same name get one entry, the later one found.
void KelProjectBrowser::UpdateWindowsMenu(QMenu* menu, WspItemWindow*)
{
    if (!menu)
        return;
    // Entries made here belong to the menu, so that clearing it deletes them.
    menu->clear();
    menu->addAction(mpBrowserAction);
    menu->addAction(mpConsoleAction);
    menu->addSeparator();
    // The console has its fixed entry above.
    QMap<QString, int> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<WspItemWindow*>(widget))
            if (window->Item() && window->Item()->type() != TypeWspConsole)
                windows.insert(window->Name(), window->Id());
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        QAction* action = menu->addAction(it.key());
        // The id is read back by SenderActivateId, so ActivateWindow() knows which window to bring
        // up.
        action->setProperty("ActivateId", it.value());
        connect(action, &QAction::triggered, this, qOverload<>(&KelProjectBrowser::ActivateWindow));
    }
    if (!windows.isEmpty())
        menu->addSeparator();
    // These entries are made by the menu, so each refill replaces them together with their
    // connections.
    connect(menu->addAction(QStringLiteral("Bring all to front")), &QAction::triggered, this,
            &KelProjectBrowser::RaiseAllWindows);
    connect(menu->addAction(QStringLiteral("Close all")), &QAction::triggered, this,
            &KelProjectBrowser::CloseAllWindows);
}
