#include "kelstartup.h"
#include "kelcommandline.h"
#include "kelprojectbrowser.h"

#include "lua/extensionpool.h"
#include "lua/wspconsole.h"
#include "lua/wspextensionmanager.h"
#include "lua/wspluatrust.h"
#include "script/scroperation.h"
#include "simulator/simconditionseteditor.h"
#include "workspace/wspitemwindow.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luapackage.h"
#include "luaorvane/luastate.h"
#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokorvanelogger.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokworkerwait.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

const char* const kTestVariable = "KELNORA_TEST_QUIT_AFTER_START";
const char* const kTestSaveAsVariable = "KELNORA_TEST_SAVE_AS_AND_QUIT";
const char* const kTestDrawVariable = "KELNORA_TEST_DRAW_AND_QUIT";
const char* const kTestWaitVariable = "KELNORA_TEST_SAVE_ON_INPUT";
const char* const kTestChunkVariable = "KELNORA_TEST_CONSOLE_CHUNK";
const QString kTitle = QStringLiteral("Kelnora");
const QString kReinstall =
    QStringLiteral("<p>%1</p><p><b>Re-installation of Kelnora may fix this issue.</b></p>");

// Answers every box with its escape button and tells standard error what it said, so that
// an end-to-end run without a user still ends.
class EscapePrompt : public MokPrompt {
public:
    int Message(const MokMessage& message) override
    {
        std::fprintf(stderr, "kelnora box: %s %s\n", qPrintable(message.mText),
                     qPrintable(message.mInformative));
        return message.mEscape;
    }
    QStringList Files(const MokFileRequest&) override { return {}; }
    int Dialog(QDialog& dialog) override
    {
        std::fprintf(stderr, "kelnora dialog: %s\n", qPrintable(dialog.windowTitle()));
        return QDialog::Rejected;
    }
};

// Start-up's progress: debug lines, no warnings.
void Trace(const QString& text)
{
    orvane::Debug(MokStyle::StrFromQStr(text));
}

// The boxes show rich text, and core messages quote token markers such as <Registry>:
// escaped, they show as they are instead of vanishing as unknown tags.
QString Details(const orvane::Exception& exception)
{
    return QStringLiteral("Details: ") + MokStyle::QStrFromStr(exception.Message()).toHtmlEscaped();
}

// A modal information box titled "Kelnora"; returns the index of the chosen button.
int Box(const QString& text, const QString& informative, const QStringList& buttons,
        const QList<QMessageBox::ButtonRole>& roles, int escape, int defaultButton = -1)
{
    MokMessage message;
    message.mIcon = QMessageBox::Information;
    message.mTitle = kTitle;
    message.mText = text;
    message.mInformative = informative;
    message.mButtons = buttons;
    message.mRoles = roles;
    message.mEscape = escape;
    message.mDefault = defaultButton;
    return MokPrompt::G()->Message(message);
}

void OkBox(const QString& text, const QString& informative)
{
    Box(text, informative, QStringList(QStringLiteral("Ok")), {QMessageBox::AcceptRole}, 0);
}

// Runs a loading step; an orvane::Exception from it goes to onError and gives false.
template <class Step, class OnError>
bool Guarded(Step step, OnError onError)
{
    try {
        step();
        return true;
    } catch (const orvane::Exception& exception) {
        onError(exception);
        return false;
    }
}

// The script operations' state type, under "OperationState" only: a state set in an
// operation's worker is announced by the operation in the GUI thread, never queued.
void RegisterOperationState()
{
    qRegisterMetaType<ScrOperation::OperationState>("OperationState");
}

// Presses every "Draw Graph" button that shows, as a user who wants to see a large graph,
// and closes the main window after the given time.
void DrawAndQuit(QWidget* browser, int milliseconds)
{
    int pressed = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->isVisible() && QString(button->text()).remove('&') == QLatin1String("Draw Graph")) {
            button->click();
            ++pressed;
        }
    }
    std::fprintf(stderr, "kelnora test: drawing %d graphs\n", pressed);
    QTimer::singleShot(milliseconds, browser, [browser] {
        std::fprintf(stderr, "kelnora test: quitting\n");
        browser->close();
    });
}

// What the end-to-end runs do once a busy box says that its code cannot be stopped.
std::function<void()> gWhenStuck;

// Answers the busy boxes of Lua code as EscapePrompt answers the others: Cancel, once one
// shows; once one says that its code cannot be stopped, its "Exit" where it offers one,
// else gWhenStuck.
void CancelBusyBoxes()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->text() != QLatin1String("Running Lua code ..."))
                continue;
            if (!box->property("kelnoraTestCancelled").toBool()) {
                box->setProperty("kelnoraTestCancelled", true);
                std::fprintf(stderr, "kelnora box: %s (Cancel)\n", qPrintable(box->text()));
                box->button(QMessageBox::Cancel)->click();
                continue;
            }
            if (!box->informativeText().contains(MokUnstoppableText()) || box->property("kelnoraTestStuck").toBool())
                continue;
            box->setProperty("kelnoraTestStuck", true);
            std::fprintf(stderr, "kelnora box: %s\n", qPrintable(box->informativeText()));
            for (QAbstractButton* button : box->buttons())
                if (QString(button->text()).remove('&') == QLatin1String("Exit")) {
                    std::fprintf(stderr, "kelnora test: Exit\n");
                    button->click();
                }
            if (gWhenStuck)
                gWhenStuck();
        }
    });
    timer->start(50);
}

// The windows that the start showed, the active one marked, as the event loop first runs.
void ReportShownWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            std::fprintf(stderr, "kelnora test: shown %s%s\n", qPrintable(widget->windowTitle()),
                         widget->isActiveWindow() ? " (active)" : "");
}

} // namespace

const char* const KelStartup::msLoadingKey = "loadingLuaExtensions";

KelStartup::KelStartup(const QString& applicationDirectory) : mDirectory(applicationDirectory)
{
}

KelStartup::~KelStartup() = default;

QString KelStartup::DefaultConfigFile() const
{
    return mDirectory + QStringLiteral("/mokconfig.txt");
}

QString KelStartup::AppFile(const QString& name) const
{
    return mDirectory + QDir::separator() + name;
}

int KelStartup::Run(const QStringList& arguments)
{
    const KelCommandLine commandLine = KelCommandLine::Parse(arguments, DefaultConfigFile());
    if (!commandLine.mValid) {
        std::fprintf(stdout, "%s\n", KelCommandLine::msUsage);
        std::fflush(stdout);
        return 1;
    }
    if (qEnvironmentVariableIsSet(kTestVariable) || qEnvironmentVariableIsSet(kTestSaveAsVariable) ||
        qEnvironmentVariableIsSet(kTestDrawVariable)) {
        static EscapePrompt escapePrompt;
        MokPrompt::Install(&escapePrompt);
        CancelBusyBoxes();
    }
    if (!Load(commandLine))
        return 1;
    return commandLine.mExtensionMode ? RunExtensionManager() : RunNormal(commandLine);
}

bool KelStartup::Load(const KelCommandLine& commandLine)
{
    QCoreApplication::addLibraryPath(AppFile(QStringLiteral("plugins")));
    QCoreApplication::setApplicationName(QStringLiteral("Kelnora"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelnora.org"));
    MokStyle::Initialise();
    const QString config = commandLine.mConfigFile.isEmpty() ? DefaultConfigFile() : commandLine.mConfigFile;
    const bool extensionMode = commandLine.mExtensionMode;
    const bool loaded = ReadConfig(config) && Disclaimer() && LoadRegistry() && LoadOlx(extensionMode) &&
                        ResetLua(extensionMode);
    mLoadingNote.reset();
    return loaded && InitialiseRegistries();
}

bool KelStartup::ReadConfig(const QString& fileName)
{
    return Guarded(
        [&] {
            Trace(QStringLiteral("Kelnora: loading config file ") + fileName);
            MokStyle::ReadFile(fileName);
        },
        [](const orvane::Exception& e) {
            OkBox(QStringLiteral("<p><b>Error while loading config-file</b></p>"), kReinstall.arg(Details(e)));
        });
}

bool KelStartup::Disclaimer()
{
    const QString key = QStringLiteral("disclaimer2");
    const QString dontShow = QStringLiteral("dontShowDisclaimer");
    QSettings settings;
    if (settings.value(key).toString() == dontShow)
        return true;
    const int choice = Box(
        QStringLiteral("<p><b>This software is provided as a developer preview.</b></p>"
                       "<p><b>Do you want to proceed?</b></p>"),
        QStringLiteral("<p>This software should be functional, however, it may not always behave "
                       "well. Don't trust undo/ redo/ autosave etc. </p><p> %1 </p>")
            .arg(MokStyle::mLicenseText),
        {QStringLiteral("No"), QStringLiteral("Yes, dont ask again"), QStringLiteral("Yes")},
        {QMessageBox::NoRole, QMessageBox::YesRole, QMessageBox::YesRole}, 0);
    if (choice == 1)
        settings.setValue(key, dontShow);
    return choice == 1 || choice == 2;
}

bool KelStartup::LoadRegistry()
{
    const QString fileName = AppFile(QStringLiteral("liborvane.rti"));
    return Guarded(
        [&] {
            Trace(QStringLiteral("Kelnora: loading rti file ") + fileName);
            orvane::LoadRegistry(MokStyle::LfnFromQStr(fileName));
        },
        [](const orvane::Exception& e) {
            OkBox(QStringLiteral("<p><b>Error while loading RTI-file</b></p>"), kReinstall.arg(Details(e)));
        });
}

bool KelStartup::LoadOlx(bool extensionMode)
{
    const QString name = QStringLiteral("luaorvane.olx");
    mOlxFile = AppFile(name);
    Trace(QStringLiteral("Kelnora: testing for olx file ") + mOlxFile);
    if (!QFileInfo::exists(mOlxFile)) {
        mOlxFile = AppFile(QStringLiteral("..") + QDir::separator() + QStringLiteral("bin") +
                           QDir::separator() + name);
        Trace(QStringLiteral("Kelnora: testing for olx file ") + mOlxFile);
    }
    if (!QFileInfo::exists(mOlxFile))
        return true;
    // The same file as it was then: a new one (Apply wrote it) loads without a question.
    const QFileInfo file(mOlxFile);
    const QString note = file.absoluteFilePath() + QStringLiteral("\n") +
                         QString::number(file.lastModified().toMSecsSinceEpoch()) + QStringLiteral(" ") +
                         QString::number(file.size());
    if (!LoadLeftOlx(extensionMode, note))
        return true;
    mLoadingNote = std::make_unique<WspLuaRunNote>(msLoadingKey, note);
    bool without = false;
    return Guarded(
               [&] {
                   Trace(QStringLiteral("Kelnora: loading olx file ") + mOlxFile);
                   orvane::LuaFunctionDefinition::Register(MokStyle::LfnFromQStr(mOlxFile));
                   mOlxRegistered = true;
               },
               [&](const orvane::Exception& e) {
                   without = OlxErrorBox(QStringLiteral("<p><b>Error while loading Lua-extensions</b></p>"), e, true);
               }) ||
           without || extensionMode;
}

bool KelStartup::LoadLeftOlx(bool extensionMode, const QString& note)
{
    if (extensionMode) {
        const QString reason = MokStyle::QStrFromStr(ExtensionPool::LoadInChild(MokStyle::LfnFromQStr(mOlxFile)));
        if (reason.isEmpty())
            return true;
        OkBox(QStringLiteral("<p><b>The Lua extensions were not loaded</b></p>"),
              QStringLiteral("<p>The compiled extension file %1 does not load: %2</p><p>The extension manager "
                             "opens without it: disable or remove the package at fault and press Apply.</p>")
                  .arg(mOlxFile.toHtmlEscaped(), reason.toHtmlEscaped()));
        return false;
    }
    if (WspLuaRunNote::Left(msLoadingKey) != note)
        return true;
    const int choice = Box(
        QStringLiteral("<p><b>The last start did not finish loading the Lua extensions</b></p>"),
        QStringLiteral("<p>Loading the compiled extension file %1 never ended: a package in it may loop or hang "
                       "while it loads.</p><p>Start without extensions this time, then run <i>kelnora -x</i>: "
                       "the extension manager opens, where you disable or remove that package and press Apply. "
                       "Or delete the file. Or try again.</p>")
            .arg(mOlxFile.toHtmlEscaped()),
        {QStringLiteral("Start Without Extensions"), QStringLiteral("Try Again")},
        {QMessageBox::AcceptRole, QMessageBox::RejectRole}, 0);
    if (choice == 0)
        Trace(QStringLiteral("Kelnora: starting without olx file ") + mOlxFile);
    return choice != 0;
}

bool KelStartup::ResetLua(bool extensionMode)
{
    const auto reset = [] {
        Trace(QStringLiteral("Kelnora: installing lua functions"));
        orvane::LuaState::G()->Reset();
        // As the extension manager refuses such a package: a compiled file written before
        // it did, or by hand.
        const std::string poisoned = orvane::LuaPackage::Poisoned(*orvane::LuaState::G());
        if (!poisoned.empty())
            throw orvane::Exception("KelStartup",
                                    "the Lua extensions leave the interpreter unusable: " + poisoned, 49);
    };
    const QString text = QStringLiteral("<p><b>Error while installing Lua-extensions</b></p>");
    bool without = false;
    if (Guarded(reset, [&](const orvane::Exception& e) { without = OlxErrorBox(text, e, mOlxRegistered); }))
        return true;
    // Without the extensions' functions nothing but the interpreter itself can fail.
    if (without)
        return Guarded(reset, [&](const orvane::Exception& e) { OlxErrorBox(text, e, false); }) || extensionMode;
    return extensionMode;
}

bool KelStartup::InitialiseRegistries()
{
    const auto onError = [](const orvane::Exception& e) {
        OkBox(QStringLiteral("<p><b>Error while loading mokrel-plug-ins</b></p>"), kReinstall.arg(Details(e)));
    };
    return Guarded(
               [] {
                   MokTypeRegistry::Initialise();
                   SimConditionSetEditor::Register();
               },
               onError) &&
           Guarded([] { MokFunctionRegistry::Initialise(); }, onError);
}

bool KelStartup::OlxErrorBox(const QString& text, const orvane::Exception& exception, bool offerStart)
{
    QString informative = QStringLiteral("<p>%1</p>").arg(Details(exception));
    QStringList buttons{QStringLiteral("Yes"), QStringLiteral("No")};
    QList<QMessageBox::ButtonRole> roles{QMessageBox::YesRole, QMessageBox::NoRole};
    if (offerStart) {
        informative += QStringLiteral("<p>Start without extensions this time, then run <i>kelnora -x</i>: the "
                                      "extension manager opens, where you disable or remove the package at fault "
                                      "and press Apply.</p>");
        buttons << QStringLiteral("Start Without Extensions");
        roles << QMessageBox::AcceptRole;
    }
    const QString file = QFileInfo(mOlxFile).fileName();
    informative += QStringLiteral("<p>Yes and No end Kelnora now: Yes first renames the file to %1_deleted, so "
                                  "that the next start goes without it; No leaves it as it is.</p>")
                       .arg(file);
    informative += QStringLiteral("<p><b>Delete compiled extension file %1?</b></p>").arg(file);
    // Return starts the program where it can start; it never deletes a file.
    const int choice = Box(text, informative, buttons, roles, 1, offerStart ? 2 : 1);
    if (choice == 2) {
        // What the file registered before its functions failed to install goes with it.
        orvane::LuaFunctionDefinition::Unregister();
        Trace(QStringLiteral("Kelnora: starting without olx file ") + mOlxFile);
        return true;
    }
    // The box may come after a failed reset when no extension file exists at all: then
    // there is nothing to move, and an earlier "_deleted" file stays as it is.
    if (choice != 0 || !QFileInfo::exists(mOlxFile))
        return false;
    const QString deleted = mOlxFile + QStringLiteral("_deleted");
    QFile::remove(deleted);
    QFile::rename(mOlxFile, deleted);
    return false;
}

void KelStartup::FatalErrorBox(const orvane::Exception& exception)
{
    OkBox(QStringLiteral("<p><b>libORVANE/Kelnora Exception</b></p>"),
          QStringLiteral("<p>%1</p><p><b>This indicates a fatal error. Sorry.</b></p>").arg(Details(exception)));
}

int KelStartup::RunNormal(const KelCommandLine& commandLine)
{
    RegisterOperationState();
    const QString directory = QDir::currentPath();
    auto* browser = new KelProjectBrowser;
    if (!commandLine.mProjectFile.isEmpty())
        browser->LoadProject(commandLine.mProjectFile);
    browser->show();
    // A chunk runs first; what the other variables ask for follows once it is stuck.
    const QString chunk = qEnvironmentVariable(kTestChunkVariable);
    if (!chunk.isEmpty()) {
        WspConsole* console = browser->Console();
        QTimer::singleShot(0, console, [console, chunk] { console->ConsoleWidget()->Execute(chunk); });
    }
    const auto quit = [&chunk, browser](const std::function<void()>& action) {
        if (chunk.isEmpty())
            QTimer::singleShot(0, browser, action);
        else
            gWhenStuck = action;
    };
    const QString saveAs = qEnvironmentVariable(kTestSaveAsVariable);
    if (!saveAs.isEmpty()) {
        const auto saveAndQuit = [browser, saveAs] {
            browser->SaveProject(saveAs);
            browser->close();
        };
        if (qEnvironmentVariableIsSet(kTestWaitVariable)) {
            auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, browser);
            QObject::connect(input, &QSocketNotifier::activated, browser, [input, saveAndQuit] {
                input->setEnabled(false);
                saveAndQuit();
            });
            std::fprintf(stderr, "kelnora test: waiting\n");
        } else {
            quit(saveAndQuit);
        }
    } else if (qEnvironmentVariableIsSet(kTestDrawVariable)) {
        QTimer::singleShot(0, browser, [browser] { DrawAndQuit(browser, qEnvironmentVariableIntValue(kTestDrawVariable)); });
    } else if (qEnvironmentVariableIsSet(kTestVariable)) {
        quit([browser] {
            ReportShownWindows();
            browser->close();
        });
    }
    const int result = QCoreApplication::exec();
    MokOrvaneLogger::Destruct();
    QDir::setCurrent(directory);
    return result;
}

// The console and the extension manager without main window; a project named on the command
// line is not loaded. The run ends when both windows are closed.
int KelStartup::RunExtensionManager()
{
    auto* console = new WspConsole;
    auto* consoleWindow = new WspItemWindow(console);
    auto* manager = new WspExtensionManager;
    auto* managerWindow = new WspItemWindow(manager);
    console->ConsoleWidget()->BufferSize(10000);
    consoleWindow->show();
    // Beside the console, not over it.
    managerWindow->Place(consoleWindow, 1);
    managerWindow->show();
    // Lua code that Cancel could not stop never returns to the wait that runs the event
    // loop now: once both windows are closed the program ends here, as the main window's
    // close does. Queued: the check runs once the closing window is hidden.
    const QPointer<QWidget> windows[] = {consoleWindow, managerWindow};
    const auto endIfClosedWhileWaiting = [windows] {
        for (const QPointer<QWidget>& window : windows)
            if (window && !window->isHidden())
                return;
        if (MokWorkerWaits())
            MokEndProgramNow();
    };
    for (const QPointer<QWidget>& window : windows)
        QObject::connect(window->windowHandle(), &QWindow::visibleChanged, qApp, [endIfClosedWhileWaiting](bool visible) {
            if (!visible)
                QTimer::singleShot(0, qApp, endIfClosedWhileWaiting);
        });
    const QString chunk = qEnvironmentVariable(kTestChunkVariable);
    if (!chunk.isEmpty()) {
        QTimer::singleShot(0, console, [console, chunk] { console->ConsoleWidget()->Execute(chunk); });
        gWhenStuck = &QApplication::closeAllWindows;
    } else if (qEnvironmentVariableIsSet(kTestVariable)) {
        QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
    }
    const int result = QCoreApplication::exec();
    MokOrvaneLogger::Destruct();
    // The closed windows delete themselves later; they still host the console's widget and
    // show the manager's pool.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete manager;
    delete console;
    return result;
}
