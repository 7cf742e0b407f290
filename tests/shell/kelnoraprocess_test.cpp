// The real program, started as a process on the offscreen platform. The test-only variable
// KELNORA_TEST_QUIT_AFTER_START makes it close its window at once and answer every box
// with its escape button, writing the box's texts to standard error.

#include "shell/kelcommandline.h"

#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString kBinDir = QStringLiteral(KEL_BIN_DIR);

struct Outcome {
    int mExitCode = -1;
    QString mOut;
    QString mErr;
};

class KelnoraProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = TestTempDir();
        // The settings store of the run, never the user's; the disclaimer is answered.
        QDir(mRoot).mkpath("config/Orvane");
        QFile settings(mRoot + "/config/Orvane/Kelnora.conf");
        settings.open(QIODevice::WriteOnly);
        settings.write("[General]\ndisclaimer2=dontShowDisclaimer\n");
    }

    Outcome Run(const QStringList& arguments, const QString& binDir = kBinDir)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KELNORA_TEST_QUIT_AFTER_START", "1");
        environment.insert("XDG_CONFIG_HOME", mRoot + "/config");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(mRoot);
        process.start(binDir + "/kelnora", arguments);
        Outcome outcome;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "kelnora did not end: " << qPrintable(arguments.join(' '));
            return outcome;
        }
        outcome.mExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        outcome.mOut = QString::fromUtf8(process.readAllStandardOutput());
        outcome.mErr = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // A copy of the installed program with its data files, beside a link to the libraries.
    QString CopyInstallation()
    {
        QDir(mRoot).mkpath("inst/bin");
        QFile::link(kBinDir + "/../lib", mRoot + "/inst/lib");
        const QString bin = mRoot + "/inst/bin";
        for (const char* file : {"kelnora", "mokconfig.txt", "liborvane.rti", "luaorvane.olx"})
            EXPECT_TRUE(QFile::copy(kBinDir + "/" + file, bin + "/" + file)) << file;
        return bin;
    }

    QString mRoot;
};

void Spoil(const QString& path, const QByteArray& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

} // namespace

TEST_F(KelnoraProcessTest, UsageErrorsPrintTheUsageLine)
{
    const QStringList cases[] = {{"--help"}, {"-?"}, {"a.pro", "b.pro"}, {"-z"}, {"-z", "p.pro"}};
    for (const QStringList& arguments : cases) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.mExitCode, 1) << qPrintable(arguments.join(' '));
        EXPECT_EQ(outcome.mOut, QString(KelCommandLine::msUsage) + "\n") << qPrintable(arguments.join(' '));
        EXPECT_FALSE(outcome.mErr.contains("kelnora box")) << qPrintable(arguments.join(' '));
    }
}

TEST_F(KelnoraProcessTest, StartsNormally)
{
    QFile::copy(kBinDir + "/mokconfig.txt", mRoot + "/valid.txt");
    const QStringList cases[] = {{}, {"-d"}, {"-c", mRoot + "/valid.txt"}, {"-d", "-d", "project.pro"}};
    for (const QStringList& arguments : cases) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(arguments.join(' ')) << qPrintable(outcome.mErr);
        // No such project: the window reports it and opens on an empty project.
        const bool missingProject = arguments.contains("project.pro");
        EXPECT_EQ(outcome.mErr.contains("kelnora box: Cannot read file"), missingProject) << qPrintable(outcome.mErr);
        EXPECT_EQ(outcome.mErr.contains("kelnora box"), missingProject) << qPrintable(outcome.mErr);
        EXPECT_TRUE(outcome.mOut.contains("ORVANE_DEBUG:     Kelnora: installing lua functions"))
            << qPrintable(outcome.mOut);
    }
}

TEST_F(KelnoraProcessTest, FailedLoadingShowsItsBoxAndEndsWithOne)
{
    const struct {
        const char* file;
        QByteArray content;
        const char* box;
    } cases[] = {
        {"mokconfig.txt", "<MokConfig>", "Error while loading config-file"},
        {"liborvane.rti", "<Registry> <TypeDefinition>", "Error while loading RTI-file"},
        {"luaorvane.olx", "% no extension\n", "Error while loading Lua-extensions"},
    };
    for (const auto& c : cases) {
        const QString bin = CopyInstallation();
        Spoil(bin + "/" + c.file, c.content);
        const Outcome outcome = Run({}, bin);
        EXPECT_EQ(outcome.mExitCode, 1) << c.file << qPrintable(outcome.mErr);
        EXPECT_TRUE(outcome.mErr.contains(c.box)) << c.file << qPrintable(outcome.mErr);
        // The escape button of the box that offers to delete the extension file is "No": the
        // file stays.
        EXPECT_TRUE(QFile::exists(bin + "/" + c.file)) << c.file;
        QDir(mRoot + "/inst").removeRecursively();
    }
    const Outcome missing = Run({"-c", mRoot + "/none.txt"});
    EXPECT_EQ(missing.mExitCode, 1);
    EXPECT_TRUE(missing.mErr.contains("Error while loading config-file")) << qPrintable(missing.mErr);
}

TEST_F(KelnoraProcessTest, RefusedDisclaimerEndsWithOne)
{
    QFile::remove(mRoot + "/config/Orvane/Kelnora.conf");
    const Outcome outcome = Run({"-d"});
    EXPECT_EQ(outcome.mExitCode, 1);
    EXPECT_TRUE(outcome.mErr.contains("This software is provided as a developer preview.")) << qPrintable(outcome.mErr);
    EXPECT_FALSE(outcome.mOut.contains("loading rti file"));
}

TEST_F(KelnoraProcessTest, ExtensionManagerModeIsRefused)
{
    const Outcome outcome = Run({"-x"});
    EXPECT_EQ(outcome.mExitCode, 1);
    EXPECT_TRUE(outcome.mErr.contains("extension-manager mode is not available in this build"));
}
