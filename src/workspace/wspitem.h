#pragma once

#include "gui/kelfilestamp.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>

class QAction;
class QMenu;
class QWidget;
class WspItemView;
class WspPool;
struct WspRowBlock;

namespace orvane {
class Exception;
class TokenReader;
class TokenWriter;
}

// Item type ids: what kind of item a pool row is (WspItem::type).
enum WspItemType {
    TypeWspItem = 1001,
    TypeWspVariable = 1002,
    TypeWspFunction = 1003,
    TypeSimTrace = 1005,
    TypeSimStatistics = 1006,
    TypeWspConsole = 1007,
    TypeExtension = 1008,
    TypeWspExtensionManager = 1009
};

// The file name relative to dir: the bare name when the file lies in dir, else the path
// from dir to it. An empty dir stands for the current directory; an empty file name
// gives an empty result.
QString RelativeFilename(const QString& dir, const QString& file);
// The absolute directory of a file named as the core library names it (token readers and
// writers give their file's name so): the folder where the file really is, symbolic links
// resolved.
QString DirectoryOf(const std::string& fileName);
// Whether two absolute paths name the same file ("./a.dev" and "a.dev", or through a link
// to a folder).
bool SameFile(const QString& a, const QString& b);
// A link to file as a save into dir writes it: as it was read while that still names the
// file from dir (an absolute path, "./a.dev"), else relative to dir.
QString LinkText(const QString& dir, const QString& file, const QString& asRead);
// The warning box of a file that could not be written (save) or read, with the core's
// message.
void WarnFileError(const QString& file, bool save, const orvane::Exception& exception);

// Base of every workspace object. The item is one row of its pool's model and gives that
// row's data; the pool owns it while it is a row. Everything that depends on what an item
// holds (widgets, records, files) comes in through the virtual hooks.
class WspItem : public QObject {
    Q_OBJECT
    // The name under which the pool knows the sender of a request (WspPool::SenderItemName);
    // actions and widgets that act for an item carry it as a dynamic property. A property
    // of the class costs an item nothing.
    Q_PROPERTY(QString Item READ Name)

public:
    explicit WspItem(QObject* parent = nullptr);
    ~WspItem() override;

    virtual int type() const;

    const QString& Name() const { return mName; }
    int Id() const { return mId; }
    const QString& Filename() const { return mFilename; }
    bool HasFile() const { return !mFilename.isEmpty(); }
    bool Persistent() const { return mPersistent; }
    bool Visual() const { return mVisual; }
    bool Shown() const { return mShown; }
    bool Locked() const { return mLocked; }
    bool HasSatelite() const { return mSatelite; }
    bool Modified() const { return mModified; }
    QString FileDialogTitle() const { return mFileTitle; }
    QString DefaultSuffix() const { return mFileSuffix; }
    QStringList FileFilters() const { return mFileFilters; }
    WspPool* Pool() const;

    virtual QWidget* NewMainWidget();
    virtual QWidget* NewSateliteWidget();
    virtual QWidget* NewPropertiesWidget();
    virtual WspItemView* NewView();
    virtual QMenu* NewContextMenu();
    // The entry "Show "name"" of a menu, which follows a rename while the menu is open (a
    // menu can hold the item's own name field).
    QAction* AddShowAction(QMenu* menu);
    virtual QString ToolTip();
    virtual QString HelpPage();
    virtual QString WhatsThis();
    virtual void ToolTip(const QString& text);
    virtual void HelpPage(const QString& page);
    virtual void Modified(bool flag);
    // The data of the item's row, by role; an edit of the name comes in through setData.
    virtual QVariant data(int role) const;
    virtual void setData(const QVariant& value, int role);
    // What the row lets the user do with it: select, edit its name, drag it.
    virtual Qt::ItemFlags Flags() const;

    void Write(orvane::TokenWriter& writer, const QString& label);
    void Read(orvane::TokenReader& reader, const QString& label);
    // Writes the item's main data to the file; a linked file that failed to load is kept.
    void ExportFile(const QString& file, const QString& label);
    void ImportFile(const QString& file, const QString& label);

    QString RelativeFilename(const QString& dir = QString()) const;
    bool UserFilename();

public slots:
    QString Name(const QString& name);
    QString Filename(const QString& name);
    bool Persistent(bool flag);
    bool Visual(bool flag);
    bool Shown(bool flag);
    bool Locked(bool flag);
    void ShowItem(bool show);
    void ShowItem() { ShowItem(true); }
    void EmitStatusMessage(const QString& text);
    virtual int Save();
    // Whether the linked file failed to load (and is kept as it is by silent saves).
    bool LoadFailed() const { return mLoadFailed; }
    // Why the last Load failed.
    const QString& LoadError() const { return mLoadError; }
    // What of the linked file the last Load did not take in as it stands, line by line of
    // that file (WspLinkedFileNotRead).
    const QStringList& LoadNotes() const { return mLoadNotes; }
    // Why the last Save failed; empty after a successful one.
    const QString& SaveError() const { return mSaveError; }
    // Whether the last Save asked about a file changed on disk and the user kept the file.
    bool KeptFile() const { return mKeptFile; }
    // The next Save asks before it writes the linked file, changed on disk or not: the item
    // holds what the user did not let be written there. Reading the file again forgets it.
    void AskBeforeNextSave() { mAskBeforeSave = true; }
    virtual int Load();
    // Drops the item's changes: it takes its linked file's content again. A file that
    // cannot be read is then kept as it is, as after a failed load; without a file there
    // is nothing to go back to, and only the modified flag is cleared.
    void Revert();
    virtual void Flush();
    virtual void Help();
    virtual void UserFile(bool link);
    virtual void UserPersistent(bool flag);
    virtual int UserLoad();
    virtual int UserSave();
    void ChildModified(bool flag);

signals:
    void ShowItemRequest(const QString& name, bool show = true);
    void NotifyModified(bool modified);
    void NotifyProperties();
    void StatusMessage(const QString& text);
    void ErrorMessage(const QString& text);
    void NotifyBlocked(bool blocked);
    void NotifyRename();
    void NotifyMainData();

protected:
    // Emit NotifyProperties(), NotifyModified(bool) and ShowItemRequest(name, show), each
    // relayed first by the pool that holds the item (the model of its row). The pool is
    // called, not connected: a project holds up to a hundred thousand items, and the
    // connections of one cost more memory than a small variable's whole value.
    void EmitProperties();
    void EmitModified(bool modified);
    void EmitShowItemRequest(bool show);
    // The item's row shows something else: its views draw it again.
    void EmitDataChanged();

    virtual void DoWrite(orvane::TokenWriter& writer, const QString& label);
    virtual void DoRead(orvane::TokenReader& reader, const QString& label);
    virtual void DoExportFile(const QString& file, const QString& label);
    virtual void DoImportFile(const QString& file, const QString& label);
    // Called by the pool once the item is inserted and connected.
    virtual void PoolHook(QObject* pool);
    // The unguarded stores that the slots and the pool build on.
    virtual void DoFilename(const QString& name);
    virtual void DoName(const QString& name);
    virtual void DoPersistent(bool flag);
    virtual void DoVisual(bool flag);
    virtual void DoLocked(bool flag);

    int mType;
    QString mName;
    int mId;
    QString mFilename;
    bool mPersistent;
    bool mVisual;
    bool mShown;
    bool mLocked;
    QString mToolTip;
    QString mHelpPage;
    QString mFileTitle;
    QString mFileSuffix;
    QStringList mFileFilters;
    // Set by the item's file reader: see LoadNotes().
    QStringList mLoadNotes;
    bool mSatelite;
    bool mModified;

private:
    friend class WspPool;
    friend class WspItemRows;

    // The pool whose row the item is, and the block of rows that holds it.
    WspPool* mPool = nullptr;
    WspRowBlock* mRowBlock = nullptr;

    // Set while the linked file could not be read: a silent save must not overwrite the
    // user's file with the item's empty value.
    bool mLoadFailed = false;
    QString mLoadError;
    QString mSaveError;
    bool mKeptFile = false;
    bool mAskBeforeSave = false;
    // The linked file as last read or written, to tell whether another program changed it.
    KelFileStamp mStamp;

    // True (with a console warning) when file is the linked file and failed to load: it is
    // then kept as it is, not overwritten with what the item holds.
    bool KeepsUnreadFile(const QString& file) const;
    // Before a silent save over a linked file that another program changed: overwrite it, or
    // keep it and read the item again from it. False when the file is not to be written.
    bool MayOverwriteChangedFile();
    // The tool tip followed by the link to the help page.
    QString WhatsThisText() const;
    // The file chosen in a dialog: empty when cancelled.
    QString AskFile(int kind, const QString& title, const QString& start, bool link = false) const;
    // Exports to (save) or imports from the chosen file with an error box on failure;
    // 0 on success, 1 for no file or a failure.
    int TransferFile(const QString& file, bool save);
};
