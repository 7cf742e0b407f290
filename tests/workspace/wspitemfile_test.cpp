/*
 * Tests how a workspace item turns its linked file name into full and relative paths, and how it
 * saves, loads and links through that file. The free functions RelativeFilename and LinkText are
 * checked against tables of cases. The item tests drive TestItem, whose mPending, mValue, mFlushes
 * and mImportError fields show what Save and Load did. ScriptedPrompt answers the dialogs: mFiles
 * and mAnswers script the user's replies, and mRequests and mMessages record what was asked. Files
 * go into TestTempDir, and FileText and WriteText read and write them whole.
 */
#include "testitem.h"
#include "testmain.h"
#include "scriptedprompt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
// Reads the whole file as UTF-8; a file that cannot be opened reads as an empty string, so the
// contains checks below simply fail.
QString FileText(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Replaces the file's content with the given bytes, creating the file if needed, so a test can
// plant text the item cannot read.
void WriteText(const QString& file, const QByteArray& text)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}
}

TEST(RelativeFilename, Cases)
{
    struct Case {
        const char* dir;
        const char* file;
        const char* expected;
    };
    // Same folder gives the bare name, a sibling folder climbs one level with "..", a parent
    // folder keeps the subfolder, and an empty file name gives an empty result rather than a path.
    for (const Case& c : {Case{"/p/q", "/p/q/a.mok", "a.mok"}, Case{"/p/r", "/p/q/a.mok", "../q/a.mok"},
                          Case{"/p", "/p/q/a.mok", "q/a.mok"}, Case{"/p/q", "", ""}})
        EXPECT_EQ(RelativeFilename(c.dir, c.file), c.expected) << c.dir << " " << c.file;
    // An empty folder counts as the current working directory, so a file there comes back as just
    // its name.
    EXPECT_EQ(RelativeFilename("", QDir::current().absoluteFilePath("x.mok")), "x.mok");
}

// A link as read stays while it names the file from the folder written into.
TEST(LinkText, KeepsALinkThatNamesTheSameFile)
{
    struct Case {
        const char* dir;
        const char* file;
        const char* asRead;
        const char* expected;
    };
    // Traced: "./a.dev" read in /p names /p/a.dev, so it is kept; written from /p/sub the same
    // text would name /p/sub/a.dev, so it becomes "../a.dev". An absolute link stays absolute. A
    // link that names another file ("a.dev" for b.dev), or no link at all, is replaced by the
    // file's relative name.
    for (const Case& c : {Case{"/p", "/p/a.dev", "./a.dev", "./a.dev"}, Case{"/p", "/p/a.dev", "/p/a.dev", "/p/a.dev"},
                          Case{"/p/sub", "/p/a.dev", "/p/a.dev", "/p/a.dev"},
                          Case{"/p/sub", "/p/a.dev", "./a.dev", "../a.dev"}, Case{"/p", "/p/b.dev", "a.dev", "b.dev"},
                          Case{"/p", "/p/a.dev", "", "a.dev"}})
        EXPECT_EQ(LinkText(c.dir, c.file, c.asRead), c.expected) << c.dir << " " << c.asRead;
}

TEST(WspItemFile, RelativeLinksResolveAgainstThePool)
{
    TestPool pool;
    // The pool's FileDir is the base for its items' relative names: "a.mok" resolves to
    // "/p/q/a.mok", and an absolute name passes through unchanged.
    pool.FileDir("/p/q");
    ASSERT_EQ(pool.InsertItem(0, new TestItem("G")), 0);
    WspItem* item = pool.At(0);
    EXPECT_EQ(item->Filename("a.mok"), "/p/q/a.mok");
    EXPECT_EQ(item->RelativeFilename(), "a.mok");
    // Seen from "/p/r", the same file is one level up and then down into q.
    EXPECT_EQ(item->RelativeFilename("/p/r"), "../q/a.mok");
    EXPECT_EQ(item->Filename("/abs/b.mok"), "/abs/b.mok");

    // An item outside any pool resolves against the current directory; an empty name stays empty
    // and means no link.
    TestItem loose("H");
    EXPECT_EQ(loose.Filename("a.mok"), QDir::current().absoluteFilePath("a.mok"));
    EXPECT_EQ(loose.Filename(""), "");
    EXPECT_EQ(loose.RelativeFilename(), "");
}

TEST(WspItemFile, SaveAndLoadThroughTheLink)
{
    const QString file = TestTempDir() + "/g.test";
    TestItem item("G", "first");
    // With no linked file Save returns 1.
    EXPECT_EQ(item.Save(), 1);
    EXPECT_EQ(item.mFlushes, 1);  // committed even without a link

    // Once linked, Save writes the pending text, returns 0 and clears the modified flag.
    item.Filename(file);
    item.mPending = "edited";
    item.Modified(true);
    EXPECT_EQ(item.Save(), 0);
    EXPECT_FALSE(item.Modified());
    EXPECT_TRUE(FileText(file).contains("edited"));

    // A second item linked to the same file loads the saved value, and loading clears its flag
    // too.
    TestItem other("H");
    other.Filename(file);
    other.Modified(true);
    EXPECT_EQ(other.Load(), 0);
    EXPECT_EQ(other.mValue, "edited");
    EXPECT_FALSE(other.Modified());

    // A folder that does not exist makes the write fail: Save returns 1 and the flag stays set, so
    // the change is still marked.
    item.Filename(TestTempDir() + "/missing/dir/g.test");
    item.Modified(true);
    EXPECT_EQ(item.Save(), 1);
    EXPECT_TRUE(item.Modified());
}

TEST(WspItemFile, AFileThatFailedToLoadIsNotOverwritten)
{
    ConsoleCapture console;
    const QString file = TestTempDir() + "/g.test";
    // Content TestItem cannot read, so Load fails and the item remembers that this file did not
    // load.
    WriteText(file, "<TestValue> 17 </TestValue>");
    TestItem item("G");
    item.Filename(file);
    EXPECT_EQ(item.Load(), 1);
    ASSERT_EQ(console.mLines.size(), 1u);
    // rfind at position 0 checks that the warning starts with this prefix.
    EXPECT_EQ(console.mLines[0].rfind("ORVANE_WARNING:   WspItem::Load(): cannot read", 0), 0u);

    // Saving to the file that failed to load returns 1, leaves its bytes as they were and logs a
    // second warning.
    EXPECT_EQ(item.Save(), 1);
    EXPECT_EQ(FileText(file), "<TestValue> 17 </TestValue>");
    EXPECT_EQ(console.mLines.size(), 2u);
    // Nor does a record writer that rewrites the linked file, as variables do.
    item.ExportFile(file, QString());
    EXPECT_EQ(FileText(file), "<TestValue> 17 </TestValue>");
    EXPECT_EQ(console.mLines.size(), 3u);
    // Another file is written as usual.
    item.ExportFile(file + ".copy", QString());
    EXPECT_TRUE(QFile::exists(file + ".copy"));

    // The user's explicit save to the link replaces the file, and the guard is gone.
    ScriptedPrompt prompt;
    // Choosing the linked file in the user's own save overwrites it and lifts the guard, so the
    // plain Save that follows succeeds.
    prompt.mFiles = {{file}};
    item.mValue = "new";
    EXPECT_EQ(item.UserSave(), 0);
    EXPECT_TRUE(FileText(file).contains("new"));
    item.mValue = "newer";
    EXPECT_EQ(item.Save(), 0);
    EXPECT_TRUE(FileText(file).contains("newer"));
}

TEST(WspItemFile, UserSaveFlushesAndClearsTheFlagOnlyForTheLink)
{
    const QString dir = TestTempDir();
    ScriptedPrompt prompt;
    TestItem item("G", "old");
    item.Filename(dir + "/g.test");
    item.Modified(true);
    item.mPending = "typed";

    // Saving to another file writes the pending text there but keeps the link and the modified
    // flag, because the linked file still holds the old value.
    prompt.mFiles = {{dir + "/other.test"}};
    EXPECT_EQ(item.UserSave(), 0);
    EXPECT_TRUE(FileText(dir + "/other.test").contains("typed"));
    EXPECT_TRUE(item.Modified());
    EXPECT_EQ(item.Filename(), dir + "/g.test");
    ASSERT_EQ(prompt.mRequests.size(), 1);
    const MokFileRequest& request = prompt.mRequests.first();
    EXPECT_EQ(request.mKind, MokFileRequest::SaveFile);
    EXPECT_EQ(request.mTitle, "Save \"G\" to file");
    // The dialog opens on the linked file's full path; settings key, suffix and filter belong to
    // the item's type.
    EXPECT_EQ(request.mDirectory, dir + "/g.test");
    EXPECT_EQ(request.mSettingsKey, "stateFileDialog");
    EXPECT_EQ(request.mDefaultSuffix, "test");
    EXPECT_EQ(request.mFilters, QStringList{"Test files (*.test)"});
    EXPECT_TRUE(request.mConfirmOverwrite);

    // Saving to the linked file itself clears the flag.
    prompt.mFiles = {{dir + "/g.test"}};
    EXPECT_EQ(item.UserSave(), 0);
    EXPECT_FALSE(item.Modified());

    // mFiles is used up, so the dialog gives no file and UserSave returns 1.
    EXPECT_EQ(item.UserSave(), 1);  // cancelled
}

TEST(WspItemFile, UserLoadAsksBeforeDiscarding)
{
    ScriptedPrompt prompt;
    TestItem item("G");
    item.Modified(true);
    // A modified item asks before loading; "No" stops UserLoad with 1 before any file dialog
    // opens, as the empty mRequests shows.
    prompt.mAnswers = QStringList{"No"};
    EXPECT_EQ(item.UserLoad(), 1);
    ASSERT_EQ(prompt.mMessages.size(), 1);
    EXPECT_EQ(prompt.mMessages[0].mTitle, "Kelnora");
    EXPECT_EQ(prompt.mMessages[0].mText, "Discard changes in \"G\" ?");
    // The default button is "No", so accepting the box by default keeps the changes.
    EXPECT_EQ(prompt.mMessages[0].mButtons.at(prompt.mMessages[0].mDefault), "No");
    EXPECT_TRUE(prompt.mRequests.isEmpty());

    const QString file = TestTempDir() + "/g.test";
    // A temporary item writes "stored" to the file, giving UserLoad something it can read.
    TestItem("H", "stored").ExportFile(file, QString());
    item.Filename(file);
    prompt.mAnswers = QStringList{"Yes"};
    prompt.mFiles = {{file}};
    EXPECT_EQ(item.UserLoad(), 0);
    EXPECT_EQ(item.mValue, "stored");
    EXPECT_FALSE(item.Modified());
    EXPECT_EQ(prompt.mRequests.last().mKind, MokFileRequest::OpenFile);
    EXPECT_EQ(prompt.mRequests.last().mTitle, "Load \"G\" from file");
}

TEST(WspItemFile, ErrorBoxCarriesTheCoreMessage)
{
    ScriptedPrompt prompt;
    TestItem item("G");
    const QString file = TestTempDir() + "/g.test";
    // mImportError makes the load fail with that message; an empty message falls back to "token
    // mismatch" in the informative text.
    for (const char* message : {"bad token", ""}) {
        item.mImportError = message;
        prompt.mFiles = {{file}};
        EXPECT_EQ(item.UserLoad(), 1);
        const MokMessage& box = prompt.mMessages.last();
        EXPECT_EQ(box.mTitle, "Kelnora");
        EXPECT_EQ(box.mIcon, QMessageBox::Warning);
        EXPECT_EQ(box.mText, "Cannot read file " + file);
        EXPECT_EQ(box.mInformative, QString("libORVANE Error: ") + (*message ? message : "token mismatch"));
    }
    item.mImportError = "found <Script> instead";
    prompt.mFiles = {{file}};
    item.UserLoad();
    // The message is HTML-escaped, so angle brackets show as text in the box.
    EXPECT_EQ(prompt.mMessages.last().mInformative, "libORVANE Error: found &lt;Script&gt; instead");
    // A folder that does not exist makes UserSave fail with a "Cannot write file" box.
    prompt.mFiles = {{TestTempDir() + "/no/such/dir/g.test"}};
    EXPECT_EQ(item.UserSave(), 1);
    EXPECT_TRUE(prompt.mMessages.last().mText.startsWith("Cannot write file "));
}

TEST(WspItemFile, LinkingProposesANameInThePoolDirectory)
{
    const QString dir = TestTempDir();
    ScriptedPrompt prompt;
    TestPool pool;
    pool.FileDir(dir);
    pool.InsertItem(0, new TestItem("G", "value"));
    auto* item = static_cast<TestItem*>(pool.At(0));
    // Flags are cleared so the checks below see only what UserFile changes.
    item->SetVisual(true);
    item->Modified(false);
    pool.Modified(false);

    // UserFile proposes the item's name with the type's suffix in the pool directory.
    prompt.mFiles = {{dir + "/G.mok"}};
    item->UserFile(true);
    ASSERT_EQ(prompt.mRequests.size(), 1);
    EXPECT_EQ(prompt.mRequests[0].mDirectory, dir + "/G.mok");
    EXPECT_EQ(prompt.mRequests[0].mTitle, "Link \"G\" to file");
    EXPECT_EQ(prompt.mRequests[0].mAcceptLabel, "Accept");
    // The link dialog does not ask before choosing an existing file.
    EXPECT_FALSE(prompt.mRequests[0].mConfirmOverwrite);
    EXPECT_EQ(item->Filename(), dir + "/G.mok");
    // Linking writes the current value into the chosen file.
    EXPECT_TRUE(FileText(dir + "/G.mok").contains("value"));
    EXPECT_FALSE(item->Persistent());
    // The value is in the file just written; the new link is the project's change.
    EXPECT_FALSE(item->Modified());
    EXPECT_TRUE(pool.Modified());

    // Cancelling the dialog unlinks; the persistent flag stays as it was.
    item->UserFile(true);
    EXPECT_FALSE(item->HasFile());
    EXPECT_FALSE(item->Persistent());
    EXPECT_TRUE(item->Modified());
}
