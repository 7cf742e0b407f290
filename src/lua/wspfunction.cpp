#include "lua/wspfunction.h"

#include "lua/wspfunctionpool.h"
#include "lua/wspfunctionview.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokmodel.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/mokview.h"
#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QUndoStack>

namespace {
const char* const kRecord = "WspLuaFunction";
const char* const kShown = "Shown";

std::vector<orvane::Signature> VariantsOf(const orvane::LuaFunctionDefinition* definition)
{
    std::vector<orvane::Signature> variants;
    for (int i = 0; definition && i < definition->VariantsSize(); ++i)
        variants.push_back(definition->Variant(i));
    return variants;
}
} // namespace

// A rename as a step of the function's undo stack, beside the edit of the code's defining
// statement: Undo and Redo give the function the name through the pool, so that the
// operations that call it follow. The push itself is the rename, done already.
class WspFunctionRenameCommand : public QUndoCommand {
public:
    WspFunctionRenameCommand(WspFunction* function, const QString& from, const QString& to)
        : mpFunction(function), mFrom(from), mTo(to)
    {
    }
    void undo() override { mpFunction->RestoreName(mFrom); }
    void redo() override
    {
        if (mDone)
            mpFunction->RestoreName(mTo);
        mDone = true;
    }

private:
    WspFunction* mpFunction;
    QString mFrom;
    QString mTo;
    bool mDone = false;
};

WspFunction::WspFunction(QObject* parent) : WspItem(parent)
{
    mType = TypeWspFunction;
    HelpPage(QStringLiteral("kelnora_lua.html"));
    mPersistent = true;
    mVisual = true;
    mFileTitle = "Lua Function \"%1\"";
    mFileSuffix = "rti";
    mFileFilters = QStringList{"Lua functions (*.rti)", "Any File (*.*)"};
    NewModel("LuaFunctionDefinition", "WspFunction::WspFunction()");
    if (!mModel)
        mVisual = false;
    Modified(false);
}

WspFunction::~WspFunction()
{
    ShowItem(false);
    DeleteModel();
}

// The model's undo stack is cleared as it goes: that is no change to tell.
void WspFunction::DeleteModel()
{
    if (mModel)
        mModel->UndoStack()->disconnect(this);
    delete mModel;
    mModel = nullptr;
}

void WspFunction::NewModel(const QString& type, const char* whoami)
{
    mModel = MokTypeRegistry::NewModel(type);
    if (!mModel) {
        orvane::Warning(std::string(whoami) + ":: fatal error on type lookup (!)");
        return;
    }
    connect(mModel, &MokModel::NotifyModified, this, &WspFunction::ChildModified);
    connect(mModel, &MokModel::NotifySignatureChange, this, &WspFunction::ChildSignatureChange);
    connect(mModel, &MokModel::NotifyNameChange, this, &WspFunction::CheckSignatures);
    connect(mModel, &MokModel::StatusMessage, this, &WspItem::EmitStatusMessage);
    connect(mModel, &MokModel::ErrorMessage, this, &WspItem::ErrorMessage);
    connect(mModel->UndoStack(), &QUndoStack::indexChanged, this, &WspFunction::CheckSignatures);
    mAnnouncedVariants = VariantsOf(FunctionDefinition());
    mAnnouncedName = mModel->OrvaneName();
}

void WspFunction::CheckSignatures()
{
    const std::vector<orvane::Signature> variants = VariantsOf(FunctionDefinition());
    const QString name = mModel ? mModel->OrvaneName() : QString();
    if (variants == mAnnouncedVariants && name == mAnnouncedName)
        return;
    mAnnouncedVariants = variants;
    mAnnouncedName = name;
    emit NotifySignatureChange();
}

void WspFunction::RestoreName(const QString& name)
{
    mRestoringName = true;
    Name(name);
    mRestoringName = false;
}

void WspFunction::PlainScript()
{
    // The window's editor shows the model: it closes before the model goes.
    const bool shown = mShown;
    ShowItem(false);
    DeleteModel();
    NewModel("LuaPlainScript", "WspFunction::PlainScript()");
    if (mModel)
        mModel->OrvaneName(mName);
    mFileTitle = "Lua Script \"%1\"";
    mFileSuffix = "lua";
    mFileFilters = QStringList{"Lua scripts (*.lua)", "Any File (*.*)"};
    Modified(false);
    if (shown)
        ShowItem(true);
}

bool WspFunction::IsPlainScript() const
{
    return mModel && mModel->OrvaneType() == "LuaPlainScript";
}

orvane::LuaFunctionDefinition* WspFunction::FunctionDefinition() const
{
    return mModel ? dynamic_cast<orvane::LuaFunctionDefinition*>(mModel->OrvaneObject()) : nullptr;
}

const orvane::LuaFunctionDefinition* WspFunction::InstallableDefinition() const
{
    const orvane::LuaFunctionDefinition* definition = FunctionDefinition();
    return definition && !definition->LuaCode().empty() ? definition : nullptr;
}

void WspFunction::LuaInstall(orvane::LuaState* state)
{
    if (const orvane::LuaFunctionDefinition* definition = InstallableDefinition())
        definition->Install(state);
}

int WspFunction::LoadDefinition(const QString& file, QString* reason)
{
    if (!mModel)
        return 1;
    int result = 1;
    try {
        mModel->ImportFile(file);
        const QString loaded = mModel->OrvaneName();
        result = Name(loaded) == loaded ? 0 : 2;
        // A refused name: the object is named after the item again.
        mModel->OrvaneName(mName);
    } catch (const orvane::Exception& exception) {
        result = 1;
        if (reason)
            *reason = MokStyle::QStrFromStr(exception.Message());
    }
    Modified(false);
    return result;
}

int WspFunction::SaveDefinition(const QString& file)
{
    if (!mModel)
        return 1;
    try {
        mModel->ExportFile(file);
    } catch (const orvane::Exception&) {
        return 1;
    }
    return 0;
}

void WspFunction::Clear()
{
    if (mModel)
        mModel->Clear();
    Modified(false);
}

WspFunctionPool* WspFunction::Pool() const
{
    return qobject_cast<WspFunctionPool*>(WspItem::Pool());
}

// The model's editor comes bound to it.
QWidget* WspFunction::NewMainWidget()
{
    return mModel ? mModel->NewView(nullptr) : nullptr;
}

QWidget* WspFunction::NewSateliteWidget()
{
    return nullptr;
}

QWidget* WspFunction::NewPropertiesWidget()
{
    auto* properties = new WspFunctionProperties(Pool(), nullptr);
    properties->Connect(mName);
    return properties;
}

WspItemView* WspFunction::NewView()
{
    return new WspFunctionView(nullptr, nullptr);
}

QMenu* WspFunction::NewContextMenu()
{
    auto* menu = new QMenu(mName);
    AddShowAction(menu)->setEnabled(mVisual);
    menu->addSeparator();
    menu->addAction("Load from File ...", this, &WspItem::UserLoad);
    menu->addAction("Save to File ...", this, &WspItem::UserSave);
    return menu;
}

void WspFunction::Modified(bool flag)
{
    if (mModified && !flag && mModel)
        mModel->Modified(false);
    WspItem::Modified(flag);
}

void WspFunction::Flush()
{
    if (mModel)
        mModel->FlushViews();
}

void WspFunction::ChildModified(bool flag)
{
    WspItem::ChildModified(flag);
}

void WspFunction::ChildSignatureChange()
{
    CheckSignatures();
}

void WspFunction::DoWrite(orvane::TokenWriter& writer, const QString& label)
{
    const std::string section = label.isEmpty() ? kRecord : MokStyle::StrFromQStr(label);
    writer.WriteBegin(section);
    writer.WriteString(MokStyle::StrFromQStr(mName));
    if (mShown)
        writer.WriteOption(kShown);
    if (mModel)
        mModel->Write(writer);
    writer.WriteEnd(section);
}

void WspFunction::DoRead(orvane::TokenReader& reader, const QString& label)
{
    const std::string section = label.isEmpty() ? kRecord : MokStyle::StrFromQStr(label);
    mShown = false;
    mPersistent = true;
    Clear();
    reader.ReadBegin(section);
    Name(MokStyle::QStrFromStr(reader.ReadString()));
    while (!reader.Eos(section)) {
        orvane::Token next;
        reader.Peek(next);
        if (next.IsOption() && next.StringValue() == kShown) {
            reader.Get(next);
            mShown = true;
        } else if (next.IsBegin("MokLuaPlainScript") && mModel) {
            if (!IsPlainScript())
                PlainScript();
            mModel->Read(reader);
        } else if (next.IsBegin("MokLuaFunctionDefinition") && mModel && !IsPlainScript()) {
            mModel->Read(reader);
        } else {
            reader.Get(next);
        }
    }
    reader.ReadEnd(section);
    // Lua knows the function by the item's name, whatever name the section stored.
    if (mModel)
        mModel->OrvaneName(mName);
    Modified(false);
    CheckSignatures();
    EmitProperties();
}

void WspFunction::DoExportFile(const QString& file, const QString&)
{
    if (mModel)
        mModel->ExportFile(file);
}

void WspFunction::DoImportFile(const QString& file, const QString&)
{
    if (!mModel)
        return;
    mModel->ImportFile(file);
    QString name = mModel->OrvaneName();
    if (name.isEmpty())
        name = QFileInfo(file).baseName();
    if (Pool())
        mModel->OrvaneName(mName);
    else
        WspItem::Name(name);
    Modified(false);
    CheckSignatures();
    emit NotifySignatureChange();
}

// Lua knows a function by the name its code defines: the defining statement takes the new
// name with the item, as an edit of the code, so that the code installs under that name.
// Calls in other code keep the name they were written with. Name and code change in one
// step of the undo stack: its Undo gives back both, and the operations follow the name.
void WspFunction::DoName(const QString& name)
{
    if (name == mName)
        return;
    // Typing pending in the window is a step before the rename, not lost to its new code.
    if (mModel && !mRestoringName)
        mModel->FlushViews();
    const QString old = mName;
    WspItem::DoName(name);
    if (!mModel)
        return;
    auto* lua = qobject_cast<MokLuaModel*>(mModel);
    QUndoStack* stack = mModel->UndoStack();
    // An Undo gives the code back itself; a function that never held anything has nothing
    // for an Undo to keep in step.
    const bool step = !mRestoringName && !old.isEmpty() && (stack->count() > 0 || (lua && !lua->Code().isEmpty()));
    if (step) {
        stack->beginMacro(tr("Rename %1 to %2").arg(old, name));
        if (lua && !lua->IsPlainScript()) {
            static const QString pattern = QStringLiteral("(\\bfunction\\s+)%1(\\s*\\()");
            const QRegularExpression definition(pattern.arg(QRegularExpression::escape(old)));
            QString code = lua->Code();
            if (code.contains(definition))
                lua->Code(code.replace(definition, "\\1" + name + "\\2"));
        }
        stack->push(new WspFunctionRenameCommand(this, old, name));
        stack->endMacro();
    }
    mModel->OrvaneName(name);
}
