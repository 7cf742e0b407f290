/*
 * Tests how a workspace variable writes its record into a project file and reads it back, how it
 * saves and loads a linked file, and how it imports and exports core-library files. The
 * anonymous-namespace helpers write a record through a token writer, read it into a fresh
 * variable, and list a file's tokens as text, so each test can compare the exact shape written.
 * The fixture gives each test a directory from TestTempDir and a generator variable holding two
 * states and one transition. The remaining tests write files by hand and then check what a load,
 * save, import or export leaves on disk and in the variable.
 */
#include "variablefixture.h"
#include "scriptedprompt.h"
#include "testitem.h"
#include "testmain.h"

#include "mokrel/mokmodel.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/type.h"
#include "orvane/gen/system.h"
#include "orvane/sets/nameset.h"

#include <memory>

#include <QFile>
#include <QFileInfo>

namespace {

// Converts a QString path through MokStyle::LfnFromQStr into the std::string that the token reader
// and writer are built with.
std::string Lfn(const QString& file)
{
    return MokStyle::LfnFromQStr(file);
}

void WriteRecord(WspVariable& variable, const QString& file)
{
    // The variable's Write is given an empty QString as its second argument, and Close ends the
    // writing before any test reads the file back.
    orvane::TokenWriter writer(Lfn(file));
    variable.Write(writer, QString());
    writer.Close();
}

std::unique_ptr<WspVariable> ReadRecord(const QString& file)
{
    // An exception thrown by Read leaves this function, which the malformed-record cases catch
    // with EXPECT_THROW.
    orvane::TokenReader reader(Lfn(file));
    auto variable = std::make_unique<WspVariable>();
    variable->Read(reader, QString());
    return variable;
}

// The tokens of a file, markers as <L> and </L>, options as +O+, strings as they are.
QStringList Tokens(const QString& file)
{
    orvane::TokenReader reader(Lfn(file));
    QStringList tokens;
    orvane::Token token;
    // Each token falls into exactly one branch. A token that is neither a marker, an option nor a
    // string is listed as its integer in decimal, so the integer 5 becomes "5".
    while (reader.Get(token)) {
        const QString text = MokStyle::QStrFromStr(token.StringValue());
        if (token.IsBegin())
            tokens << "<" + text + ">";
        else if (token.IsEnd())
            tokens << "</" + text + ">";
        else if (token.IsOption())
            tokens << "+" + text + "+";
        else if (token.IsString())
            tokens << text;
        else
            tokens << QString::number(token.IntegerValue());
    }
    return tokens;
}

void WriteText(const QString& file, const QByteArray& text)
{
    // Truncates any earlier content, so one path can be rewritten case after case with hand-made
    // token text or broken bytes.
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

} // namespace

class WspVariableFileTest : public VariableTest {
protected:
    void SetUp() override
    {
        VariableTest::SetUp();
        // Each test gets its own directory, so files written by one test never meet those of
        // another.
        mDir = TestTempDir();
    }

    // The variable is named G and holds NewGenerator's two-state, one-transition generator; the
    // visual flag is the only part a test chooses. Commit comes after the object is set.
    std::unique_ptr<WspVariable> NewGeneratorVariable(bool visual = true)
    {
        auto variable = std::make_unique<WspVariable>();
        variable->Name("G");
        variable->Visual(visual);
        variable->OrvaneType("Generator");
        variable->OrvaneObject(NewGenerator());
        variable->Commit();
        return variable;
    }

    QString mDir;
};

TEST_F(WspVariableFileTest, VisualRecordWithAllOptions)
{
    auto variable = NewGeneratorVariable();
    variable->Shown(true);
    variable->Plant(true);
    variable->Supervisor(true);
    const QString file = mDir + "/proj.pro";
    WriteRecord(*variable, file);
    const QStringList tokens = Tokens(file);
    // Eight leading and two closing tokens make ten, so the slices below stay in range. The
    // value's own tokens in between are not checked here.
    ASSERT_GE(tokens.size(), 10);
    // The options follow the type in a fixed order, Visual, Shown, Plant, Supervisor, and come
    // before the Value section.
    EXPECT_EQ(tokens.mid(0, 8), (QStringList{"<Variable>", "G", "Generator", "+Visual+", "+Shown+", "+Plant+",
                                             "+Supervisor+", "<Value>"}));
    EXPECT_EQ(tokens.mid(tokens.size() - 2), (QStringList{"</Value>", "</Variable>"}));

    auto back = ReadRecord(file);
    EXPECT_EQ(back->Name(), "G");
    EXPECT_EQ(back->OrvaneType(), "Generator");
    EXPECT_TRUE(back->Visual());
    EXPECT_TRUE(back->Shown());
    EXPECT_TRUE(back->Plant());
    EXPECT_TRUE(back->Supervisor());
    // Persistent is not set here, yet reads back true, because the record carries a Value section
    // and no File section.
    EXPECT_TRUE(back->Persistent());
    EXPECT_FALSE(back->HasFile());
    ASSERT_NE(back->Model(), nullptr);
    ASSERT_NE(GeneratorOf(back.get()), nullptr);
    EXPECT_EQ(GeneratorOf(back.get())->Size(), 2u);
    EXPECT_EQ(GeneratorOf(back.get())->TransRelSize(), 1u);
    // The object read back takes the variable's name, G.
    EXPECT_EQ(back->OrvaneObject()->Name(), "G");
}

TEST_F(WspVariableFileTest, ElementaryAndNotPersistentRecords)
{
    WspVariable n;
    n.Name("n");
    n.OrvaneType("Integer");
    n.Value(7);
    const QString file = mDir + "/n.pro";
    WriteRecord(n, file);
    // A non-visual variable writes no options, so Value follows the type at once.
    EXPECT_EQ(Tokens(file).mid(0, 4), (QStringList{"<Variable>", "n", "Integer", "<Value>"}));
    auto back = ReadRecord(file);
    EXPECT_TRUE(back->Persistent());
    EXPECT_FALSE(back->Visual());
    EXPECT_EQ(back->IntegerValue(), 7);

    auto g = NewGeneratorVariable(false);
    g->Persistent(false);
    WriteRecord(*g, file);
    // A non-persistent variable writes no Value section, only its name and type, and reads back
    // with an empty generator of size 0.
    EXPECT_EQ(Tokens(file), (QStringList{"<Variable>", "G", "Generator", "</Variable>"}));
    back = ReadRecord(file);
    EXPECT_FALSE(back->Persistent());
    ASSERT_NE(GeneratorOf(back.get()), nullptr);
    EXPECT_EQ(GeneratorOf(back.get())->Size(), 0u);
}

TEST_F(WspVariableFileTest, UnknownTokensAreSkipped)
{
    const QString file = mDir + "/odd.pro";
    // The unknown option +Odd+ and the stray string "more" are passed over, and the +Plant+ after
    // them is still read.
    WriteText(file, "<Variable> \"n\" \"Integer\" +Odd+ \"more\" +Plant+ <Value> <Integer> 5 </Integer> </Value> </Variable>");
    auto back = ReadRecord(file);
    EXPECT_EQ(back->IntegerValue(), 5);
    EXPECT_TRUE(back->Plant());

    // A section or a type it does not know, or more than a save writes again in its link or
    // its value, fails the read: the pool keeps such a record as it stands instead of
    // dropping what it cannot hold.
    for (const char* text : {"<Variable> n Integer <Other> 1 2 <Deep> 3 </Deep> </Other> </Variable>",
                             "<Variable> \"x\" \"NoSuchType\" <Value> <Foo> 1 </Foo> </Value> </Variable>",
                             "<Variable> n Integer <Value> <Integer> 5 </Integer> 6 </Value> </Variable>",
                             "<Variable> n Integer <File> n.mok 7 </File> </Variable>"}) {
        WriteText(file, text);
        EXPECT_THROW(ReadRecord(file), orvane::Exception) << text;
    }
}

// Links are stored relative to the project, so that a project moved with its files keeps
// them; an absolute path in a record stays absolute. The record holds the link only: the
// file is written when the variable is saved, never by the record.
TEST_F(WspVariableFileTest, LinkedRecordStoresARelativeLink)
{
    // The link lies in p/q and the project in p, so the record must hold q/G.mok.
    QDir(mDir).mkpath("p/q");
    auto variable = NewGeneratorVariable();
    variable->Persistent(false);
    variable->Filename(mDir + "/p/q/G.mok");
    variable->Modified(false);
    const QString project = mDir + "/p/proj.pro";
    WriteRecord(*variable, project);
    // Writing the record leaves the modified flag as it was.
    EXPECT_FALSE(variable->Modified());
    EXPECT_EQ(Tokens(project), (QStringList{"<Variable>", "G", "Generator", "+Visual+", "<File>", "q/G.mok",
                                            "</File>", "</Variable>"}));
    EXPECT_FALSE(QFileInfo::exists(mDir + "/p/q/G.mok"));
    ASSERT_EQ(variable->Save(), 0);

    // The project and the linked file are copied together to r. The relative link then resolves
    // against the new project's directory to r/q/G.mok, not back to p.
    QDir(mDir).mkpath("r/q");
    QFile::copy(project, mDir + "/r/proj.pro");
    QFile::copy(mDir + "/p/q/G.mok", mDir + "/r/q/G.mok");
    auto back = ReadRecord(mDir + "/r/proj.pro");
    EXPECT_EQ(back->Filename(), mDir + "/r/q/G.mok");
    EXPECT_FALSE(back->Persistent());
    EXPECT_EQ(back->Load(), 0);
    EXPECT_EQ(GeneratorOf(back.get())->Size(), 2u);

    // A link that starts with the directory's absolute path is read back unchanged.
    WriteText(project, QString("<Variable> \"G\" \"Generator\" <File> \"%1/abs/G.mok\" </File> </Variable>")
                           .arg(mDir).toUtf8());
    back = ReadRecord(project);
    EXPECT_EQ(back->Filename(), mDir + "/abs/G.mok");
}

TEST_F(WspVariableFileTest, FailedLoadIsNotOverwrittenByTheProject)
{
    ConsoleCapture console;
    const QString linked = mDir + "/G.mok";
    WriteText(linked, "<Broken");
    auto variable = NewGeneratorVariable(false);
    variable->Persistent(false);
    variable->Filename(linked);
    // Load returns 1 on a file that cannot be parsed. Neither the record write nor Save below may
    // replace its bytes.
    EXPECT_EQ(variable->Load(), 1);
    WriteRecord(*variable, mDir + "/proj.pro");
    EXPECT_EQ(FileBytes(linked), QByteArray("<Broken"));
    EXPECT_EQ(variable->Save(), 1);
    EXPECT_EQ(FileBytes(linked), QByteArray("<Broken"));
    // A file missing when it was to be loaded is not made anew either.
    QFile::remove(linked);
    // After the file is removed, Save still refuses with 1 and an error text containing "missing",
    // rather than creating it.
    EXPECT_EQ(variable->Load(), 1);
    EXPECT_EQ(variable->Save(), 1);
    EXPECT_TRUE(variable->SaveError().contains("missing")) << qPrintable(variable->SaveError());
    EXPECT_FALSE(QFileInfo::exists(linked));
    // A link to a new file is written by the variable's save.
    variable->Filename(mDir + "/new.mok");
    EXPECT_EQ(variable->Save(), 0);
    EXPECT_TRUE(QFileInfo::exists(mDir + "/new.mok"));
}

// A linked file whose type the variable cannot hold would lose its flags or clocks with the
// next save: it is refused at load, with a warning, and the project leaves it as it is.
TEST_F(WspVariableFileTest, LinkedFileOfAnotherTypeIsRefusedAndKept)
{
    // Four files are prepared: a System with event a, a plain generator, a timed generator with
    // ftype, and one without ftype whose first section names the type.
    orvane::System system;
    system.InsEvent("a");
    system.Write(Lfn(mDir + "/system.mok"));
    std::unique_ptr<orvane::vGenerator>(NewGenerator())->Write(Lfn(mDir + "/generator.mok"));
    WriteText(mDir + "/timed.mok", "<TimedGenerator ftype=\"TimedGenerator\">\n<Alphabet> a </Alphabet>\n"
                                   "<Clocks> c </Clocks>\n</TimedGenerator>\n");
    // Without ftype the first section names the type.
    WriteText(mDir + "/label.mok", "<TimedGenerator>\n<Alphabet> a </Alphabet>\n<States> x </States>\n"
                                   "<TransRel> x a x </TransRel>\n<InitStates> x </InitStates>\n"
                                   "<MarkedStates> </MarkedStates>\n<Clocks> c </Clocks>\n</TimedGenerator>\n");
    struct Case {
        const char* file;
        const char* type;
        bool loads;
    };
    // Only the plain generator read as a System and the System read as a System load. Every other
    // pairing is refused.
    const Case cases[] = {
        {"timed.mok", "System", false},
        {"label.mok", "System", false},
        {"label.mok", "Generator", false},
        {"system.mok", "Generator", false},
        {"timed.mok", "Generator", false},
        {"generator.mok", "System", true},  // a System holds a plain generator
        {"system.mok", "System", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + c.type);
        ConsoleCapture console;
        const QString linked = mDir + "/" + c.file;
        const QByteArray before = FileBytes(linked);
        WspVariable variable;
        variable.Name("V");
        variable.Visual(false);
        variable.OrvaneType(c.type);
        variable.Persistent(false);
        variable.Filename(linked);
        // Load returns 0 exactly when nothing was printed. A refusal prints a warning whose first
        // line contains "cannot hold".
        EXPECT_EQ(variable.Load(), c.loads ? 0 : 1);
        EXPECT_EQ(console.mLines.empty(), c.loads);
        if (!c.loads) {
            ASSERT_FALSE(console.mLines.empty());
            EXPECT_NE(console.mLines.front().find("cannot hold"), std::string::npos) << console.mLines.front();
            WriteRecord(variable, mDir + "/proj.pro");
            // Writing the project record after a refused load leaves the linked file byte for byte
            // as before.
            EXPECT_EQ(FileBytes(linked), before);
        }
    }
}

// The linked file holds the value alone: the model's section for a visual variable, the
// object's for a plain one; both read back into either.
TEST_F(WspVariableFileTest, LinkedFileRoundTrip)
{
    for (bool visual : {true, false}) {
        SCOPED_TRACE(visual ? "visual" : "plain");
        auto variable = NewGeneratorVariable(visual);
        // The file name differs between the two passes, so the second pass never reads the first
        // pass's file.
        const QString file = mDir + QString("/G%1.mok").arg(visual);
        variable->Filename(file);
        EXPECT_EQ(variable->Save(), 0);
        // A visual and a plain variable both write the bare Generator section, with no Variable
        // wrapper.
        EXPECT_EQ(Tokens(file).first(), "<Generator>");
        WspVariable other;
        other.Name("H");
        // The reader has the opposite visual flag, so each form of variable reads the other's
        // file.
        other.Visual(!visual);
        other.OrvaneType("Generator");
        other.Filename(file);
        EXPECT_EQ(other.Load(), 0);
        EXPECT_EQ(GeneratorOf(&other)->Size(), 2u);
        // The loaded object takes the reader's name H, not the G stored in the file, and the load
        // leaves the variable unmodified.
        EXPECT_EQ(other.OrvaneObject()->Name(), "H");
        EXPECT_FALSE(other.Modified());
    }
}

// Core-library files by suffix, as the batch import and export and the context menu use
// them.
TEST_F(WspVariableFileTest, ImportAndExportBySuffix)
{
    auto generator = NewGeneratorVariable();
    // Files written here are read back below by variables of both visual flags.
    EXPECT_EQ(generator->ExportOrvaneFile(mDir + "/g.gen"), 0);
    WspVariable alphabet;
    alphabet.Name("A");
    alphabet.Visual(false);
    alphabet.OrvaneType("Alphabet");
    dynamic_cast<orvane::NameSet*>(alphabet.OrvaneObject())->Insert("a");
    dynamic_cast<orvane::NameSet*>(alphabet.OrvaneObject())->Insert("b");
    EXPECT_EQ(alphabet.ExportOrvaneFile(mDir + "/a.alph"), 0);

    struct Case {
        const char* type;
        bool visual;
        const char* file;
    };
    for (const Case& c : {Case{"Generator", true, "g.gen"}, Case{"Generator", false, "g.gen"},
                          Case{"Alphabet", true, "a.alph"}, Case{"Alphabet", false, "a.alph"}}) {
        SCOPED_TRACE(std::string(c.type) + (c.visual ? " visual " : " plain ") + c.file);
        WspVariable variable;
        variable.Name("V");
        variable.Visual(c.visual);
        variable.OrvaneType(c.type);
        // ScriptFromFile is set before import, and a successful import then turns it into
        // ScriptReady.
        variable.ScriptState(WspVariable::ScriptFromFile);
        EXPECT_EQ(variable.ImportOrvaneFile(mDir + "/" + c.file), 0);
        EXPECT_TRUE(variable.ScriptReady());
        EXPECT_FALSE(variable.Modified());
        EXPECT_EQ(variable.OrvaneObject()->Name(), "V");
        // GeneratorOf returns null for the Alphabet cases, which are checked through NameSet
        // instead.
        if (auto* g = GeneratorOf(&variable))
            EXPECT_EQ(g->Size(), 2u);
        else
            EXPECT_EQ(dynamic_cast<orvane::NameSet*>(variable.OrvaneObject())->Size(), 2u);
    }
    WspVariable missing;
    missing.OrvaneType("Generator");
    missing.ScriptState(WspVariable::ScriptFromFile);
    // Importing from a file that is not there returns 1 and leaves the script state not ready.
    EXPECT_EQ(missing.ImportOrvaneFile(mDir + "/none.gen"), 1);
    EXPECT_FALSE(missing.ScriptReady());
    WspVariable untyped;
    // A variable with no type set fails to export, returning 1.
    EXPECT_EQ(untyped.ExportOrvaneFile(mDir + "/x.gen"), 1);
}

TEST_F(WspVariableFileTest, UserImportAndExport)
{
    ScriptedPrompt prompt;
    auto plain = NewGeneratorVariable(false);
    // A non-visual variable returns 0 from both calls without asking the prompt for anything.
    EXPECT_EQ(plain->UserImport(), 0);
    EXPECT_EQ(plain->UserExport(), 0);
    EXPECT_TRUE(prompt.mRequests.isEmpty());

    auto variable = NewGeneratorVariable();
    // The scripted prompt answers each file request with the next queued file list.
    prompt.mFiles << QStringList{mDir + "/g.gen"};
    EXPECT_EQ(variable->UserExport(), 0);
    ASSERT_EQ(prompt.mRequests.size(), 1);
    EXPECT_EQ(prompt.mRequests[0].mSettingsKey, "importFileDialog");
    EXPECT_EQ(prompt.mRequests[0].mDefaultSuffix, "gen");
    EXPECT_EQ(prompt.mRequests[0].mKind, MokFileRequest::SaveFile);

    // Cancelled: nothing is read and nothing changes.
    variable->ClearValue();
    variable->ScriptState(WspVariable::ScriptFromFile);
    EXPECT_EQ(variable->UserImport(), 1);
    EXPECT_TRUE(variable->Modified());
    EXPECT_TRUE(prompt.mMessages.isEmpty());

    // Failed: a box, and the modified flag stays.
    WriteText(mDir + "/bad.gen", "<Generator> oops");
    prompt.mFiles << QStringList{mDir + "/bad.gen"};
    // A file that fails to parse gives exactly one message, naming the file and carrying the
    // library's error text. The variable stays modified and its script state stays not ready.
    EXPECT_EQ(variable->UserImport(), 1);
    ASSERT_EQ(prompt.mMessages.size(), 1);
    EXPECT_EQ(prompt.mMessages[0].mText, "Cannot read file " + mDir + "/bad.gen");
    EXPECT_TRUE(prompt.mMessages[0].mInformative.startsWith("libORVANE Error: "));
    EXPECT_TRUE(variable->Modified());
    EXPECT_FALSE(variable->ScriptReady());

    prompt.mFiles << QStringList{mDir + "/g.gen"};
    // A good file clears the modified flag and makes the script ready; this request was an
    // OpenFile request, while the export's was SaveFile.
    EXPECT_EQ(variable->UserImport(), 0);
    EXPECT_EQ(prompt.mRequests.last().mTitle, "Import Orvane File as Generator");
    EXPECT_EQ(prompt.mRequests.last().mKind, MokFileRequest::OpenFile);
    EXPECT_EQ(GeneratorOf(variable.get())->Size(), 2u);
    EXPECT_TRUE(variable->ScriptReady());
    EXPECT_FALSE(variable->Modified());
}
