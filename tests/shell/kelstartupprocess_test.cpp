// Start-up survives a compiled extension file whose code never finishes loading: the real
// program, killed in the middle of its first start, asks at the second whether to start
// without extensions, and "-x" opens the manager without the file. Exit ends the program
// even while Lua code that Cancel cannot stop still runs.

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

// The chunk notes that it runs, then waits in one call of a C function that never returns:
// the open of a FIFO that nobody writes, or a read of a standard input that never
// delivers (the read holds the input's lock for good). Its busy box is cancelled and says
// that the code cannot be stopped; then the windows close (with "-x") or the main window
// saves the project and closes, as Exit after its save question does. The program ends
// all the same, with its normal exit code, and the project is saved whole.
TEST(KelStartupProcess, ExitEndsTheProgramWhileAChunkCannotBeStopped)
{
    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    const QString fifo = root + "/never-written";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString started = root + "/started";
    const QString saved = root + "/saved.pro";
    const struct {
        const char* what;
        QStringList arguments;
        QString call;
        QString saveAs;
    } cases[] = {
        {"-x, FIFO", {"-x"}, QString("io.open('%1'):read('*a')").arg(fifo), ""},
        {"-x, standard input", {"-x"}, "print(io.read())", ""},
        {"main window, standard input", {}, "print(io.read())", saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(started);
        const KelnoraRun run(root);
        QProcess process;
        QMap<QString, QString> variables{{"HOME", root},
                                         {"KELNORA_TEST_CONSOLE_CHUNK",
                                          QString("io.open('%1', 'w'):close() %2").arg(started, c.call)}};
        if (!c.saveAs.isEmpty())
            variables.insert("KELNORA_TEST_SAVE_AS_AND_QUIT", c.saveAs);
        // The process's standard input is a pipe that this test never writes nor closes.
        run.Start(process, kBinDir + "/kelnora", c.arguments, variables);
        const QString err = KelnoraRun::Finish(process);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "killed after the bound: the program did not end";
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(err);
        EXPECT_TRUE(QFile::exists(started)) << "the chunk did not run";
        EXPECT_TRUE(err.contains("cannot be stopped")) << qPrintable(err);
        if (!c.saveAs.isEmpty()) {
            QFile project(c.saveAs);
            ASSERT_TRUE(project.open(QIODevice::ReadOnly));
            const QByteArray text = project.readAll();
            EXPECT_TRUE(text.startsWith("<Project") && text.trimmed().endsWith("</Project>")) << text.constData();
        }
    }
}
