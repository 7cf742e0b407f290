// Start-up survives a compiled extension file whose code never finishes loading: the real
// program, killed in the middle of its first start, asks at the second whether to start
// without extensions, and "-x" opens the manager without the file. Closing the windows of
// "-x" ends the program even while Lua code that Cancel cannot stop still runs.

#include "kelnorarun.h"
#include "hostilepackages.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>

namespace {

const QString kBinDir = QStringLiteral(KEL_BIN_DIR);

} // namespace

TEST(KelStartupProcess, CompiledFileThatNeverLoadsIsSkippedOnTheNextStart)
{
    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    QDir(root).mkpath("inst/bin");
    const QString bin = root + "/inst/bin";
    QFile::link(kBinDir + "/../lib", root + "/inst/lib");
    for (const char* file : {"kelnora", "mokconfig.txt", "liborvane.rti"})
        ASSERT_TRUE(QFile::copy(kBinDir + "/" + file, bin + "/" + file)) << file;
    QFile::link(kBinDir + "/kvrinstall.bin", bin + "/kvrinstall.bin");
    const HostileChunk& pattern = kHostileChunks[3];
    QFile olx(bin + "/luaorvane.olx");
    ASSERT_TRUE(olx.open(QIODevice::WriteOnly));
    olx.write(HostilePackage({"luaorvane", pattern.mCode, ""}));
    olx.close();
    const KelnoraRun run(root, "extensionLoadSeconds=2\n");

    QProcess first;
    run.Start(first, bin + "/kelnora", {});
    ASSERT_TRUE(run.WaitForSetting(first, "loadingLuaExtensions")) << "the first start did not note the loading";
    first.kill();
    first.waitForFinished();

    const struct {
        QStringList arguments;
        QString box;
        QString shown;
    } cases[] = {
        {{}, "kelnora box: <p><b>The last start did not finish loading the Lua extensions</b></p>",
         "kelnora test: shown "},
        {{"-x"}, "kelnora box: <p><b>The Lua extensions were not loaded</b></p>", ""},
    };
    for (const auto& c : cases) {
        QProcess again;
        run.Start(again, bin + "/kelnora", c.arguments);
        const QString err = KelnoraRun::Finish(again);
        EXPECT_EQ(again.exitCode(), 0) << qPrintable(err);
        EXPECT_TRUE(err.contains(c.box)) << qPrintable(err);
        EXPECT_TRUE(err.contains("luaorvane.olx")) << qPrintable(err);
        EXPECT_TRUE(err.contains(c.shown)) << qPrintable(err);
    }
    QProcess third;
    run.Start(third, bin + "/kelnora", {});
    EXPECT_TRUE(KelnoraRun::Finish(third).contains("did not finish loading")) << "the note stays until the file changes";
}

// The chunk notes that it runs, then waits in the open of a FIFO that nobody writes: one
// call of a C function that never returns. The windows close while the console's box
// waits for it; the program ends all the same, with its normal exit code.
TEST(KelStartupProcess, ClosingTheExtensionWindowsEndsAChunkThatCannotBeStopped)
{
    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    const QString fifo = root + "/never-written";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString started = root + "/started";
    const KelnoraRun run(root);
    QProcess process;
    run.Start(process, kBinDir + "/kelnora", {"-x"},
              {{"HOME", root},
               {"KELNORA_TEST_CONSOLE_CHUNK",
                QString("io.open('%1', 'w'):close() io.open('%2'):read('*a')").arg(started, fifo)}});
    const QString err = KelnoraRun::Finish(process);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed after the bound: the program did not end";
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(err);
    EXPECT_TRUE(QFile::exists(started)) << "the chunk did not run";
}
