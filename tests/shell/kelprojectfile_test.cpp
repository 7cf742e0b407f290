// The project file's layout and section rules, with test pools standing in for the
// project's components.
#include "shell/kelprojectfile.h"

#include "../workspace/testitem.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Replaces the whole file with the given bytes, so each case starts from exactly the text it
// builds.
void WriteAll(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// The section's clear, read and write all go to the pool, and the label is passed on so the pool
// reads and writes its records under that label. The lambdas hold the pool by reference, so the
// pool must outlive any project that holds the section.
KelProjectSection PoolSection(TestPool& pool, const QString& label)
{
    KelProjectSection section;
    section.mLabel = label;
    section.mClear = [&pool] { pool.Clear(); };
    section.mRead = [&pool, label](orvane::TokenReader& reader) { pool.Read(reader, label); };
    section.mWrite = [&pool, label](orvane::TokenWriter& writer) { pool.Write(writer, label); };
    return section;
}

// Lists each item as name=value in pool order, so one comparison checks both content and order;
// the cast assumes every item is a TestItem.
QStringList Values(WspPool& pool)
{
    QStringList values;
    for (WspItem* item : pool.Items())
        values.append(item->Name() + "=" + static_cast<TestItem*>(item)->mValue);
    return values;
}

class KelProjectFileTest : public ::testing::Test {
protected:
    // The variable pool is registered before the functions, and that order fixes the order of
    // sections in a written file; each pool starts with one stale item at row 0.
    void SetUp() override
    {
        mFile = TestTempDir() + "/project.pro";
        mProject.Add(PoolSection(mVariables, "VariablePool"));
        mProject.Add(PoolSection(mFunctions, "Functions"));
        mVariables.InsertItem(0, new TestItem("old", "stale"));
        mFunctions.InsertItem(0, new TestItem("oldf", "stale"));
    }

    QString mFile;
    TestPool mVariables;
    TestPool mFunctions;
    KelProjectFile mProject;
};

} // namespace

TEST_F(KelProjectFileTest, WrittenInOrderAndReadBack)
{
    // Inserted at row 1, after the stale item, so each pool writes two records in that order.
    mVariables.InsertItem(1, new TestItem("g1", "machine one"));
    mFunctions.InsertItem(1, new TestItem("f", "code"));
    mProject.Write(mFile);
    const QByteArray text = FileBytes(mFile);
    EXPECT_TRUE(text.startsWith("<Project application=\"Kelnora\" version=\"0.76\">")) << text.constData();
    // Sections come out in the order Add registered them.
    EXPECT_LT(text.indexOf("<VariablePool>"), text.indexOf("<Functions>"));
    EXPECT_TRUE(text.trimmed().endsWith("</Project>"));

    // A fresh file object with empty pools reads the file back, so every value it ends with can
    // only come from the file.
    TestPool variables;
    TestPool functions;
    KelProjectFile reader;
    reader.Add(PoolSection(variables, "VariablePool"));
    reader.Add(PoolSection(functions, "Functions"));
    reader.Read(mFile);
    EXPECT_EQ(Values(variables), (QStringList{"old=stale", "g1=machine one"}));
    EXPECT_EQ(Values(functions), (QStringList{"oldf=stale", "f=code"}));
}

// Each case is the inside of a "Project" section; the test pools' records are
// <TestItem> name value </TestItem>.
TEST_F(KelProjectFileTest, SectionRules)
{
    // mFails marks a Read that must throw; the two lists are the name=value contents each pool
    // must hold after a read that succeeds.
    struct Case {
        const char* mName;
        const char* mBody;
        bool mFails;
        QStringList mVariables;
        QStringList mFunctions;
    };
    const QList<Case> cases = {
        {"only the variable pool", "<VariablePool> <TestItem> a one </TestItem> </VariablePool>", false, {"a=one"}, {}},
        {"first section not the variable pool", "<Functions> </Functions> <VariablePool> </VariablePool>", true, {}, {}},
        {"unknown section not read",
         "<VariablePool> </VariablePool> <Simulation> <TestItem> x one </TestItem> <Inner> 3 </Inner> </Simulation>"
         " <Functions> <TestItem> f two </TestItem> </Functions>",
         false, {}, {"f=two"}},
        {"repeated variable pool skipped",
         "<VariablePool> <TestItem> a one </TestItem> </VariablePool> <VariablePool> <TestItem> b two </TestItem> </VariablePool>",
         false, {"a=one"}, {}},
        {"repeated section replaces the one before",
         "<VariablePool> </VariablePool> <Functions> <TestItem> f one </TestItem> </Functions>"
         " <Functions> <TestItem> g two </TestItem> </Functions>",
         false, {}, {"g=two"}},
        {"a stray token is skipped alone",
         "<VariablePool> </VariablePool> stray <Functions> <TestItem> f one </TestItem> </Functions>", false, {},
         {"f=one"}},
        {"truncated file", "<VariablePool> <TestItem> a one </TestItem> </VariablePool> <Functions> <TestItem> f", true,
         {}, {}},
        {"missing project end", "<VariablePool> </VariablePool>", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        QByteArray text = QByteArray("<Project application=\"Kelnora\" version=\"0.76\">\n") + c.mBody;
        // These two cases check a file without an end, so they get no closing Project tag.
        if (QByteArray(c.mName) != "truncated file" && QByteArray(c.mName) != "missing project end")
            text += "\n</Project>\n";
        WriteAll(mFile, text);
        // The stale function is put back before every read. Cases that expect no functions show
        // that Read clears every registered pool, even one whose section the file lacks.
        mVariables.Clear();
        mFunctions.Clear();
        mFunctions.InsertItem(0, new TestItem("oldf", "stale"));
        bool failed = false;
        try {
            mProject.Read(mFile);
        } catch (const orvane::Exception&) {
            failed = true;
        }
        // A read that throws leaves the pools in no checked state, so those cases stop here.
        EXPECT_EQ(failed, c.mFails);
        if (c.mFails)
            continue;
        EXPECT_EQ(Values(mVariables), c.mVariables);
        EXPECT_EQ(Values(mFunctions), c.mFunctions);
    }
}

TEST_F(KelProjectFileTest, FailedWriteLeavesThePreviousFile)
{
    // A good file is written first, to compare against after the failed save.
    mProject.Write(mFile);
    const QByteArray before = FileBytes(mFile);
    ASSERT_FALSE(before.isEmpty());
    KelProjectSection failing;
    failing.mLabel = "Script";
    failing.mClear = [] {};
    failing.mRead = [](orvane::TokenReader&) {};
    // This write throws partway through the save, after the earlier sections have been produced.
    failing.mWrite = [](orvane::TokenWriter&) { throw orvane::Exception("test", "disk full"); };
    mProject.Add(failing);
    mVariables.InsertItem(1, new TestItem("new", "value"));
    EXPECT_THROW(mProject.Write(mFile), orvane::Exception);
    // The file on disk must match the earlier bytes exactly, so a failing Write must not replace
    // the target.
    EXPECT_EQ(FileBytes(mFile), before);
}

// Sections whose owners do not exist yet come back as they were read, in their places; the
// last of repeated ones wins, and an owner added later takes a section over.
TEST_F(KelProjectFileTest, SectionsWithoutOwnerAreKeptInTheirPlaces)
{
    KelProjectFile project;
    TestPool variables;
    project.Add(PoolSection(variables, "VariablePool"));
    for (const char* label : {"Script", "GuiState"}) {
        KelProjectSection kept;
        kept.mLabel = label;
        // GuiState is marked always, so it is written as an empty section even with no content;
        // Script, not marked, is left out.
        kept.mAlways = QByteArray(label) == "GuiState";
        project.Add(kept);
    }
    project.Write(mFile);
    EXPECT_TRUE(FileBytes(mFile).simplified().contains("<GuiState> </GuiState>"));
    EXPECT_FALSE(FileBytes(mFile).contains("Script"));

    WriteAll(mFile, "<Project>\n<GuiState> +Trace+ +Other+ </GuiState>\n<VariablePool> </VariablePool>\n"
                    "<Script> old </Script> <Script name=\"p\"> <Op> \"x \\\"y\\\"\" 3 2.5 </Op> </Script>\n"
                    "</Project>\n");
    // Here GuiState comes before VariablePool, and a file whose first section is not the variable
    // pool is refused.
    EXPECT_ANY_THROW(project.Read(mFile)); // the variable pool must come first
    WriteAll(mFile, "<Project>\n<VariablePool> </VariablePool>\n<GuiState> +Trace+ +Other+ </GuiState>\n"
                    "<Script> old </Script> <Script name=\"p\"> <Op> \"x \\\"y\\\"\" 3 2.5 </Op> </Script>\n"
                    "</Project>\n");
    // Reading keeps the unowned sections, and the write after it puts them back. The second Script
    // replaces the first, which is why "old" must be gone.
    project.Read(mFile);
    project.Write(mFile);
    // Compared without the layout of lines and indents.
    const QByteArray text = FileBytes(mFile).simplified();
    EXPECT_TRUE(text.contains("<Script name=\"p\">")) << text.constData();
    EXPECT_TRUE(text.contains("<Op> \"x \\\"y\\\"\" 3 2.5 </Op>")) << text.constData();
    EXPECT_FALSE(text.contains("old"));
    EXPECT_TRUE(text.contains("<GuiState> +Trace+ +Other+ </GuiState>"));
    // Unowned sections are written where their labels were registered, Script before GuiState, not
    // in the order the file held them.
    EXPECT_LT(text.indexOf("<Script"), text.indexOf("<GuiState>"));

    // The owner of "Script" arrives and reads what the file holds.
    TestPool scripts;
    // Once a section has an owner, a read hands its records to that owner's pool instead of
    // keeping them as text.
    project.Add(PoolSection(scripts, "Script"));
    WriteAll(mFile, "<Project> <VariablePool> </VariablePool> <Script> <TestItem> s one </TestItem> </Script> </Project>");
    project.Read(mFile);
    EXPECT_EQ(Values(scripts), QStringList{"s=one"});
    // A new project keeps nothing.
    project.Clear();
    // After Clear, the GuiState content kept from earlier reads is gone, so this write holds none
    // of it.
    project.Write(mFile);
    EXPECT_FALSE(FileBytes(mFile).contains("Trace"));
}

// Records the pool cannot take are written back at their rows, and the notes name them by
// line: one its reader rejects, a second one of a name; a stray token is skipped alone.
TEST_F(KelProjectFileTest, RecordsNotTakenAreKeptAtTheirRows)
{
    KelProjectSection functions = PoolSection(mFunctions, "Functions");
    // The notes hook passes the pool's read notes on to the project, which returns them from
    // Notes.
    functions.mNotes = [this] { return mFunctions.ReadNotes(); };
    mProject.Add(functions);
    WriteAll(mFile, "<Project>\n<VariablePool> </VariablePool>\n<Functions>\n<TestItem> a one </TestItem>\n"
                    "<TestItem> a two </TestItem>\n<Bad> 1 <In> 2 </In> </Bad>\n7\n<TestItem> b three </TestItem>\n"
                    "</Functions>\n</Project>\n");
    mProject.Read(mFile);
    EXPECT_EQ(Values(mFunctions), (QStringList{"a=one", "b=three"}));
    QStringList notes;
    for (const WspReadNote& note : mProject.Notes())
        notes.append(note.Text());
    EXPECT_EQ(notes, (QStringList{
                         "line 5: section \"TestItem\": its name is in use or no valid name; a save writes it back as it was",
                         "line 6: section \"Bad\": not read; a save writes it back as it was",
                         "line 7: token \"7\": skipped; a save drops it"}));
    mProject.Write(mFile);
    // Refused records are written back at their original rows among the taken ones, while the
    // stray 7 is dropped.
    EXPECT_TRUE(FileBytes(mFile).simplified().contains("<Functions> <TestItem> a one </TestItem> <TestItem> a two "
                                                     "</TestItem> <Bad> 1 <In> 2 </In> </Bad> <TestItem> b three "
                                                     "</TestItem> </Functions>"))
        << FileBytes(mFile).constData();
}
