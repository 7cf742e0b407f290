#pragma once

#include "workspace/wsppool.h"

#include <QStringList>

#include <string>

class Extension;
class QProcessEnvironment;
class QProgressDialog;

// The extension packages of the extension directory, one Extension a package file, taken by
// the rule the installer follows too (orvane::LuaPackage): in file-name order. The pool
// is rebuilt from the directory by every scan and never stored; between two scans it holds
// the user's pending changes (enabled flags, imported files, removed rows), which reach the
// disk only through Install(): it copies imported packages in, renames every listed package
// after its enabled flag, marks unlisted ones (those the scan ignored among them)
// ".olx_deleted", and runs the installer program kvrinstall.bin of the application
// directory over the directory. Everything is reported as progress lines on the core
// library's console channel. The package files the pool leaves out (their base name is no
// valid name or is taken already, in the directory or imported) are kept with the reason,
// so that the user sees them until Apply marks them deleted.
class ExtensionPool : public WspPool {
    Q_OBJECT

public:
    // A package file left out of the list: its file name and why, with what Apply does
    // to it.
    struct IgnoredFile {
        QString mFile;
        QString mReason;
    };

    explicit ExtensionPool(QObject* parent = nullptr);

    Extension* At(const QString& name) const;
    Extension* At(int row) const;

    WspItem* NewItem() override;
    WspItem* ItemCast(QObject* object) override;

    // The directory of the program: the default extension directory lies below it and the
    // installer in it. Tests give another; the empty text restores the program's own.
    static QString ApplicationDir();
    static void ApplicationDir(const QString& directory);
    // The package files of a directory, without directory, in the order they are taken;
    // none for a directory that cannot be read.
    static QStringList PackageFiles(const QString& directory);
    const QList<IgnoredFile>& IgnoredFiles() const { return mIgnored; }

    // The load check of a package file in the installer's child process ("-test"), killed
    // past LoadSeconds(): the reason why the package does not load, or empty. The window
    // keeps painting meanwhile.
    static std::string LoadInChild(const std::string& file);
    // The setting "extensionLoadSeconds": how long a package may take to load.
    static int LoadSeconds();
    // The installer program; tests give another for the load check than for Apply.
    static QString Tester();
    static void Tester(const QString& program);

    // Refuses each enabled package that defines a function which an enabled package before
    // it defines already, and takes the refusal back where that no longer holds.
    void CheckFunctions();

public slots:
    // Rebuilds the pool from the directory; the empty text stands for plugins/luaextensions
    // below the application directory, with fallbacks for missing parts.
    void Initialize(const QString& directory);
    void Initialize() { Initialize(QString()); }
    // A new package file at the end of the list; its row, or -1 when refused (its base
    // name is no valid name or is taken already).
    int AppendFile(const QString& file);
    void Install();
    void RunContextMenu(const QPoint& pos, const QString& name) override;

signals:
    void NotifyIgnored();

private:
    // The environment of the installer's processes: it hands them the bound of LoadSeconds().
    static QProcessEnvironment InstallerEnvironment();
    void Ignore(const QString& file, const QString& reason);
    // The kept list of the first phase: the file names the listed packages have in the
    // directory afterwards.
    QStringList PlaceListed(const QString& directory);
    void MarkUnlisted(const QString& directory, const QStringList& kept);
    void RunInstaller(const QString& directory, QProgressDialog& busy);
    void ImportFile();

    bool mInstalling = false;
    bool mChecking = false;
    QList<IgnoredFile> mIgnored;
};
