// Damaged copies of the example project, one of each kind a user met, opened with the main
// window's Open and saved with its Save As through the real dialogs and boxes: each box
// says what it should in its place, a refused copy names its cause and its line and asks
// nothing about its code, and the save writes back what was read, a kept record token for
// token in the very words it was read in.
#include "script/scroperation.h"
#include "script/scrprogbrowser.h"
#include "script/scrprogram.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariablepool.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The example project that every copy is made from; each test also copies small-factory.dev beside
// its copy, since the saved simulator section names that device file by a path relative to the
// project.
const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
// Part of the text of the box that asks about the project's Lua code; an open that is not refused
// shows it, and Answer clicks "Do not run" in it.
const QString kLuaBox = QStringLiteral("holds Lua code: Sum, Report.");

// The tokens of a text: each as it stood (words) or as the token format writes it.
QStringList Tokens(const QByteArray& text, bool words)
{
    // With words set, each token comes back as reader.Text() gave it, so a check sees spellings
    // such as 0x0b or 2.50 exactly; without it, token.Str() gives the token format's own form,
    // which two files can share even when they are spelled differently.
    QStringList tokens;
    orvane::TokenReader reader(orvane::TokenReader::String, text.toStdString());
    orvane::Token token;
    // The loop ends at the first token the reader refuses, so a damaged text still yields its
    // tokens up to that point.
    try {
        while (reader.Get(token))
            tokens.append(QString::fromStdString(words ? std::string(reader.Text()) : token.Str()));
    } catch (const orvane::Exception&) {
        // A damaged text: the tokens up to the damage.
    }
    return tokens;
}

bool ContainsRun(const QStringList& tokens, const QStringList& run)
{
    // Both sides are joined with newlines and padded with one at each end, so only whole tokens
    // match: for the tokens {a, bc, d}, the run {c, d} is not found, because "\na\nbc\nd\n" holds
    // no "\nc\nd\n".
    return ('\n' + tokens.join('\n') + '\n').contains('\n' + run.join('\n') + '\n');
}

QByteArray Replaced(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    // A text that no longer holds the piece to be damaged fails here and is named, rather than
    // giving an undamaged copy that passes; replace then changes every occurrence, not only the
    // first.
    EXPECT_TRUE(text.contains(from)) << from.constData();
    return text.replace(from, to);
}

// The records of the example: every section two levels below "Project".
QList<QStringList> ExampleRecords()
{
    // Counts the depth of begin tags: "<Project" is level 1, a pool is level 2, and each record
    // inside a pool is level 3; the tokens from a record's begin tag through its end tag are
    // collected, and the record is stored once its end tag brings the level back to 2.
    QList<QStringList> records;
    int level = 0;
    QStringList record;
    for (const QString& token : Tokens(FileBytes(kExample), false)) {
        // Any token that opens with '<' and is not an end tag raises the level, including begin
        // tags that carry attributes.
        const bool begin = token.startsWith('<') && !token.startsWith("</");
        if (begin)
            ++level;
        // Nested sections inside a record sit at level 4 or deeper and belong to it as well.
        if (level >= 3 || !record.isEmpty())
            record.append(token);
        // The level drops only after the end tag has been appended, so every stored record ends
        // with its own end tag.
        if (token.startsWith("</"))
            --level;
        if (!record.isEmpty() && level == 2) {
            records.append(record);
            record.clear();
        }
    }
    return records;
}

QString Kind(const QString& path)
{
    // lstat does not follow a link, so a link that points to itself or to a device is reported as
    // a link, with its target, and never fails by opening what it names.
    struct stat info;
    if (lstat(qPrintable(path), &info) != 0)
        return "none";
    if (S_ISLNK(info.st_mode))
        return "link to " + QFileInfo(path).symLinkTarget();
    // The kinds the copies prepare: a FIFO, a directory, a link or a plain file; "none" stands for
    // a path that does not exist.
    return S_ISFIFO(info.st_mode) ? "fifo" : S_ISDIR(info.st_mode) ? "dir" : "file";
}

// Opens and saves copies through the main window's own commands, with a UserDriver answering each
// file dialog and box; mBoxes collects the texts of the boxes of the most recent Run.
class DamagedCopies : public BrowserTest {
protected:
    // Answers the box that opened: "Do not run" to the question about the code, else its
    // one button; its texts go to mBoxes.
    UserDriver::Answer Answer()
    {
        // Each box's texts are stored, joined by newlines, before it is answered, so the order of
        // mBoxes is the order in which the boxes appeared.
        return [this](QWidget* box) {
            mBoxes.append(UserDriver::Texts(box).join('\n'));
            // The question about the code is the box that has a "Do not run" button; any other box
            // is closed with its single button, whose label is spelled either "OK" or "Ok".
            if (!UserDriver::Click(box, "Do not run") && !UserDriver::Click(box, "OK"))
                UserDriver::Click(box, "Ok");
        };
    }

    // Runs the main window's command of that text with the file chosen in its dialog and
    // boxes more boxes answered after it; no other window may open.
    void Run(const QString& command, const QString& file, int boxes)
    {
        // Cleared so that the tests, which compare mBoxes.size() against the count they expect,
        // see only the boxes of this command.
        mBoxes.clear();
        UserDriver user;
        // Bounds generous enough for a loaded machine.
        user.ChooseFile(file, 20000);
        // Every answer is queued before the command is triggered, because the dialog and boxes are
        // modal and open while the command is still running.
        for (int i = 0; i < boxes; ++i)
            user.Then(Answer(), 20000);
        // Checks that no window beyond the expected ones opens within 300 ms of the last answer.
        user.NoDialog(300);
        Trigger(command);
        // ASSERT ends the test if the expected windows did not all come within 60 s, since nothing
        // after that point would mean anything; the EXPECT reports whatever was missed even when
        // the wait succeeded.
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 60000)) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
    }

    QStringList mBoxes;
};

} // namespace

TEST_F(DamagedCopies, EachKindOpensAndSavesWithWhatItReadOrIsRefusedWithItsCause)
{
    // The run has four stages: save the intact example as a baseline, damage a fresh copy for each
    // case, open it, and, unless the open refused it, save it and compare what was written against
    // what was read.
    ShowActive();
    const QByteArray example = FileBytes(kExample);
    // What the save of the intact example writes, to compare the copies that must save the same.
    const QString intactDir = TestTempDir();
    QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", intactDir + "/small-factory.dev");
    QFile::copy(kExample, intactDir + "/factory.pro");
    // The intact example asks only about its code, so only one box is expected.
    Run("&Open...", intactDir + "/factory.pro", 1);
    Run("Save &As...", intactDir + "/saved.pro", 0);
    const QStringList intact = Tokens(FileBytes(intactDir + "/saved.pro"), false);
    // More than 200 tokens shows the baseline holds the whole project, so that a nearly empty save
    // cannot pass a comparison by matching another nearly empty one.
    ASSERT_GT(intact.size(), 200);

    // A record of an unknown type with one token of each kind (integers in decimal and hex, floats
    // with a trailing zero, an exponent, inf, a flag, a section with attributes, an end tag
    // written "< /FutureType>"); it must come back in these very words.
    const QByteArray kept = "<Variable> Mystery FutureType <FutureType> 1 \"three\" \"two words\" three -12 0x0b 2.50 "
                            "1e+17 inf +Flag+ <Part kind=x label=\"a b\"> </Part> < /FutureType> </Variable>";
    // Makes Machine1 a linked variable that names m.mok; the mPrepare of each case decides whether
    // that path is missing, a directory, a FIFO, a link to /dev/zero or a link to itself.
    const QByteArray link = "Machine1 System +Visual+ +Plant+\n      <File> m.mok </File>";
    // The members after mKept have defaults, so the shorter entries below leave them empty, false
    // or null, and the checks guarded by them are skipped.
    struct Copy {
        const char* mName;
        std::function<QByteArray(const QByteArray&)> mDamage;
        // Makes what the copy's directory needs beside the project.
        std::function<void(const QString& dir)> mPrepare;
        // What each box says, in order; %1 is the project's directory.
        QStringList mBoxes;
        // Opened: a run of tokens the save holds word for word; the whole intact save.
        QByteArray mKept;
        // Set for damage that a save is expected to undo entirely, such as a byte order mark or CR
        // LF line ends; the save is then compared with the intact baseline token by token.
        bool mSameAsIntact = false;
        // Bytes the save holds as they stand; a check of what the open made of it.
        QByteArray mSavedBytes = QByteArray();
        // Runs after the save, to look at the state the open left behind in the window.
        std::function<void()> mCheck = nullptr;
    };
    const auto none = [](const QString&) {};
    // Machine1 turned into a linked variable, as in link; used both on its own and as the first
    // step of further damage.
    const auto linked = [&](const QByteArray& t) { return Replaced(t, "Machine1 System +Visual+ +Plant+", link); };
    // Prefix of the one box a refused copy shows; the loop recognises a refusal by the box that
    // opens with "Cannot read".
    const QString refused = QStringLiteral("Cannot read file %1/factory.pro\nlibORVANE Error: ");
    // Prefix of the box that lists what was read in part; each line after it names a line of the
    // copy, what is there and what a save will do with it.
    const QString parts = QStringLiteral("Parts of %1/factory.pro were not read\n");
    const QList<Copy> copies = {
        {"0 byte inside a flag",
         [](const QByteArray& t) {
             // Built from the length, 25, so that the embedded 0 byte is kept: "Machine2 System
             // +Vi" is 19 bytes, then the 0, then 5 for "sual+"; built from a plain C string, it
             // would end at the 0.
             return Replaced(t, "Machine2 System +Visual+", QByteArray("Machine2 System +Vi\0sual+", 25));
         },
         none, {refused + "unexpected character 0x00 (%1/factory.pro, line 31)"}, {}},
        // Read after the code and the script: no question about the code of a file refused.
        {"0 byte after the script",
         [](const QByteArray& t) {
             // 19 bytes: the 17 of "small-factory.dev", the 0 byte and the newline.
             return Replaced(t, "small-factory.dev\n", QByteArray("small-factory.dev\0\n", 19));
         },
         none, {refused + "unexpected character 0x00 (%1/factory.pro, line 134)"}, {}},
        // Before the window state below opens the trace window, which stays open.
        {"byte order mark", [](const QByteArray& t) { return "\xEF\xBB\xBF" + t; }, none,
         {kLuaBox, parts + "line 1: byte order mark \"EF BB BF\": passed over; a save writes the file without it"}, {},
         true},
        {"line ends CR LF", [](const QByteArray& t) { return QByteArray(t).replace("\n", "\r\n"); }, none, {kLuaBox},
         {}, true},
        {"kept record of every token kind",
         [&](const QByteArray& t) { return Replaced(t, "  <VariablePool>\n", "  <VariablePool>\n" + kept + "\n"); },
         none,
         {kLuaBox, parts + "line 3: variable \"Mystery\": not read; a save writes it back as it was"}, kept},
        {"stray tokens in the window state",
         [](const QByteArray& t) { return Replaced(t, "<GuiState>\n", "<GuiState>\n    +Trace+ 12 \"x\"\n"); }, none,
         {kLuaBox, parts + "line 166: token \"12\": skipped; a save drops it\n"
                           "line 166: token \"x\": skipped; a save drops it"},
         "<GuiState> +Trace+ </GuiState>"},
        {"stray tokens in records",
         [](const QByteArray& t) {
             return Replaced(Replaced(t, "Machine2 System +Visual+ +Plant+", "Machine2 System +Visual+ +Plant+ +Later+ 42"),
                             "Sum +Shown+", "Sum +Shown+ \"stray\"");
         },
         none,
         {kLuaBox, parts + "line 30: variable \"Machine2\": differs from what a save writes, first at line 31: token "
                           "\"+Later+\"; a save writes it back as it was read until it is changed\n"
                           "line 31: tokens \"+Later+ 42\": not read as it stands into variable \"Machine2\"; a save writes it back "
                           "with the record until that is changed\n"
                           "line 85: function \"Sum\": differs from what a save writes, first at line 86: token "
                           "\"stray\"; a save writes it back as it was read until it is changed\n"
                           "line 86: token \"stray\": not read as it stands into function \"Sum\"; a save writes it back with the "
                           "record until that is changed"},
         "Machine2 System +Visual+ +Plant+ +Later+ 42 <Value>"},
        {"unterminated string",
         [](const QByteArray& t) {
             // Removes one byte, the opening quote of the last "Clear Arguments"; the open is then
             // expected to be refused with an unterminated string.
             const int at = t.lastIndexOf("\"Clear Arguments\"");
             return QByteArray(t).remove(at, 1);
         },
         none, {refused + "unterminated string (%1/factory.pro, line 128)"}, {}},
        {"unterminated attribute",
         [](const QByteArray& t) { return Replaced(t, "<GuiState>", "<GuiState note=\"open>"); }, none,
         {refused + "unterminated string (%1/factory.pro, line 165)"}, {}},
        {"linked file is a directory", linked, [](const QString& dir) { QDir(dir).mkdir("m.mok"); },
         {kLuaBox, parts + "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" failed to load: not a regular "
                           "file (it is a directory); a save keeps that file as it is"},
         "<File> m.mok </File>"},
        {"linked file is a FIFO", linked,
         [](const QString& dir) { ASSERT_EQ(mkfifo(qPrintable(dir + "/m.mok"), 0600), 0); },
         {kLuaBox, parts + "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" failed to load: not a regular "
                           "file (it is a FIFO); a save keeps that file as it is"},
         "<File> m.mok </File>"},
        {"linked file is /dev/zero", linked, [](const QString& dir) { QFile::link("/dev/zero", dir + "/m.mok"); },
         {kLuaBox, parts + "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" failed to load: not a regular "
                           "file (it is a device); a save keeps that file as it is"},
         "<File> m.mok </File>"},
        {"linked file links to itself", linked,
         [](const QString& dir) { ASSERT_EQ(symlink(qPrintable(dir + "/m.mok"), qPrintable(dir + "/m.mok")), 0); },
         {kLuaBox, parts + "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" failed to load: a symbolic "
                           "link that points to itself; a save keeps that file as it is"},
         "<File> m.mok </File>"},
        // Read by the simulator: the earlier one is named with the line of the one read.
        {"a section twice in a record",
         [](const QByteArray& t) {
             // Puts a second Stochastic section after the first inside the same SimEvent; the box
             // names both and the save must keep both, the earlier one's parameters first.
             return Replaced(t, "        </Stochastic>\n      </SimEvent>\n      alpha_2",
                             "        </Stochastic>\n        <Stochastic> +Delay+ +Uniform+ <Parameter> 2.0 3.0 </Parameter> "
                             "</Stochastic>\n      </SimEvent>\n      alpha_2");
         },
         none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 145: "
                           "section \"Stochastic\"; a save writes it back as it was read until it is changed\n"
                           "line 145: section \"Stochastic\": given twice in section \"Simulator\", the one at line 151 "
                           "is read; a save writes both back with the record until it is changed"},
         "<Parameter> 1.0 4.0 </Parameter> </Stochastic> <Stochastic> +Delay+ +Uniform+ <Parameter> 2.0 3.0"},
        // The flags after the value: the value is read into the visual variable all the same.
        {"flags after the value",
         [](const QByteArray& t) {
             // The flags are removed from Machine1's first line and put after the end of its
             // value; the variable must still be read, with its states and events.
             return Replaced(Replaced(t, "Machine1 System +Visual+ +Plant+\n", "Machine1 System\n"),
                             "      </Value>\n    </Variable>\n    <Variable>\n      Machine2",
                             "      </Value>\n      +Visual+ +Plant+\n    </Variable>\n    <Variable>\n      Machine2");
         },
         none, {kLuaBox}, "Idle alpha_1 Busy Busy beta_1 Idle"},
        // Passed over: alpha_1 keeps its priority.
        {"nonsense between events",
         [](const QByteArray& t) {
             // An unknown section put between two events; the check afterwards confirms that
             // alpha_1 keeps its priority of 2.
             return Replaced(t, "      </SimEvent>\n      beta_1", "      </SimEvent>\n      <Bogus> 1 2 3 </Bogus>\n      beta_1");
         },
         none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 143: "
                           "section \"Bogus\"; a save writes it back as it was read until it is changed\n"
                           "line 143: section \"Bogus\": not read as it stands into section \"Simulator\"; a save writes it back "
                           "with the record until that is changed"},
         "<Bogus> 1 2 3 </Bogus> beta_1 <SimEvent>", false, {},
         [this] { EXPECT_EQ(mpBrowser->findChild<SimWidget*>()->EventAttribute("alpha_1").PriorityLevel(), 2); }},
        {"priority beyond an int",
         [](const QByteArray& t) { return Replaced(t, "          2\n", "          4294967296\n"); }, none,
         {kLuaBox, parts + "line 132: section \"Simulator\": not read: priority 4294967296 out of range (%1/factory.pro, "
                           "line 140); a save writes it back as it was until the simulator is changed"},
         "<Priority> 4294967296 </Priority>"},
        {"parameter beyond a float's digits",
         [](const QByteArray& t) { return Replaced(t, "1.0 4.0", "18446744073709551617 -9223372036854775809"); }, none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 148: token "
                           "\"18446744073709551617\"; a save writes it back as it was read until it is changed\n"
                           "line 148: tokens \"18446744073709551617 -9223372036854775809\": not read as it stands into section "
                           "\"Simulator\"; a save writes it back with the record until that is changed"},
         "<Parameter> 18446744073709551617 -9223372036854775809 </Parameter>"},
        {"stray tokens in a linked variable",
         [&](const QByteArray& t) { return Replaced(linked(t), "+Plant+\n      <File>", "+Plant+ zz 42 \"str\" +Odd+\n      <File>"); },
         none,
         {kLuaBox, parts + "line 3: variable \"Machine1\": differs from what a save writes, first at line 4: token "
                           "\"zz\"; a save writes it back as it was read until it is changed\n"
                           "line 4: tokens \"zz 42 str +Odd+\": not read as it stands into variable \"Machine1\"; a save writes it "
                           "back with the record until that is changed\n"
                           "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" is missing; a save does not "
                           "make it anew"},
         "+Plant+ zz 42 \"str\" +Odd+ <File> m.mok </File>"},
        // The name in the bytes it was read in, in its record and in the operation naming it.
        {"a name that is no UTF-8",
         [](const QByteArray& t) { return QByteArray(t).replace("Machine1", "M\xE9" "achine1"); }, none,
         {kLuaBox, parts + "line 3: variable \"M\uFFFDachine1\": its name is in use or no valid name; a save writes it "
                           "back as it was\n"
                           "line 4: file \"%1/factory.pro\": not UTF-8, first on this line; a name with bytes that are "
                           "no UTF-8 is no valid name, and its record is kept as read\n"
                           "line 113: operation \"Parallel_1\": differs from what a save writes, first at line 116: "
                           "token \"M\uFFFDachine1\"; a save writes it back as it was read until it is changed"},
         {}, false, "M\xE9" "achine1 Machine2 Plant"},
        // Kept by the script, the variable's name stays taken: no empty one is made anew.
        {"a variable record inside the script",
         [](const QByteArray& t) {
             // Takes the BufferSpec record, from its begin tag to the end of the variable pool,
             // out of the pool and puts it at the start of the script, where the script keeps it
             // unread.
             const int from = t.indexOf("    <Variable>\n      BufferSpec");
             const int to = t.indexOf("  </VariablePool>");
             const QByteArray record = t.mid(from, to - from);
             return Replaced(QByteArray(t).remove(from, to - from), "  <Script>\n", "  <Script>\n" + record);
         },
         none,
         {kLuaBox, parts + "line 87: variable \"BufferSpec\": not read; a save writes it back as it was"},
         "<Variable> BufferSpec System +Visual+", false, {},
         [this] { EXPECT_FALSE(mpBrowser->findChild<WspVariablePool*>()->Exists("BufferSpec")); }},
        // Kept after the operation that names it: the empty variable that operation made goes.
        {"a variable record after the operation that names it",
         [](const QByteArray& t) {
             // The same record moved to the end of the script, after the operation that names it;
             // the check afterwards confirms that this operation states why it cannot read
             // BufferSpec.
             const int from = t.indexOf("    <Variable>\n      BufferSpec");
             const int to = t.indexOf("  </VariablePool>");
             const QByteArray record = t.mid(from, to - from);
             return Replaced(QByteArray(t).remove(from, to - from), "  </Script>\n", record + "  </Script>\n");
         },
         none,
         {kLuaBox, parts + "line 105: variable \"BufferSpec\": not read; a save writes it back as it was"},
         "<Variable> BufferSpec System +Visual+", false, {},
         [this] {
             EXPECT_FALSE(mpBrowser->findChild<WspVariablePool*>()->Exists("BufferSpec"));
             ScrOperation* user = mpBrowser->ScriptProgram()->At(QStringLiteral("SupConClosed_2"));
             ASSERT_NE(user, nullptr);
             EXPECT_EQ(user->StateMessage(), "cannot read BufferSpec: its record is kept as read (line 105)");
         }},
        {"stray tokens and a section twice in an operation",
         [](const QByteArray& t) {
             // Stray tokens before Options and a second Options section after it, in one
             // operation; that operation must still exist after the open.
             return Replaced(t, "      </Parameters>\n      <Options>\n        \"Clear Arguments\" 0 \"Minimal Realisation\" 0 "
                                "\"Clear State Names\" 0\n      </Options>\n    </Parallel>",
                             "      </Parameters>\n      zz 9 \"q r\" +Fl+\n      <Options>\n        \"Clear Arguments\" 0 "
                             "\"Minimal Realisation\" 0 \"Clear State Names\" 0\n      </Options>\n      <Options> "
                             "\"Clear Arguments\" 1 </Options>\n    </Parallel>");
         },
         none,
         {kLuaBox, parts + "line 113: operation \"Parallel_1\": differs from what a save writes, first at line 118: token "
                           "\"zz\"; a save writes it back as it was read until it is changed\n"
                           "line 118: tokens \"zz 9 \"q r\" +Fl+\": not read as it stands into operation \"Parallel_1\"; a save "
                           "writes it back with the record until that is changed\n"
                           "line 122: section \"Options\": given twice in operation \"Parallel_1\", the one at line 119 is "
                           "read; a save writes both back with the record until it is changed"},
         "zz 9 \"q r\" +Fl+", false, {},
         [this] { EXPECT_NE(mpBrowser->ScriptProgram()->At(QStringLiteral("Parallel_1")), nullptr); }},
        {"what follows the end of the project",
         [](const QByteArray& t) {
             // An attribute unknown to the reader and tokens after </Project>, one of them a lone
             // "<"; mSavedBytes requires the save to hold that tail byte for byte.
             return Replaced(Replaced(t, "version=\"0.76\">", "version=\"0.76\" author=\"kim\">"), "</Project>\n",
                             "</Project> zz 42\n<\n");
         },
         none,
         {kLuaBox, parts + "line 1: attribute \"author\": on \"Project\", unknown to this version; a save writes it back as "
                           "it was\n"
                           "line 167: token \"zz\": after the end of \"Project\"; a save writes it back, and what follows it, "
                           "as it was"},
         "<Project application=\"Kelnora\" version=\"0.76\" author=\"kim\">", false, "</Project>\nzz 42\n<\n"},
        // A lone CR stays a CR, in the record's own words at least.
        {"a lone CR inside a string",
         [](const QByteArray& t) { return Replaced(t, "The sum of two integers", "The sum\rof two integers"); }, none,
         {kLuaBox}, {}, false, "\"The sum\rof two integers\""},
        {"two byte order marks", [](const QByteArray& t) { return "\xEF\xBB\xBF\xEF\xBB\xBF" + t; }, none,
         {refused + "a second byte order mark \"EF BB BF\" where section \"Project\" is expected (%1/factory.pro, "
                    "line 1)"},
         {}},
        // Read is the first; the second stays where it stood.
        {"a second device file",
         [](const QByteArray& t) { return Replaced(t, "    <SimEvents>\n", "    <DevFile> other.dev </DevFile>\n    <SimEvents>\n"); },
         none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 136: "
                           "section \"DevFile\"; a save writes it back as it was read until it is changed\n"
                           "line 136: section \"DevFile\": given twice in section \"Simulator\", the one at line 133 is "
                           "read; a save writes both back with the record until it is changed"},
         "small-factory.dev </DevFile> <DevFile> other.dev </DevFile> <SimEvents>"},
        // An event's attributes are many sections of one label: one dropped is no repeat.
        {"an event of the default priority alone",
         [](const QByteArray& t) {
             // An event with a SimEvent that holds only the default priority; the box reports it
             // as not read as it stands, and the save must keep it as written.
             return Replaced(t, "      alpha_2 beta_2\n", "      alpha_2\n      <SimEvent> <Priority> 0 </Priority> </SimEvent>\n      beta_2\n");
         },
         none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 153: "
                           "section \"SimEvent\"; a save writes it back as it was read until it is changed\n"
                           "line 153: section \"SimEvent\": not read as it stands into section \"Simulator\"; a save "
                           "writes it back with the record until that is changed"},
         "alpha_2 <SimEvent> <Priority> 0 </Priority> </SimEvent> beta_2"},
        {"an event of an unknown section alone",
         [](const QByteArray& t) {
             // An event whose SimEvent holds only an unknown section; it gets the same box and is
             // kept as written in the same way.
             return Replaced(t, "      alpha_2 beta_2\n", "      alpha_2\n      <SimEvent> <Later> 1 </Later> </SimEvent>\n      beta_2\n");
         },
         none,
         {kLuaBox, parts + "line 132: section \"Simulator\": differs from what a save writes, first at line 153: "
                           "section \"SimEvent\"; a save writes it back as it was read until it is changed\n"
                           "line 153: section \"SimEvent\": not read as it stands into section \"Simulator\"; a save "
                           "writes it back with the record until that is changed"},
         "alpha_2 <SimEvent> <Later> 1 </Later> </SimEvent> beta_2"},
        {"linked file is missing", linked, none,
         {kLuaBox, parts + "line 3: variable \"Machine1\": its linked file \"%1/m.mok\" is missing; a save does not "
                           "make it anew"},
         "<File> m.mok </File>"},
    };
    // The records of the undamaged example, against which each save is checked.
    const QList<QStringList> records = ExampleRecords();
    // Ten records: the check depends on the example keeping that shape.
    ASSERT_EQ(records.size(), 10);
    // Each copy gets a directory of its own, so links, FIFOs and saved files of one case never
    // meet another.
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.mName);
        const QString dir = TestTempDir();
        QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", dir + "/small-factory.dev");
        const QByteArray damaged = copy.mDamage(example);
        QFile file(dir + "/factory.pro");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        // Runs after the project is written, so a case can create m.mok beside it in any form it
        // needs.
        copy.mPrepare(dir);
        // Compared after the save: neither the open nor the save may turn a directory, FIFO or
        // link into something else.
        const QString before = Kind(dir + "/m.mok");

        // The count of boxes expected, so the driver answers exactly that many and reports any
        // more.
        Run("&Open...", dir + "/factory.pro", copy.mBoxes.size());
        ASSERT_EQ(mBoxes.size(), copy.mBoxes.size());
        // Each expected text need only be part of its box, with %1 replaced by the copy's
        // directory.
        for (int i = 0; i < copy.mBoxes.size(); ++i)
            EXPECT_TRUE(mBoxes.at(i).contains(QString(copy.mBoxes.at(i)).replace("%1", dir))) << qPrintable(mBoxes.at(i));
        // A refused copy leaves the window with no current file, and there is nothing to save.
        if (copy.mBoxes.first().startsWith("Cannot read")) {
            EXPECT_TRUE(mpBrowser->CurrentFile().isEmpty());
            continue;
        }
        Run("Save &As...", dir + "/saved.pro", 0);
        const QByteArray saved = FileBytes(dir + "/saved.pro");
        const QStringList written = Tokens(saved, false);
        // Every record of the example that the damage left whole in the copy must appear whole in
        // the save; a damaged record no longer matches its run in the copy, so it is skipped.
        for (const QStringList& record : records) {
            if (ContainsRun(Tokens(damaged, false), record)) {
                EXPECT_TRUE(ContainsRun(written, record)) << qPrintable(record.mid(0, 3).join(' '));
            }
        }
        if (!copy.mKept.isEmpty()) {
            // Compared in the words the tokens were written in, so a kept record must come back
            // exactly as it was spelled, not only as equal tokens.
            EXPECT_TRUE(ContainsRun(Tokens(saved, true), Tokens(copy.mKept, true))) << saved.constData();
        }
        if (!copy.mSavedBytes.isEmpty()) {
            EXPECT_TRUE(saved.contains(copy.mSavedBytes)) << saved.constData();
        }
        if (copy.mCheck)
            copy.mCheck();
        if (copy.mSameAsIntact) {
            // Joined with newlines and converted to std::string, so a failure prints both token
            // lists in full.
            EXPECT_EQ(written.join(QLatin1Char('\n')).toStdString(), intact.join(QLatin1Char('\n')).toStdString());
        }
        // The linked path must be of the same kind after the open and the save as it was before
        // them.
        EXPECT_EQ(Kind(dir + "/m.mok"), before);
    }
}

// An operation that names a kept variable: its step says why the variable could not be read.
TEST_F(DamagedCopies, StepOnAnOperationNamingAKeptVariableTellsTheReadersReason)
{
    // The unknown type makes Machine2's record one that is kept unread; stepping the script's
    // first operation must give the reason for it.
    ShowActive();
    const QString dir = TestTempDir();
    QFile file(dir + "/factory.pro");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Replaced(FileBytes(kExample), "Machine2 System", "Machine2 Bogus"));
    file.close();
    // Two boxes: the question about the code and the list of what was read in part.
    Run("&Open...", dir + "/factory.pro", 2);
    QPushButton* step = nullptr;
    // The '&' is removed because a button's text may carry a mnemonic marker.
    for (QPushButton* button : mpBrowser->ScriptBrowser()->findChildren<QPushButton*>())
        if (button->text().remove('&') == "Step")
            step = button;
    ASSERT_NE(step, nullptr);
    step->click();
    // The message names the operation, the variable, the reader's reason, and the file and line of
    // the record.
    EXPECT_EQ(mpBrowser->statusBar()->currentMessage().toStdString(),
              ("1: Parallel: failed: cannot read Machine2: unknown type \"Bogus\" (" + dir + "/factory.pro, line 31).")
                  .toStdString());
}

namespace {

// A box's text as it reads for a copy of the project anywhere: lines and the project file's
// own name left out.
QString Normalised(QString box, const QString& project)
{
    // Static so the pattern is compiled once; each "line" followed by digits becomes "line N",
    // because a save can move a record to other lines.
    static const QRegularExpression line("line \\d+");
    // The project's path is replaced first, so the box of the original and that of its copy in the
    // subfolder compare equal.
    return box.replace(project, QStringLiteral("PROJECT")).replace(line, QStringLiteral("line N"));
}

} // namespace

// Kept records saved with Save As into another folder: what the box said is kept is
// written back, only the links it holds rewritten for the new folder, and the copy opens
// there with the same box.
TEST_F(DamagedCopies, SaveAsIntoAnotherFolderKeepsWhatTheBoxSaidAndMovesOnlyTheLinks)
{
    ShowActive();
    const QByteArray example = FileBytes(kExample);
    // The same link as in the first test, with no directory or file prepared: m.mok is missing.
    const auto linked = [](const QByteArray& t) {
        return Replaced(t, "Machine1 System +Visual+ +Plant+", "Machine1 System +Visual+ +Plant+\n      <File> m.mok </File>");
    };
    // 200 nested Deep sections around one token, to check that depth is no obstacle to keeping a
    // section.
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<Deep> ";
    deep += "x";
    for (int i = 0; i < 200; ++i)
        deep += " </Deep>";
    // An absolute path to the device file, so a save into the subfolder must keep it absolute
    // rather than rewrite it.
    const QString absolute = QFileInfo(kExample).absolutePath() + "/small-factory.dev";
    struct Copy {
        const char* mName;
        std::function<QByteArray(const QByteArray&)> mDamage;
        // The boxes of the open, the question about the code included.
        int mBoxes;
        // Runs of tokens that the copy saved in the subfolder holds word for word.
        QList<QByteArray> mKept;
    };
    // Each copy is saved one folder deeper, so its expected runs hold links rewritten with "../",
    // while the kept tokens around them stay as they were.
    const QList<Copy> copies = {
        {"stray tokens in the simulator",
         [](const QByteArray& t) { return Replaced(t, "  <Simulator>\n", "  <Simulator>\n    zz 9 \"q r\" +Fl+\n"); }, 2,
         {"<Simulator> zz 9 \"q r\" +Fl+ <DevFile> ../small-factory.dev </DevFile>"}},
        {"a priority given twice",
         [](const QByteArray& t) {
             return Replaced(t, "          2\n        </Priority>\n", "          2\n        </Priority>\n        <Priority> 5 </Priority>\n");
         },
         2, {"<Priority> 2 </Priority> <Priority> 5 </Priority>", "<DevFile> ../small-factory.dev </DevFile>"}},
        {"an event given twice",
         [](const QByteArray& t) {
             // alpha_1 is given a second SimEvent with priority 7; both must be saved.
             return Replaced(t, "      alpha_2 beta_2\n", "      alpha_1 <SimEvent> <Priority> 7 </Priority> </SimEvent>\n      alpha_2 beta_2\n");
         },
         2, {"alpha_1 <SimEvent> <Priority> 2 </Priority>", "alpha_1 <SimEvent> <Priority> 7 </Priority>"}},
        {"a deep section in the events",
         [&](const QByteArray& t) { return Replaced(t, "    <SimEvents>\n", "    <SimEvents>\n" + deep + "\n"); }, 2,
         {"<Deep> <Deep> <Deep> x </Deep>", "<DevFile> ../small-factory.dev </DevFile>"}},
        {"an unknown section inside an event",
         [](const QByteArray& t) {
             return Replaced(t, "          2\n        </Priority>\n", "          2\n        </Priority>\n        <Later> 1 </Later>\n");
         },
         2, {"<Priority> 2 </Priority> <Later> 1 </Later>", "<DevFile> ../small-factory.dev </DevFile>"}},
        {"a second device file, where it stands",
         [](const QByteArray& t) {
             return Replaced(t, "    <SimEvents>\n", "    <DevFile> other.dev </DevFile>\n    <SimEvents>\n");
         },
         2, {"<DevFile> ../small-factory.dev </DevFile> <DevFile> ../other.dev </DevFile> <SimEvents>"}},
        {"stray tokens in a linked variable",
         [&](const QByteArray& t) { return Replaced(linked(t), "+Plant+\n      <File>", "+Plant+ zz 42 \"str\" +Odd+\n      <File>"); },
         2, {"+Plant+ zz 42 \"str\" +Odd+ <File> ../m.mok </File>"}},
        {"a linked variable kept as read",
         [&](const QByteArray& t) { return Replaced(linked(t), "Machine1 System", "Machine1 Bogus"); }, 2,
         {"Machine1 Bogus +Visual+ +Plant+ <File> ../m.mok </File>"}},
        // Paths that name the file the program would name give no box, in either folder.
        {"a device file written with its folder",
         [](const QByteArray& t) { return Replaced(t, "      small-factory.dev\n", "      ./small-factory.dev\n"); }, 1,
         {"<DevFile> ../small-factory.dev </DevFile>"}},
        {"an absolute device file",
         [&](const QByteArray& t) { return Replaced(t, "      small-factory.dev\n", "      " + absolute.toUtf8() + "\n"); },
         1, {"<DevFile> " + absolute.toUtf8() + " </DevFile>"}},
    };
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.mName);
        const QString dir = TestTempDir();
        QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", dir + "/small-factory.dev");
        QFile file(dir + "/factory.pro");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(copy.mDamage(example));
        file.close();
        // The subfolder that the copy is saved into, one level below the copy's directory.
        ASSERT_TRUE(QDir(dir).mkdir("sub"));
        Run("&Open...", dir + "/factory.pro", copy.mBoxes);
        // Kept aside, because the next Run clears mBoxes.
        const QStringList boxes = mBoxes;
        Run("Save &As...", dir + "/sub/saved.pro", 0);
        const QByteArray saved = FileBytes(dir + "/sub/saved.pro");
        for (const QByteArray& kept : copy.mKept) {
            EXPECT_TRUE(ContainsRun(Tokens(saved, true), Tokens(kept, true))) << kept.constData() << "\n" << saved.constData();
        }
        // The saved copy, opened where it lies, must show as many boxes as the original, with the
        // same texts once normalised.
        Run("&Open...", dir + "/sub/saved.pro", copy.mBoxes);
        ASSERT_EQ(mBoxes.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(Normalised(mBoxes.at(i), dir + "/sub/saved.pro").toStdString(),
                      Normalised(boxes.at(i), dir + "/factory.pro").toStdString());
    }
}

namespace {

// The example in dir as factory.pro with Machine1 linked to m.mok, which holds its value
// followed by extra; the device file beside it.
void LinkedExample(const QString& dir, const QByteArray& extra = QByteArray())
{
    const QByteArray example = FileBytes(kExample);
    // Machine1's System, from its begin tag up to the first "      </Value>" of the example,
    // becomes the content of m.mok.
    const int from = example.indexOf("        <System name=\"Machine1\">");
    const int to = example.indexOf("      </Value>");
    QFile value(dir + "/m.mok");
    ASSERT_TRUE(value.open(QIODevice::WriteOnly));
    // extra follows the value in m.mok, so the damage lies in the linked file and not in the
    // project.
    value.write(example.mid(from, to - from) + extra);
    value.close();
    QFile::copy(QFileInfo(kExample).absolutePath() + "/small-factory.dev", dir + "/small-factory.dev");
    QByteArray text = example;
    // The value is cut from the project, which leaves its Value section empty.
    text.remove(from, to - from);
    QFile file(dir + "/factory.pro");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The empty Value section is removed and the File line added, so that Machine1 is read from
    // m.mok alone; each Replaced checks that its piece is present.
    file.write(Replaced(Replaced(text, "      <Value>\n      </Value>\n", ""), "Machine1 System +Visual+ +Plant+",
                        "Machine1 System +Visual+ +Plant+\n      <File> m.mok </File>"));
}

} // namespace

// Links resolve where the files really are: a Save As into a folder reached through a
// symbolic link writes them for the real folder, and a project opened through a link to its
// file finds its linked files beside the real file.
TEST_F(DamagedCopies, LinksAreWrittenAndReadWhereTheFilesReallyAre)
{
    ShowActive();
    const QString root = TestTempDir();
    // p holds the project; other/real is the folder that the link l points to.
    ASSERT_TRUE(QDir(root).mkpath("p"));
    ASSERT_TRUE(QDir(root).mkpath("other/real"));
    LinkedExample(root + "/p");
    // l is a link to other/real and q.pro a link to p/factory.pro, so a save into l and an open
    // through q.pro both pass through a link.
    ASSERT_TRUE(QFile::link(root + "/other/real", root + "/l"));
    ASSERT_TRUE(QFile::link(root + "/p/factory.pro", root + "/q.pro"));

    // Opened through q.pro, the project resolves its device file beside the real file in p, not
    // beside the link.
    Run("&Open...", root + "/q.pro", 1);
    EXPECT_EQ(mpBrowser->findChild<SimWidget*>()->DevFile().toStdString(), (root + "/p/small-factory.dev").toStdString());
    // Saved through l, the file lands in other/real; its links must be relative to that folder, so
    // they climb two levels to reach p.
    Run("Save &As...", root + "/l/x.pro", 0);
    const QByteArray saved = FileBytes(root + "/other/real/x.pro");
    EXPECT_TRUE(ContainsRun(Tokens(saved, true), {"<File>", "../../p/m.mok", "</File>"})) << saved.constData();
    EXPECT_TRUE(ContainsRun(Tokens(saved, true), {"<DevFile>", "../../p/small-factory.dev", "</DevFile>"}));
    // Opened by its real path, the copy has every linked file: only the code is asked about.
    Run("&Open...", root + "/other/real/x.pro", 1);
    // One box only: every linked file was found, and the box is the question about the code.
    EXPECT_TRUE(mBoxes.first().contains(kLuaBox)) << qPrintable(mBoxes.first());
}

// A linked file read with damage is named like a record of the project: the variable's line,
// the file, and the line in that file of what was not read as it stands.
TEST_F(DamagedCopies, LinkedFileReadWithDamageIsNamedWithItsFileAndLine)
{
    ShowActive();
    struct Case {
        const char* mName;
        QByteArray mExtra;
        QString mNamed;
    };
    // %2 receives the line in m.mok and what was found there; arg("%1", ...) puts a literal %1
    // back in place of %1, which is replaced by the directory later.
    const QString outcome = QStringLiteral("line 3: variable \"Machine1\": its linked file \"%1/m.mok\" is not read as it "
                                           "stands at line %2; the file is kept as it is until the variable is saved to it");
    for (const Case& c : {Case{"stray tokens after the value", "zz 42\n", outcome.arg("%1", "23: tokens \"zz 42\"")},
                          Case{"a section given twice",
                               "<System name=\"Other\"> <States> Idle </States> </System>\n",
                               outcome.arg("%1", "23: section \"System\" given twice, the one at line 1 is read")}}) {
        SCOPED_TRACE(c.mName);
        const QString dir = TestTempDir();
        LinkedExample(dir, c.mExtra);
        // The question about the code, then the box that names the damaged linked file.
        Run("&Open...", dir + "/factory.pro", 2);
        ASSERT_EQ(mBoxes.size(), 2);
        // The second box must name the variable's line, the linked file's path and the line of the
        // damage inside it.
        EXPECT_TRUE(mBoxes.at(1).contains(QString(c.mNamed).replace("%1", dir))) << qPrintable(mBoxes.at(1));
    }
}
