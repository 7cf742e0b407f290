// The installer program itself, run on packages in a temporary directory.

#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/registry.h"

#include "hostilepackages.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// One installer run: mExitCode stays -1 when the run timed out and becomes -2 when the process did
// not exit normally; mLines holds all standard output lines, then all standard error lines, with
// empty lines dropped.
struct Outcome {
    int mExitCode = -1;
    QStringList mLines;
};

// Builds one function definition with the doc string "doc" and the code quoted as given; the
// section attribute is written only when a section is given, as Iota's "Own" below.
QByteArray Definition(const QByteArray& name, const QByteArray& code, const QByteArray& section = {})
{
    const QByteArray attribute = section.isEmpty() ? QByteArray() : " section=\"" + section + "\"";
    return "<LuaFunctionDefinition name=\"" + name + "\"" + attribute + "> \"doc\" <LuaCode> \"" + code +
           "\" </LuaCode> </LuaFunctionDefinition>\n";
}

// A package named name (none when empty) defining a function f returning value for each
// name in functions.
QByteArray Package(const QByteArray& name, const QList<QByteArray>& functions, const QByteArray& value = "1")
{
    // An empty name leaves out the name attribute, which the installer reports as "extension name
    // not provided"; an empty function list gives a package with no functions, which still
    // compiles.
    QByteArray text = name.isEmpty() ? "<LuaExtension>\n" : "<LuaExtension name=\"" + name + "\">\n";
    for (const QByteArray& f : functions)
        text += Definition(f, "function " + f + "() return " + value + " end");
    return text + "</LuaExtension>\n";
}

// Each test gets its own temporary root with bin and ext; packages go to ROOT/ext, and the
// installer, started from ROOT/bin with -kvr .., writes ROOT/bin/luaorvane.olx.
class KvrInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = TestTempDir();
        QDir(mRoot).mkpath("bin");
        QDir(mRoot).mkpath("ext");
    }

    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(mRoot + "/ext/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Runs in ROOT/bin, as the program starts it, with "-kvr ..".
    Outcome Run(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(mRoot + "/bin");
        // The environment is replaced only when a test sets mSeconds, so other runs keep the
        // installer's default bound per package.
        if (!mSeconds.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("KVRINSTALL_LOAD_SECONDS", mSeconds);
            process.setProcessEnvironment(environment);
        }
        process.start(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"), arguments);
        Outcome outcome;
        // Standard input stays open: the installer must not wait for it.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "kvrinstall did not end";
            return outcome;
        }
        outcome.mExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        // Standard output comes first and standard error after it, so lines are grouped by stream,
        // not by the time they were written.
        const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        outcome.mLines = out.split('\n', Qt::SkipEmptyParts);
        return outcome;
    }

    Outcome Install() { return Run({"-olx", mRoot + "/ext", "-kvr", ".."}); }
    // The cleaned absolute path of ROOT/bin/luaorvane.olx, the form the installer prints in its
    // summary line.
    QString Target() const { return QDir::cleanPath(mRoot + "/bin/luaorvane.olx"); }

    QString mRoot;
    // The bound of one package's load, when not the default.
    QString mSeconds;
};

} // namespace

TEST_F(KvrInstallTest, MergesGoodPackagesAndSkipsBrokenOnesWithTheirReason)
{
    Write("a.olx", Package("Alpha", {"KvrAlphaOne", "KvrAlphaTwo"}));
    Write("b.olx", Package("Beta", {"KvrBeta", "KvrAlphaOne"}, "2"));
    Write("c.olx_disabled", Package("Gamma", {"KvrGamma"}));
    Write("d.olx", "<LuaExtension name=\"Delta\">\n" + Definition("KvrDelta", "function KvrDelta( return") +
                        "</LuaExtension>\n");
    Write("e.olx", Package("", {"KvrEpsilon"}));
    Write("f.olx", Package("Alpha", {"KvrZeta"}));
    Write("g.olx", "% no tag\n");
    Write("h.olx", Package("Eta", {}) + "");
    Write("i.olx", "<LuaExtension name=\"Iota\">\n" + Definition("KvrIota", "function KvrIota() end", "Own") +
                        "</LuaExtension>\n");
    Write("notes.txt", "not a package");
    // Files are taken in name order and only *.olx counts: notes.txt and c.olx_disabled give no
    // line. b.olx is skipped whole because KvrAlphaOne already belongs to Alpha, and f.olx because
    // its package name repeats Alpha, so 3 extensions remain: Alpha, Eta with no functions, and
    // Iota. Any skip makes the exit code 1.
    const Outcome outcome = Install();
    EXPECT_EQ(outcome.mExitCode, 1);
    ASSERT_EQ(outcome.mLines.size(), 9) << qPrintable(outcome.mLines.join('\n'));
    EXPECT_EQ(outcome.mLines[0], "kvrinstall: Alpha: 2 functions");
    EXPECT_EQ(outcome.mLines[1], "kvrinstall: b.olx: skipped: function KvrAlphaOne is defined by package Alpha already");
    EXPECT_TRUE(outcome.mLines[2].startsWith("kvrinstall: d.olx: skipped: error in Lua script: KvrDelta")) << qPrintable(outcome.mLines[2]);
    EXPECT_EQ(outcome.mLines[3], "kvrinstall: e.olx: skipped: extension name not provided");
    EXPECT_EQ(outcome.mLines[4], "kvrinstall: f.olx: skipped: doublet extension name \"Alpha\"");
    EXPECT_TRUE(outcome.mLines[5].startsWith("kvrinstall: g.olx: skipped: ")) << qPrintable(outcome.mLines[5]);
    EXPECT_EQ(outcome.mLines[6], "kvrinstall: Eta: 0 functions");
    EXPECT_EQ(outcome.mLines[7], "kvrinstall: Iota: 1 functions");
    EXPECT_EQ(outcome.mLines[8], "kvrinstall: 3 extensions compiled into " + Target());

    // Loading the compiled file into the global registry shows what was merged: Alpha's
    // KvrAlphaOne, with "return 1", wins over Beta's "return 2", and the section is the package
    // name unless the definition sets its own.
    orvane::LuaFunctionDefinition::Register(Target().toStdString());
    const orvane::FunctionRegistry* registry = orvane::FunctionRegistry::G();
    for (const char* name : {"KvrAlphaOne", "KvrAlphaTwo", "KvrIota"})
        EXPECT_TRUE(registry->Exists(name)) << name;
    for (const char* name : {"KvrBeta", "KvrGamma", "KvrDelta", "KvrEpsilon", "KvrZeta"})
        EXPECT_FALSE(registry->Exists(name)) << name;
    EXPECT_EQ(registry->Definitionp("KvrAlphaOne")->Section(), "Alpha");
    EXPECT_EQ(registry->Definitionp("KvrIota")->Section(), "Own");
    const auto* first = dynamic_cast<const orvane::LuaFunctionDefinition*>(registry->Definitionp("KvrAlphaOne"));
    ASSERT_TRUE(first);
    EXPECT_NE(first->LuaCode().find("return 1"), std::string::npos);
}

// Packages that are no regular files used to be passed over without a word.
TEST_F(KvrInstallTest, SpecialFilesAreSkippedWithTheirReason)
{
    const QString ext = mRoot + "/ext";
    // Three entries that are not regular files: a FIFO, a directory and a link to a missing file;
    // the dangling link fails when opened, and the other two are named by their kind.
    ASSERT_EQ(mkfifo(qPrintable(ext + "/fifo.olx"), 0600), 0);
    ASSERT_TRUE(QDir(ext).mkdir("dir.olx"));
    ASSERT_TRUE(QFile::link(ext + "/gone", ext + "/dangling.olx"));
    const Outcome outcome = Install();
    EXPECT_EQ(outcome.mExitCode, 1);
    const QString lines = outcome.mLines.join('\n');
    EXPECT_TRUE(lines.contains("dangling.olx: skipped: cannot open file " + ext + "/dangling.olx: No such file or directory"))
        << qPrintable(lines);
    for (const auto& [name, kind] : {std::pair{"dir.olx", "a directory"}, std::pair{"fifo.olx", "a FIFO"}})
        EXPECT_TRUE(lines.contains(QString("%1: skipped: cannot read %2/%1: not a regular file (it is %3)").arg(name, ext, kind)))
            << qPrintable(lines);
}

TEST_F(KvrInstallTest, ExitCodes)
{
    Write("a.olx", Package("Alpha", {"KvrExitAlpha"}));
    const Outcome good = Install();
    EXPECT_EQ(good.mExitCode, 0);
    EXPECT_EQ(good.mLines, QStringList({"kvrinstall: Alpha: 1 functions",
                                        "kvrinstall: 1 extensions compiled into " + Target()}));
    // Five malformed command lines: none, -olx without -kvr, -olx twice, an extra argument and an
    // unknown option; each prints only the usage line and exits with 2.
    const QStringList usage[] = {{}, {"-olx", mRoot + "/ext"}, {"-olx", "a", "-olx", "b"},
                                 {"-olx", "a", "-kvr", "b", "c"}, {"-x", "a", "-kvr", "b"}};
    for (const QStringList& arguments : usage) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.mExitCode, 2) << qPrintable(arguments.join(' '));
        EXPECT_EQ(outcome.mLines, QStringList("usage: kvrinstall.bin -olx DIR -kvr ROOT"));
    }
    // Options in the other order; a root that is not the program's directory's parent
    // gets the warning only while a file in the working directory would hide its file.
    QDir(mRoot).mkpath("other/bin");
    // The earlier good run left ROOT/bin/luaorvane.olx, which ./luaorvane.olx names from the
    // working directory, while -kvr ROOT/other writes ROOT/other/bin/luaorvane.olx; the two
    // differ, so the warning appears until Target() is removed.
    const QString warning = "kvrinstall: warning: ./luaorvane.olx is not the file written, " + mRoot + "/other/bin/luaorvane.olx";
    const Outcome elsewhere = Run({"-kvr", mRoot + "/other", "-olx", mRoot + "/ext"});
    EXPECT_EQ(elsewhere.mExitCode, 0);
    EXPECT_TRUE(elsewhere.mLines.contains(warning)) << qPrintable(elsewhere.mLines.join('\n'));
    ASSERT_TRUE(QFile::remove(Target()));
    const Outcome nothingHidden = Run({"-kvr", mRoot + "/other", "-olx", mRoot + "/ext"});
    EXPECT_EQ(nothingHidden.mExitCode, 0);
    EXPECT_EQ(nothingHidden.mLines.filter("warning").size(), 0) << qPrintable(nothingHidden.mLines.join('\n'));
    // A package directory that does not exist ends the run with exit code 3.
    const Outcome noDirectory = Run({"-olx", mRoot + "/none", "-kvr", ".."});
    EXPECT_EQ(noDirectory.mExitCode, 3);
}

// A file that the list ignores is skipped with the case that applies; a disabled one
// silently, as it would not be compiled anyway.
TEST_F(KvrInstallTest, IgnoredFilesSayWhy)
{
    Write("1x.olx", Package("One", {"KvrOne"}));
    Write("end.olx", Package("End", {"KvrEnd"}));
    Write("b.olx", Package("c", {"KvrB"}));
    Write("c.olx", Package("See", {"KvrC"}));
    Write("c.olx_disabled", Package("See", {"KvrC"}));
    // Names are checked on each file's base name, not its package's: 1x.olx fails though its
    // package is One, c.olx collides with the package "c" that b.olx defined, and end.olx is a Lua
    // keyword; only b.olx's package compiles.
    const Outcome outcome = Install();
    EXPECT_EQ(outcome.mExitCode, 1);
    EXPECT_EQ(outcome.mLines,
              QStringList({"kvrinstall: 1x.olx: skipped: \"1x\" is no valid name: a name consists of letters, digits "
                           "and \"_\" and begins with a letter or \"_\"",
                           "kvrinstall: c: 1 functions",
                           "kvrinstall: c.olx: skipped: \"c\" is the name of a package before it",
                           "kvrinstall: end.olx: skipped: \"end\" is a keyword of Lua",
                           "kvrinstall: 1 extensions compiled into " + Target()}));
}

// The file is replaced only by a complete new one: a failed write keeps the old one.
TEST_F(KvrInstallTest, FailedWriteKeepsTheOldFile)
{
    Write("a.olx", Package("Alpha", {"KvrKeepAlpha"}));
    // With -kvr ROOT/ext the target is ROOT/ext/bin/luaorvane.olx, whose directory does not exist,
    // so the write fails with exit code 3 and the reason on the last line.
    const Outcome noBin = Run({"-olx", mRoot + "/ext", "-kvr", mRoot + "/ext"});
    EXPECT_EQ(noBin.mExitCode, 3);
    ASSERT_FALSE(noBin.mLines.isEmpty());
    EXPECT_TRUE(noBin.mLines.last().startsWith("kvrinstall: cannot write " + mRoot + "/ext/bin/luaorvane.olx"))
        << qPrintable(noBin.mLines.last());
    // A directory in the file's place cannot be replaced, whoever runs the installer.
    QDir(mRoot).mkpath("bin/luaorvane.olx/old");
    const Outcome blocked = Install();
    EXPECT_EQ(blocked.mExitCode, 3);
    EXPECT_TRUE(QFileInfo(mRoot + "/bin/luaorvane.olx/old").isDir());
    // After the failed write bin holds only the blocking directory: no partial or temporary file
    // is left beside it.
    EXPECT_EQ(QDir(mRoot + "/bin").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList("luaorvane.olx"));
}

// A disabled package bears its name too, as in the list; a file that loses packages says
// so on its last line.
TEST_F(KvrInstallTest, DroppedPackagesAreNamedOnTheLastLine)
{
    Write("a.olx", Package("Alpha", {"KvrDropAlpha"}));
    Write("b.olx", Package("Beta", {"KvrDropBeta"}));
    Write("c.olx_disabled", Package("Gamma", {"KvrDropGamma"}));
    // d.olx's Gamma collides with the disabled c.olx_disabled, whose package still claims the
    // name.
    Write("d.olx", Package("Gamma", {"KvrDropDelta"}));
    const Outcome first = Install();
    EXPECT_EQ(first.mExitCode, 1);
    EXPECT_EQ(first.mLines, QStringList({"kvrinstall: Alpha: 1 functions", "kvrinstall: Beta: 1 functions",
                                         "kvrinstall: d.olx: skipped: doublet extension name \"Gamma\"",
                                         "kvrinstall: 2 extensions compiled into " + Target()}));
    // Beta now loops forever while loading, and d.olx is gone; the summary line names Beta, which
    // the previous file held and the new one lacks.
    Write("b.olx", "<LuaExtension name=\"Beta\">\n" +
                       Definition("KvrDropBeta", "while true do end function KvrDropBeta() end") + "</LuaExtension>\n");
    QFile::remove(mRoot + "/ext/d.olx");
    const Outcome second = Install();
    EXPECT_EQ(second.mExitCode, 1);
    ASSERT_EQ(second.mLines.size(), 3) << qPrintable(second.mLines.join('\n'));
    EXPECT_TRUE(second.mLines[1].startsWith("kvrinstall: b.olx: skipped: error in Lua script: KvrDropBeta: line 1: "
                                            "runs past its budget"))
        << qPrintable(second.mLines[1]);
    EXPECT_EQ(second.mLines[2], "kvrinstall: 1 extensions compiled into " + Target() + "; no longer in it: Beta");
}

// Code that no hook stops or that takes its process down costs only its own package: each
// loads in a child process of the installer, killed past the bound, and the others are
// compiled. Two packages define one function twice: the second is skipped whole, as one
// that defines a function twice itself.
TEST_F(KvrInstallTest, HostilePackagesAreRefusedAndTheOthersCompiled)
{
    // A bound of three seconds per package keeps runaway chunks from stretching the run toward the
    // 20-second limit.
    mSeconds = "3";
    for (const HostileChunk& chunk : kHostileChunks)
        Write(QString(chunk.mName) + ".olx", HostilePackage(chunk));
    Write("good.olx", Package("good", {"KvrGood"}));
    Write("twice.olx", Package("twice", {"KvrTwice", "KvrTwice"}));
    const Outcome outcome = Install();
    EXPECT_EQ(outcome.mExitCode, 1);
    // Each hostile file must get exactly one skip line, and that line must carry its chunk's
    // expected reason.
    for (const HostileChunk& chunk : kHostileChunks) {
        const QStringList lines = outcome.mLines.filter(QString("kvrinstall: %1.olx: skipped: ").arg(chunk.mName));
        ASSERT_EQ(lines.size(), 1) << chunk.mName << "\n" << qPrintable(outcome.mLines.join('\n'));
        EXPECT_TRUE(lines.first().contains(QString(": skipped: ") + chunk.mReason)) << qPrintable(lines.first());
    }
    EXPECT_TRUE(outcome.mLines.contains("kvrinstall: twice.olx: skipped: function KvrTwice is defined twice in it"))
        << qPrintable(outcome.mLines.join('\n'));
    EXPECT_TRUE(outcome.mLines.contains("kvrinstall: good: 1 functions")) << qPrintable(outcome.mLines.join('\n'));
    EXPECT_TRUE(outcome.mLines.contains("kvrinstall: 1 extensions compiled into " + Target()));
    QFile compiled(Target());
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    // The compiled file is checked as text: the good package's function is in it, and nothing from
    // any hostile chunk or from twice.olx.
    const QByteArray text = compiled.readAll();
    EXPECT_TRUE(text.contains("KvrGood"));
    EXPECT_FALSE(text.contains("Hostile_"));
    EXPECT_FALSE(text.contains("KvrTwice"));
}

// The manager's test of one package: the reason as last line, exit code 1; 0 for a package
// that loads.
TEST_F(KvrInstallTest, TestModeSaysWhetherAPackageLoads)
{
    mSeconds = "2";
    Write("good.olx", Package("good", {"KvrGood"}));
    // string.find with five lazy .- items over 100000 letters a backtracks heavily and can never
    // match, since there is no b, so the load outlasts the two-second bound.
    Write("slow.olx", "<LuaExtension name=\"slow\">\n" +
                          Definition("KvrSlow", "string.find(string.rep('a', 1e5), '.-.-.-.-.-b') function KvrSlow() end") +
                          "</LuaExtension>\n");
    // -test loads one package and prints "loads" with exit code 0 when it succeeds.
    Outcome outcome = Run({"-test", mRoot + "/ext/good.olx"});
    EXPECT_EQ(outcome.mExitCode, 0);
    EXPECT_EQ(outcome.mLines, QStringList("loads"));
    outcome = Run({"-test", mRoot + "/ext/slow.olx"});
    EXPECT_EQ(outcome.mExitCode, 1);
    // value() gives an empty string when there are no lines, so the check fails instead of reading
    // past the list.
    EXPECT_EQ(outcome.mLines.value(outcome.mLines.size() - 1), "took longer than 2 s to load");
}
