// Start-up survives a compiled extension file whose code never finishes loading: the real
// program, killed in the middle of its first start, asks at the second whether to start
// without extensions, and "-x" opens the manager without the file. Exit ends the program
// even while Lua code that Cancel cannot stop still runs.

#include "kelnorarun.h"
#include "hostilepackages.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

namespace {

const QString kBinDir = QStringLiteral(KEL_BIN_DIR);

// An installation of the program below root with the compiled extension file olx; returns
// its bin directory.
QString InstallWith(const QString& root, const QByteArray& olx)
{
    QDir(root).mkpath("config/Orvane");
    QDir(root).mkpath("inst/bin");
    const QString bin = root + "/inst/bin";
    QFile::link(kBinDir + "/../lib", root + "/inst/lib");
    for (const char* file : {"kelnora", "mokconfig.txt", "liborvane.rti"})
        EXPECT_TRUE(QFile::copy(kBinDir + "/" + file, bin + "/" + file)) << file;
    QFile::link(kBinDir + "/kvrinstall.bin", bin + "/kvrinstall.bin");
    QFile file(bin + "/luaorvane.olx");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(olx);
    return bin;
}

} // namespace

TEST(KelStartupProcess, CompiledFileThatNeverLoadsIsSkippedOnTheNextStart)
{
    const QString root = TestTempDir();
    const HostileChunk& pattern = kHostileChunks[3];
    const QString bin = InstallWith(root, HostilePackage({"luaorvane", pattern.mCode, ""}));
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

// Two programs started at once on the same settings: while the first still loads the
// extensions (slowly, but well), the second does not take that for a start that never
// finished, and both start.
TEST(KelStartupProcess, AStartStillLoadingIsNoUnfinishedStart)
{
    const QString root = TestTempDir();
    const QString bin = InstallWith(root, HostilePackage({"slowload", "os.execute('sleep 3')", ""}));
    const KelnoraRun run(root);
    QProcess first;
    run.Start(first, bin + "/kelnora", {});
    ASSERT_TRUE(run.WaitForSetting(first, "loadingLuaExtensions")) << "the first start did not note the loading";
    QProcess second;
    run.Start(second, bin + "/kelnora", {});
    const QString secondErr = KelnoraRun::Finish(second);
    const QString firstErr = KelnoraRun::Finish(first);
    for (const QString& err : {firstErr, secondErr}) {
        EXPECT_FALSE(err.contains("did not finish loading")) << qPrintable(err);
        EXPECT_FALSE(err.contains("kelnora box:")) << qPrintable(err);
        EXPECT_TRUE(err.contains("kelnora test: shown ")) << qPrintable(err);
    }
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
}

// A compiled file holding a package that replaces a standard function or changes a
// metatable every chunk meets: the real start names the package and what it changed,
// offers to start without extensions, and says that the other choices end the program.
TEST(KelStartupProcess, PackageChangingTheInterpreterIsNamedAtTheStart)
{
    for (const char* name : {"tostr", "gmeta", "strupper"}) {
        SCOPED_TRACE(name);
        const QString root = TestTempDir();
        const HostileChunk chunk = *std::find_if(std::begin(kHostileChunks), std::end(kHostileChunks),
                                                 [name](const HostileChunk& c) { return QByteArray(c.mName) == name; });
        const QString bin = InstallWith(root, HostilePackage(chunk));
        const KelnoraRun run(root);
        QProcess process;
        run.Start(process, bin + "/kelnora", {});
        const QString err = KelnoraRun::Finish(process);
        EXPECT_EQ(process.exitCode(), 1) << "the box's escape button ends the start";
        EXPECT_TRUE(err.contains(QString("kelnora box: <p><b>Error while installing Lua-extensions</b></p> <p>Details: "
                                         "%1</p><p>Start without extensions this time")
                                     .arg(chunk.mReason)))
            << qPrintable(err);
        EXPECT_TRUE(err.contains("<p>Yes and No end Kelnora now: Yes first renames the file to luaorvane.olx_deleted"))
            << qPrintable(err);
    }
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
