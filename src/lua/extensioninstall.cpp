// Installing: the extension directory is made to agree with the list, then the installer
// program merges its enabled packages into the compiled extension file.
#include "lua/extensionpool.h"

#include "lua/extension.h"

#include "luaorvane/luapackage.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/regularfile.h"
#include "orvane/base/tokenreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

const QString kInstalling = QStringLiteral("Installing Extensions: ");

void Line(const QString& text)
{
    ExtensionProgress(kInstalling + text);
}

// The installer's output as it comes: one progress line for each non-empty line or piece
// of a line. The package files that its complete lines report skipped go to skipped.
void Echo(const QByteArray& output, QByteArray& partial, QStringList& skipped)
{
    for (const QString& part : QString::fromLocal8Bit(output).split('\n'))
        if (!part.isEmpty())
            orvane::Progress(MokStyle::LfnFromQStr(part));
    partial += output;
    for (int end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n')) {
        const std::string file = orvane::LuaPackage::SkippedFile(partial.left(end).toStdString());
        if (!file.empty())
            skipped.append(MokStyle::QStrFromLfn(file));
        partial.remove(0, end + 1);
    }
}

} // namespace

void ExtensionPool::Install()
{
    // Events run while the installer does: a second "Apply" must not start a second run.
    if (mInstalling) {
        Line(QStringLiteral("busy, an installation is running"));
        return;
    }
    QScopedValueRollback<bool> installing(mInstalling, true);
    Line(QStringLiteral("..."));
    const QString directory = FileDir();
    // Without a directory every package would be copied to the root of the file system.
    if (directory.isEmpty()) {
        Line(QStringLiteral("no extension directory"));
        return;
    }
    QProgressDialog busy(QStringLiteral("Installing Extensions"), QString(), 0, 0);
    busy.setWindowTitle(QStringLiteral("Kelnora"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setValue(0);
    busy.setMinimumDuration(2000);
    const QStringList kept = PlaceListed(directory);
    MarkUnlisted(directory, kept);
    RunInstaller(directory, busy);
    Modified(false);
    Line(QStringLiteral("done."));
    busy.reset();
}

// A package whose copy or rename failed keeps its link, and that name is kept: an i/o
// failure never marks a package deleted, nor renames a file outside the directory.
QStringList ExtensionPool::PlaceListed(const QString& directory)
{
    QStringList kept;
    for (int row = 0; row < Size(); ++row) {
        Extension* extension = At(row);
        QFileInfo file(extension->ExtensionFile());
        // The link's own directory, not its target's: a linked package stays a link.
        if (QFileInfo(file.absolutePath()).canonicalFilePath() != directory) {
            Line(QStringLiteral("copy new extension \"%1\"").arg(file.fileName()));
            const QString copy = directory + QStringLiteral("/") + file.fileName();
            // A FIFO or a device would keep the copy from ever ending.
            const std::string refused =
                orvane::RegularFileRefusal(MokStyle::LfnFromQStr(file.absoluteFilePath()), orvane::kMaxTokenFileSize);
            if (!refused.empty() || !QFile::copy(file.absoluteFilePath(), copy)) {
                Line(QStringLiteral("i/o-error"));
                if (!refused.empty())
                    Line(MokStyle::QStrFromStr(refused));
                kept.append(file.fileName());
                continue;
            }
            extension->Filename(copy);
            file.setFile(copy);
        }
        const QString target =
            file.baseName() + (extension->Enabled() ? QStringLiteral(".olx") : QStringLiteral(".olx_disabled"));
        if (file.fileName() != target) {
            Line(QStringLiteral("renaming \"%1\"").arg(file.fileName()));
            const QString renamed = directory + QStringLiteral("/") + target;
            if (QFile::rename(file.absoluteFilePath(), renamed)) {
                extension->Filename(renamed);
                file.setFile(renamed);
            } else {
                Line(QStringLiteral("i/o-error"));
            }
        }
        kept.append(file.fileName());
    }
    return kept;
}

void ExtensionPool::MarkUnlisted(const QString& directory, const QStringList& kept)
{
    const QDir dir(directory);
    for (const QString& name : PackageFiles(directory)) {
        if (kept.contains(name))
            continue;
        Line(QStringLiteral("deleting \"%1\"").arg(name));
        if (!QFile::rename(dir.filePath(name), dir.filePath(QFileInfo(name).baseName() + QStringLiteral(".olx_deleted")))) {
            Line(QStringLiteral("i/o-error"));
            continue;
        }
        const int before = mIgnored.size();
        mIgnored.erase(std::remove_if(mIgnored.begin(), mIgnored.end(),
                                      [&name](const IgnoredFile& file) { return file.mFile == name; }),
                       mIgnored.end());
        if (mIgnored.size() != before)
            emit NotifyIgnored();
    }
}

void ExtensionPool::RunInstaller(const QString& directory, QProgressDialog& busy)
{
    Line(QStringLiteral("run kvrinstall"));
    const QString application = ApplicationDir();
    const QString program = application + QStringLiteral("/kvrinstall.bin");
    QProcess process;
    process.setWorkingDirectory(application);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(InstallerEnvironment());
    process.start(program, {QStringLiteral("-olx"), directory, QStringLiteral("-kvr"), QStringLiteral("..")},
                  QIODevice::ReadWrite);
    if (!process.waitForStarted(30000))
        Line(QStringLiteral("failed to launch kvrinstall at \"%1\"").arg(program));
    // An installer that reads its input gets its end at once instead of waiting forever.
    process.closeWriteChannel();
    bool running = true;
    QByteArray partial;
    QStringList skipped;
    while (running) {
        busy.setValue(1);
        running = process.state() == QProcess::Running;
        // Until the busy box shows it is not modal yet: user input waits meanwhile.
        QCoreApplication::processEvents(busy.isVisible() ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
        if (running)
            process.waitForReadyRead(50);
        Echo(process.readAllStandardOutput(), partial, skipped);
    }
    if (process.error() == QProcess::FailedToStart)
        return;
    if (process.exitStatus() != QProcess::NormalExit) {
        Line(QStringLiteral("error during kvrinstall"));
        return;
    }
    // Exit code 1: the installer wrote the file without the packages it skipped; any other
    // failure leaves the file as it was.
    const int code = process.exitCode();
    if (code == 1)
        Line(QStringLiteral("kvrinstall skipped %1; the other enabled packages were compiled")
                 .arg(skipped.isEmpty() ? QStringLiteral("packages") : skipped.join(QStringLiteral(", "))));
    else if (code != 0)
        Line(QStringLiteral("error during kvrinstall (exit code %1): no extension file written").arg(code));
}
