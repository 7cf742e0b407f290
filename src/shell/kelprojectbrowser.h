#pragma once

#include "shell/kelprojectfile.h"
#include "workspace/wspmenufactory.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class QAction;
class QMenu;
class QTabWidget;
class WspConsole;
class WspItem;
class WspItemWindow;
class WspVariablePool;
class WspVariablePoolBrowser;

// The main window of the normal mode: the project's components in tabs, the project file,
// the project commands, the menus it lends to item windows, and the item windows
// themselves, found again by the id of the item they show. Deletes itself when closed.
class KelProjectBrowser : public QMainWindow, public WspMenuFactory {
    Q_OBJECT

public:
    explicit KelProjectBrowser(QWidget* parent = nullptr);
    ~KelProjectBrowser() override;

    virtual void Modified(bool on);
    bool Modified() const { return mModified; }
    const QString& CurrentFile() const { return mCurrentFile; }
    WspConsole* Console() const { return mpConsole; }
    WspVariablePool* VariablePool() const { return mpVariablePool; }
    WspVariablePoolBrowser* VariablePoolBrowser() const { return mpVariablePoolBrowser; }
    QString ProjectBaseName() const;
    QSize sizeHint() const override;

    QMenu* NewFileMenu(QWidget* window) override;
    QMenu* NewEditMenu(QWidget* window) override;
    QMenu* NewViewMenu(QWidget* window) override;
    QMenu* NewWindowsMenu(QWidget* window) override;
    QMenu* NewHelpMenu(QWidget* window) override;

    static QString StrippedName(const QString& fileName);
    static WspItemWindow* FindItemWindow(int id);
    static WspItemWindow* ActiveItemWindow();

    // Settings keys.
    static const char* const msRecentFiles;
    static const char* const msGeometry;
    static const char* const msFileDialog;
    static const int msMaxRecentFiles = 5;

public slots:
    void New();
    void Open();
    int Save();
    int SaveAs();
    void Exit();
    void StatusBarMessage(const QString& message, int time);
    void StatusBarMessage(const QString& message) { StatusBarMessage(message, 0); }
    void OpenRecentFile();
    void LoadProject(const QString& fileName);
    int SaveProject(const QString& fileName);
    void ShowVariables(bool on = true);
    void ShowVariable(const QString& name, bool on = true);
    void ShowConsole(bool on);
    void ShowConsole() { ShowConsole(true); }
    void ActivateBrowser();
    void ActivateWindow();
    void ActivateWindow(int id);
    void ActivateVariable(const QString& name);
    void RaiseWindow();
    void RaiseWindow(int id);
    void RaiseVariable(const QString& name);
    void RaiseAllWindows();
    void CloseAllWindows();
    void About();
    void ShowDocumentation(const QString& page);
    void ShowDocumentation() { ShowDocumentation(QString()); }
    void EnterWhatsThis();
    void ChildModified(bool changed);
    void LuaReset();

signals:
    void NotifyModified(bool modified);
    void ShowItemNotify(const QString& name, bool shown);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

protected slots:
    void TrackActiveWindow(int id);
    void UpdateFileMenu();
    void UpdateEditMenu();
    void UpdateViewMenu();
    void UpdateWindowsMenu();
    void UpdateFileMenu(QMenu* menu, WspItemWindow* window);
    void UpdateFileMenu(QMenu* menu) { UpdateFileMenu(menu, nullptr); }
    void UpdateEditMenu(QMenu* menu, WspItemWindow* window);
    void UpdateEditMenu(QMenu* menu) { UpdateEditMenu(menu, nullptr); }
    void UpdateViewMenu(QMenu* menu, WspItemWindow* window);
    void UpdateViewMenu(QMenu* menu) { UpdateViewMenu(menu, nullptr); }
    void UpdateWindowsMenu(QMenu* menu, WspItemWindow* window);
    void UpdateWindowsMenu(QMenu* menu) { UpdateWindowsMenu(menu, nullptr); }

private:
    void CreateActions();
    void CreateMenus();
    void CreateSections();
    // A tab page holding the widget between two 5-pixel spacings.
    QWidget* NewPage(QWidget* widget);
    QAction* NewAction(const QString& text, const QString& tip, const QKeySequence& shortcut = {});
    // Calls the update slot with the menu that sent the signal and the active item window.
    template <class Update>
    void UpdateSenderMenu(Update update);
    void SetCurrentFile(const QString& fileName);
    // Asks whether to save a modified project; false cancels the command that asked.
    bool MaybeSave();
    void StoreGeometry();
    // A shown window for the item, with this window's menus.
    WspItemWindow* NewItemWindow(WspItem* item);
    // The id carried by the sending action's "ActivateId"; -1 when there is none.
    int SenderActivateId() const;

    QString mCurrentFile;
    KelProjectFile mProjectFile;
    QAction* mpNewAction = nullptr;
    QAction* mpOpenAction = nullptr;
    QAction* mpSaveAction = nullptr;
    QAction* mpSaveAsAction = nullptr;
    QList<QAction*> mRecentFileActions;
    QAction* mpExitAction = nullptr;
    QAction* mpNewVariableAction = nullptr;
    QAction* mpLoadAllAction = nullptr;
    QAction* mpSaveAllAction = nullptr;
    QAction* mpAboutAction = nullptr;
    QAction* mpHelpAction = nullptr;
    QAction* mpBrowserAction = nullptr;
    QAction* mpConsoleAction = nullptr;
    QAction* mpWhatsThisAction = nullptr;
    WspConsole* mpConsole = nullptr;
    WspVariablePool* mpVariablePool = nullptr;
    WspVariablePoolBrowser* mpVariablePoolBrowser = nullptr;
    QTabWidget* mpTabs = nullptr;
    QWidget* mpVariablesPage = nullptr;
    bool mModified = false;
};
