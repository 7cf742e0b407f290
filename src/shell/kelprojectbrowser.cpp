#include "kelprojectbrowser.h"
#include "gui/kelwindowplace.h"
#include "kelmenufactory.h"
#include "kelprojectcontroller.h"
#include "kelprojectfile.h"

#include "gui/kelassistant.h"
#include "gui/kelstatusbar.h"
#include "lua/wspconsole.h"
#include "lua/wspextensionmanager.h"
#include "lua/wspfunctionpool.h"
#include "script/scrprogbrowser.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/mokworkerwait.h"
#include "orvane/base/consoleout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

KelProjectBrowser::KelProjectBrowser(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    mpConsole = new WspConsole(this);
    connect(mpConsole, &WspConsole::NotifyLuaReset, this, &KelProjectBrowser::LuaReset);
    mpVariablePool = new WspVariablePool(this);
    connect(mpVariablePool, &WspPool::NotifyModified, this, &KelProjectBrowser::ChildModified);
    mpFunctionPool = new WspFunctionPool(this);
    connect(mpFunctionPool, &WspPool::NotifyModified, this, &KelProjectBrowser::ChildModified);
    connect(mpFunctionPool, &WspFunctionPool::ExitRequest, this, &KelProjectBrowser::Exit);
    mpConsole->WatchFunctions(mpFunctionPool);
    mpVariablePoolBrowser = new WspVariablePoolBrowser(mpVariablePool);
    mpVariablesPage = NewPage(mpVariablePoolBrowser);
    connect(mpVariablePoolBrowser, &WspVariablePoolBrowser::RaiseVariableRequest, this,
            &KelProjectBrowser::RaiseVariable);
    mpScrProgBrowser = new ScrProgBrowser(mpVariablePool, mpFunctionPool);
    mpScriptPage = NewPage(mpScrProgBrowser);
    connect(mpScrProgBrowser, &ScrProgBrowser::NotifyModified, this, &KelProjectBrowser::ChildModified);
    mpSimulatorPage = NewPage(nullptr);
    mpTabs = new QTabWidget(this);
    mpTabs->addTab(mpVariablesPage, QStringLiteral("Variables"));
    mpTabs->addTab(mpScriptPage, QStringLiteral("Script"));
    mpTabs->addTab(mpSimulatorPage, QStringLiteral("Animation"));
    connect(mpTabs, &QTabWidget::currentChanged, this, [this] {
        if (mpTabs->currentWidget() == mpSimulatorPage)
            Simulator();
    });
    // The simulator keeps what its resets found in the pool (the events' attributes): it
    // is made at the latest before the pool first changes, so that it starts from the
    // empty pool, as at start-up.
    connect(mpVariablePool, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { Simulator(); });
    setCentralWidget(mpTabs);
    mpProject = new KelProjectController(this);
    connect(this, &KelProjectBrowser::NotifyModified, this, &QWidget::setWindowModified);
    mpMenus = new KelMenuFactory(this);
    mpMenus->CreateMenus();
    connect(mpVariablePool, &WspPool::ShowItemRequest, this, &KelProjectBrowser::ShowVariable);
    connect(mpFunctionPool, &WspPool::ShowItemRequest, this, &KelProjectBrowser::ShowFunction);
    connect(mpVariablePool, &WspPool::ErrorMessage, this, [this](const QString& text) { StatusBarMessage(text, 0); });
    connect(mpFunctionPool, &WspPool::ErrorMessage, this, [this](const QString& text) { StatusBarMessage(text, 0); });
    setStatusBar(new KelStatusBar);
    connect(mpScrProgBrowser, &ScrProgBrowser::TextMessage, this,
            qOverload<const QString&, int>(&KelProjectBrowser::StatusBarMessage));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (!restoreGeometry(QSettings().value(KelProjectController::msGeometry).toByteArray()))
        FitToScreen();
    Modified(false);
}

KelProjectBrowser::~KelProjectBrowser()
{
    // The browser's views show the pool: they go first. The pool's items announce their
    // leaving while the pool is being destroyed: nothing here may answer them then.
    // The manager's window shows its pool's list and panel: it goes before the manager.
    ShowTrace(false);
    ShowStatistics(false);
    ShowConsole(false);
    ShowExtensionManager(false);
    // The script's operations are bound to the pools' variables and functions.
    delete mpScriptPage;
    disconnect(mpFunctionPool, nullptr, this, nullptr);
    delete mpFunctionPool;
    delete mpVariablePoolBrowser;
    // The simulator highlights in the pool's variables: it goes before the pool.
    delete mpSimulatorPage;
    disconnect(mpVariablePool, nullptr, this, nullptr);
    delete mpVariablePool;
    delete mpExtensionManager;
    delete mpConsole;
}

// Room for the tab bar, a table of names with their values, and the properties below it;
// at the screen's left edge, so that the item windows open beside it.
void KelProjectBrowser::FitToScreen()
{
    const QMargins frame = KelWindowPlace::Frame(nullptr);
    const QSize size = MokStyle::WithinScreen(sizeHint().expandedTo(QSize(560, 680)));
    KelWindowPlace::Apply(this, KelWindowPlace::Place(size, KelWindowPlace::Available(this), QRect(), 0, frame), frame);
}

QWidget* KelProjectBrowser::NewPage(QWidget* widget)
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(5);
    if (widget)
        layout->addWidget(widget);
    layout->addSpacing(5);
    return page;
}

WspExtensionManager* KelProjectBrowser::ExtensionManager()
{
    if (!mpExtensionManager)
        mpExtensionManager = new WspExtensionManager(this);
    return mpExtensionManager;
}

SimWidget* KelProjectBrowser::Simulator()
{
    if (mpSimWidget)
        return mpSimWidget;
    mpSimWidget = new SimWidget;
    static_cast<QBoxLayout*>(mpSimulatorPage->layout())->insertWidget(1, mpSimWidget);
    mpSimWidget->VariablePool(mpVariablePool);
    connect(mpSimWidget, &SimWidget::NotifyModified, this, &KelProjectBrowser::ChildModified);
    connect(mpSimWidget, &SimWidget::ShowTraceRequest, this, qOverload<bool>(&KelProjectBrowser::ShowTrace));
    connect(mpSimWidget, &SimWidget::ShowStatisticsRequest, this,
            qOverload<bool>(&KelProjectBrowser::ShowStatistics));
    connect(mpSimWidget, &SimWidget::TextMessage, this,
            qOverload<const QString&, int>(&KelProjectBrowser::StatusBarMessage));
    // The untitled project of the start begins as File > New Project does.
    mpSimWidget->Clear();
    return mpSimWidget;
}

void KelProjectBrowser::Modified(bool on)
{
    mOwnChange = on && (mOwnChange || !mChildChanging);
    if (on) {
        if (!mModified) {
            mModified = true;
            emit NotifyModified(true);
        }
        return;
    }
    if (mModified) {
        mModified = false;
        emit NotifyModified(false);
    }
    mpVariablePool->Modified(false);
    mpFunctionPool->Modified(false);
    mpScrProgBrowser->Modified(false);
    // Else the simulator's next edit would not mark the project again.
    if (mpSimWidget)
        mpSimWidget->Modified(false);
}

void KelProjectBrowser::ChildModified(bool changed)
{
    if (changed) {
        mChildChanging = true;
        Modified(true);
        mChildChanging = false;
        return;
    }
    // Every component undone back to what was saved.
    const bool simulator = mpSimWidget && mpSimWidget->Modified();
    if (!mModified || mOwnChange || mpVariablePool->Modified() || mpFunctionPool->Modified() ||
        mpScrProgBrowser->Modified() || simulator)
        return;
    mModified = false;
    emit NotifyModified(false);
}

// The interpreter was reset from the console: the workspace's Lua access goes in again,
// then the project's functions, which may use it. The user asked for the reset, so code
// that was not let run at load runs now, and its operations become valid again.
void KelProjectBrowser::LuaReset()
{
    mpVariablePool->LuaInstall();
    const bool allowed = mpFunctionPool->LuaAllowed();
    mpFunctionPool->TrustLua();
    if (allowed)
        mpFunctionPool->LuaInstall(nullptr);
    else
        mpScrProgBrowser->Initialize();
}

void KelProjectBrowser::StatusBarMessage(const QString& message, int time)
{
    statusBar()->showMessage(message, time);
}

void KelProjectBrowser::ShowSimulator(bool on)
{
    if (on)
        mpTabs->setCurrentWidget(mpSimulatorPage);
}

void KelProjectBrowser::ShowScript(bool on)
{
    if (on)
        mpTabs->setCurrentWidget(mpScriptPage);
}

void KelProjectBrowser::ShowVariables(bool on)
{
    if (on)
        mpTabs->setCurrentWidget(mpVariablesPage);
}

// Narrow and tall beside the item windows, but wide enough for the whole menu bar.
QSize KelProjectBrowser::sizeHint() const
{
    return QSize(qMax(200, menuBar()->sizeHint().width()), 800);
}

QString KelProjectBrowser::StrippedName(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

ScrProgram* KelProjectBrowser::ScriptProgram() const
{
    return mpScrProgBrowser->ProgWidget()->Program();
}

const QString& KelProjectBrowser::CurrentFile() const
{
    return mpProject->CurrentFile();
}

QString KelProjectBrowser::ProjectBaseName() const
{
    return mpProject->ProjectBaseName();
}

void KelProjectBrowser::About()
{
    MokMessage box;
    box.mTitle = QStringLiteral("About Kelnora");
    box.mText = QStringLiteral("<p><b>Kelnora</b> &mdash; modelling, scripting and simulation of "
                               "discrete event systems</p>");
    // What this build holds: its editors, and the project file format it writes.
    box.mInformative =
        QStringLiteral("<p><b>Project file format:</b> %1</p> <p><b>Core library:</b> %2</p> "
                       "<p><b>Editors:</b> %3</p> <p><b>Configuration:</b> %4</p> <p><b>Credits:</b> %5</p>")
            .arg(QString::fromLatin1(KelProjectFile::msVersion), MokStyle::QStrFromStr(orvane::VersionString()),
                 MokTypeRegistry::UserTypes().join(QStringLiteral(", ")), MokStyle::mConfigName,
                 MokStyle::QStrFromStr(orvane::ContributorsString()));
    box.mButtons = QStringList(QStringLiteral("OK"));
    box.mRoles = {QMessageBox::AcceptRole};
    box.mDefault = 0;
    box.mEscape = 0;
    MokPrompt::Ask(box);
}

void KelProjectBrowser::ShowDocumentation(const QString& page)
{
    KelShowDocumentation(page);
}

void KelProjectBrowser::EnterWhatsThis()
{
    QWhatsThis::enterWhatsThisMode();
}

// The project commands are the controller's, the menus the factory's.
void KelProjectBrowser::New()
{
    mpProject->New();
}

void KelProjectBrowser::Open()
{
    mpProject->Open();
}

void KelProjectBrowser::OpenRecentFile()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        mpProject->OpenRecentFile(action->data().toString());
}

int KelProjectBrowser::Save()
{
    return mpProject->Save();
}

int KelProjectBrowser::SaveAs()
{
    return mpProject->SaveAs();
}

void KelProjectBrowser::LoadProject(const QString& fileName)
{
    // The main window's native window before those of the item windows that the project
    // opens: where making a native window delivers the events pending for the others (the
    // offscreen platform), the item windows would otherwise paint before the main window shows.
    create();
    mpProject->LoadProject(fileName);
}

int KelProjectBrowser::SaveProject(const QString& fileName)
{
    return mpProject->SaveProject(fileName);
}

void KelProjectBrowser::Exit()
{
    if (!mpProject->MayClose())
        return;
    // closeAllWindows() closes only shown windows: while the project named at the start
    // opens, this one does not show yet.
    const bool shown = isVisible();
    CloseAllWindows();
    QApplication::closeAllWindows();
    if (!shown)
        close();
}

// A running simulation is stopped first; the window closes once the run has ended.
void KelProjectBrowser::closeEvent(QCloseEvent* event)
{
    // The simulator is made on first use: a window that never showed it has no run to stop.
    if (mpSimWidget && mpSimWidget->Running()) {
        mpSimWidget->CancelRun();
        connect(mpSimWidget, &SimWidget::ExecuteNotify, this, &QWidget::close,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        event->ignore();
        return;
    }
    if (mpSimWidget)
        disconnect(mpSimWidget, &SimWidget::ExecuteNotify, this, &QWidget::close);
    if (!mpProject->MayClose()) {
        event->ignore();
        return;
    }
    CloseAllWindows();
    // Lua code that Cancel could not stop never returns to the wait that runs this event:
    // the program ends here, once the user's choice was saved.
    if (MokWorkerWaits())
        MokEndProgramNow();
    QMainWindow::closeEvent(event);
}

QMenu* KelProjectBrowser::NewFileMenu(QWidget* window)
{
    return mpMenus->NewFileMenu(window);
}

QMenu* KelProjectBrowser::NewEditMenu(QWidget* window)
{
    return mpMenus->NewEditMenu(window);
}

QMenu* KelProjectBrowser::NewViewMenu(QWidget* window)
{
    return mpMenus->NewViewMenu(window);
}

QMenu* KelProjectBrowser::NewWindowsMenu(QWidget* window)
{
    return mpMenus->NewWindowsMenu(window);
}

QMenu* KelProjectBrowser::NewHelpMenu(QWidget* window)
{
    return mpMenus->NewHelpMenu(window);
}

QMenu* KelProjectBrowser::SenderMenu() const
{
    return qobject_cast<QMenu*>(sender());
}

void KelProjectBrowser::UpdateFileMenu()
{
    UpdateFileMenu(SenderMenu(), ActiveItemWindow());
}

void KelProjectBrowser::UpdateEditMenu()
{
    UpdateEditMenu(SenderMenu(), ActiveItemWindow());
}

void KelProjectBrowser::UpdateViewMenu()
{
    UpdateViewMenu(SenderMenu(), ActiveItemWindow());
}

void KelProjectBrowser::UpdateWindowsMenu()
{
    UpdateWindowsMenu(SenderMenu(), ActiveItemWindow());
}

void KelProjectBrowser::UpdateFileMenu(QMenu* menu, WspItemWindow* window)
{
    mpMenus->UpdateFileMenu(menu, window);
}

void KelProjectBrowser::UpdateEditMenu(QMenu* menu, WspItemWindow* window)
{
    mpMenus->UpdateEditMenu(menu, window);
}

void KelProjectBrowser::UpdateViewMenu(QMenu* menu, WspItemWindow* window)
{
    mpMenus->UpdateViewMenu(menu, window);
}

void KelProjectBrowser::UpdateWindowsMenu(QMenu* menu, WspItemWindow* window)
{
    mpMenus->UpdateWindowsMenu(menu, window);
}

bool KelProjectBrowser::event(QEvent* event)
{
    if (event->type() == QEvent::WhatsThisClicked)
        KelShowDocumentation(static_cast<QWhatsThisClickedEvent*>(event)->href());
    return QMainWindow::event(event);
}
