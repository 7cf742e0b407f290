/*
 * Runs Qt Assistant as a child process for the program's help: it searches fixed or given paths
 * for the browser and the collection, registers the collection, and then launches the browser with
 * remote control enabled. showDocumentation starts the process when needed and strips command
 * separators from the requested page. It falls back to the introduction when the collection lacks
 * the page, then writes one setSource line to the process. Page lookup goes through a function
 * loaded from a separate module, so Qt Help is loaded only when a page is checked.
 */
#include "gui/kelassistant.h"

#include "mokrel/mokmodule.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QUrl>

#include <functional>

KelAssistant gKelAssistant;

const char* const KelAssistant::msNamespace = "org.kelnora.doc";
const char* const KelAssistant::msDefaultPage = "kelnora_intro.html";

namespace {

// Milliseconds allowed for the browser to start and for a command to be written; kEndWait is the
// short wait on quit.
const int kStartTimeout = 30000;
const int kEndWait = 100;

void Report(const QString& text)
{
    orvane::Debug("KelAssistant::startProcess: " + MokStyle::StrFromQStr(text));
}

// Returns the first candidate that passes fits, or else the none text, which then takes the path's
// place, so the failing start and the error box name what was missing.
QString FirstMatch(const QStringList& candidates, const std::function<bool(const QFileInfo&)>& fits,
                   const QString& none)
{
    for (const QString& candidate : candidates)
        if (fits(QFileInfo(candidate)))
            return candidate;
    return none;
}

// The page goes into a command line of the browser's remote control, which ends commands
// at line breaks and at ";": no page name may carry a second command.
QString CommandSafe(const QString& page)
{
    // Example: "intro.html;quit" becomes "intro.html%3Bquit", and a newline inside a name is
    // dropped.
    QString safe;
    for (const QChar c : page) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        if (c == ';')
            safe += "%3B";
        else
            safe += c;
    }
    return safe;
}

// The help collection's reader, from its module; null when the module is missing.
using CollectionHas = bool (*)(const QString& collection, const QUrl& url);

CollectionHas CollectionReader()
{
    try {
        // A static initialised once; if the module lookup throws, initialisation does not complete
        // and the next call tries again.
        static const auto reader =
            reinterpret_cast<CollectionHas>(MokModuleFunction("libkelhelpengine.so", "KelHelpCollectionHas"));
        return reader;
    } catch (const orvane::Exception& exception) {
        orvane::Debug("KelAssistant: " + exception.Message());
        return nullptr;
    }
}

} // namespace

KelAssistant::KelAssistant(const QStringList& browsers, const QStringList& collections)
    : mBrowsers(browsers), mCollections(collections)
{
}

KelAssistant::~KelAssistant()
{
    // The browser takes up to two seconds to save its state and close: asked to end, it
    // does so on its own, and the program's quit does not wait for it.
    if (mpProcess && mpProcess->state() == QProcess::Running) {
        mpProcess->terminate();
        mpProcess->waitForFinished(kEndWait);
    }
}

QStringList KelAssistant::BrowserCandidates()
{
    const QString app = QCoreApplication::applicationDirPath();
    const QString qt = QLibraryInfo::location(QLibraryInfo::BinariesPath);
    // Tried in order: beside the application, Qt's own binaries, the system, then the macOS bundle
    // and Windows layouts.
    return {app + "/../lib/assistant.bin",
            app + "/../bin/assistant",
            qt + "/assistant",
            "/usr/bin/assistant",
            qt + "/Assistant.app/Contents/MacOS/Assistant",
            app + "/Assistant",
            app + "\\assistant.exe"};
}

QStringList KelAssistant::CollectionCandidates()
{
    const QString app = QCoreApplication::applicationDirPath();
    return {app + "/../doc/kelnora.qhc",
            app + "/../doc/html/kelnora.qhc",
            app + "/../Resources/doc/kelnora_html/kelnora.qhc",
            app + "\\Doc\\kelnora.qhc"};
}

bool KelAssistant::startProcess()
{
    if (!mpProcess) {
        mpProcess = new QProcess;
        // Merged channels, so readAll below returns the browser's error output along with its
        // standard output.
        mpProcess->setProcessChannelMode(QProcess::MergedChannels);
    }
    if (mpProcess->state() == QProcess::Running)
        return true;

    // The search runs on every start, so a browser started again after the user closed it is
    // looked for anew.
    const QString browser = FirstMatch(mBrowsers.isEmpty() ? BrowserCandidates() : mBrowsers,
                                       [](const QFileInfo& f) { return f.isFile() && f.isExecutable(); },
                                       "cannot find help browser");
    Report("assistant at " + browser);
    // Kept for showDocumentation, which checks pages against the collection actually launched.
    const QString& collection = mCollection = FirstMatch(mCollections.isEmpty() ? CollectionCandidates() : mCollections,
                                          [](const QFileInfo& f) { return f.isFile() && f.isReadable(); },
                                          "cannot find helpcollection");
    Report("helpcollection at " + collection);

    Report("register");
    mpProcess->start(browser, {"-register", collection}, QIODevice::ReadWrite);
    mpProcess->waitForStarted(kStartTimeout);
    // Registration runs to completion, with no timeout, before the same QProcess launches the
    // browser.
    if (!mpProcess->waitForFinished(-1))
        Report("error at register: " + QString::fromLocal8Bit(mpProcess->readAll()));

    Report("launch");
    mpProcess->start(browser, {"-collectionFile", collection, "-enableRemoteControl"}, QIODevice::ReadWrite);
    if (mpProcess->waitForStarted(kStartTimeout)) {
        Report("up and running");
        return true;
    }
    // A browser that did not start within kStartTimeout gets a critical box with one Ok button,
    // and the request is dropped.
    MokMessage box;
    box.mIcon = QMessageBox::Critical;
    box.mTitle = "Kelnora Help";
    box.mText = QString("Unable to launch help browser (%1 for %2)").arg(browser, collection);
    box.mButtons = QStringList{"Ok"};
    box.mRoles = {QMessageBox::AcceptRole};
    box.mDefault = 0;
    box.mEscape = 0;
    MokPrompt::Ask(box);
    return false;
}

void KelAssistant::showDocumentation(const QString& page)
{
    if (!startProcess())
        return;
    QString notice;
    // The page is cleaned before the lookup, so the name checked is the name sent.
    const QString name = PageToShow(mCollection, CommandSafe(page), &notice);
    if (!notice.isEmpty())
        if (auto* window = qobject_cast<QMainWindow*>(QApplication::activeWindow()))
            window->statusBar()->showMessage(notice, 10000);
    const QString command = QString("setSource qthelp://%1/doc/%2\n").arg(msNamespace, name);
    mpProcess->write(command.toUtf8());
    mpProcess->waitForBytesWritten(kStartTimeout);
}

bool KelAssistant::PageExists(const QString& collection, const QString& page)
{
    // Opening a collection that is not there would create an empty one.
    if (!QFileInfo(collection).isFile())
        return false;
    // Null when the module could not be loaded, and the page then counts as missing.
    const CollectionHas has = CollectionReader();
    return has && has(collection, QUrl(QString("qthelp://%1/doc/%2").arg(msNamespace, page)));
}

QString KelAssistant::PageToShow(const QString& collection, const QString& page, QString* notice)
{
    if (page.isEmpty())
        return msDefaultPage;
    // The browser shows a blank page for one it lacks.
    const QString file = page.section('#', 0, 0);
    // Only the file part is looked up: "sim.html#start" checks "sim.html" but returns the full
    // page with its anchor.
    if (PageExists(collection, file))
        return page;
    // notice may be null for callers that want no message.
    if (notice)
        *notice = QString("No help page \"%1\": showing the introduction").arg(file);
    return msDefaultPage;
}

void KelShowDocumentation(const QString& page)
{
    // Forwards to the single global instance.
    gKelAssistant.showDocumentation(page);
}
