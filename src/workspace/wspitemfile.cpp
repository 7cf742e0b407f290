// The file commands of an item: its link to a file of its own, silent load and save
// through that link, and interactive load and save with file dialogs and error boxes.
#include "workspace/wspitem.h"

#include "workspace/wsppool.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QThread>

namespace {
const char* const kDialogState = "stateFileDialog";
}

namespace {

// The folder's own path, through every symbolic link on the way; as given while it does
// not exist.
QString RealFolder(const QString& dir)
{
    const QString real = QFileInfo(dir).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) : real;
}

// The file in its folder's real place: a linked file that is itself a symbolic link stays
// the link.
QString RealPath(const QString& file)
{
    const QFileInfo info(file);
    return RealFolder(info.absolutePath()) + QLatin1Char('/') + info.fileName();
}

} // namespace

QString RelativeFilename(const QString& dir, const QString& file)
{
    if (file.isEmpty())
        return QString();
    const QString base = RealFolder(dir.isEmpty() ? QDir::currentPath() : dir);
    const QFileInfo info(RealPath(file));
    if (info.absolutePath() == base)
        return info.fileName();
    return QDir(base).relativeFilePath(info.absoluteFilePath());
}

QString DirectoryOf(const std::string& fileName)
{
    // Beside the file itself, also where it is opened or saved through a link to it.
    const QFileInfo info(MokStyle::QStrFromLfn(fileName));
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? RealFolder(info.absolutePath()) : QFileInfo(real).absolutePath();
}

bool SameFile(const QString& a, const QString& b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b) || RealPath(a) == RealPath(b);
}

QString LinkText(const QString& dir, const QString& file, const QString& asRead)
{
    if (!asRead.isEmpty() && SameFile(QDir(dir).absoluteFilePath(asRead), file))
        return asRead;
    return RelativeFilename(dir, file);
}

void WarnFileError(const QString& file, bool save, const orvane::Exception& exception)
{
    const char* message = exception.MessageText();
    QString details = "libORVANE Error: " + (*message ? MokStyle::QStrFromStr(message) : QString("token mismatch"));
    // Core messages quote token markers; one that looks like an HTML tag (<Script>,
    // <Table>) would make the box take the text as rich text and drop the marker.
    if (Qt::mightBeRichText(details))
        details = details.toHtmlEscaped();
    MokPrompt::Warning("Kelnora", QString(save ? "Cannot write file %1" : "Cannot read file %1").arg(file), details);
}

QString WspItem::RelativeFilename(const QString& dir) const
{
    QString base = dir;
    if (base.isEmpty())
        if (WspPool* pool = Pool())
            base = pool->FileDir();
    return ::RelativeFilename(base, mFilename);
}

void WspItem::DoFilename(const QString& name)
{
    const QString previous = mFilename;
    mFilename = name;
    if (!mFilename.isEmpty()) {
        WspPool* pool = Pool();
        if (QFileInfo(mFilename).isRelative() && pool && !pool->FileDir().isEmpty())
            mFilename = pool->FileDir() + QDir::separator() + mFilename;
        mFilename = QFileInfo(mFilename).absoluteFilePath();
    }
    if (mFilename != previous) {
        mLoadFailed = false;
        mAskBeforeSave = false;
        mStamp.Clear();
    }
}

// A file that was missing counts as one that failed to load: made anew, it would hold an
// empty value where the user's file was meant to be (moved or renamed, or on a disk not
// mounted yet).
bool WspItem::KeepsUnreadFile(const QString& file) const
{
    if (!mLoadFailed || file != mFilename)
        return false;
    if (!orvane::FileMissing(MokStyle::LfnFromQStr(file)))
        orvane::Warning("WspItem: not overwriting \"" + MokStyle::StrFromQStr(file) + "\", which failed to load into \"" +
                        MokStyle::StrFromQStr(mName) + "\"; use \"Save to File\" to replace it");
    else
        orvane::Warning("WspItem: not making \"" + MokStyle::StrFromQStr(file) + "\" anew, which was missing when \"" +
                        MokStyle::StrFromQStr(mName) + "\" was loaded; use \"Save to File\" to make it");
    return true;
}

bool WspItem::MayOverwriteChangedFile()
{
    if (!mAskBeforeSave && !mStamp.ChangedSince(mFilename))
        return true;
    // A worker thread cannot ask: the file stays as it is.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        mSaveError = QStringLiteral("the file was changed on disk since it was last read or saved here");
        return false;
    }
    mAskBeforeSave = false;
    if (KelAskOverwriteChanged(mFilename, QStringLiteral("read \"%1\" again from it").arg(mName)))
        return true;
    mKeptFile = true;
    if (Load() != 0)
        mSaveError = QStringLiteral("the file was changed on disk and kept, but it cannot be read");
    return false;
}

int WspItem::Save()
{
    Flush();
    mSaveError.clear();
    mKeptFile = false;
    if (!HasFile()) {
        mSaveError = QStringLiteral("not linked to a file");
        return 1;
    }
    if (KeepsUnreadFile(mFilename)) {
        mSaveError = !orvane::FileMissing(MokStyle::LfnFromQStr(mFilename))
                         ? QStringLiteral("the file failed to load and is kept as it is; use \"Save to File\" to replace it")
                         : QStringLiteral("the file was missing when it was to be loaded; use \"Save to File\" to make it");
        return 1;
    }
    // Kept as it is on disk, the file was read again: the item is in line with it.
    if (!MayOverwriteChangedFile())
        return mSaveError.isEmpty() ? 0 : 1;
    try {
        ExportFile(mFilename, QString());
    } catch (const orvane::Exception& exception) {
        mSaveError = MokStyle::QStrFromStr(exception.Message());
        return 1;
    }
    Modified(false);
    return 0;
}

void WspItem::Revert()
{
    if (HasFile() && QFileInfo::exists(mFilename))
        Load();
    Modified(false);
}

int WspItem::Load()
{
    if (!HasFile())
        return 1;
    mLoadNotes.clear();
    try {
        ImportFile(mFilename, QString());
    } catch (const orvane::Exception& exception) {
        mLoadFailed = true;
        mLoadError = MokStyle::QStrFromStr(exception.Message());
        mStamp.Clear();
        orvane::Warning("WspItem::Load(): cannot read \"" + MokStyle::StrFromQStr(mFilename) +
                        "\" into \"" + MokStyle::StrFromQStr(mName) + "\": " + exception.Message());
        return 1;
    }
    mLoadFailed = false;
    return 0;
}

QString WspItem::AskFile(int kind, const QString& title, const QString& start, bool link) const
{
    MokFileRequest request;
    request.mKind = MokFileRequest::Kind(kind);
    request.mTitle = QString(title).replace("%1", mName);
    request.mDirectory = start;
    request.mFilters = mFileFilters;
    request.mDefaultSuffix = mFileSuffix;
    request.mSettingsKey = kDialogState;
    if (link) {
        // Choosing a link names a file; nothing is written yet, so there is nothing to confirm.
        request.mAcceptLabel = QStringLiteral("Accept");
        request.mConfirmOverwrite = false;
    }
    const QStringList files = MokPrompt::G()->Files(request);
    return files.size() == 1 ? QFileInfo(files.first()).absoluteFilePath() : QString();
}

int WspItem::TransferFile(const QString& file, bool save)
{
    if (file.isEmpty())
        return 1;
    try {
        if (save)
            ExportFile(file, QString());
        else
            ImportFile(file, QString());
    } catch (const orvane::Exception& exception) {
        WarnFileError(file, save, exception);
        return 1;
    }
    // Saving to or loading from the linked file brings item and file in line again.
    if (file == mFilename) {
        mLoadFailed = false;
        Modified(false);
    }
    return 0;
}

int WspItem::UserSave()
{
    const QString file = AskFile(MokFileRequest::SaveFile, "Save \"%1\" to file", mFilename);
    if (!file.isEmpty()) {
        // The editor's pending state belongs to what the user saves; and the user has
        // chosen to replace the file, readable or not.
        Flush();
        if (file == mFilename)
            mLoadFailed = false;
    }
    return TransferFile(file, true);
}

int WspItem::UserLoad()
{
    if (mModified) {
        MokMessage question;
        question.mIcon = QMessageBox::Warning;
        question.mTitle = "Kelnora";
        question.mText = QString("Discard changes in \"%1\" ?").arg(mName);
        question.mButtons = QStringList{"Yes", "No"};
        question.mRoles = {QMessageBox::YesRole, QMessageBox::NoRole};
        question.mDefault = 1;
        question.mEscape = 1;
        if (MokPrompt::Ask(question) != 0)
            return 1;
    }
    return TransferFile(AskFile(MokFileRequest::OpenFile, "Load \"%1\" from file", mFilename), false);
}

bool WspItem::UserFilename()
{
    QString start = mFilename;
    WspPool* pool = Pool();
    if (start.isEmpty() && pool && !pool->FileDir().isEmpty())
        start = pool->FileDir();
    const QString file = AskFile(MokFileRequest::SaveFile, mFileTitle, start, true);
    const bool changed = file != mFilename;
    Filename(file);
    return changed;
}

void WspItem::UserFile(bool link)
{
    bool written = false;
    if (link) {
        if (!HasFile() && mVisual)
            Filename(mName + ".mok");
        UserFilename();
        if (!QFileInfo::exists(mFilename))
            written = Save() == 0;
        if (HasFile())
            DoPersistent(false);
    } else {
        Filename(QString());
    }
    // A value just written to its new file has no unsaved change; the link itself belongs
    // to the project's record.
    if (!written)
        Modified(true);
    else if (WspPool* pool = Pool())
        pool->Modified(true);
    EmitProperties();
}
