#pragma once

#include "workspace/wspitem.h"

#include "mokrel/mokelement.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class MokModel;
class WspVariablePool;

namespace orvane {
class Type;
}

// A typed workspace variable: one core object, held plainly or, with a visual
// representation, inside a visual model of the widget library.
//
// A variable belongs to the GUI thread, with two exceptions. The worker of a script
// operation reads the value, hands new values over and sets the script flags; a value it
// replaced is kept alive until the next Commit in the GUI thread, so that the GUI may go on
// reading it until then. Lua, in any thread, reads and writes through LuaValue and
// LuaHandOver, which never let it touch the held value: the core's sets share their data
// between copies without a lock, so a copy made in a worker of an object the GUI thread
// holds corrupts both. Tool-tip rebuilds asked for off the GUI thread are posted to it.
class WspVariable : public WspItem {
    Q_OBJECT

public:
    enum ScriptStates {
        ScriptUnknown = 0,
        ScriptFromFile = 1,
        ScriptFromOperation = 2,
        ScriptDefined = 3,
        // Kept across runs: setting it also makes the variable persistent.
        ScriptKept = 4
    };

    explicit WspVariable(QObject* parent = nullptr);
    ~WspVariable() override;

    void Allocate();
    bool Elementary() const;
    static bool Elementary(const QString& type);

    // Set by the GUI thread while a script operation's worker runs: the variables then
    // answer tool tips from the text they hold, since the worker may be using their values.
    static void WorkerRunning(bool on);
    static bool WorkerRunning();

    int ScriptState() const { return mScriptState; }
    void ScriptState(int state);
    bool ScriptReady() const { return mScriptReady; }
    void ScriptReady(bool ready) { mScriptReady = ready; }

    orvane::Type* OrvaneObject();
    void OrvaneObject(orvane::Type* object);
    Q_INVOKABLE void Commit();
    // A copy of the newest value that shares nothing with the held one, for Lua; null when
    // the variable has none. Off the GUI thread it is copied from a private copy that the
    // GUI thread makes soon after each change; a read that comes before waits for it.
    std::unique_ptr<orvane::Type> LuaValue();
    // Asks the pool to have the private copy for Lua made; GUI thread only.
    void WantLuaCopy();
    // The copy for Lua of the held value, when there is none; GUI thread only.
    void KeepLuaCopy();
    // A new value from Lua, in any thread; it must share nothing with another object. The
    // GUI thread commits the values in the order handed over, one commit for those handed
    // over before it runs; readers get the newest at once.
    void LuaHandOver(std::unique_ptr<orvane::Type> value);
    void ClearValue();
    void Assign(WspVariable* other);
    void Clear();

    MokModel* Model() const { return mModel; }

    int IntegerValue() const;
    bool BooleanValue() const;
    QString StringValue() const;
    void Value(bool value);
    void Value(int value);
    void Value(const QString& value);
    void Value(const char* value) { Value(QString(value)); }
    bool ValueFromText(const QString& text);
    // Why the text typed as the value ("K [=4]") is not taken, "" when it is.
    QString ValueRefusal(const QString& text) const;
    bool ValueText(QString& text) const;
    QString DisplayText() const;

    WspVariablePool* Pool() const;

    // 0 when the file was read, else 1 with why in reason (when given).
    int ImportOrvaneFile(const QString& file, QString* reason = nullptr);
    int ExportOrvaneFile(const QString& file);

    QWidget* NewMainWidget() override;
    QWidget* NewSateliteWidget() override;
    QWidget* NewPropertiesWidget() override;
    WspItemView* NewView() override;
    QMenu* NewContextMenu() override;
    void Modified(bool flag) override;
    QVariant data(int role = Qt::UserRole + 1) const override;
    void setData(const QVariant& value, int role = Qt::UserRole + 1) override;

    using WspItem::Modified;

public slots:
    QString ToolTip() override;
    void ToolTip(const QString& text) override;
    QString OrvaneType() const { return mOrvaneType; }
    void OrvaneType(const QString& type);
    void Plant(bool plant);
    bool Plant() const { return mPlant; }
    void Supervisor(bool supervisor);
    bool Supervisor() const { return mSupervisor; }
    int UserImport();
    int UserExport();
    void Highlite(const MokElement& elem, bool on);
    void Highlite(const MokElement& elem) { Highlite(elem, true); }
    void HighliteClear();
    virtual void ChildModified(bool flag);

signals:
    void MouseClick(const QString& varname, const MokElement& elem);
    void MouseDoubleClick(const QString& varname, const MokElement& elem);

protected slots:
    void ShowStatistics();
    void ShowStatistics(QWidget* widget);
    void MouseClick(const MokElement& elem);
    void MouseDoubleClick(const MokElement& elem);

protected:
    void DoWrite(orvane::TokenWriter& writer, const QString& label) override;
    void DoRead(orvane::TokenReader& reader, const QString& label) override;
    void DoExportFile(const QString& file, const QString& label) override;
    void DoImportFile(const QString& file, const QString& label) override;
    void DoName(const QString& name) override;
    void DoPersistent(bool flag) override;
    void DoVisual(bool flag) override;

private:
    // A change of the variable's own (not of its model's content) since it was saved.
    bool mOwnChange = false;
    bool mModelChanging = false;
    // A new model of the current type with its connections; null when the type has none.
    MokModel* NewConnectedModel();
    // A fresh model (visual) or plain object (not visual) of the current type; false when
    // none can be made.
    bool NewValueHolder(std::unique_ptr<MokModel>& model, std::unique_ptr<orvane::Type>& plain);
    void ConnectModel(MokModel* model);
    // The type with its value holder and texts, the tip aside: a read gives the tip once
    // its value is in.
    void TakeType(const QString& type);
    void SetElementary(orvane::Type* object);
    // Deletes the values retired off the GUI thread; GUI thread only.
    void DropRetired();
    // Moves the value Lua handed over into the holder; GUI thread only.
    void TakeLuaValue();
    // The copy Lua reads from no longer holds the value: the held value changed.
    void DropLuaCopy();
    // The same for a read that waits for it, with a copy for that reader alone in
    // mLuaAnswer: the open editors' edits go in first.
    Q_INVOKABLE void MakeLuaCopy();
    void PostCommit();
    // The core object carries the variable's name, also after a read.
    void NameObject();
    // The value alone, as the linked file and the record's "Value" section hold it.
    void WriteValue(orvane::TokenWriter& writer);
    void ReadValue(orvane::TokenReader& reader);
    void CheckFileType(orvane::TokenReader& reader) const;
    // A core-library file by name; both throw orvane::Exception.
    void ReadOrvaneFile(const QString& file);
    void WriteOrvaneFile(const QString& file);
    void ImportDone();

    QString mOrvaneType;
    // The link as the record held it, written so again while it names the linked file.
    QString mLinkText;
    bool mPlant = false;
    bool mSupervisor = false;
    int mScriptState = ScriptDefined;
    bool mScriptReady = false;
    orvane::Type* mPlainObject = nullptr;
    MokModel* mModel = nullptr;
    orvane::Type* mCurrentObject = nullptr;

    // Guards the hand-over members against a worker handing over while the GUI commits.
    // A standard mutex: ThreadSanitizer sees it, and Qt is not built for ThreadSanitizer.
    // Recursive, since a model that takes a value tells the variable at once.
    std::recursive_mutex mHandOver;
    std::vector<std::unique_ptr<orvane::Type>> mRetired;
    // The newest value that Lua handed over and the GUI thread has not taken yet, and a
    // private copy of the held value for Lua to copy from. Each shares its data with no
    // other object, and both are touched only under mHandOver.
    std::unique_ptr<orvane::Type> mLuaValue;
    std::unique_ptr<orvane::Type> mLuaCopy;
    std::unique_ptr<orvane::Type> mLuaAnswer;
    bool mLuaCommitPosted = false;
    // The pool is asked to make the copy for Lua; GUI thread only.
    bool mLuaCopyQueued = false;
};
