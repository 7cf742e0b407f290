#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

class KelMenuFactory;
class KelProjectController;
class QMenu;
class QTabWidget;
class ScrProgBrowser;
class ScrProgram;
class SimWidget;
class WspConsole;
class WspExtensionManager;
class WspFunctionPool;
class WspItem;
class WspItemWindow;
class WspVariablePool;
class WspVariablePoolBrowser;

// The main window of the normal mode: it owns the project's components for the whole run,
// shows them in tabs, keeps the project modified flag that their changes set, shows status
// texts, and opens the item windows, found again by the id of the item they show. Its
// actions and menus are made by its menu factory, and the project file with its commands
// is its project controller's; the window's slots pass those commands on. Deletes itself
// when closed.
class KelProjectBrowser : public QMainWindow {
    Q_OBJECT

public:
    explicit KelProjectBrowser(QWidget* parent = nullptr);
    ~KelProjectBrowser() override;

    virtual void Modified(bool on);
    bool Modified() const { return mModified; }
    const QString& CurrentFile() const;
    QString ProjectBaseName() const;
    WspConsole* Console() const { return mpConsole; }
    // Made when first asked for: a start-up that never opens its window builds none.
    WspExtensionManager* ExtensionManager();
    WspVariablePool* VariablePool() const { return mpVariablePool; }
    WspVariablePoolBrowser* VariablePoolBrowser() const { return mpVariablePoolBrowser; }
    WspFunctionPool* FunctionPool() const { return mpFunctionPool; }
    ScrProgBrowser* ScriptBrowser() const { return mpScrProgBrowser; }
    // The simulator panel, made when first asked for or shown: a start-up that shows only
    // the variables builds none.
    SimWidget* Simulator();
    // The project's script program, which the "Script" tab edits.
    ScrProgram* ScriptProgram() const;
    QSize sizeHint() const override;

    QMenu* NewFileMenu(QWidget* window);
    QMenu* NewEditMenu(QWidget* window);
    QMenu* NewViewMenu(QWidget* window);
    QMenu* NewWindowsMenu(QWidget* window);
    QMenu* NewHelpMenu(QWidget* window);

    static QString StrippedName(const QString& fileName);
    static WspItemWindow* FindItemWindow(int id);
    static WspItemWindow* ActiveItemWindow();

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
    void ShowSimulator(bool on = true);
    void ShowVariables(bool on = true);
    void ShowScript(bool on = true);
    void ShowVariable(const QString& name, bool on = true);
    void ShowFunction(const QString& name, bool on = true);
    void ShowConsole(bool on);
    void ShowConsole() { ShowConsole(true); }
    void ShowExtensionManager(bool on);
    void ShowExtensionManager() { ShowExtensionManager(true); }
    void ShowTrace(bool on);
    void ShowTrace() { ShowTrace(true); }
    void ShowStatistics(bool on);
    void ShowStatistics() { ShowStatistics(true); }
    void ActivateBrowser();
    // Shows the main window over the item windows and activates it, without letting the
    // event loop run first.
    void RaiseBrowser();
    void ActivateWindow();
    void ActivateWindow(int id);
    void ActivateVariable(const QString& name);
    void RaiseWindow();
    void RaiseWindow(int id);
    void RaiseVariable(const QString& name);
    void RaiseFunction(const QString& name);
    void RaiseAllWindows();
    void CloseAllWindows();
    void About();
    void ShowDocumentation(const QString& page);
    void ShowDocumentation() { ShowDocumentation(QString()); }
    void EnterWhatsThis();
    void ChildModified(bool changed);
    void LuaReset();
    // Batch import: the dialog, then the work. vis and pers are the flags of new
    // variables, over lets Lua files replace functions and scripts of the same name.
    void OrvaneImport();
    void OrvaneImport(const QStringList& files, bool vis = true, bool pers = true, bool over = true);
    // Batch export: the dialog, then the work. sims holds the file names (without
    // directory) to write the simulator's configuration to.
    void OrvaneExport();
    void OrvaneExport(const QStringList& vars, const QStringList& fncts, const QStringList& sims,
                      const QString& dstdir);

signals:
    void NotifyModified(bool modified);
    void ShowItemNotify(const QString& name, bool shown);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

protected slots:
    void TrackActiveWindow(int id);
    // The sender is the menu, the active item window the window.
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
    // A tab page holding the widget, or later the one put in at index 1, between two
    // 5-pixel spacings.
    QWidget* NewPage(QWidget* widget);
    void FitToScreen();
    // A shown window for the item, with this window's menus.
    WspItemWindow* NewItemWindow(WspItem* item);
    // Opens or raises the item's window, or deletes it at once.
    void ShowOwnWindow(WspItem* item, bool on);
    // Opens and raises, or closes and deletes, the window of a pool's item.
    void ShowPoolItem(WspItem* item, bool on);
    // The id carried by the sending action's "ActivateId"; -1 when there is none.
    int SenderActivateId() const;
    QMenu* SenderMenu() const;

    WspConsole* mpConsole = nullptr;
    WspExtensionManager* mpExtensionManager = nullptr;
    WspVariablePool* mpVariablePool = nullptr;
    WspVariablePoolBrowser* mpVariablePoolBrowser = nullptr;
    WspFunctionPool* mpFunctionPool = nullptr;
    QTabWidget* mpTabs = nullptr;
    QWidget* mpVariablesPage = nullptr;
    ScrProgBrowser* mpScrProgBrowser = nullptr;
    QWidget* mpScriptPage = nullptr;
    SimWidget* mpSimWidget = nullptr;
    QWidget* mpSimulatorPage = nullptr;
    KelProjectController* mpProject = nullptr;
    KelMenuFactory* mpMenus = nullptr;
    bool mModified = false;
    // Marked modified by another than a component (the project's file changed on disk).
    bool mOwnChange = false;
    bool mChildChanging = false;
};
