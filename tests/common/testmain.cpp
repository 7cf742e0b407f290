/*
 * Test entry point and two helpers. main points Qt at the offscreen platform and at INI settings
 * in a temporary directory, then builds the application and names it. It then hands control to
 * RunCoreTests.
 */
#include "testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

QString TestTempDir()
{
    return QDir(QString::fromStdString(TestTempPath())).absolutePath();
}

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since the platform plugin is chosen when the
    // application is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings live in a temporary directory, never in the user's store.
    QTemporaryDir settingsDir;
    const QString settings = settingsDir.filePath("settings");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Both formats point at the same file, so QSettings made either way stays in the temporary
    // directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kelnora");
    QCoreApplication::setOrganizationName("Orvane");
    QCoreApplication::setOrganizationDomain("kelnora.org");
    QSettings().setValue("disclaimer2", "dontShowDisclaimer");
    return RunCoreTests(argc, argv);
}
