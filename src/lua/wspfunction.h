#pragma once

#include "workspace/wspitem.h"

#include "orvane/base/registry.h"

#include <vector>

class MokModel;
class WspFunctionPool;

namespace orvane {
class LuaFunctionDefinition;
class LuaState;
} // namespace orvane

// A piece of Lua code of the project: a Lua function (signatures and code, offered to
// script programs as an operation) or, after PlainScript(), a Lua script. The code lives
// in a model of the widget library that the item owns; its kind is the model's type. The
// model's object carries the item's name, also after a record or a file was read, so that
// Lua knows the function by the name the pool lists.
class WspFunction : public WspItem {
    Q_OBJECT

public:
    explicit WspFunction(QObject* parent = nullptr);
    ~WspFunction() override;

    // Turns the item into a Lua script on a new model; an open window is closed for the
    // change and opened again on the new model.
    void PlainScript();
    bool IsPlainScript() const;
    MokModel* Model() const { return mModel; }
    // The model's Lua function definition (not owned), or null.
    orvane::LuaFunctionDefinition* FunctionDefinition() const;
    // The definition when it holds code to install, else null: an empty function
    // installs nothing (and so stops no installation after it).
    const orvane::LuaFunctionDefinition* InstallableDefinition() const;
    // Installs that definition into the state (null: the global one). Throws
    // orvane::Exception.
    void LuaInstall(orvane::LuaState* state);
    // 0 loaded under the loaded name, 1 failed (why, into reason), 2 loaded but the pool
    // refused the name.
    int LoadDefinition(const QString& file, QString* reason = nullptr);
    // 0 written, 1 failed.
    int SaveDefinition(const QString& file);
    void Clear();
    WspFunctionPool* Pool() const;

    QWidget* NewMainWidget() override;
    QWidget* NewSateliteWidget() override;
    QWidget* NewPropertiesWidget() override;
    WspItemView* NewView() override;
    QMenu* NewContextMenu() override;
    void Modified(bool flag) override;
    void Flush() override;

    using WspItem::Modified;

public slots:
    virtual void ChildModified(bool flag);
    void ChildSignatureChange();

signals:
    void NotifySignatureChange();

protected:
    void DoWrite(orvane::TokenWriter& writer, const QString& label) override;
    void DoRead(orvane::TokenReader& reader, const QString& label) override;
    void DoExportFile(const QString& file, const QString& label) override;
    void DoImportFile(const QString& file, const QString& label) override;
    void DoName(const QString& name) override;

private:
    friend class WspFunctionRenameCommand;

    // A model of the type with its connections, or null with a console warning.
    void NewModel(const QString& type, const char* whoami);
    void DeleteModel();
    // Emits NotifySignatureChange when the name or the variants differ from what was last
    // announced: an edit, its Undo and its Redo each tell the operations that call it.
    void CheckSignatures();
    // The name that an Undo or Redo of a rename gives back, through the pool.
    void RestoreName(const QString& name);

    MokModel* mModel = nullptr;
    std::vector<orvane::Signature> mAnnouncedVariants;
    QString mAnnouncedName;
    bool mRestoringName = false;
};
