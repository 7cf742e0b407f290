// Start-up survives a compiled extension file whose code never finishes loading: the real
// program, killed in the middle of its first start, asks at the second whether to start
// without extensions, and "-x" opens the manager without the file.

#include "kelnorarun.h"
#include "hostilepackages.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>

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
