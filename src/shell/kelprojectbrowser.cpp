#include "kelprojectbrowser.h"

#include "gui/kelassistant.h"
#include "lua/wspconsole.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariablepoolbrowser.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

namespace {
const std::string kGuiState = "GuiState";
}

KelProjectBrowser::KelProjectBrowser(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    mpConsole = new WspConsole(this);
    connect(mpConsole, &WspConsole::NotifyLuaReset, this, &KelProjectBrowser::LuaReset);
    mpVariablePool = new WspVariablePool(this);
    connect(mpVariablePool, &WspPool::NotifyModified, this, &KelProjectBrowser::ChildModified);
    mpVariablePoolBrowser = new WspVariablePoolBrowser(mpVariablePool);
    mpVariablesPage = NewPage(mpVariablePoolBrowser);
    connect(mpVariablePoolBrowser, &WspVariablePoolBrowser::RaiseVariableRequest, this,
            &KelProjectBrowser::RaiseVariable);
    mpTabs = new QTabWidget(this);
    mpTabs->addTab(mpVariablesPage, QStringLiteral("Variables"));
    setCentralWidget(mpTabs);
    CreateSections();
    SetCurrentFile(QString());
    connect(this, &KelProjectBrowser::NotifyModified, this, &QWidget::setWindowModified);
    CreateActions();
    CreateMenus();
    connect(mpVariablePool, &WspPool::ShowItemRequest, this, &KelProjectBrowser::ShowVariable);
    statusBar();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    adjustSize();
    restoreGeometry(QSettings().value(msGeometry).toByteArray());
    Modified(false);
}

KelProjectBrowser::~KelProjectBrowser()
{
    // The browser's views show the pool: they go first. The pool's items announce their
    // leaving while the pool is being destroyed: nothing here may answer them then.
    ShowConsole(false);
    delete mpVariablePoolBrowser;
    disconnect(mpVariablePool, nullptr, this, nullptr);
    delete mpVariablePool;
    delete mpConsole;
}

QWidget* KelProjectBrowser::NewPage(QWidget* widget)
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(5);
    layout->addWidget(widget);
    layout->addSpacing(5);
    return page;
}

void KelProjectBrowser::CreateSections()
{
    KelProjectSection variables;
    variables.mLabel = mpVariablePool->Label();
    variables.mClear = [this] { mpVariablePool->Clear(); };
    variables.mRead = [this](orvane::TokenReader& reader) { mpVariablePool->Read(reader); };
    variables.mWrite = [this](orvane::TokenWriter& writer) { mpVariablePool->Write(writer); };
    mProjectFile.Add(variables);

    // Which item windows are open. Nothing of the window state is recorded yet; the
    // section is kept so that files of versions that record it read back unchanged.
    KelProjectSection guiState;
    guiState.mLabel = QString::fromStdString(kGuiState);
    guiState.mClear = [] {};
    guiState.mRead = [](orvane::TokenReader& reader) {
        reader.ReadBegin(kGuiState);
        reader.ReadEnd(kGuiState);
    };
    guiState.mWrite = [](orvane::TokenWriter& writer) {
        writer.WriteBegin(kGuiState);
        writer.WriteEnd(kGuiState);
    };
    guiState.mNewLine = false;
    mProjectFile.Add(guiState);
}

void KelProjectBrowser::Modified(bool on)
{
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
}

void KelProjectBrowser::ChildModified(bool changed)
{
    if (changed)
        Modified(true);
}

// The interpreter was reset from the console: the workspace's Lua access goes in again.
void KelProjectBrowser::LuaReset()
{
    mpVariablePool->LuaInstall();
}

void KelProjectBrowser::StatusBarMessage(const QString& message, int time)
{
    statusBar()->showMessage(message, time);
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

QString KelProjectBrowser::ProjectBaseName() const
{
    return QFileInfo(mCurrentFile).baseName();
}

void KelProjectBrowser::About()
{
    MokMessage box;
    box.mTitle = QStringLiteral("About Kelnora");
    box.mText = QStringLiteral("<p><b>Kelnora</b> &mdash; modelling, scripting and simulation of "
                               "discrete event systems</p>");
    box.mInformative =
        QStringLiteral("<p><b>Version:</b> %1 with %2 plug-ins</p> <p><b>Configuration:</b> %3</p> "
                       "<p><b>MokPlugIns:</b> %4</p> <p><b>Credits:</b> %5</p>")
            .arg(MokStyle::QStrFromStr(orvane::VersionString()),
                 MokStyle::QStrFromStr(orvane::PluginsString()), MokStyle::mConfigName,
                 MokStyle::PluginsString(), MokStyle::QStrFromStr(orvane::ContributorsString()));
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

bool KelProjectBrowser::event(QEvent* event)
{
    if (event->type() == QEvent::WhatsThisClicked)
        KelShowDocumentation(static_cast<QWhatsThisClickedEvent*>(event)->href());
    return QMainWindow::event(event);
}
