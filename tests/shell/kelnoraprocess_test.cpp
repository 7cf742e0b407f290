// The real program, started as a process on the offscreen platform. The test-only variable
// KELNORA_TEST_QUIT_AFTER_START makes it close its window at once and answer every box
// with its escape button, writing the box's texts to standard error.

#include "shell/kelcommandline.h"

#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <fstream>

#include <sys/stat.h>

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

    // An empty binDir runs the arguments through the shell. With saveAs the program saves
    // the project there before it quits.
    Outcome Run(const QStringList& arguments, const QString& binDir = kBinDir, const QString& saveAs = QString())
    {
        QProcess process;
        Start(process, arguments, binDir, saveAs);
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

    void Start(QProcess& process, const QStringList& arguments, const QString& binDir = kBinDir,
               const QString& saveAs = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert(saveAs.isEmpty() ? "KELNORA_TEST_QUIT_AFTER_START" : "KELNORA_TEST_SAVE_AS_AND_QUIT",
                           saveAs.isEmpty() ? QString("1") : saveAs);
        environment.insert("XDG_CONFIG_HOME", mRoot + "/config");
        for (auto it = mEnvironment.cbegin(); it != mEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(mRoot);
        process.start(binDir.isEmpty() ? QString("/bin/sh") : binDir + "/kelnora", arguments);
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
    // Further variables for the runs.
    QMap<QString, QString> mEnvironment;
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

// The example project opens in the main window beside the window of its shown function, both
// shown by the time the event loop runs, after the question about its Lua code.
TEST_F(KelnoraProcessTest, ExampleProjectShowsItsWindows)
{
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/");
    for (const char* file : {"small-factory.pro", "small-factory.dev"})
        ASSERT_TRUE(QFile::copy(example + file, mRoot + "/" + file)) << file;
    const Outcome outcome = Run({mRoot + "/small-factory.pro"});
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    QStringList shown = outcome.mErr.split('\n').filter("kelnora test: shown ");
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"kelnora test: shown Sum[*]", "kelnora test: shown small-factory.pro[*] - Kelnora"}))
        << qPrintable(outcome.mErr);
    EXPECT_TRUE(outcome.mErr.contains("kelnora box: The project \"" + mRoot +
                                      "/small-factory.pro\" holds Lua code: Sum, Report."))
        << qPrintable(outcome.mErr);
    EXPECT_FALSE(outcome.mOut.contains("cannot")) << qPrintable(outcome.mOut);
}

// The console and the manager's windows open (the manager's scans the extension directory),
// and the project named beside "-x" is not loaded: it would report that it is missing.
TEST_F(KelnoraProcessTest, ExtensionManagerModeShowsConsoleAndManagerOnly)
{
    const Outcome outcome = Run({"-x", "missing.pro"});
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    EXPECT_FALSE(outcome.mErr.contains("kelnora box")) << qPrintable(outcome.mErr);
    EXPECT_TRUE(outcome.mOut.contains("ORVANE_DEBUG:     Kelnora: installing lua functions")) << qPrintable(outcome.mOut);
    EXPECT_TRUE(outcome.mOut.contains("ORVANE_PROGRESS:  Found file \"stdlua\"")) << qPrintable(outcome.mOut);
    EXPECT_TRUE(outcome.mOut.contains("ORVANE_PROGRESS:  Scanning Extensions: done.")) << qPrintable(outcome.mOut);
}

// What only help pages and Lua editors need stays out of the start: the program loads it
// with the first page or editor. The dynamic loader names every file it loads.
TEST_F(KelnoraProcessTest, StartsWithoutTheLibrariesOfHelpAndLuaEditors)
{
    mEnvironment.insert("LD_DEBUG", "files");
    const Outcome outcome = Run({});
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    ASSERT_TRUE(outcome.mErr.contains("file=libmokrel.so")) << qPrintable(outcome.mErr);
    for (const char* library : {"libQt5Help", "libQt5Sql", "libqscintilla2", "libkelhelpengine", "libmokluaview"})
        EXPECT_FALSE(outcome.mErr.contains(library)) << library;
}

namespace {

// A project holding one variable linked to the given file.
QByteArray LinkingProject(const QString& linked)
{
    return "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
           "<Variable> G Generator <File> \"" + linked.toUtf8() + "\" </File> </Variable>\n"
           "</VariablePool>\n</Project>\n";
}

} // namespace

// Files that are no project or variable file: a FIFO (whose opening would block), an endless
// device, a directory, a truncated file, binary garbage. As the project each ends in the
// box and a normal exit; as a linked file in a warning, and a save of the project leaves it
// as it was.
TEST_F(KelnoraProcessTest, BadFilesEndInABoxOrAWarningAndStayAsTheyWere)
{
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
    QFile source(example);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray project = source.readAll();
    ASSERT_EQ(mkfifo(qPrintable(mRoot + "/fifo.pro"), 0600), 0);
    QDir(mRoot).mkpath("directory.pro");
    Spoil(mRoot + "/truncated.pro", project.left(project.size() / 2));
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919) % 256));
    Spoil(mRoot + "/binary.pro", binary);
    const QStringList files{mRoot + "/fifo.pro", "/dev/zero", mRoot + "/directory.pro", mRoot + "/truncated.pro",
                            mRoot + "/binary.pro"};
    for (const QString& file : files) {
        SCOPED_TRACE(qPrintable(file));
        const QByteArray before = FileBytes(file);
        QElapsedTimer timer;
        timer.start();
        const Outcome asProject = Run({file});
        EXPECT_LT(timer.elapsed(), UserDriver::Bound(15000));
        EXPECT_EQ(asProject.mExitCode, 0) << qPrintable(asProject.mErr);
        EXPECT_TRUE(asProject.mErr.contains("kelnora box: Cannot read file " + file)) << qPrintable(asProject.mErr);

        Spoil(mRoot + "/linking.pro", LinkingProject(file));
        timer.restart();
        const Outcome asLinked = Run({mRoot + "/linking.pro"}, kBinDir, mRoot + "/linking.pro");
        EXPECT_LT(timer.elapsed(), UserDriver::Bound(15000));
        EXPECT_EQ(asLinked.mExitCode, 0) << qPrintable(asLinked.mErr);
        EXPECT_TRUE(asLinked.mOut.contains("WspItem::Load(): cannot read \"" + file + "\""))
            << qPrintable(asLinked.mOut);
        // The one box at the end of the open names the variable and its file.
        EXPECT_EQ(asLinked.mErr.count("kelnora box"), 1) << qPrintable(asLinked.mErr);
        // With why, whatever it is.
        EXPECT_TRUE(asLinked.mErr.contains(QRegularExpression(
            QRegularExpression::escape("line 3: variable \"G\": its linked file \"" + QFileInfo(file).absoluteFilePath() +
                                       "\" failed to load: ") +
            ".+; a save keeps that file as it is")))
            << qPrintable(asLinked.mErr);
        EXPECT_EQ(FileBytes(file), before);
    }
    EXPECT_TRUE(QFileInfo(mRoot + "/fifo.pro").exists() && !QFileInfo(mRoot + "/fifo.pro").isFile());
    EXPECT_TRUE(QFileInfo(mRoot + "/directory.pro").isDir());
}

// A save that cannot complete, beyond the file-size limit or on a full file system, ends in
// the box with the file and the reason; the old file stays and no temporary file is left.
TEST_F(KelnoraProcessTest, SavesThatRunOutOfRoomKeepTheOldFile)
{
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
    const QString old = "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n</VariablePool>\n</Project>\n";
    // Under a limit of one block the example (about 2 KiB) cannot be written.
    QFile::copy(example, mRoot + "/factory.pro");
    Spoil(mRoot + "/limited.pro", old.toUtf8());
    const Outcome limited = Run({"-c", "ulimit -f 1; exec \"$0\" factory.pro", kBinDir + "/kelnora"}, QString(),
                                mRoot + "/limited.pro");
    EXPECT_EQ(limited.mExitCode, 0) << qPrintable(limited.mErr);
    EXPECT_TRUE(limited.mErr.contains("kelnora box: Cannot write file " + mRoot +
                                      "/limited.pro libORVANE Error: cannot write file " + mRoot +
                                      "/limited.pro: File too large"))
        << qPrintable(limited.mErr);
    EXPECT_EQ(FileBytes(mRoot + "/limited.pro"), old.toUtf8());
    EXPECT_EQ(QDir(mRoot).entryList({"limited.pro*"}, QDir::Files), QStringList{"limited.pro"});

    // A small file system of its own, where the machine lets the test mount one.
    const QString full = mRoot + "/full";
    QDir(mRoot).mkpath("full");
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8k", "tmpfs", full}) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    Spoil(full + "/full.pro", old.toUtf8());
    Spoil(full + "/filler", QByteArray(8192, 'x'));
    const Outcome outcome = Run({"factory.pro"}, kBinDir, full + "/full.pro");
    const QByteArray kept = FileBytes(full + "/full.pro");
    const QStringList left = QDir(full).entryList(QDir::Files);
    QProcess::execute("umount", {full});
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    EXPECT_TRUE(outcome.mErr.contains(full + "/full.pro: No space left on device")) << qPrintable(outcome.mErr);
    EXPECT_EQ(kept, old.toUtf8());
    EXPECT_EQ(left, (QStringList{"filler", "full.pro"}));
}

namespace {

// A package declaring one function defined by code; the good package says when start-up
// runs its code.
QByteArray PackageText(const QByteArray& name, const QByteArray& function, const QByteArray& code)
{
    return "<LuaExtension name=\"" + name + "\">\n<LuaFunctionDefinition name=\"" + function + "\"> <LuaCode> \"" +
           code + "\" </LuaCode> </LuaFunctionDefinition>\n</LuaExtension>\n";
}

const QByteArray kGood = PackageText("Good", "ProcGood", "print('ProcGood installed') function ProcGood() return 1 end");

} // namespace

// Packages that a user easily writes or receives, each beside a good one, through the
// installer and then a real start: the installer skips the bad one with its reason and a
// non-zero exit, and the program starts within seconds with the good package installed.
TEST_F(KelnoraProcessTest, NoPackageMakesTheProgramUnstartable)
{
    const struct {
        const char* what;
        QList<QPair<QString, QByteArray>> files;
        QStringList lines;
    } cases[] = {
        {"good", {}, {}},
        {"looping", {{"loop.olx", PackageText("Loop", "ProcLoop", "while true do end")}},
         {"loop.olx: skipped: error in Lua script: ProcLoop: line 1: runs past its budget of 10000000 instructions"}},
        {"not defining", {{"none.olx", PackageText("None", "ProcNone", "x = 1")}},
         {"none.olx: skipped: the Lua code does not define the function ProcNone"}},
        {"syntax error", {{"syntax.olx", PackageText("Syntax", "ProcSyntax", "function ProcSyntax(")}},
         {"syntax.olx: skipped: error in Lua script: ProcSyntax: line 1: <name> or '...' expected near '<eof>'"}},
        {"doublet, bad one second",
         {{"dupa.olx", PackageText("Dup", "ProcDupA", "function ProcDupA() end")},
          {"dupb.olx", PackageText("Dup", "ProcDupB", "while true do end")}},
         {"Dup: 1 functions", "dupb.olx: skipped: doublet extension name \"Dup\""}},
        {"doublet, bad one first",
         {{"dupa.olx", PackageText("Dup", "ProcDupA", "while true do end")},
          {"dupb.olx", PackageText("Dup", "ProcDupB", "function ProcDupB() end")}},
         {"dupa.olx: skipped: error in Lua script: ProcDupA: line 1: runs past its budget of 10000000 instructions",
          "dupb.olx: skipped: doublet extension name \"Dup\""}},
        {"invalid name", {{"1weird.olx", PackageText("Weird", "ProcWeird", "function ProcWeird() end")}},
         {"1weird.olx: skipped: \"1weird\" is no valid name: a name consists of letters, digits and \"_\" and "
          "begins with a letter or \"_\""}},
        {"name of an earlier package",
         {{"dupa.olx", PackageText("dupb", "ProcDupA", "function ProcDupA() end")},
          {"dupb.olx", PackageText("Dup", "ProcDupB", "function ProcDupB() end")}},
         {"dupb: 1 functions", "dupb.olx: skipped: \"dupb\" is the name of a package before it"}},
        {"taking the hook away", {{"hook.olx", PackageText("Hook", "ProcHook", "pcall(debug.sethook) while true do end")}},
         {"hook.olx: skipped: error in Lua script: ProcHook: line 1: runs past its budget of 10000000 instructions"}},
        {"shadowing", {{"shadow.olx", PackageText("Shadow", "Parallel", "function Parallel() end")}},
         {"shadow.olx: skipped: function Parallel is a function of the core library"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bin = CopyInstallation();
        QFile::remove(bin + "/luaorvane.olx");
        const QString packages = bin + "/plugins/luaextensions";
        QDir().mkpath(packages);
        Spoil(packages + "/good.olx", kGood);
        for (const auto& file : c.files)
            Spoil(packages + "/" + file.first, file.second);
        QProcess installer;
        installer.setWorkingDirectory(bin);
        installer.setProcessChannelMode(QProcess::MergedChannels);
        installer.start(kBinDir + "/kvrinstall.bin", {"-olx", packages, "-kvr", ".."});
        ASSERT_TRUE(installer.waitForFinished(20000));
        QStringList lines = QString::fromUtf8(installer.readAll()).split('\n', Qt::SkipEmptyParts).filter("kvrinstall: ");
        lines.replaceInStrings("kvrinstall: ", "");
        EXPECT_EQ(installer.exitCode(), c.lines.isEmpty() ? 0 : 1);
        const int compiled = 1 + c.lines.filter(QRegularExpression(": [0-9]+ functions$")).size();
        EXPECT_EQ(lines.last(), QString("%1 extensions compiled into %2/luaorvane.olx").arg(compiled).arg(bin));
        lines.removeLast();
        lines.removeAll("Good: 1 functions");
        EXPECT_EQ(lines, c.lines) << qPrintable(lines.join('\n'));

        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = Run({}, bin);
        EXPECT_LT(timer.elapsed(), UserDriver::Bound(10000));
        EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
        EXPECT_FALSE(outcome.mErr.contains("kelnora box")) << qPrintable(outcome.mErr);
        EXPECT_TRUE(outcome.mOut.contains("ProcGood installed")) << qPrintable(outcome.mOut);
        QDir(mRoot + "/inst").removeRecursively();
    }
}

// A compiled file that did not come from the installer and loops while it loads: start-up
// does not hang but shows box E4 with the package and the function, and ends with one.
TEST_F(KelnoraProcessTest, LoopingCompiledFileEndsInTheInstallBox)
{
    const QString bin = CopyInstallation();
    QByteArray text = PackageText("Spinner", "ProcSpin", "while true do end");
    text.insert(text.indexOf("</LuaFunctionDefinition>"), "<Package> Spinner </Package> ");
    Spoil(bin + "/luaorvane.olx", text);
    QFile::link(kBinDir + "/kvrinstall.bin", bin + "/kvrinstall.bin");
    const QString reason = "extension package Spinner: error in Lua script: ProcSpin: line 1: "
                           "runs past its budget of 10000000 instructions";
    // "-x" opens the manager all the same, so that the user can mend the package.
    const struct {
        QStringList arguments;
        int exitCode;
        QString box;
    } cases[] = {
        {{}, 1, "kelnora box: <p><b>Error while installing Lua-extensions</b></p> <p>Details: " + reason + "</p>"},
        {{"-x"}, 0, "kelnora box: <p><b>The Lua extensions were not loaded</b></p> <p>The compiled extension file " +
                        bin + "/luaorvane.olx does not load: " + reason + "</p>"},
    };
    for (const auto& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = Run(c.arguments, bin);
        EXPECT_LT(timer.elapsed(), UserDriver::Bound(10000));
        EXPECT_EQ(outcome.mExitCode, c.exitCode);
        EXPECT_TRUE(outcome.mErr.contains(c.box)) << qPrintable(outcome.mErr);
        EXPECT_TRUE(QFile::exists(bin + "/luaorvane.olx")) << "the box's escape button keeps the file";
    }
}

namespace {

// A project whose generator of the given number of states (a ring with chords, whose
// layout takes Graphviz many seconds) opens at the start.
QByteArray RingProject(int states)
{
    QByteArray names;
    QByteArray transitions;
    const auto state = [states](int i) { return " q" + QByteArray::number(i % states) + " "; };
    for (int i = 0; i < states; ++i) {
        names += state(i);
        transitions += state(i) + "next" + state(i + 1) + "\n";
        if (i % 5 == 0)
            transitions += state(i) + "next" + state(i + 7) + "\n";
    }
    return "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool>\n"
           "<Variable> Ring Generator +Visual+ +Shown+ <Value> <Generator name=\"Ring\">\n"
           "<Alphabet> next </Alphabet>\n<States>" + names + " </States>\n<TransRel>\n" + transitions +
           "</TransRel>\n<InitStates> q0 </InitStates>\n<MarkedStates> </MarkedStates>\n"
           "</Generator> </Value> </Variable>\n</VariablePool>\n</Project>\n";
}

// The layout programs that a run under root left behind: each inherits the run's variables.
QStringList LayoutProgramsOf(const QString& root)
{
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QString program = QFileInfo("/proc/" + pid + "/exe").symLinkTarget();
        if (program.endsWith("/mokgraphviz") && FileBytes("/proc/" + pid + "/environ").contains(root.toUtf8()))
            found << pid;
    }
    return found;
}

} // namespace

// A user asks for the drawing of a large graph and quits while Graphviz lays it out (for
// about a minute): the program ends at once and normally, and the layout ends with it.
TEST_F(KelnoraProcessTest, QuittingWhileALargeGraphIsLaidOutEndsAtOnce)
{
    Spoil(mRoot + "/ring.pro", RingProject(5000));
    mEnvironment.insert("KELNORA_TEST_DRAW_AND_QUIT", "1000");
    QProcess process;
    Start(process, {mRoot + "/ring.pro"});
    QString err;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceQuit;
    bool laying = false;
    while (process.state() != QProcess::NotRunning && !sinceQuit.isValid() && sinceStart.elapsed() < 60000) {
        process.waitForReadyRead(50);
        err += QString::fromUtf8(process.readAllStandardError());
        if (err.contains("kelnora test: quitting"))
            sinceQuit.start();
        else if (err.contains("kelnora test: drawing"))
            laying = laying || !LayoutProgramsOf(mRoot).isEmpty();
    }
    EXPECT_TRUE(laying);
    const bool ended = process.waitForFinished(UserDriver::Bound(10000));
    const qint64 quitTime = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
    if (!ended)
        process.kill();
    process.waitForFinished();
    err += QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains("kelnora test: drawing 1 graphs")) << qPrintable(err);
    ASSERT_TRUE(sinceQuit.isValid()) << qPrintable(err);
    // At once: far from the minute the layout takes.
    EXPECT_LT(quitTime, UserDriver::Bound(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(err);
    EXPECT_FALSE(err.contains("kelnora box")) << qPrintable(err);
    EXPECT_TRUE(LayoutProgramsOf(mRoot).isEmpty());
}

// A project in a directory whose name is not valid UTF-8 (Latin-1 "café" here, from an older
// system) opens from the command line with the variable file it links beside it, and saves
// there, under its own bytes.
TEST_F(KelnoraProcessTest, ProjectWhoseNameIsNotUtf8OpensAndSaves)
{
    const std::string dir = mRoot.toStdString() + "/caf\xe9";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::ofstream(dir + "/linking.pro", std::ios::binary) << LinkingProject("plant.gen").constData();
    std::ofstream(dir + "/plant.gen", std::ios::binary)
        << "<Generator> <Alphabet> a </Alphabet> <States> x </States> <TransRel> x a x </TransRel>"
           " <InitStates> x </InitStates> <MarkedStates> x </MarkedStates> </Generator>\n";
    // Through the shell: a QString argument could not carry the byte.
    const Outcome outcome = Run({"-c", "d=$(printf 'caf\\351'); KELNORA_TEST_SAVE_AS_AND_QUIT=\"$PWD/$d/saved.pro\" "
                                       "exec \"$0\" \"$d/linking.pro\"",
                                 kBinDir + "/kelnora"},
                                QString());
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    EXPECT_FALSE(outcome.mErr.contains("kelnora box")) << qPrintable(outcome.mErr);
    EXPECT_FALSE(outcome.mOut.contains("cannot read")) << qPrintable(outcome.mOut);
    std::ifstream saved(dir + "/saved.pro", std::ios::binary);
    ASSERT_TRUE(saved.good());
    const std::string written((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(written.find("plant.gen"), std::string::npos) << written;
}

namespace {

// A file's bytes and modification time.
QPair<QByteArray, qint64> StateOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {FileBytes(path), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

const QByteArray kPlant = "<Generator> <Alphabet> a </Alphabet> <States> x </States> <TransRel> x a x </TransRel>"
                          " <InitStates> x </InitStates> <MarkedStates> x </MarkedStates> </Generator>\n";

} // namespace

// Two instances open one project. While the second one waits, another program changes the
// linked file and the first instance saves the project. The second one's save then leaves
// the linked file alone and asks before it overwrites the project file; its answer here,
// the box's escape button, keeps the file and cancels the save. What the second one holds
// is saved nowhere now: its closing asks, and the escape button cancels that too.
TEST_F(KelnoraProcessTest, ASecondInstanceAsksBeforeOverwritingTheProject)
{
    const QString project = mRoot + "/p.pro";
    const QString linked = mRoot + "/g.gen";
    Spoil(linked, kPlant);
    Spoil(project, LinkingProject("g.gen"));

    QProcess second;
    mEnvironment.insert("KELNORA_TEST_SAVE_ON_INPUT", "1");
    Start(second, {project}, kBinDir, project);
    mEnvironment.remove("KELNORA_TEST_SAVE_ON_INPUT");
    QString err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains("kelnora test: waiting") && second.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
        second.waitForReadyRead(100);
        err += QString::fromUtf8(second.readAllStandardError());
    }
    ASSERT_TRUE(err.contains("kelnora test: waiting")) << qPrintable(err);

    QByteArray outside = kPlant;
    outside.replace("<States> x </States>", "<States> x y </States>");
    Spoil(linked, outside);
    const auto edited = StateOf(linked);
    const Outcome first = Run({project}, kBinDir, project);
    EXPECT_EQ(first.mExitCode, 0) << qPrintable(first.mErr);
    EXPECT_FALSE(first.mErr.contains("kelnora box")) << qPrintable(first.mErr);
    EXPECT_EQ(StateOf(linked), edited);
    const auto saved = StateOf(project);
    ASSERT_NE(saved.first, LinkingProject("g.gen"));

    second.write("save\n");
    waited.restart();
    while (!err.contains("The document has been modified.") && second.state() != QProcess::NotRunning &&
           waited.elapsed() < 30000) {
        second.waitForReadyRead(100);
        err += QString::fromUtf8(second.readAllStandardError());
    }
    EXPECT_TRUE(err.contains("kelnora box: The file \"" + project + "\" was changed on disk since it was last read or "
                             "saved here. Overwrite it, or keep the file as it is on disk and cancel this save?"))
        << qPrintable(err);
    EXPECT_TRUE(err.contains("The document has been modified.")) << qPrintable(err);
    EXPECT_EQ(second.state(), QProcess::Running);
    second.kill();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(StateOf(project), saved);
    EXPECT_EQ(StateOf(linked), edited);
}

// Saved in place: a project whose name is as long as a file name may be, whose linked file
// is missing; the save does not make that file anew.
TEST_F(KelnoraProcessTest, SavesInPlaceAtTheNameLimitWithoutMakingAMissingLinkedFile)
{
    const QString name = QString(251, 'p') + ".pro";
    const QString project = mRoot + "/" + name;
    Spoil(project, LinkingProject("g.gen"));
    const Outcome outcome = Run({project}, kBinDir, project);
    EXPECT_EQ(outcome.mExitCode, 0) << qPrintable(outcome.mErr);
    // The box at the end of the open names the missing file, once.
    EXPECT_EQ(outcome.mErr.count("kelnora box"), 1) << qPrintable(outcome.mErr);
    EXPECT_TRUE(outcome.mErr.contains("variable \"G\": its linked file \"" + mRoot +
                                      "/g.gen\" is missing; a save does not make it anew"))
        << qPrintable(outcome.mErr);
    EXPECT_TRUE(outcome.mOut.contains("WspItem::Load(): cannot read \"" + mRoot + "/g.gen\"")) << qPrintable(outcome.mOut);
    const QByteArray saved = FileBytes(project);
    EXPECT_NE(saved, LinkingProject("g.gen"));
    EXPECT_TRUE(saved.contains("g.gen")) << saved.constData();
    EXPECT_EQ(QDir(mRoot).entryList(QDir::Files), QStringList{name});
}
