#include "scrprogram.h"
#include "scroperation.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

#include <memory>

ScrProgram::ScrProgram(WspVariablePool* variables, WspFunctionPool* functions, QObject* parent)
    : WspPool(TypeWspFunction, parent), mpVarPool(variables), mpFunctionPool(functions),
      mpInsertMenu(new WspFunctionInsertMenu(functions, this))
{
    mTitle = QStringLiteral("Program");
    mLabel = QStringLiteral("Script");
    mItemNoun = QStringLiteral("an operation");
    ResetHeader();
    // Operations name their variables: a rename reaches them as it reaches the pool, and
    // renaming back gives them the old name again.
    if (mpVarPool)
        connect(mpVarPool, &WspPool::ItemRenamed, this, [this](const QString& oldName, const QString& newName) {
            for (WspItem* item : Items())
                if (auto* operation = qobject_cast<ScrOperation*>(item))
                    operation->RenameVariable(oldName, newName);
        });
    // A variable that operations use is deleted only after a box names them; once it is
    // gone they bind it no more, rather than making an empty one of its name at Init.
    connect(variables, &WspVariablePool::UsersRequest, this, [this](const QString& name, QStringList* users) {
        for (int row = 0; row < Size(); ++row)
            for (const QString& parameter : At(row)->ParametersBinding(name))
                users->append(QStringLiteral("%1 (%2)").arg(At(row)->Name(), parameter));
    });
    // A status tells of the variable's type ("type mismatch", "waiting for"): it is taken
    // again at once, as after a rename; the outcome of a step stays as it is.
    connect(variables, &WspVariablePool::NotifyUserRetyped, this, [this](const QString& name) {
        for (int row = 0; row < Size(); ++row)
            if (!At(row)->ParametersBinding(name).isEmpty())
                Retake(At(row));
    });
    connect(functions, &WspPool::ItemRenamed, this, &ScrProgram::FollowFunctionRename);
    connect(variables, &WspVariablePool::NotifyUserErased, this, [this](const QString& name) {
        bool unbound = false;
        for (int row = 0; row < Size(); ++row)
            unbound = At(row)->Unbind(name) || unbound;
        if (unbound)
            emit NotifyAnyChange();
    });
}

ScrProgram::~ScrProgram() = default;

void ScrProgram::Retake(ScrOperation* operation)
{
    const ScrOperation::OperationState state = operation->State();
    if (state != ScrOperation::Done && state != ScrOperation::Running) {
        operation->Initialize();
        operation->State();
    }
}

// An operation is named after the function it calls and a number ("Dbl_2"), and so is its
// record: a renamed function renames its operations, each keeping its number where the
// name is free, and their statuses name the function by its new name.
void ScrProgram::FollowFunctionRename(const QString& oldName, const QString& newName)
{
    const QString prefix = oldName + QLatin1Char('_');
    for (int row = 0; row < Size(); ++row) {
        ScrOperation* operation = At(row);
        if (operation->FunctionName() != newName)
            continue;
        if (operation->Name().startsWith(prefix)) {
            const QString wanted = newName + QLatin1Char('_') + operation->Name().mid(prefix.size());
            RenameAt(row, ValidNewName(wanted) ? wanted : UniqueName(newName));
        }
        Retake(operation);
    }
}

WspItem* ScrProgram::NewItem()
{
    return new ScrOperation;
}

// An operation's record is labelled with the function it calls; a variable's record may
// stand here by mistake.
QString ScrProgram::RecordKind(const std::string& label) const
{
    if (label == "Variable")
        return QStringLiteral("variable");
    const QString function = MokStyle::QStrFromStr(label);
    return MokFunctionRegistry::Exists(function) || mpFunctionPool->Exists(function) ? QStringLiteral("operation")
                                                                                    : WspPool::RecordKind(label);
}

ScrOperation* ScrProgram::At(int row)
{
    return qobject_cast<ScrOperation*>(WspPool::At(row));
}

ScrOperation* ScrProgram::At(const QString& name)
{
    return qobject_cast<ScrOperation*>(WspPool::At(name));
}

int ScrProgram::Insert(int row)
{
    return WspPool::Insert(qBound(0, row, Size()), UniqueName("Operation"));
}

int ScrProgram::Insert(int row, const QString& functname)
{
    const int result = WspPool::Insert(qBound(0, row, Size()), UniqueName(functname));
    if (ScrOperation* operation = At(result))
        operation->FunctionDefinition(functname);
    return result;
}

int ScrProgram::NextPosition(int pos) const
{
    const int next = pos < 0 ? 0 : pos + 1;
    return next < Size() ? next : -1;
}

void ScrProgram::Clear()
{
    WspPool::Clear();
    mProgramState = ProgramDone;
}

void ScrProgram::Read(orvane::TokenReader& reader, const QString& label)
{
    const std::string section = MokStyle::StrFromQStr(label.isEmpty() ? mLabel : label);
    Clear();
    // Restores the signals however reading ends.
    QSignalBlocker blocker(this);
    mFileDir = DirectoryOf(reader.FileName());
    reader.ReadBegin(section);
    const int sectionLevel = reader.Level();
    orvane::Token token;
    for (;;) {
        // The "Operations" wrapper, empty ones too; its end only where one was begun.
        reader.Peek(token);
        if (token.IsBegin("Operations") || (token.IsEnd("Operations") && reader.Level() > sectionLevel)) {
            reader.Get(token);
            continue;
        }
        if (reader.Eos(section))
            break;
        const int row = WspPool::Append();
        ScrOperation* operation = At(row);
        if (!operation)
            throw orvane::Exception("ScrProgram::Read", "cannot add an operation " + reader.FileLine(), 50);
        const bool taken = ReadRecord(
            reader, row,
            [&] {
                operation->Read(reader, QString());
                for (WspReadNote note : operation->ReadNotes()) {
                    note.mTokens.clear();
                    note.mPlace = row;
                    mReadNotes.append(note);
                }
                return true;
            },
            "ScrProgram::Read(): ignoring invalid operation");
        if (!taken)
            RemoveAt(row);
    }
    reader.ReadEnd(section);
    Initialize();
    blocker.unblock();
    beginResetModel();
    endResetModel();
    emit NotifyProperties();
}

ProgramState ScrProgram::Initialize()
{
    mProgramState = ProgramReady;
    mpFunctionPool->LuaInstall(nullptr);
    mpVarPool->ResetScriptStates();
    for (int row = 0; row < Size(); ++row)
        At(row)->Initialize();
    for (int row = 0; row < Size(); ++row)
        At(row)->State();
    return State();
}

ProgramState ScrProgram::State()
{
    if (mProgramState == ProgramError || mProgramState == ProgramDone)
        return mProgramState;
    for (int row = 0; row < Size(); ++row)
        if (At(row)->State() == ScrOperation::Error)
            return mProgramState = ProgramError;
    for (int row = 0; row < Size(); ++row)
        if (At(row)->State() == ScrOperation::Ready)
            return mProgramState = ProgramReady;
    return mProgramState = ProgramDone;
}

void ScrProgram::RunContextMenu(const QPoint& pos, int row, int insertRow)
{
    ScrOperation* operation = At(row);
    std::unique_ptr<QMenu> menu(operation ? operation->NewContextMenu() : new QMenu("Operation Menu"));
    if (operation)
        menu->addSeparator();
    menu->addMenu(mpInsertMenu->OperationMenu());
    menu->addMenu(mpInsertMenu->LuaCodeMenu());
    QAction* remove = menu->addAction("Delete Operation");
    remove->setEnabled(operation != nullptr);
    QAction* chosen = menu->exec(pos);
    // The actions are told apart by identity and by the function they carry, not by their
    // texts, which a style may decorate with mnemonics.
    const QString function = chosen ? chosen->property("Function").toString() : QString();
    const QList<QAction*> codeActions = mpInsertMenu->LuaCodeMenu()->actions();
    auto isCode = [&codeActions, chosen](int k) { return k < codeActions.size() && codeActions.at(k) == chosen; };
    menu.reset();
    if (!chosen)
        return;
    if (chosen == remove) {
        RemoveAt(row);
    } else if (!function.isEmpty() &&
               (MokFunctionRegistry::Functions().contains(function) || mpFunctionPool->At(function))) {
        Insert(insertRow, function);
    } else if (isCode(0) || isCode(1)) {
        // A new function or script opens its editor: its code is what the user writes next.
        const int made = mpFunctionPool->Append();
        if (WspFunction* item = mpFunctionPool->At(made)) {
            if (isCode(0)) {
                item->PlainScript();
                mpFunctionPool->RenameAt(made, mpFunctionPool->UniqueName("LuaScript"));
            }
            Insert(insertRow, item->Name());
            mpFunctionPool->ShowItem(item->Name(), true);
        }
    } else if (isCode(2)) {
        // The function pool's row, apart from the program's row the menu was run on.
        const int functionRow = mpFunctionPool->UserAppendFromFile();
        if (WspFunction* item = mpFunctionPool->At(functionRow))
            Insert(insertRow, item->Name());
    }
}

void ScrProgram::EraseFunctionFromProgram(const QString& descr)
{
    int row = 0;
    while (row < Size()) {
        if (At(row)->FunctionName() == descr)
            RemoveAt(row);
        else
            ++row;
    }
    emit NotifyAnyChange();
}

void ScrProgram::EraseFunctionFromProgram()
{
    const QString name = SenderItemName();
    if (!name.isNull())
        EraseFunctionFromProgram(name);
}

// The function, its code and its operations go at once and for good: the pool asks first.
void ScrProgram::EraseFunctionFromProject(const QString& descr)
{
    QStringList callers;
    for (int row = 0; row < Size(); ++row)
        if (At(row)->FunctionName() == descr)
            callers.append(At(row)->Name());
    if (!mpFunctionPool->AskErase(descr, callers))
        return;
    EraseFunctionFromProgram(descr);
    mpFunctionPool->Erase(descr);
}

void ScrProgram::EraseFunctionFromProject()
{
    const QString name = SenderItemName();
    if (!name.isNull())
        EraseFunctionFromProject(name);
}

void ScrProgram::SaveResults(const QSet<QString>& keptFiles)
{
    for (WspItem* item : mpVarPool->Items())
        if (auto* variable = qobject_cast<WspVariable*>(item); variable && !keptFiles.contains(variable->Name())
                                                                 && variable->ScriptState() == WspVariable::ScriptFromOperation)
            variable->Save();
}

void ScrProgram::SaveSources(QSet<QString>& keptFiles)
{
    for (WspItem* item : mpVarPool->Items()) {
        if (!item->HasFile() || keptFiles.contains(item->Name()))
            continue;
        item->Save();
        if (item->KeptFile())
            keptFiles.insert(item->Name());
    }
    mpFunctionPool->SaveAll();
}

ProgramState ScrProgram::Execute(int pos)
{
    if (ScrOperation* operation = At(pos)) {
        orvane::Progress("Executing step " + std::to_string(pos) + "/" + std::to_string(Size()));
        operation->Execute();
    }
    return State();
}

ProgramState ScrProgram::Run()
{
    if (mProgramState == ProgramError || mProgramState == ProgramDone)
        return mProgramState;
    // One pass over the rows at most: an operation that stays ready cannot keep it going.
    for (int pos = NextPosition(-1); pos >= 0; pos = NextPosition(pos)) {
        if (Execute(pos) != ProgramReady)
            return mProgramState;
    }
    return State();
}
