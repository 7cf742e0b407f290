#include "testmain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {
QTemporaryDir* gRoot = nullptr;
}

QString TestTempDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = info ? QString("%1_%2").arg(info->test_suite_name(), info->name()) : "test";
    name.replace('/', '_');
    QDir root(gRoot->path());
    root.mkpath(name);
    QDir dir(root.filePath(name));
    dir.removeRecursively();
    root.mkpath(name);
    return dir.absolutePath();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    gRoot = &root;
    // Settings live in the temporary directory, never in the user's store.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.filePath("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("settings"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kelnora");
    QCoreApplication::setOrganizationName("Orvane");
    QCoreApplication::setOrganizationDomain("kelnora.org");
    QSettings().setValue("disclaimer2", "dontShowDisclaimer");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
