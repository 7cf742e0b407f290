#include "kelprojectcontroller.h"
#include "kelprojectbrowser.h"
#include "kelwindowstate.h"

#include "gui/kelsettings.h"
#include "gui/kelwaitcursor.h"
#include "lua/wspfunctionpool.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "script/scrprogwidget.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspexternalsavedialog.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/regularfile.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>

const char* const KelProjectController::msRecentFiles = "recentFileList";
const char* const KelProjectController::msGeometry = "geometry:browser:";
const char* const KelProjectController::msFileDialog = "stateFileDialog";

namespace {

const QString kTitle = QStringLiteral("Kelnora");

MokFileRequest ProjectFileRequest(const QString& title)
{
    MokFileRequest request;
    request.mTitle = title;
    request.mFilters = QStringList{QStringLiteral("Kelnora-Project-Files (*.pro)"), QStringLiteral("Any File (*.*)")};
    request.mDefaultSuffix = QStringLiteral("pro");
    request.mSettingsKey = QString::fromLatin1(KelProjectController::msFileDialog);
    return request;
}

// Save, Discard or Cancel: 0, 1 or 2.
int AskSaveDiscardCancel(QMessageBox::Icon icon, const QString& text, const QString& informative, int defaultButton)
{
    MokMessage question;
    question.mIcon = icon;
    question.mTitle = kTitle;
    question.mText = text;
    question.mInformative = informative;
    question.mButtons = QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")};
    question.mRoles = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    question.mDefault = defaultButton;
    question.mEscape = 2;
    return MokPrompt::Ask(question);
}

// Relative file names that users type resolve against the project's directory.
void SetWorkingDirectory(const QString& projectFile, const char* warning)
{
    if (!QDir::setCurrent(QFileInfo(projectFile).absolutePath()))
        orvane::Warning(warning);
}

} // namespace

KelProjectController::KelProjectController(KelProjectBrowser* browser)
    : QObject(browser), mpBrowser(browser), mpWatcher(new QFileSystemWatcher(this))
{
    CreateSections();
    SetCurrentFile(QString());
    connect(mpWatcher, &QFileSystemWatcher::fileChanged, this, [this] {
        CheckProjectOnDisk();
        WatchCurrentFile();
    });
}

// A file replaced by a rename leaves the watcher: it takes the current file up again.
void KelProjectController::WatchCurrentFile()
{
    if (!mpWatcher->files().isEmpty())
        mpWatcher->removePaths(mpWatcher->files());
    if (!mCurrentFile.isEmpty() && QFileInfo::exists(mCurrentFile))
        mpWatcher->addPath(mCurrentFile);
}

void KelProjectController::CheckProjectOnDisk()
{
    if (mCurrentFile.isEmpty() || mpBrowser->Modified() || !mProjectStamp.ChangedSince(mCurrentFile))
        return;
    mpBrowser->Modified(true);
    mpBrowser->StatusBarMessage(QStringLiteral("%1 was changed on disk by another program: the project is unsaved")
                                    .arg(KelProjectBrowser::StrippedName(mCurrentFile)));
}

QString KelProjectController::DiscardedLinkedItems() const
{
    QStringList entries;
    for (WspPool* pool : {static_cast<WspPool*>(mpBrowser->VariablePool()), static_cast<WspPool*>(mpBrowser->FunctionPool())})
        for (WspItem* item : pool->Items())
            if (item->HasFile() && item->Modified())
                entries << QStringLiteral("<li>%1 (file \"%2\")</li>")
                               .arg(item->Name().toHtmlEscaped(), item->Filename().toHtmlEscaped());
    if (entries.isEmpty())
        return QString();
    return QStringLiteral("<p>Discard also drops the unsaved changes of these linked items, which their files do "
                          "not hold:</p><ul>%1</ul>")
        .arg(entries.join(QString()));
}

void KelProjectController::CreateSections()
{
    mProjectFile.Add(PoolSection(mpBrowser->VariablePool()));
    mProjectFile.Add(PoolSection(mpBrowser->FunctionPool()));

    // Sections of components that are not part of this program yet: kept as read and
    // written back in their places, until their owners take them over. The window state
    // ("GuiState") is always written.
    for (const char* label : {"Script", "Simulator", "GuiState"}) {
        KelProjectSection kept;
        kept.mLabel = QString::fromLatin1(label);
        const bool windowState = kept.mLabel == "GuiState";
        kept.mNewLine = !windowState;
        kept.mAlways = windowState;
        mProjectFile.Add(kept);
    }

    // The script takes over its placeholder, in its place.
    KelProjectSection scriptSection = OwnerSection(QStringLiteral("Script"), mpBrowser->ScriptBrowser());
    ScrProgram* program = mpBrowser->ScriptBrowser()->ProgWidget()->Program();
    scriptSection.mNotes = [program] { return program->ReadNotes(); };
    scriptSection.mKeptTokens = [program] { return program->KeptTokens(); };
    mProjectFile.Add(scriptSection);

    // The simulator takes over its placeholder, in its place.
    KelProjectBrowser* browser = mpBrowser;
    KelProjectSection simulatorSection;
    simulatorSection.mLabel = QStringLiteral("Simulator");
    simulatorSection.mClear = [browser] { browser->Simulator()->Clear(); };
    simulatorSection.mRead = [browser](orvane::TokenReader& reader) { browser->Simulator()->Read(reader); };
    simulatorSection.mWrite = [browser](orvane::TokenWriter& writer) { browser->Simulator()->Write(writer); };
    simulatorSection.mNotes = [browser] { return browser->Simulator()->ReadNotes(); };
    simulatorSection.mKeptTokens = [browser] { return WspKeptTokens(browser->Simulator()->ReadNotes()); };
    mProjectFile.Add(simulatorSection);

    // Which of the simulator's own windows are open; they open while the file is read.
    KelProjectSection windowSection;
    windowSection.mLabel = QStringLiteral("GuiState");
    windowSection.mNewLine = false;
    KelWindowState* state = &mWindowState;
    windowSection.mClear = [state] { state->Clear(); };
    windowSection.mRead = [browser, state](orvane::TokenReader& reader) {
        state->Read(reader);
        if (state->mTrace)
            browser->ShowTrace(true);
        if (state->mStatistics)
            browser->ShowStatistics(true);
    };
    windowSection.mWrite = [browser, state](orvane::TokenWriter& writer) {
        state->mTrace = KelProjectBrowser::FindItemWindow(browser->Simulator()->Trace()->Id()) != nullptr;
        state->mStatistics = KelProjectBrowser::FindItemWindow(browser->Simulator()->Statistics()->Id()) != nullptr;
        state->Write(writer);
    };
    windowSection.mNotes = [state] { return state->ReadNotes(); };
    windowSection.mKeptTokens = [state] { return WspKeptTokens(state->ReadNotes()); };
    mProjectFile.Add(windowSection);
}

QString KelProjectController::ProjectBaseName() const
{
    return QFileInfo(mCurrentFile).baseName();
}

QStringList KelProjectController::RecentFiles()
{
    return QSettings().value(msRecentFiles).toStringList().mid(0, msMaxRecentFiles);
}

void KelProjectController::SetCurrentFile(const QString& fileName)
{
    mCurrentFile = fileName;
    if (fileName.isEmpty()) {
        mpBrowser->setWindowTitle(kTitle + QStringLiteral("[*]"));
        WatchCurrentFile();
        return;
    }
    mpBrowser->setWindowTitle(QStringLiteral("%1[*] - %2").arg(KelProjectBrowser::StrippedName(fileName), kTitle));
    QStringList files = QSettings().value(msRecentFiles).toStringList();
    files.removeAll(fileName);
    files.prepend(fileName);
    while (files.size() > msMaxRecentFiles)
        files.removeLast();
    // Opening the most recent project again changes nothing to write back.
    KelStoreSetting(msRecentFiles, files);
    WatchCurrentFile();
}

void KelProjectController::StoreGeometry()
{
    KelStoreSetting(msGeometry + KelProjectBrowser::StrippedName(mCurrentFile), mpBrowser->saveGeometry());
}

void KelProjectController::LoadProject(const QString& name)
{
    const QString fileName = QFileInfo(name).absoluteFilePath();
    mpBrowser->StatusBarMessage(QStringLiteral("Loading project ..."));
    WspFunctionPool* functions = mpBrowser->FunctionPool();
    mLoading = true;
    functions->OfferExit(true);
    const auto loaded = qScopeGuard([this, functions] {
        mLoading = false;
        functions->OfferExit(false);
    });
    QString error;
    // The question about the project's code comes once the file has been read whole: a
    // file refused further on asks nothing, and none of its code runs.
    functions->HoldLuaInstall(true);
    WspVariablePool* variables = mpBrowser->VariablePool();
    variables->HoldLuaInstall(true);
    {
        KelWaitCursor wait;
        try {
            mProjectFile.Read(fileName);
            mProjectStamp.Take(fileName);
        } catch (const orvane::Exception& exception) {
            error = MokStyle::QStrFromStr(exception.Message());
            if (error.isEmpty())
                error = QStringLiteral("(token mismatch)");
        }
    }
    // The functions' code may use the table workspace: it goes in first.
    variables->HoldLuaInstall(false);
    const bool installWaited = functions->HoldLuaInstall(false);
    if (!error.isNull()) {
        // Nothing of the previous project is left, and it must not be overwritten by
        // this empty one: the project becomes untitled.
        mProjectFile.Clear();
        mProjectStamp.Clear();
        SetCurrentFile(QString());
        mpBrowser->Modified(false);
        MokPrompt::Warning(kTitle, QStringLiteral("Cannot read file %1").arg(fileName),
                           QStringLiteral("libORVANE Error: ") + error);
        return;
    }
    // What a component reported while its section was read stays beside the end of the load
    // instead of vanishing under it.
    const QString reported = mpBrowser->statusBar()->currentMessage();
    // A variable's record kept anywhere in the file holds its name: an operation that bound
    // it before the record was met made an empty variable of that name, which goes again.
    const bool keptNames = variables->KeepNames(mProjectFile.KeptTokens());
    if (installWaited || keptNames)
        mpBrowser->ScriptProgram()->Initialize();
    const QString done = reported == QLatin1String("Loading project ...") || reported.isEmpty()
                             ? QStringLiteral("Loading: done")
                             : QStringLiteral("Loading: done; ") + reported;
    SetCurrentFile(QFileInfo(fileName).canonicalFilePath());
    mpBrowser->StatusBarMessage(QStringLiteral("Loading variables ..."));
    mpBrowser->VariablePool()->LoadAll();
    mpBrowser->StatusBarMessage(done, 5000);
    mpBrowser->Modified(false);
    mpBrowser->ShowVariables(true);
    // Over the item windows that the project opened: they are shown already, and letting
    // the event loop run here would only paint them before the main window appears.
    mpBrowser->RaiseBrowser();
    mpBrowser->restoreGeometry(
        QSettings().value(msGeometry + KelProjectBrowser::StrippedName(mCurrentFile)).toByteArray());
    SetWorkingDirectory(fileName, "KelProjectBrowser::LoadProject(...): failed to set working dir");
    ReportNotRead(fileName);
}

// Once an open is done, after any question about the project's code: what of the file was
// not taken in, and what a save does with it.
void KelProjectController::ReportNotRead(const QString& fileName)
{
    QStringList lines;
    for (const WspReadNote& note : mProjectFile.Notes())
        lines.append(note.Text());
    WspVariablePool* pool = mpBrowser->VariablePool();
    for (WspItem* item : pool->Items()) {
        WspReadNote note;
        note.mKind = QStringLiteral("variable");
        note.mName = item->Name();
        note.mLine = pool->RecordLine(item->Name());
        const QString file = item->Filename();
        // Read with damage, the file is named as a record of the project would be.
        for (const QString& part : item->LoadNotes()) {
            note.mOutcome = QStringLiteral("its linked file \"%1\" is not read as it stands at %2; the file is kept "
                                           "as it is until the variable is saved to it")
                                .arg(file, part);
            lines.append(note.Text());
        }
        if (!item->LoadFailed())
            continue;
        // Why, without the file's name once more: "not a regular file (it is a FIFO)".
        QString reason = item->LoadError();
        const int named = reason.indexOf(file + QStringLiteral(": "));
        if (named >= 0)
            reason = reason.mid(named + file.size() + 2);
        note.mOutcome = orvane::FileMissing(MokStyle::LfnFromQStr(file))
                            ? QStringLiteral("its linked file \"%1\" is missing; a save does not make it anew").arg(file)
                            : QStringLiteral("its linked file \"%1\" failed to load: %2; a save keeps that file as it is")
                                  .arg(file, reason);
        lines.append(note.Text());
    }
    if (lines.isEmpty())
        return;
    MokPrompt::Warning(kTitle, QStringLiteral("Parts of %1 were not read").arg(fileName), lines.join('\n'));
}

int KelProjectController::SaveProject(const QString& name)
{
    // Saving changes the working directory: a relative name would name another file then.
    const QString fileName = QFileInfo(name).absoluteFilePath();
    mpBrowser->StatusBarMessage(QStringLiteral("Saving project ..."));
    // Asked first, so that keeping the file writes nothing at all.
    if (mProjectStamp.ChangedSince(fileName) &&
        !KelAskOverwriteChanged(fileName, QStringLiteral("cancel this save"))) {
        mpBrowser->StatusBarMessage(QStringLiteral("Saving project ... canceled/failed."), 5000);
        return 2;
    }
    // Relative links of variables resolve against the project's directory; a save that
    // does not happen leaves them resolving against the project they belong to.
    WspVariablePool* pool = mpBrowser->VariablePool();
    const QString previousDir = pool->FileDir();
    pool->FileDir(QFileInfo(fileName).absolutePath());
    WspExternalSaveDialog externalSave(pool, mpBrowser);
    externalSave.DiscardButton(true);
    externalSave.Message(QStringLiteral("<b>Saving Project to file \"%1\"</b>").arg(fileName));
    if (externalSave.Run() == 0) {
        pool->FileDir(previousDir);
        mpBrowser->StatusBarMessage(QStringLiteral("Saving project ... canceled/failed."), 5000);
        return 2;
    }
    try {
        KelWaitCursor wait;
        mProjectFile.Write(fileName);
        mProjectStamp.Take(fileName);
    } catch (const orvane::Exception& exception) {
        pool->FileDir(previousDir);
        mpBrowser->StatusBarMessage(QStringLiteral("Saving project ... error in writing project file"), 5000);
        MokPrompt::Warning(kTitle, QStringLiteral("Cannot write file %1").arg(fileName),
                           QStringLiteral("libORVANE Error: ") + MokStyle::QStrFromStr(exception.Message()));
        return 2;
    }
    // A linked variable left unticked keeps its change, which its file does not hold yet:
    // it stays modified, and so does the project, so that the next save asks again.
    QList<WspItem*> unsaved;
    for (WspItem* item : pool->Items())
        if (item->HasFile() && item->Modified())
            unsaved << item;
    StoreGeometry();
    SetCurrentFile(fileName);
    mpBrowser->StatusBarMessage(QStringLiteral("Project saved"), 5000);
    mpBrowser->Modified(false);
    for (WspItem* item : unsaved)
        item->Modified(true);
    SetWorkingDirectory(fileName, "KelProjectBrowser::SaveProject(...): failed to set working dir");
    return 1;
}

void KelProjectController::New()
{
    CheckProjectOnDisk();
    // The same question as before an open or a quit.
    if (mpBrowser->Modified() && !MaybeSave())
        return;
    mProjectFile.Clear();
    mProjectStamp.Clear();
    SetCurrentFile(QString());
    WspVariablePool* pool = mpBrowser->VariablePool();
    pool->Insert(0);
    mpBrowser->Modified(false);
    mpBrowser->ShowVariables(true);
    // Shown like any window the user opened, so that a save keeps it open for the next open.
    pool->At(0)->ShowItem(true);
}

void KelProjectController::Open()
{
    CheckProjectOnDisk();
    if (mpBrowser->Modified() && !MaybeSave())
        return;
    const QString fileName = MokPrompt::OpenFileName(ProjectFileRequest(QStringLiteral("Open Project")));
    if (!fileName.isEmpty())
        LoadProject(fileName);
}

void KelProjectController::OpenRecentFile(const QString& fileName)
{
    CheckProjectOnDisk();
    if (mpBrowser->Modified() && !MaybeSave())
        return;
    LoadProject(fileName);
}

int KelProjectController::Save()
{
    if (mCurrentFile.isEmpty())
        return SaveAs();
    // Rewriting an unchanged project would only make another instance that has it open
    // find it changed on disk.
    if (!mpBrowser->Modified() && QFileInfo::exists(mCurrentFile)) {
        mpBrowser->StatusBarMessage(QStringLiteral("Nothing to save: the project is unchanged"), 5000);
        return 1;
    }
    return SaveProject(mCurrentFile);
}

int KelProjectController::SaveAs()
{
    const QString fileName = MokPrompt::SaveFileName(ProjectFileRequest(QStringLiteral("Save Project")));
    if (fileName.isEmpty())
        return 2;
    return SaveProject(fileName);
}

bool KelProjectController::MaybeSave()
{
    QString informative =
        mCurrentFile.isEmpty() ? QStringLiteral("<p>Do you want to save your changes?</p>")
                               : QStringLiteral("<p>Do you want to save your changes to \"%1\"?</p>").arg(mCurrentFile);
    informative += DiscardedLinkedItems();
    switch (AskSaveDiscardCancel(QMessageBox::Information,
                                 QStringLiteral("<p><b>The document has been modified.</b></p> "), informative, -1)) {
    case 0: return Save() != 2;
    case 1: mpBrowser->Modified(false); return true;
    default: return false;
    }
}

bool KelProjectController::MayClose()
{
    // A quit while the project's code at its open cannot be stopped: a project half read
    // holds nothing to save (the previous one was asked about before the open), and a save
    // would write part of it over the previous project's file.
    if (mLoading)
        return true;
    StoreGeometry();
    CheckProjectOnDisk();
    return !mpBrowser->Modified() || MaybeSave();
}
