// The real program on a copy of the example project: it opens the project, saves it under
// a new name through the test-only variable KELNORA_TEST_SAVE_AS_AND_QUIT and quits. Every
// box is answered with its escape button and written to standard error.
#include "testmain.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <functional>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");

QString ReadText(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A settings store with the disclaimer answered and the example's device file, in a fresh
// directory; the project goes there as factory.pro with the given text.
QString MakeProject(const QString& text)
{
    const QString root = TestTempDir();
    QDir(root).mkpath("config/Orvane");
    QFile settings(root + "/config/Orvane/Kelnora.conf");
    settings.open(QIODevice::WriteOnly);
    settings.write("[General]\ndisclaimer2=dontShowDisclaimer\n");
    settings.close();
    QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", root + "/small-factory.dev");
    QFile project(root + "/factory.pro");
    project.open(QIODevice::WriteOnly);
    project.write(text.toUtf8());
    return root;
}

// Opens factory.pro in root, saves it as saveAs and quits: the program's standard error.
QString OpenAndSave(const QString& root, const QString& saveAs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("KELNORA_TEST_SAVE_AS_AND_QUIT", saveAs);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    process.start(QStringLiteral(KEL_BIN_DIR "/kelnora"), {"factory.pro"});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    return QString::fromUtf8(process.readAllStandardError());
}

// The tokens of a text, one string each as the token format writes it.
QStringList Tokens(const QString& text)
{
    QStringList tokens;
    orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
    orvane::Token token;
    try {
        while (reader.Get(token))
            tokens.append(QString::fromStdString(token.Str()));
    } catch (const orvane::Exception&) {
        // A damaged text: the tokens up to the damage.
    }
    return tokens;
}

bool ContainsRun(const QStringList& tokens, const QStringList& run)
{
    const QString joined = '\n' + tokens.join('\n') + '\n';
    return joined.contains('\n' + run.join('\n') + '\n');
}

// The records of the example: every section two levels below "Project" (a variable, a
// function, an operation, a part of the simulator) and the window state.
QList<QStringList> ExampleRecords()
{
    QList<QStringList> records;
    int level = 0;
    QStringList record;
    for (const QString& token : Tokens(ReadText(kExample))) {
        const bool begin = token.startsWith('<') && !token.startsWith("</");
        const bool end = token.startsWith("</");
        if (begin)
            ++level;
        if (level >= 3 || (level == 2 && token == "<GuiState>") || !record.isEmpty())
            record.append(token);
        if (end)
            --level;
        if (!record.isEmpty() && level == (record.first() == "<GuiState>" ? 1 : 2)) {
            records.append(record);
            record.clear();
        }
    }
    return records;
}

QString Replaced(QString text, const QString& from, const QString& to)
{
    EXPECT_TRUE(text.contains(from)) << qPrintable(from);
    return text.replace(from, to);
}

} // namespace

TEST(KelSaveAs, ProgramOpensTheExampleAndSavesItUnderANewName)
{
    const QString root = MakeProject(ReadText(kExample));
    QDir(root).mkpath("saved");
    const QString errors = OpenAndSave(root, root + "/saved/renamed.pro");
    // The one box is the question before the project's Lua code runs; refused, it loses
    // nothing of the project.
    EXPECT_EQ(errors.count("kelnora box"), 1) << qPrintable(errors);
    EXPECT_TRUE(errors.contains("kelnora box: The project \"" + root + "/factory.pro\" holds Lua code: Sum, Report."))
        << qPrintable(errors);

    // Reading the script made its results, Plant and Supervisor, which are saved with the
    // project; the device file is named relative to where the project now lies; all else is
    // as it was.
    QString text = ReadText(root + "/saved/renamed.pro");
    ASSERT_FALSE(text.isEmpty()) << qPrintable(errors);
    const QRegularExpression made(R"(\s*<Variable>\s*(Plant|Supervisor) System .*?</Variable>)",
                                  QRegularExpression::DotMatchesEverythingOption);
    int count = 0;
    for (auto match = made.globalMatch(text); match.hasNext(); match.next())
        ++count;
    EXPECT_EQ(count, 2);
    text.remove(made);
    EXPECT_EQ(text, ReadText(kExample).replace("small-factory.dev", "../small-factory.dev"));

    QSettings recent(root + "/config/Orvane/Kelnora.conf", QSettings::IniFormat);
    EXPECT_EQ(recent.value("recentFileList").toStringList(),
              (QStringList{root + "/saved/renamed.pro", QFileInfo(root + "/factory.pro").canonicalFilePath()}));
}

// Damaged copies of the example: the box at the end of the open names what was not read
// with its line, and the save keeps every record that was not damaged, and the records it
// could not read as they were.
TEST(KelSaveAs, DamagedProjectKeepsEveryIntactRecordAndSaysWhatItDidNotRead)
{
    const QString example = ReadText(kExample);
    const QString options = "      <Options>\n        \"Clear Arguments\" 0 \"Minimal Realisation\" 0 "
                            "\"Clear State Names\" 0\n      </Options>\n    </SupConClosed>";
    const QString functions = example.mid(example.indexOf("  <Functions>"),
                                          example.indexOf("  <Script>") - example.indexOf("  <Functions>"));
    const QString script = example.mid(example.indexOf("  <Script>"),
                                       example.indexOf("  <Simulator>") - example.indexOf("  <Script>"));
    struct Case {
        const char* mName;
        std::function<QString(const QString&)> mDamage;
        // Lines of the box, and a record kept as it was in the damaged file.
        QStringList mBox;
        QString mKept;
    };
    const QList<Case> cases = {
        {"stray token before the simulator",
         [](const QString& t) { return Replaced(t, "  <Simulator>", "  0 <Simulator>"); },
         {"line 132: token \"0\": skipped; a save drops it"}, QString()},
        {"functions inside the simulator",
         [&](const QString& t) {
             return Replaced(QString(t).remove(functions), "  </Simulator>", functions + "  </Simulator>");
         },
         {"line 136: section \"Functions\": not read; a save writes it back as it was"}, functions},
        {"damaged variable",
         [](const QString& t) { return Replaced(t, "Empty beta_1 Full", "Empty beta_1 Nowhere"); },
         {"line 57: variable \"BufferSpec\": not read; a save writes it back as it was"},
         "<Variable> BufferSpec System +Visual+ <Value> <System name=\"BufferSpec\">"},
        {"variable of an unknown type",
         [](const QString& t) { return Replaced(t, "Machine2 System", "Machine2 Bogus"); },
         {"line 30: variable \"Machine2\": not read; a save writes it back as it was"},
         "<Variable> Machine2 Bogus +Visual+ +Plant+ <Value> <System name=\"Machine2\">"},
        {"unknown section",
         [](const QString& t) { return Replaced(t, "  </VariablePool>\n", "  </VariablePool>\n<Extra> 1 2 \"three\" </Extra>\n"); },
         {"line 84: section \"Extra\": not read; a save writes it back as it was"},
         "<Extra> 1 2 \"three\" </Extra> <Functions>"},
        {"operation without options",
         [&](const QString& t) { return Replaced(t, options, "    </SupConClosed>"); },
         {"line 122: operation \"SupConClosed_2\": not read; a save writes it back as it was"},
         "<SupConClosed> SupConClosed_2 0 <Parameters> Plant BufferSpec Supervisor </Parameters> </SupConClosed>"},
        {"options unknown to this version",
         [](const QString& t) {
             return Replaced(t, "\"Clear Arguments\" 0 \"Minimal Realisation\" 0 \"Clear State Names\" 0",
                             "\"Future Option\" 7 \"Clear Arguments\" 1 \"Minimal Realisation\" 1 \"Clear State Names\" 1");
         },
         {"line 119: option \"Future Option\": unknown to operation \"Parallel_1\"; a save writes it back where it stood",
          "line 128: option \"Future Option\": unknown to operation \"SupConClosed_2\"; a save writes it back where it "
          "stood"},
         "<Options> \"Future Option\" 7 \"Clear Arguments\" 1 \"Minimal Realisation\" 1 \"Clear State Names\" 1 "
         "</Options>"},
        {"script inside a simulated event",
         [&](const QString& t) {
             QString moved = QString(t).remove(script);
             return moved.insert(moved.indexOf("      <SimEvent>\n") + 17, script);
         },
         {"line 112: section \"Simulator\": differs from what a save writes, first at line 119: section \"Script\"; a "
          "save writes it back as it was read until it is changed",
          "line 119: section \"Script\": not read as it stands into section \"Simulator\"; a save writes it back with "
          "the record until that is changed"},
         script},
    };
    const QList<QStringList> records = ExampleRecords();
    ASSERT_EQ(records.size(), 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const QString damaged = c.mDamage(example);
        const QString root = MakeProject(damaged);
        const QString errors = OpenAndSave(root, root + "/saved.pro");
        const QString box = "kelnora box: Parts of " + root + "/factory.pro were not read " + c.mBox.join('\n');
        EXPECT_TRUE(errors.contains(box)) << qPrintable(errors);
        const QStringList saved = Tokens(ReadText(root + "/saved.pro"));
        for (const QStringList& record : records) {
            if (ContainsRun(Tokens(damaged), record)) {
                EXPECT_TRUE(ContainsRun(saved, record)) << qPrintable(record.mid(0, 3).join(' '));
            }
        }
        if (!c.mKept.isEmpty()) {
            EXPECT_TRUE(ContainsRun(saved, Tokens(c.mKept))) << qPrintable(c.mKept);
        }
        // One record a name: no operation made a second variable beside a kept one.
        QStringList names;
        for (int i = 0; i + 1 < saved.size(); ++i)
            if (saved.at(i) == "<Variable>")
                names.append(saved.at(i + 1));
        EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << qPrintable(names.join(' '));
    }
}

// A file cut off inside any of its sections opens nothing: the box names the file and
// where the input ended.
TEST(KelSaveAs, TruncatedProjectIsRefusedWithItsLine)
{
    const QString example = ReadText(kExample);
    for (const char* section : {"VariablePool", "Functions", "Script", "Simulator", "GuiState"}) {
        SCOPED_TRACE(section);
        const QString root = MakeProject(example.left(example.indexOf(QString("<%1>").arg(section)) + 12));
        const QString errors = OpenAndSave(root, root + "/saved.pro");
        EXPECT_TRUE(errors.contains("kelnora box: Cannot read file " + root + "/factory.pro libORVANE Error: "))
            << qPrintable(errors);
        EXPECT_TRUE(errors.contains(QRegularExpression("line \\d+"))) << qPrintable(errors);
        EXPECT_FALSE(errors.contains("were not read")) << qPrintable(errors);
    }
}
