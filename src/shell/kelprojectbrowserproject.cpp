// Loading and saving the project file, and the project commands around them.
#include "kelprojectbrowser.h"

#include "workspace/wspexternalsavedialog.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

// Settings key under which SetCurrentFile keeps the list of recent project paths, newest first.
const char* const KelProjectBrowser::msRecentFiles = "recentFileList";
// Prefix of the settings key for the main window's geometry; StrippedName of the current file is
// appended, so StoreGeometry and LoadProject must agree on which file is current when they build
// the key.
const char* const KelProjectBrowser::msGeometry = "geometry:browser:";
// Passed to both file dialogs through ProjectFileRequest, so Open Project and Save Project use one
// settings key.
const char* const KelProjectBrowser::msFileDialog = "stateFileDialog";

namespace {

// Window title base and title of every prompt raised here.
const QString kTitle = QStringLiteral("Kelnora");

// Shows the wait cursor for the lifetime of the guard.
class WaitCursor {
public:
    // Copying is deleted so each override pushed here is restored exactly once, including when the
    // guarded code throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Shared by Open and SaveAs: project files are offered first, any file second, and "pro" is the
// default suffix.
MokFileRequest ProjectFileRequest(const QString& title)
{
    MokFileRequest request;
    request.mTitle = title;
    request.mFilters = QStringList{QStringLiteral("Kelnora-Project-Files (*.pro)"), QStringLiteral("Any File (*.*)")};
    request.mDefaultSuffix = QStringLiteral("pro");
    request.mSettingsKey = QString::fromLatin1(KelProjectBrowser::msFileDialog);
    return request;
}

// Save, Discard or Cancel: 0, 1 or 2.
int AskSaveDiscardCancel(QMessageBox::Icon icon, const QString& text, const QString& informative, int defaultButton)
{
    // The answer is the index into mButtons, and mEscape 2 makes Escape answer Cancel, which is
    // why callers treat 2 as "stop".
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
    // A failed change of directory only warns: the load or save that called it has already
    // succeeded and stays so.
    if (!QDir::setCurrent(QFileInfo(projectFile).absolutePath()))
        orvane::Warning(warning);
}

} // namespace

void KelProjectBrowser::SetCurrentFile(const QString& fileName)
{
    // The "[*]" in both titles is Qt's placeholder where the window-modified mark appears.
    mCurrentFile = fileName;
    // An untitled project leaves the recent list untouched.
    if (fileName.isEmpty()) {
        setWindowTitle(kTitle + QStringLiteral("[*]"));
        return;
    }
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(StrippedName(fileName), kTitle));
    QSettings settings;
    // Move to front without duplicates: with [a, b, c] and b opened, the list becomes [b, a, c],
    // then is cut to msMaxRecentFiles entries.
    QStringList files = settings.value(msRecentFiles).toStringList();
    files.removeAll(fileName);
    files.prepend(fileName);
    while (files.size() > msMaxRecentFiles)
        files.removeLast();
    settings.setValue(msRecentFiles, files);
}

void KelProjectBrowser::StoreGeometry()
{
    // Keyed by the current file, so callers must store before switching files, as SaveProject
    // does.
    QSettings().setValue(msGeometry + StrippedName(mCurrentFile), saveGeometry());
}

void KelProjectBrowser::LoadProject(const QString& name)
{
    // Made absolute so the error message and the canonical path below name the same file.
    const QString fileName = QFileInfo(name).absoluteFilePath();
    StatusBarMessage(QStringLiteral("Loading project ..."));
    QString error;
    {
        // The cursor guard ends before any prompt, so the warning appears with the normal cursor.
        WaitCursor wait;
        try {
            mProjectFile.Read(fileName);
        } catch (const orvane::Exception& exception) {
            error = MokStyle::QStrFromStr(exception.Message());
            // An exception without a message must still count as a failure, because the check
            // below tests for a null string.
            if (error.isEmpty())
                error = QStringLiteral("(token mismatch)");
        }
    }
    // isNull rather than isEmpty: error stays null only when Read did not throw.
    if (!error.isNull()) {
        // Nothing of the previous project is left, and it must not be overwritten by
        // this empty one: the project becomes untitled.
        mProjectFile.Clear();
        SetCurrentFile(QString());
        Modified(false);
        MokPrompt::Warning(kTitle, QStringLiteral("Cannot read file %1").arg(fileName),
                           QStringLiteral("libORVANE Error: ") + error);
        return;
    }
    // The canonical path resolves links and "..", so removeAll in SetCurrentFile finds the same
    // project reached by another path.
    SetCurrentFile(QFileInfo(fileName).canonicalFilePath());
    StatusBarMessage(QStringLiteral("Loading variables ..."));
    mpVariablePool->LoadAll();
    StatusBarMessage(QStringLiteral("Loading: done"), 5000);
    Modified(false);
    ShowVariables(true);
    ActivateBrowser();
    // Restored only after SetCurrentFile, since the geometry key depends on the current file.
    restoreGeometry(QSettings().value(msGeometry + StrippedName(mCurrentFile)).toByteArray());
    SetWorkingDirectory(fileName, "KelProjectBrowser::LoadProject(...): failed to set working dir");
}

// Returns 1 on success and 2 on cancel or failure, the same value as the Cancel answer, so callers
// test for 2 only.
int KelProjectBrowser::SaveProject(const QString& name)
{
    // Saving changes the working directory: a relative name would name another file then.
    const QString fileName = QFileInfo(name).absoluteFilePath();
    StatusBarMessage(QStringLiteral("Saving project ..."));
    // Relative links of variables resolve against the project's directory; a save that
    // does not happen leaves them resolving against the project they belong to.
    const QString previousDir = mpVariablePool->FileDir();
    // Switched before the dialog so variables' links are written relative to the target directory.
    mpVariablePool->FileDir(QFileInfo(fileName).absolutePath());
    WspExternalSaveDialog externalSave(mpVariablePool, this);
    externalSave.DiscardButton(true);
    externalSave.Message(QStringLiteral("<b>Saving Project to file \"%1\"</b>").arg(fileName));
    // A result of 0 means the dialog was refused; nothing has been written yet.
    if (externalSave.exec() == 0) {
        mpVariablePool->FileDir(previousDir);
        StatusBarMessage(QStringLiteral("Saving project ... canceled/failed."), 5000);
        return 2;
    }
    try {
        WaitCursor wait;
        // When this throws, the current file and the modified flag stay as they were, so the
        // project can be saved again.
        mProjectFile.Write(fileName);
    } catch (const orvane::Exception& exception) {
        mpVariablePool->FileDir(previousDir);
        StatusBarMessage(QStringLiteral("Saving project ... error in writing project file"), 5000);
        MokPrompt::Warning(kTitle, QStringLiteral("Cannot write file %1").arg(fileName),
                           QStringLiteral("libORVANE Error: ") + MokStyle::QStrFromStr(exception.Message()));
        return 2;
    }
    // Stored before SetCurrentFile, so the geometry goes under the name the window was showing
    // until now.
    StoreGeometry();
    SetCurrentFile(fileName);
    StatusBarMessage(QStringLiteral("Project saved"), 5000);
    Modified(false);
    SetWorkingDirectory(fileName, "KelProjectBrowser::SaveProject(...): failed to set working dir");
    return 1;
}

void KelProjectBrowser::New()
{
    if (mModified) {
        const int answer = AskSaveDiscardCancel(
            QMessageBox::Warning,
            QStringLiteral("Do you want to save the current project \"%1\"?").arg(StrippedName(mCurrentFile)),
            QString(), 0);
        // A Save that returns 2 (a dismissed Save As or a failed write) keeps the current project
        // instead of replacing it.
        if (answer == 2 || (answer == 0 && Save() == 2))
            return;
    }
    mProjectFile.Clear();
    SetCurrentFile(QString());
    mpVariablePool->Insert(0);
    Modified(false);
    ShowVariables(true);
    // The item put in by Insert(0) is the one whose window is opened here.
    ShowVariable(mpVariablePool->At(0)->Name(), true);
}

void KelProjectBrowser::Open()
{
    // MaybeSave returns false on Cancel or when the chosen save did not complete.
    if (mModified && !MaybeSave())
        return;
    MokFileRequest request = ProjectFileRequest(QStringLiteral("Open Project"));
    const QString fileName = MokPrompt::OpenFileName(request);
    if (!fileName.isEmpty())
        LoadProject(fileName);
}

void KelProjectBrowser::OpenRecentFile()
{
    // Only a QAction sender carries a file name in its data; a direct call with no action does
    // nothing.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (mModified && !MaybeSave())
        return;
    LoadProject(action->data().toString());
}

int KelProjectBrowser::Save()
{
    // An untitled project goes through SaveAs so the user picks a name.
    if (mCurrentFile.isEmpty())
        return SaveAs();
    return SaveProject(mCurrentFile);
}

int KelProjectBrowser::SaveAs()
{
    const QString fileName = MokPrompt::SaveFileName(ProjectFileRequest(QStringLiteral("Save Project")));
    // A dismissed dialog returns an empty name and counts as a cancel.
    if (fileName.isEmpty())
        return 2;
    return SaveProject(fileName);
}

bool KelProjectBrowser::MaybeSave()
{
    const QString informative =
        mCurrentFile.isEmpty() ? QStringLiteral("<p>Do you want to save your changes?</p>")
                               : QStringLiteral("<p>Do you want to save your changes to \"%1\"?</p>").arg(mCurrentFile);
    switch (AskSaveDiscardCancel(QMessageBox::Information,
                                 QStringLiteral("<p><b>The document has been modified.</b></p> "), informative, -1)) {
    case 0: return Save() != 2;
    // Discard clears the modified flag, so a close that follows does not ask again.
    case 1: Modified(false); return true;
    default: return false;
    }
}

void KelProjectBrowser::Exit()
{
    // Stored before asking, so the geometry is kept even when the exit is cancelled.
    StoreGeometry();
    if (mModified && !MaybeSave())
        return;
    CloseAllWindows();
    // Closing all windows also runs this window's closeEvent; by now the project is saved or
    // discarded, so that asks nothing.
    QApplication::closeAllWindows();
}

void KelProjectBrowser::closeEvent(QCloseEvent* event)
{
    StoreGeometry();
    if (mModified && !MaybeSave()) {
        // Ignoring the event keeps the window and the project open.
        event->ignore();
        return;
    }
    CloseAllWindows();
    QMainWindow::closeEvent(event);
}
