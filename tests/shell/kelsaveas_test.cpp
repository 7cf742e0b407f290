// The real program on a copy of the example project: it opens the project, saves it under
// a new name through the test-only variable KELNORA_TEST_SAVE_AS_AND_QUIT and quits.
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

TEST(KelSaveAs, ProgramOpensTheExampleAndSavesItUnderANewName)
{
    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    QFile settings(root + "/config/Orvane/Kelnora.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\ndisclaimer2=dontShowDisclaimer\n");
    settings.close();
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
    ASSERT_TRUE(QFile::copy(example, root + "/factory.pro"));
    ASSERT_TRUE(QFile::copy(QFileInfo(example).absolutePath() + "/small-factory.dev", root + "/small-factory.dev"));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("KELNORA_TEST_SAVE_AS_AND_QUIT", root + "/saved/renamed.pro");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    QDir(root).mkpath("saved");
    process.start(QStringLiteral(KEL_BIN_DIR "/kelnora"), {"factory.pro"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(errors);
    // The one box is the question before the project's Lua code runs; refused, it loses
    // nothing of the project.
    EXPECT_EQ(errors.count("kelnora box"), 1) << qPrintable(errors);
    EXPECT_TRUE(errors.contains("kelnora box: The project \"" + root + "/factory.pro\" holds Lua code: Sum, Report."))
        << qPrintable(errors);

    QFile saved(root + "/saved/renamed.pro");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << qPrintable(errors);
    QFile original(example);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Reading the script made its results, Plant and Supervisor, which are saved with the
    // project; the device file is named relative to where the project now lies; all else is
    // as it was.
    QString text = QString::fromUtf8(saved.readAll());
    const QRegularExpression made(R"(\s*<Variable>\s*(Plant|Supervisor) System .*?</Variable>)",
                                  QRegularExpression::DotMatchesEverythingOption);
    int count = 0;
    for (auto match = made.globalMatch(text); match.hasNext(); match.next())
        ++count;
    EXPECT_EQ(count, 2);
    text.remove(made);
    EXPECT_EQ(text, QString::fromUtf8(original.readAll()).replace("small-factory.dev", "../small-factory.dev"));

    QSettings recent(root + "/config/Orvane/Kelnora.conf", QSettings::IniFormat);
    EXPECT_EQ(recent.value("recentFileList").toStringList(),
              (QStringList{root + "/saved/renamed.pro", QFileInfo(root + "/factory.pro").canonicalFilePath()}));
}
