/*
 * Keeps the project's Lua function names apart from the registered functions, answers which
 * definition stands behind a name with the pool's own item before the registry, and installs the
 * pool's definitions into a Lua interpreter through a runner. Trust state is shared across calls:
 * Read sets it to unasked for project code whose fingerprint is not known or whose last run did
 * not come back, AskLuaTrust settles it once, and Write and a returned installation remember the
 * fingerprint. While HoldLuaInstall(true) is in force, LuaInstall only notes that it was called.
 * The insert menus fill the operation list once and rebuild the Lua code list each time it opens.
 */
#include "lua/wspfunctionpool.h"

#include "lua/wspfunction.h"
#include "lua/wspluatrust.h"

#include "gui/kelassistant.h"
#include "mokrel/mokluacodehash.h"
#include "mokrel/mokluamodel.h"
#include "mokrel/mokluarunner.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <memory>
#include <vector>

WspFunctionPool::WspFunctionPool(QObject* parent) : WspPool(TypeWspFunction, parent)
{
    mTitle = "Functions";
    ResetHeader();
    mLabel = "Functions";
    mItemNoun = "a function";
}

WspFunction* WspFunctionPool::At(const QString& name) const
{
    return At(Index(name));
}

WspFunction* WspFunctionPool::At(int row) const
{
    // The const_cast lets the const pool hand out a mutable item; the qobject_cast yields null for
    // an item that is not a WspFunction.
    return qobject_cast<WspFunction*>(const_cast<WspItem*>(WspPool::At(row)));
}

const orvane::FunctionDefinition* WspFunctionPool::Definition(const QString& name) const
{
    // A pool item shadows the registry even when it holds no Lua definition: the result is then
    // null, and the registered function of that name is not consulted.
    if (Exists(name))
        return At(name)->FunctionDefinition();
    return MokFunctionRegistry::Definition(name);
}

int WspFunctionPool::Insert(int row)
{
    // Out-of-range rows are clamped, so -3 inserts at 0 and Size()+5 appends at Size().
    row = qBound(0, row, Size());
    std::unique_ptr<WspItem> item(NewItem());
    item->Name(UniqueName("LuaFunction"));
    const int result = Insert(row, item.get());
    // The unique_ptr still owns the item here, so a refused insert, or one that put another item
    // at the row, deletes it on return.
    if (result < 0 || WspPool::At(result) != item.get())
        return -1;
    item.release()->Modified(false);
    return result;
}

void WspFunctionPool::Clear()
{
    // An empty pool runs nothing from a file, so it starts trusted with no pending source and no
    // recorded faults.
    WspPool::Clear();
    mInstallFaults.clear();
    mLuaTrust = LuaTrusted;
    mLuaSource.clear();
}

void WspFunctionPool::Read(orvane::TokenReader& reader, const QString& label)
{
    WspPool::Read(reader, label);
    const QByteArray hash = LuaHash();
    // An empty hash means no installable code, and a known, finished fingerprint needs no
    // question; in both cases the trust state is left as it was.
    if (!hash.isEmpty() && (!WspLuaTrust::Known(hash) || WspLuaTrust::Unfinished(hash))) {
        mLuaTrust = LuaUnasked;
        mLuaSource = MokStyle::QStrFromLfn(reader.FileName());
    }
}

// Code the user saves in a project is the user's own: it opens again without a question.
void WspFunctionPool::Write(orvane::TokenWriter& writer, const QString& label)
{
    WspPool::Write(writer, label);
    const QByteArray hash = LuaHash();
    // Refused or still pending code is not made trusted by saving the project.
    if (LuaAllowed() && !hash.isEmpty())
        WspLuaTrust::Remember(hash);
}

QByteArray WspFunctionPool::LuaHash() const
{
    std::vector<const orvane::LuaFunctionDefinition*> definitions;
    // Items without installable code are skipped, so adding or removing an empty function leaves
    // the fingerprint unchanged.
    for (WspItem* item : Items())
        if (const orvane::LuaFunctionDefinition* definition = static_cast<WspFunction*>(item)->InstallableDefinition())
            definitions.push_back(definition);
    return MokLuaCodeHash(definitions);
}

bool WspFunctionPool::AskLuaTrust()
{
    // Once the question is answered, or nothing was pending, it is not asked again and the stored
    // answer stands.
    if (mLuaTrust != LuaUnasked)
        return LuaAllowed();
    QStringList names;
    for (WspItem* item : Items())
        if (static_cast<WspFunction*>(item)->InstallableDefinition())
            names.append(item->Name());
    // A fingerprint whose last run never came back gets a different question, which names only the
    // source file and not the functions.
    const bool run = WspLuaTrust::Unfinished(LuaHash()) ? WspLuaTrust::AskUnfinished(mLuaSource)
                                                         : WspLuaTrust::Ask(mLuaSource, names);
    mLuaTrust = run ? LuaTrusted : LuaRefused;
    return run;
}

QString WspFunctionPool::RecordKind(const std::string& label) const
{
    return label == "WspLuaFunction" ? QStringLiteral("function") : WspPool::RecordKind(label);
}

WspItem* WspFunctionPool::NewItem()
{
    return new WspFunction;
}

WspItem* WspFunctionPool::ItemCast(QObject* object)
{
    return qobject_cast<WspFunction*>(object);
}

int WspFunctionPool::Insert(int row, WspItem* item)
{
    // Rejecting every other item type here is what lets LuaHash, AskLuaTrust, AskErase and
    // LuaInstall static_cast every item to WspFunction.
    if (!qobject_cast<WspFunction*>(item))
        return -1;
    return WspPool::Insert(row, item);
}

bool WspFunctionPool::ValidNewName(const QString& name) const
{
    return WspPool::ValidNewName(name) && !MokFunctionRegistry::Definition(name);
}

// A registered function's name is a valid symbol: the base rule's text would blame its
// letters.
QString WspFunctionPool::NameRefusal(const QString& name) const
{
    // The registry is consulted only when the pool has no item of that name; for the pool's own
    // name the base rule's text stands.
    const orvane::FunctionDefinition* registered = Exists(name) ? nullptr : MokFunctionRegistry::Definition(name);
    if (!registered)
        return WspPool::NameRefusal(name);
    const auto* lua = dynamic_cast<const orvane::LuaFunctionDefinition*>(registered);
    // Only a Lua definition with a package is attributed to an extension; every other registered
    // definition is reported as core-library.
    if (lua && !lua->Package().empty())
        return tr("\"%1\" is the name of a function of the extension \"%2\"")
            .arg(name, MokStyle::QStrFromStr(lua->Package()));
    return tr("\"%1\" is the name of a core-library function").arg(name);
}

bool WspFunctionPool::AskErase(const QString& name, const QStringList& callers) const
{
    WspFunction* function = At(name);
    const bool code = function && function->InstallableDefinition();
    // An unknown name, or a function that has neither code nor callers, is deleted without a
    // question.
    if (!function || (!code && callers.isEmpty()))
        return true;
    QStringList goes;
    if (code)
        goes << tr("its code");
    if (!callers.isEmpty())
        goes << tr("the operations that call it: %1").arg(callers.join(", "));
    MokMessage message;
    message.mIcon = QMessageBox::Question;
    message.mTitle = "Kelnora";
    message.mText = tr("Delete the Lua %1 \"%2\" from the project?")
                        .arg(function->IsPlainScript() ? tr("script") : tr("function"), name);
    message.mInformative = tr("With it go %1. This cannot be undone.").arg(goes.join(tr(", and ")));
    message.mButtons = QStringList{tr("Delete"), tr("Cancel")};
    message.mRoles = {QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    // Both Enter and Escape pick Cancel (index 1), so only a deliberate click on Delete (index 0)
    // returns true.
    message.mDefault = 1;
    message.mEscape = 1;
    return MokPrompt::Ask(message) == 0;
}

void WspFunctionPool::Help(const QString& name)
{
    // Only registered functions have a reference page; a name that only the pool knows opens
    // nothing.
    if (MokFunctionRegistry::Exists(name))
        KelShowDocumentation("reference/" + MokFunctionRegistry::DocumentationHtml(name));
}

void WspFunctionPool::Help()
{
    const QString name = SenderItemName();
    if (!name.isEmpty())
        Help(name);
}

int WspFunctionPool::UserAppendFromFile()
{
    MokFileRequest request;
    request.mTitle = "Load Lua Code from file";
    request.mFilters = QStringList{"Lua scripts (*.lua)", "Lua functions (*.rti)", "Any File (*.*)"};
    request.mDefaultSuffix = ".rti";
    request.mSettingsKey = "stateFileDialog";
    const QString file = MokPrompt::OpenFileName(request);
    // An empty file name means the dialog was cancelled.
    if (file.isEmpty())
        return -1;
    std::unique_ptr<WspFunction> item(new WspFunction);
    // The suffix compare is case-sensitive: only ".lua" makes the new item a plain script, which
    // it must become before the import reads into its model.
    if (QFileInfo(file).suffix() == "lua")
        item->PlainScript();
    try {
        item->ImportFile(file, QString());
    } catch (const orvane::Exception& exception) {
        // The unique_ptr deletes the half-read item on every early return.
        WarnFileError(file, false, exception);
        return -1;
    }
    // The name comes from the file, so a clash with any name that resolves to a definition, in the
    // pool or the registry, refuses the load instead of overwriting.
    if (Definition(item->Name())) {
        MokPrompt::Warning("Kelnora", "Failed to load function from file",
                           QString("Function \"%1\" already exists. To intentionally overwrite a function, use "
                                   "<i>Load From File</i> from the edit-menu")
                               .arg(item->Name()));
        return -1;
    }
    const int row = Insert(Size(), item.get());
    if (row >= 0 && WspPool::At(row) == item.get())
        item.release();
    return row;
}

bool WspFunctionPool::HoldLuaInstall(bool hold)
{
    // Each call clears the waited flag, so Hold(true), two LuaInstall calls and then Hold(false)
    // returns true once, and a further Hold(false) returns false.
    const bool waited = mInstallWaited;
    mInstallHeld = hold;
    mInstallWaited = false;
    return waited;
}

void WspFunctionPool::LuaInstall(orvane::LuaState* state)
{
    if (mInstallHeld) {
        mInstallWaited = true;
        return;
    }
    // Faults are cleared before the trust check, so refused code leaves no stale per-function
    // faults; InstallFault then reports the refusal for every name.
    mInstallFaults.clear();
    std::vector<std::unique_ptr<orvane::LuaFunctionDefinition>> copies;
    for (WspItem* item : Items()) {
        auto* function = static_cast<WspFunction*>(item);
        function->Flush();
        if (const orvane::LuaFunctionDefinition* definition = function->InstallableDefinition())
            copies.emplace_back(static_cast<orvane::LuaFunctionDefinition*>(definition->Copy()));
    }
    // Taken before AskLuaTrust changes the state: a fingerprint is remembered below only for code
    // that was asked about during this call.
    const bool asked = mLuaTrust == LuaUnasked;
    // With no code, nothing is asked and the trust stays unasked.
    if (copies.empty() || !AskLuaTrust())
        return;
    std::size_t installed = 0;
    MokLuaRunner runner(state);
    runner.OfferExit(mOfferExit);
    connect(&runner, &MokLuaRunner::ExitRequest, this, &WspFunctionPool::ExitRequest);
    const QByteArray hash = LuaHash();
    // Code that never comes back leaves the note, and so does code that was cancelled: the
    // next open asks first. The "Run" is kept once the code came back by itself.
    WspLuaRunNote running(WspLuaTrust::msRunningKey, QString::fromLatin1(hash));
    bool cameBack = false;
    try {
        // The loop advances the captured counter by reference, so after a throw it holds the index
        // of the copy whose Install failed.
        runner.Run([state, &copies, &installed] {
            for (; installed < copies.size(); ++installed)
                copies[installed]->Install(state);
        });
        // A stopped runner means the code was cancelled; cameBack stays false when Run threw.
        cameBack = !runner.Stopped();
    } catch (const orvane::Exception& exception) {
        // copies is not empty here, so size()-1 is a valid index; the clamp keeps the failing
        // index in range.
        installed = std::min(installed, copies.size() - 1);
        const QString failed = MokStyle::QStrFromStr(copies[installed]->Name());
        const QString message = MokStyle::QStrFromStr(exception.Message());
        // The error text may name a line of a pool function, which is then marked in its editor.
        MarkLuaError(message);
        orvane::Warning("WspFunctionPool::LuaInstall(): cannot install \"" + copies[installed]->Name() +
                        "\": " + exception.Message());
        // A full interpreter is no fault of the code: what Lua code left there goes with a reset.
        const QString mend = message.contains(QStringLiteral("not enough memory"))
                                 ? tr("\"%1\" was not installed: the Lua interpreter is full; reset it in the "
                                      "console (\"Reset Inerpreter\") and press Init. again")
                                 : tr("\"%1\" was not installed: mend its code and press Init. again");
        // For example, with copies A, B, C and B failing, B gets the interpreter's message, C gets
        // the "not run" fault, and A, which installed, has none.
        mInstallFaults.insert(failed, {message, mend.arg(failed)});
        // The installation ends at the first failure: the functions after it are not there.
        for (std::size_t k = installed + 1; k < copies.size(); ++k)
            mInstallFaults.insert(MokStyle::QStrFromStr(copies[k]->Name()),
                                  {tr("code not run: \"%1\" failed before it").arg(failed),
                                   tr("The installation stopped at \"%1\", before this function: mend \"%1\" "
                                      "and press Init. again")
                                       .arg(failed)});
    }
    if (runner.Stopped())
        running.Keep();
    // Failed code has cameBack false and is not remembered, so the next open asks again.
    if (asked && cameBack)
        WspLuaTrust::Remember(hash);
}

bool WspFunctionPool::MarkLuaError(const QString& message)
{
    QString name;
    int line = 0;
    // The message must name a function and a line; any other error text marks nothing.
    if (!MokLuaModel::ErrorLocation(message, &name, &line))
        return false;
    WspFunction* function = At(name);
    auto* model = function ? qobject_cast<MokLuaModel*>(function->Model()) : nullptr;
    // Items without a function of that name, or whose model is not a MokLuaModel, cannot show a
    // marked line.
    if (!model)
        return false;
    model->MarkError(line);
    return true;
}

WspLuaInstallFault WspFunctionPool::InstallFault(const QString& name) const
{
    // While code is pending or refused, every name gets this fault, ahead of any recorded at the
    // last installation.
    if (!LuaAllowed())
        return {tr("code not run: reset the interpreter in the console to run it"),
                tr("The project's Lua code was not let run (\"Do not run\"). Reset the interpreter in the "
                   "Lua console to run it, then press Init.")};
    // A name with no recorded fault yields the empty pair, meaning nothing stands in its way.
    return mInstallFaults.value(name);
}

// Both menus have no Qt parent; the destructor deletes them.
WspFunctionInsertMenu::WspFunctionInsertMenu(WspFunctionPool* pool, QObject* parent)
    : QObject(parent), mPool(pool), mOperationMenu(new QMenu("Insert Operation")),
      mLuaCodeMenu(new QMenu("Insert Lua Code"))
{
    // The Lua code menu rebuilds just before it opens, so it lists the pool's current names.
    connect(mLuaCodeMenu, &QMenu::aboutToShow, this, &WspFunctionInsertMenu::UpdateExtMenu);
}

WspFunctionInsertMenu::~WspFunctionInsertMenu()
{
    delete mOperationMenu;
    delete mLuaCodeMenu;
}

// The registered functions by section, the core's first; the registries do not change
// after start-up.
QMenu* WspFunctionInsertMenu::OperationMenu()
{
    if (mOperationMenuFilled)
        return mOperationMenu;
    mOperationMenuFilled = true;
    // For example, {"Zed", "CoreOrvane", "Alpha"} becomes {"CoreOrvane", "Alpha", "Zed"}.
    QStringList sections = MokTypeRegistry::Sections();
    sections.sort(Qt::CaseSensitive);
    if (sections.removeAll("CoreOrvane") > 0)
        sections.prepend("CoreOrvane");
    for (int i = 0; i < sections.size(); ++i) {
        // Owned by the operation menu, so that it goes with it.
        auto* submenu = new QMenu(sections.at(i), mOperationMenu);
        for (const QString& name : MokFunctionRegistry::Functions(sections.at(i)))
            submenu->addAction(name)->setProperty("Function", name);
        // A section with no functions gets no submenu.
        if (submenu->actions().isEmpty())
            delete submenu;
        else
            mOperationMenu->addMenu(submenu);
        // The separator follows the first section whenever there is more than one, even if that
        // section's submenu was dropped as empty.
        if (i == 0 && sections.size() > 1)
            mOperationMenu->addSeparator();
    }
    return mOperationMenu;
}

void WspFunctionInsertMenu::UpdateExtMenu()
{
    // Only the menu's own aboutToShow rebuilds it; a direct call does nothing.
    if (sender() != mLuaCodeMenu)
        return;
    mLuaCodeMenu->setTitle("Insert Lua Code");
    mLuaCodeMenu->clear();
    mLuaCodeMenu->addAction("New Lua Script");
    mLuaCodeMenu->addAction("New Lua Function");
    mLuaCodeMenu->addAction("Load From File ...");
    QStringList names = mPool->Names();
    // The case-sensitive sort puts capitals first, so "Zeta" comes before "alpha".
    names.sort(Qt::CaseSensitive);
    if (!names.isEmpty())
        mLuaCodeMenu->addSeparator();
    for (const QString& name : names)
        mLuaCodeMenu->addAction(name)->setProperty("Function", name);
}
