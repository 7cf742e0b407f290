#include "lua/extensionpool.h"

#include "lua/extension.h"

#include "mokrel/mokprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

QString gApplicationDir;

} // namespace

ExtensionPool::ExtensionPool(QObject* parent) : WspPool(TypeExtension, parent)
{
    mTitle = QStringLiteral("Extensions");
    ResetHeader();
}

Extension* ExtensionPool::At(const QString& name) const
{
    return At(Index(name));
}

Extension* ExtensionPool::At(int row) const
{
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
    mIgnored.clear();
    QDir dir(directory);
    if (directory.isEmpty()) {
        dir.setPath(ApplicationDir());
        dir.cd(QStringLiteral("plugins"));
        dir.cd(QStringLiteral("luaextensions"));
    }
    FileDir(dir.canonicalPath());
    // Qt sorts by name unless told otherwise.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        if (!IsPackageSuffix(info.suffix()))
            continue;
        ExtensionProgress(QStringLiteral("Found file \"%1\"").arg(info.baseName()));
        if (AppendFile(entry) < 0) {
            ExtensionProgress(QStringLiteral("Ignoring file \"%1\"").arg(info.baseName()));
            mIgnored.append(entry);
        }
    }
    ExtensionProgress(QStringLiteral("Scanning Extensions: done."));
}

int ExtensionPool::AppendFile(const QString& file)
{
    const int row = Append(QFileInfo(file).baseName());
    if (row < 0)
        return -1;
    if (!At(row)->ExtensionFile(file)) {
        RemoveAt(row);
        return -1;
    }
    return row;
}

void ExtensionPool::RunContextMenu(const QPoint& pos, const QString& name)
{
    Extension* extension = At(name);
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
    AppendFile(files.size() == 1 ? files.first() : QString());
}
