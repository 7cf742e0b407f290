#pragma once

#include "workspace/wspmenufactory.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

class KelProjectBrowser;
class QAction;
class QMenu;
class WspItemWindow;

// The main window's actions, its menu bar, and the same five menus for item windows. A menu
// made here rebuilds itself each time it is about to show: the File, Edit and View menus
// from the active item window's actions and the main window's own, the Windows menu from the
// open item windows. The actions belong to the main window and trigger its slots.
class KelMenuFactory : public QObject, public WspMenuFactory {
    Q_OBJECT

public:
    explicit KelMenuFactory(KelProjectBrowser* browser);

    // Fills the main window's menu bar: File, Edit, View, Windows, Help.
    void CreateMenus();

    QMenu* NewFileMenu(QWidget* window) override;
    QMenu* NewEditMenu(QWidget* window) override;
    QMenu* NewViewMenu(QWidget* window) override;
    QMenu* NewWindowsMenu(QWidget* window) override;
    QMenu* NewHelpMenu(QWidget* window) override;
    QAction* SaveAction() const { return mpSaveAction; }

public slots:
    // Rebuild the menu for the item window, or for the main window when it is null; a null
    // menu is left alone.
    void UpdateFileMenu(QMenu* menu, WspItemWindow* window);
    void UpdateEditMenu(QMenu* menu, WspItemWindow* window);
    void UpdateViewMenu(QMenu* menu, WspItemWindow* window);
    void UpdateWindowsMenu(QMenu* menu, WspItemWindow* window);

private:
    void CreateActions();
    QAction* NewAction(const QString& text, const QString& tip, const QKeySequence& shortcut = {});
    using Update = void (KelMenuFactory::*)(QMenu*, WspItemWindow*);
    // A menu filled at once by update, and again by it with the active item window each
    // time it is about to show.
    QMenu* NewUpdatingMenu(const QString& title, QWidget* window, Update update);

    KelProjectBrowser* mpBrowser;
    QAction* mpNewAction = nullptr;
    QAction* mpOpenAction = nullptr;
    QAction* mpSaveAction = nullptr;
    QAction* mpSaveAsAction = nullptr;
    QList<QAction*> mRecentFileActions;
    QAction* mpExitAction = nullptr;
    QAction* mpNewVariableAction = nullptr;
    QAction* mpLoadAllAction = nullptr;
    QAction* mpSaveAllAction = nullptr;
    QAction* mpImportAction = nullptr;
    QAction* mpExportAction = nullptr;
    QAction* mpAboutAction = nullptr;
    QAction* mpHelpAction = nullptr;
    QAction* mpBrowserAction = nullptr;
    QAction* mpTraceAction = nullptr;
    QAction* mpStatisticsAction = nullptr;
    QAction* mpConsoleAction = nullptr;
    // In no menu: the manager's window is the extension-manager mode's.
    QAction* mpExtensionsAction = nullptr;
    QAction* mpWhatsThisAction = nullptr;
};
