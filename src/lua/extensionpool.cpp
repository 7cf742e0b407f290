/*
 * Lists the package files of the extension directory as Extension items and keeps a list of files
 * it refuses, announcing changes to that list with NotifyIgnored. Initialize scans the directory
 * and appends each file through AppendFile, which either ignores it or tests it through
 * Extension::ExtensionFile. Each properties notice reruns CheckFunctions, which gives each
 * function to the first enabled, loading package in row order and refuses later ones. LoadInChild
 * runs the package test in a separate tester process under a time bound read from the settings.
 * The application directory and the tester program are process-wide and can be overridden.
 */
#include "lua/extensionpool.h"

#include "lua/extension.h"

#include "luaorvane/luapackage.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopedValueRollback>
#include <QSettings>

#include <algorithm>

namespace {

QString gApplicationDir;
QString gTester;

} // namespace

QStringList ExtensionPool::PackageFiles(const QString& directory)
{
    QStringList files;
    if (directory.isEmpty())
        return files;
    // A listing error yields no files instead of ending the scan.
    try {
        for (const std::string& file : orvane::LuaPackage::Files(MokStyle::LfnFromQStr(directory)))
            files.append(MokStyle::QStrFromLfn(file));
    } catch (const orvane::Exception&) {
    }
    return files;
}

ExtensionPool::ExtensionPool(QObject* parent) : WspPool(TypeExtension, parent)
{
    mTitle = QStringLiteral("Extensions");
    ResetHeader();
    // Every test, enabled change and removal announces itself so.
    connect(this, &WspPool::NotifyProperties, this, &ExtensionPool::CheckFunctions);
}

void ExtensionPool::CheckFunctions()
{
    // TakenFunction emits properties, which would call this again in the middle of the loop; the
    // flag stops that.
    if (mChecking)
        return;
    QScopedValueRollback<bool> checking(mChecking, true);
    // Each function name maps to the first enabled, loading package that defines it.
    QHash<QString, QString> owners;
    for (int row = 0; row < Size(); ++row) {
        Extension* extension = At(row);
        QString taken;
        // A disabled or failing package claims nothing, and the empty reason clears any earlier
        // clash.
        if (extension->Loads() && extension->Enabled()) {
            for (const QString& function : extension->Functions())
                if (owners.contains(function)) {
                    taken = MokStyle::QStrFromStr(orvane::LuaPackage::TakenFunction(
                        MokStyle::StrFromQStr(function), MokStyle::StrFromQStr(owners.value(function))));
                    break;
                }
            // A refused package registers none of its functions: if A defines f, B defines f and
            // g, and C defines g, B is refused for f while C keeps g.
            if (taken.isEmpty())
                for (const QString& function : extension->Functions())
                    owners.insert(function, extension->Name());
        }
        // Called for every row, so a clash that went away is cleared as well.
        extension->TakenFunction(taken);
    }
}

int ExtensionPool::LoadSeconds()
{
    const int seconds = QSettings().value(QStringLiteral("extensionLoadSeconds"), orvane::LuaPackage::msDefaultLoadSeconds).toInt();
    // A missing, zero, negative or unreadable setting (toInt gives 0) falls back to the library
    // default.
    return seconds > 0 ? seconds : orvane::LuaPackage::msDefaultLoadSeconds;
}

QProcessEnvironment ExtensionPool::InstallerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The installer and the tester read the load bound from this variable.
    environment.insert(orvane::LuaPackage::msLoadSecondsVariable, QString::number(LoadSeconds()));
    return environment;
}

QString ExtensionPool::Tester()
{
    // Without an override, the tester is the installer program next to the application.
    return gTester.isEmpty() ? ApplicationDir() + QStringLiteral("/kvrinstall.bin") : gTester;
}

void ExtensionPool::Tester(const QString& program)
{
    gTester = program;
}

// Returns empty when the package loads, the tester's last output line when it exits with code 1,
// and a fixed message otherwise.
std::string ExtensionPool::LoadInChild(const std::string& file)
{
    const int seconds = LoadSeconds();
    QProcess process;
    process.setProcessEnvironment(InstallerEnvironment());
    process.start(Tester(), {QStringLiteral("-test"), MokStyle::QStrFromLfn(file)});
    if (!process.waitForStarted(30000))
        return "cannot test the package: " + MokStyle::StrFromQStr(Tester()) + " does not start";
    process.closeWriteChannel();
    // The tester kills the load past the bound itself; the margin is for a loaded machine.
    QElapsedTimer clock;
    clock.start();
    // With a bound of 10 seconds the wait ends after 40. Excluding user input lets the windows
    // repaint while clicks and keys wait.
    while (process.state() != QProcess::NotRunning && !clock.hasExpired((seconds + 30) * 1000)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        process.waitForFinished(50);
    }
    // A tester still running is killed and waited for to the end, so that its state and output can
    // be read.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    // Only standard output is read; the channels are not merged here.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // A killed tester has exited abnormally, so it gets the fixed message.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return std::string();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 1 && !lines.isEmpty())
        return MokStyle::StrFromQStr(lines.last());
    return "cannot test the package: " + MokStyle::StrFromQStr(Tester()) + " did not say whether it loads";
}

Extension* ExtensionPool::At(const QString& name) const
{
    return At(Index(name));
}

Extension* ExtensionPool::At(int row) const
{
    // Null when the item at that row is not an Extension.
    return const_cast<Extension*>(qobject_cast<const Extension*>(WspPool::At(row)));
}

WspItem* ExtensionPool::NewItem()
{
    return new Extension;
}

WspItem* ExtensionPool::ItemCast(QObject* object)
{
    return qobject_cast<Extension*>(object);
}

QString ExtensionPool::ApplicationDir()
{
    return gApplicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : gApplicationDir;
}

void ExtensionPool::ApplicationDir(const QString& directory)
{
    gApplicationDir = directory;
}

void ExtensionPool::Initialize(const QString& directory)
{
    ExtensionProgress(QStringLiteral("Scanning Extensions: ..."));
    Clear();
    QDir dir(directory);
    // Without a directory, the plugins/luaextensions directory under the application directory is
    // used.
    if (directory.isEmpty()) {
        dir.setPath(ApplicationDir());
        dir.cd(QStringLiteral("plugins"));
        dir.cd(QStringLiteral("luaextensions"));
    }
    // Canonical, so that the directory comparisons in AppendFile and PlaceListed match; a missing
    // directory gives an empty path and then no files.
    FileDir(dir.canonicalPath());
    mIgnored.clear();
    emit NotifyIgnored();
    for (const QString& entry : PackageFiles(FileDir())) {
        ExtensionProgress(QStringLiteral("Found file \"%1\"").arg(QFileInfo(entry).baseName()));
        AppendFile(entry);
    }
    // The list as on disk: nothing is pending.
    Modified(false);
    ExtensionProgress(QStringLiteral("Scanning Extensions: done."));
}

int ExtensionPool::AppendFile(const QString& file)
{
    // An empty name appends nothing and returns -1, as every refusal does.
    if (file.isEmpty())
        return -1;
    const QString base = QFileInfo(file).baseName();
    // Here any listed name counts as taken, so a second file with a listed base name is ignored.
    const auto taken = [this](const std::string& name) { return Exists(MokStyle::QStrFromStr(name)); };
    const QString ignored = MokStyle::QStrFromStr(orvane::LuaPackage::Ignored(MokStyle::StrFromQStr(base), taken));
    if (!ignored.isEmpty()) {
        // A file of the directory stays there until Apply marks it deleted; one from
        // elsewhere is not taken in.
        const QFileInfo info(QDir(FileDir()).filePath(file));
        // The file's directory is compared after resolving links, the same way PlaceListed
        // compares it.
        if (QFileInfo(info.absolutePath()).canonicalFilePath() == FileDir())
            Ignore(info.fileName(), ignored + QStringLiteral("; Apply marks the file deleted: it becomes \"%1.olx_deleted\"").arg(base));
        else
            Ignore(info.fileName(), ignored + QStringLiteral("; the file is not imported"));
        return -1;
    }
    const int row = Append(base);
    if (row < 0)
        return -1;
    // The test fails only when the item is in no pool; the row is removed again so that no
    // untested item stays listed.
    if (!At(row)->ExtensionFile(file)) {
        RemoveAt(row);
        return -1;
    }
    return row;
}

void ExtensionPool::Ignore(const QString& file, const QString& reason)
{
    ExtensionProgress(QStringLiteral("Ignoring file \"%1\": %2").arg(QFileInfo(file).baseName(), reason));
    const auto same = [&file](const IgnoredFile& other) { return other.mFile == file; };
    // A file ignored already is reported again but not listed twice, and no notice goes out.
    if (std::any_of(mIgnored.cbegin(), mIgnored.cend(), same))
        return;
    mIgnored.append({file, reason});
    emit NotifyIgnored();
}

void ExtensionPool::RunContextMenu(const QPoint& pos, const QString& name)
{
    Extension* extension = At(name);
    // A click beside every item clears the selection, and Delete stays disabled.
    Select(extension ? name : QString());
    QMenu* menu = nullptr;
    if (extension) {
        menu = extension->NewContextMenu();
        menu->addSeparator();
    } else {
        menu = new QMenu(QStringLiteral("Extension Menu"));
    }
    QAction* import = menu->addAction(QStringLiteral("Import Extension ..."));
    QAction* erase = menu->addAction(QStringLiteral("Delete Extension"));
    erase->setEnabled(extension);
    QAction* chosen = menu->exec(pos);
    // Compared before the delete, since chosen points into the menu that the delete destroys.
    const bool erasing = chosen && chosen == erase;
    const bool importing = chosen && chosen == import;
    delete menu;
    if (erasing)
        Erase(name);
    else if (importing)
        ImportFile();
}

void ExtensionPool::ImportFile()
{
    MokFileRequest request;
    request.mKind = MokFileRequest::OpenFile;
    request.mTitle = QStringLiteral("Import LuaExtension");
    request.mFilters = QStringList{QStringLiteral("Extensions (*.olx)"), QStringLiteral("Any File (*.*)")};
    request.mDefaultSuffix = QStringLiteral("olx");
    request.mSettingsKey = QStringLiteral("importFileDialog");
    const QStringList files = MokPrompt::G()->Files(request);
    // Only a single chosen file is imported; a cancelled dialog does nothing.
    if (files.size() == 1)
        AppendFile(files.first());
}
