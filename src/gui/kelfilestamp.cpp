/*
 * Records and compares a file's size, nanosecond modification time and SHA-1 digest. Take notes
 * them, and ChangedSince reads the digest again only when size or time differ, so a file that was
 * merely touched still counts as unchanged. KelAskOverwriteChanged asks the user before such a
 * changed file is overwritten.
 */
#include "gui/kelfilestamp.h"

#include "mokrel/mokprompt.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

struct Status {
    qint64 mSize = -1;
    qint64 mModified = 0;
};

// The size and modification time of a regular file; size -1 when there is none.
Status StatusOf(const QString& file)
{
    Status status;
    struct stat info;
    // Only regular files count; directories and missing paths leave size -1.
    if (::stat(QFile::encodeName(file).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        status.mSize = qint64(info.st_size);
        // Example: 2 s and 5 ns give 2000000005.
        status.mModified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return status;
}

QByteArray DigestOf(const QString& file)
{
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // A file that cannot be opened or read gives an empty digest.
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input))
        return QByteArray();
    return hash.result();
}

} // namespace

void KelFileStamp::Take(const QString& file)
{
    // Cleared first, so a missing file leaves no stale stamp.
    Clear();
    const Status status = StatusOf(file);
    if (status.mSize < 0)
        return;
    mFile = QFileInfo(file).absoluteFilePath();
    mSize = status.mSize;
    mModified = status.mModified;
    mDigest = DigestOf(file);
}

void KelFileStamp::Clear()
{
    mFile.clear();
    mSize = -1;
    mModified = 0;
    mDigest.clear();
}

bool KelFileStamp::ChangedSince(const QString& file) const
{
    if (mFile.isEmpty())
        return false;
    const QFileInfo info(file);
    // A project opened through a link and saved under its target's name is the same file.
    if (info.absoluteFilePath() != mFile && info.canonicalFilePath() != QFileInfo(mFile).canonicalFilePath())
        return false;
    const Status status = StatusOf(file);
    // Equal size and time skip the hashing, and a file that is now gone counts as unchanged.
    if (status.mSize < 0 || (status.mSize == mSize && status.mModified == mModified))
        return false;
    return DigestOf(file) != mDigest;
}

bool KelAskOverwriteChanged(const QString& file, const QString& keep)
{
    MokMessage question;
    question.mIcon = QMessageBox::Warning;
    question.mTitle = QStringLiteral("Kelnora");
    question.mText = QStringLiteral("The file \"%1\" was changed on disk since it was last read or saved here.").arg(file);
    question.mInformative = QStringLiteral("Overwrite it, or keep the file as it is on disk and %1?").arg(keep);
    question.mButtons = QStringList{QStringLiteral("Overwrite"), QStringLiteral("Keep File")};
    question.mRoles = {QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    // Keep File is both the default and the escape button, so only an explicit Overwrite returns
    // true.
    question.mDefault = 1;
    question.mEscape = 1;
    return MokPrompt::Ask(question) == 0;
}
