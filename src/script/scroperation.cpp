/*
 * Binds one function, which the program's function pool defines, to workspace variables and runs
 * it as a step of a script. FunctionDefinition and ReconfigureSignatures fetch the definition and
 * a function object. Variant rebuilds the per-parameter lists (names, bound variables, types,
 * vector objects, attributes, options), and KeepBindings carries bindings over a change of
 * signature. Initialize and State derive the operation's state from the bound variables. The five
 * Execute phases run in order, the middle three possibly in a worker thread, on private copies
 * held in mPending and mResults. DoWrite and DoRead keep the binding in the project record, in the
 * same token order.
 */
#include "scroperation.h"
#include "scrprogram.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "luaorvane/luafunction.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/vector.h"
#include "orvane/gen/statemin.h"
#include "orvane/gen/vgenerator.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QThread>
#include <QWidgetAction>

namespace {

// These texts name the options both in the option lists and in the record DoWrite writes.
// Initialize and ReadOptions find the options by exactly these texts.
const char* const msClearArguments = "Clear Arguments";
const char* const msMinimalRealisation = "Minimal Realisation";
const char* const msClearStateNames = "Clear State Names";

const orvane::Type* Prototype(const QString& type)
{
    // The type's registered prototype, or null for a type name the registry does not know; Variant
    // leaves out any parameter whose type has none.
    const orvane::TypeDefinition* definition =
        orvane::TypeRegistry::G()->Definitionp(MokStyle::StrFromQStr(type));
    return definition ? definition->Prototype() : nullptr;
}

bool IsGeneratorType(const QString& type)
{
    // Types derived from vGenerator count too, since the prototype is tested by dynamic_cast.
    return dynamic_cast<const orvane::vGenerator*>(Prototype(type)) != nullptr;
}

// Results compute into objects whose state-name mode follows the option.
void SetStateNameMode(orvane::Type* value, bool clearStateNames)
{
    auto* generator = dynamic_cast<orvane::vGenerator*>(value);
    // Values of other types are left as they are.
    if (!generator)
        return;
    if (clearStateNames) {
        // Names already there are removed before the mode is turned off, so a result starts
        // without any.
        generator->ClearStateNames();
        generator->StateNamesEnabled(false);
    } else {
        generator->StateNamesEnabled(true);
    }
}

} // namespace

ScrOperation::ScrOperation(QObject* parent) : WspItem(parent)
{
    mVisual = false;
    mPersistent = true;
}

ScrOperation::~ScrOperation() = default;

QString ScrOperation::StateWord(OperationState state)
{
    static const char* const words[] = {"initialized", "waiting", "ready", "running", "done", "error"};
    // int(state) indexes the words, so their order is that of the state values 0 to 5. A value
    // outside is clamped: 9 gives "error" and -1 gives "initialized".
    return QString::fromLatin1(words[qBound(0, int(state), 5)]);
}

int ScrOperation::VariantsSize() const
{
    // Zero while no definition is bound, so VariantName then returns an empty string for every
    // index.
    return mpDefinition ? mpDefinition->VariantsSize() : 0;
}

QString ScrOperation::VariantName(int i) const
{
    if (i < 0 || i >= VariantsSize())
        return QString();
    return MokStyle::QStrFromStr(mpDefinition->Variant(i).Name());
}

int ScrOperation::VectorCount(int n) const
{
    // The number of slots of parameter n (one for a scalar), or -1 for a parameter that does not
    // exist.
    return ValidParameter(n) ? mParameterVars.at(n).size() : -1;
}

QString ScrOperation::ParameterName(int i, int j) const
{
    // value(j) gives an empty string for a slot past the list, as the lookups below do for any
    // index out of range.
    return ValidParameter(i) ? mParameterNames.at(i).value(j) : QString();
}

QString ScrOperation::ParameterVar(int i, int j) const
{
    return ValidParameter(i) ? mParameterVars.at(i).value(j) : QString();
}

QString ScrOperation::ParameterType(int i) const
{
    return mParameterTypes.value(i);
}

QString ScrOperation::VectorName(int i) const
{
    return mVectorNames.value(i);
}

QString ScrOperation::ParameterAttribute(int i) const
{
    return mParameterAttributes.value(i);
}

QString ScrOperation::OptionName(int i) const
{
    return mOptionNames.value(i);
}

QString ScrOperation::OptionToolTip(int i) const
{
    return mOptionToolTips.value(i);
}

QString ScrOperation::OptionWhatsThis(int i) const
{
    return mOptionWhatsThis.value(i);
}

bool ScrOperation::OptionVal(int i) const
{
    return mOptionValues.value(i, false);
}

ScrProgram* ScrOperation::Program() const
{
    // Null while the operation sits in a pool that is not a ScrProgram. VariablePool and
    // FunctionPool are then null too, and State reports Error.
    return qobject_cast<ScrProgram*>(Pool());
}

WspVariablePool* ScrOperation::VariablePool() const
{
    ScrProgram* program = Program();
    return program ? program->VariablePool() : nullptr;
}

WspFunctionPool* ScrOperation::FunctionPool() const
{
    ScrProgram* program = Program();
    return program ? program->FunctionPool() : nullptr;
}

WspVariable* ScrOperation::Var(const QString& name) const
{
    WspVariablePool* pool = VariablePool();
    // An empty name is an unbound slot: it finds no variable, and the pool is not asked.
    if (!pool || name.isEmpty())
        return nullptr;
    // Find reads the index that serves any thread.
    return qobject_cast<WspVariable*>(pool->Find(name));
}

bool ScrOperation::InOwnThread() const
{
    // SetState emits StateChanged only when this holds; off the operation's thread it marks the
    // state as unannounced instead.
    return QThread::currentThread() == thread();
}

void ScrOperation::PoolHook(QObject* pool)
{
    // Only a program is taken as the pool; any other pool is passed over here.
    if (qobject_cast<ScrProgram*>(pool))
        WspItem::PoolHook(pool);
}

// Binding -------------------------------------------------------------------------------

void ScrOperation::DisconnectFunctionItem()
{
    // Drops every connection from the item to this operation, including those that
    // FunctionDefinition made.
    if (mpFunctionItem)
        mpFunctionItem->disconnect(this);
    mpFunctionItem = nullptr;
}

void ScrOperation::DropDefinition()
{
    mpFunctionItem = nullptr;
    mpDefinition = nullptr;
    mpFunction.reset();
    // Connected to the item's destroyed signal. With the item gone, the definition it lent is not
    // used again, and the state says why.
    SetState(Error, "invalid function", "cannot instantiate function object");
}

int ScrOperation::FunctionDefinition(const QString& functname)
{
    // An empty name binds again the function the operation already names.
    const QString name = functname.isEmpty() ? mFunctionName : functname;
    WspFunctionPool* functions = FunctionPool();
    // Returns 1 when there is no function pool or it has no definition of that name; the current
    // binding then stays as it was.
    if (!functions)
        return 1;
    const orvane::FunctionDefinition* definition = functions->Definition(name);
    if (!definition)
        return 1;
    WspFunction* item = functions->At(name);
    // The connections and the kept bindings change only when another definition or item comes.
    // Binding the same one again keeps both.
    if (definition != mpDefinition || item != mpFunctionItem) {
        DisconnectFunctionItem();
        if (item) {
            connect(item, &WspFunction::NotifySignatureChange, this, &ScrOperation::ReconfigureSignatures);
            connect(item, &WspItem::NotifyProperties, this, &ScrOperation::ReconfigureSignatures);
            connect(item, &QObject::destroyed, this, &ScrOperation::DropDefinition);
            mpFunctionItem = item;
        }
        mpDefinition = definition;
        // Kept bindings belong to the function they came from and must not reappear on another
        // one.
        mKeptBindings.clear();
    }
    mFunctionName = name;
    // Its result, 0 or 1, is this method's result.
    return ReconfigureSignatures();
}

int ScrOperation::ReconfigureSignatures()
{
    // The definition a Lua function lends is replaced when its code or name changes:
    // fetch it again by the name the item now has.
    if (WspFunctionPool* functions = FunctionPool()) {
        // The item's current name wins over the stored one, so a rename of the Lua function is
        // followed here.
        if (auto* item = qobject_cast<WspItem*>(mpFunctionItem.data()))
            mFunctionName = item->Name();
        mpDefinition = functions->Definition(mFunctionName);
    }
    if (!mpDefinition) {
        // Without a definition there is no function object either.
        mpFunction.reset();
        return 1;
    }
    mpFunction.reset();
    try {
        // A definition that cannot make a function object leaves mpFunction null, which Initialize
        // reports as "invalid function".
        mpFunction.reset(mpDefinition->NewFunction());
    } catch (const orvane::Exception&) {
        mpFunction.reset();
    }
    mFunctionName = MokStyle::QStrFromStr(mpDefinition->Name());
    ToolTip(MokStyle::QStrFromStr(mpDefinition->TextDoc()));
    HelpPage("reference/" + MokStyle::QStrFromStr(mpDefinition->HtmlDoc()));
    // This is set directly, without a signal. Initialize at the end sets the state that follows.
    mState = Error;
    // Taken before Variant clears the lists: the bound parameters by key, and the order of the
    // keys. KeepBindings compares both with the new signature.
    const QHash<QString, KeptBinding> before = Bindings();
    const QStringList keysBefore = ParameterKeys();
    // The variant is looked up by its name first, so a variant that moved to another index stays
    // chosen. An unknown name falls back to the old index, which Variant clamps.
    const int named = mpDefinition->VariantIndex(MokStyle::StrFromQStr(mVariantName));
    Variant(named >= 0 ? named : mVariant);
    KeepBindings(before, keysBefore);
    Initialize();
    emit NotifySignatureChange();
    return 0;
}

// "G1 (parameter G, Generator)".
QString ScrOperation::BindingText(const QString& key, const KeptBinding& binding)
{
    QStringList vars = binding.mVars;
    vars.removeAll(QString());
    // Empty slots are left out: vars {"G1", ""}, key "G" and type "Generator" give "G1 (parameter
    // G, Generator)".
    return QString("%1 (parameter %2, %3)").arg(vars.join(", "), key, binding.mType);
}

QString ScrOperation::ParameterKey(int i) const
{
    // A vector's key is its vector name, and a scalar's key is its single parameter name. Keys,
    // not positions, let a binding follow a parameter that moved.
    return IsVector(i) ? mVectorNames.at(i) : mParameterNames.at(i).value(0);
}

QStringList ScrOperation::ParameterKeys() const
{
    QStringList keys;
    for (int i = 0; i < ParametersSize(); ++i)
        keys.append(ParameterKey(i));
    return keys;
}

bool ScrOperation::Bound(int i) const
{
    // A vector counts as bound when any of its slots holds a name, as in {"", "G2"}.
    for (const QString& var : mParameterVars.at(i))
        if (!var.isEmpty())
            return true;
    return false;
}

QHash<QString, ScrOperation::KeptBinding> ScrOperation::Bindings() const
{
    QHash<QString, KeptBinding> bindings;
    for (int i = 0; i < ParametersSize(); ++i)
        if (Bound(i))
            bindings.insert(ParameterKey(i), {mParameterTypes.at(i), IsVector(i), mParameterVars.at(i)});
    return bindings;
}

void ScrOperation::KeepBindings(const QHash<QString, KeptBinding>& before, const QStringList& keysBefore)
{
    // A binding fits a parameter only when both are vectors, or both are scalars, and their type
    // texts are equal.
    const auto fits = [this](const KeptBinding& binding, int i) {
        return binding.mVector == IsVector(i) && binding.mType == mParameterTypes.at(i);
    };
    const auto bind = [this](int i, const KeptBinding& binding) {
        mParameterVars[i] = binding.mVars;
        // A vector gets as many slots as the binding had; VectorCount makes up the names of any
        // new slots.
        if (IsVector(i))
            VectorCount(i, binding.mVars.size());
    };
    // A binding given back from those kept: the text that said it went is untrue now.
    QStringList restored;
    // The first pass works by key. A parameter that Variant left unbound takes its binding from
    // before the change, or else from the kept ones. For example, if key G is unbound now, had no
    // binding before, and a fitting G1 is kept, then G is bound to G1 and reported as restored.
    for (int i = 0; i < ParametersSize(); ++i) {
        const QString key = ParameterKey(i);
        const QHash<QString, KeptBinding>* sources[] = {&before, &mKeptBindings};
        for (const QHash<QString, KeptBinding>* source : sources) {
            const auto binding = source->constFind(key);
            if (Bound(i) || binding == source->constEnd() || !fits(*binding, i))
                continue;
            bind(i, *binding);
            if (source == &mKeptBindings && !before.contains(key))
                restored.append(BindingText(key, *binding));
        }
        // A key that exists again leaves the kept bindings, whether or not its binding fit.
        mKeptBindings.remove(key);
    }
    // A new name where an old one stood that is gone is a rename (its Undo and Redo too):
    // the binding goes along.
    const QStringList keys = ParameterKeys();
    QSet<QString> renamed;
    // The second pass works by position. A rename is an old key at i that is gone from the new
    // keys, where the new key at i was no old key. For example, keys {"G"} becoming {"H"} gives H
    // the variables of G, and G is not reported as dropped.
    for (int i = 0; i < ParametersSize() && i < keysBefore.size(); ++i) {
        const QString& old = keysBefore.at(i);
        const auto binding = before.constFind(old);
        if (Bound(i) || binding == before.constEnd() || keys.contains(old) || keysBefore.contains(keys.at(i)) ||
            !fits(*binding, i))
            continue;
        bind(i, *binding);
        renamed.insert(old);
    }
    const QHash<QString, KeptBinding> now = Bindings();
    QStringList dropped;
    // The third pass keeps and reports every earlier binding that was not renamed and that no
    // parameter now holds with the same variables. A key that is gone yields empty variables in
    // now, so it is counted.
    for (auto binding = before.constBegin(); binding != before.constEnd(); ++binding) {
        if (renamed.contains(binding.key()) || now.value(binding.key()).mVars == binding->mVars)
            continue;
        mKeptBindings.insert(binding.key(), *binding);
        dropped.append(BindingText(binding.key(), *binding));
    }
    QStringList texts;
    if (!dropped.isEmpty())
        texts.append(QString("%1: %2 has no parameter for %3 now: unbound. Undo in the window of %2 binds it again.")
                         .arg(mName, mFunctionName, dropped.join("; ")));
    if (!restored.isEmpty())
        texts.append(QString("%1: %2 has its parameter for %3 again: bound.")
                         .arg(mName, mFunctionName, restored.join("; ")));
    if (texts.isEmpty())
        return;
    const QString text = texts.join(' ');
    emit TextMessage(text, 10000);
    // In the function's window, where the edit was made, once the edit's own status is shown.
    if (QPointer<QObject> item = mpFunctionItem)
        QMetaObject::invokeMethod(item, [item, text] {
            // The queued call runs after the events already posted. The QPointer makes it do
            // nothing when the item was deleted meanwhile.
            if (auto* function = qobject_cast<WspItem*>(item.data()))
                function->EmitStatusMessage(text);
        }, Qt::QueuedConnection);
}

int ScrOperation::Variant(const QString& name)
{
    // Without a definition nothing changes, and the current variant is returned.
    if (!mpDefinition)
        return mVariant;
    const int index = mpDefinition->VariantIndex(MokStyle::StrFromQStr(name));
    // An unknown name also keeps the current variant.
    return index < 0 ? mVariant : Variant(index);
}

int ScrOperation::Variant(int n)
{
    if (!mpDefinition)
        return mVariant;
    // A negative index selects the first variant. An index at or past the count selects none (-1):
    // index 5 of 3 variants gives -1, and mVariantName keeps its old text.
    n = qMax(n, 0);
    mVariant = n < mpDefinition->VariantsSize() ? n : -1;
    if (mVariant >= 0)
        mVariantName = VariantName(mVariant);

    // The old lists are kept so that a parameter at the same position with the same name keeps its
    // variables; KeepBindings handles the rest.
    const QList<QStringList> oldVars = mParameterVars;
    const QList<QStringList> oldNames = mParameterNames;
    const QStringList oldVectorNames = mVectorNames;
    mParameterNames.clear();
    mParameterVars.clear();
    mParameterTypes.clear();
    mVectorNames.clear();
    mVectorObjects.clear();
    mParameterAttributes.clear();
    // The options are rebuilt with every value false. A record's options can therefore be applied
    // only after the variant is set, as DoRead does.
    mOptionValues.clear();
    mOptionNames.clear();
    mOptionToolTips.clear();
    mOptionWhatsThis.clear();
    // With no variant, the function is told -1 (its errors are ignored) and the operation has no
    // parameters.
    if (mVariant < 0) {
        if (mpFunction) {
            try {
                mpFunction->Variant(-1);
            } catch (const orvane::Exception&) {
            }
        }
        emit VariantChanged();
        return mVariant;
    }

    const orvane::Signature& signature = mpDefinition->Variant(mVariant);
    for (int k = 0; k < signature.Size(); ++k) {
        const orvane::Parameter& parameter = signature.At(k);
        const QString type = MokStyle::QStrFromStr(parameter.mType);
        const orvane::Type* prototype = Prototype(type);
        // A parameter whose type is not registered gets no entry, so positions in these lists
        // count only the known parameters.
        if (!prototype)
            continue;
        const int pos = mParameterNames.size();
        const QString name = MokStyle::QStrFromStr(parameter.mName);
        mParameterAttributes.append(MokStyle::QStrFromStr(orvane::Parameter::AStr(parameter.mAttr)));
        if (auto* vector = dynamic_cast<const orvane::vBaseVector*>(prototype)) {
            mVectorNames.append(name);
            mParameterTypes.append(MokStyle::QStrFromStr(orvane::OrvaneTypeName(vector->ElementPrototype())));
            mVectorObjects.emplace_back(vector->New());
            mParameterNames.append(QStringList());
            // A vector keeps its old slots only when the same position held a vector of the same
            // name. Otherwise it starts with two empty slots, which VectorCount names "V_1" and
            // "V_2" for a vector V.
            const bool keep = pos < oldVars.size() && oldVectorNames.value(pos) == name;
            mParameterVars.append(keep ? oldVars.at(pos) : QStringList{QString(), QString()});
            VectorCount(pos, mParameterVars.last().size());
        } else {
            mVectorNames.append(QString());
            mParameterTypes.append(type);
            mVectorObjects.emplace_back();
            mParameterNames.append(QStringList{name});
            // A scalar keeps its variable only when the same position held a scalar of the same
            // name.
            const bool keep = pos < oldVars.size() && !oldVars.at(pos).isEmpty() &&
                              oldNames.value(pos) == QStringList{name};
            mParameterVars.append(QStringList{keep ? oldVars.at(pos).first() : QString()});
        }
    }
    if (mpFunction) {
        try {
            mpFunction->Variant(mVariant);
        } catch (const orvane::Exception&) {
        }
    }
    // Clear Arguments comes with any input. The two generator options come with any parameter that
    // is not IsIn and has a generator type. They are appended in this order, so the option indices
    // follow from the signature.
    if (ParametersSize() > 0) {
        bool anyIn = false;
        bool generatorResult = false;
        for (int i = 0; i < ParametersSize(); ++i) {
            if (IsIn(i))
                anyIn = true;
            else if (IsGeneratorType(mParameterTypes.at(i)))
                generatorResult = true;
        }
        if (anyIn)
            AddOptionClearArguments();
        if (generatorResult) {
            AddOptionMinimalRealisation();
            AddOptionClearStateNames();
        }
    }
    emit VariantChanged();
    return mVariant;
}

void ScrOperation::AddOption(const QString& name, const QString& tip)
{
    mOptionNames.append(name);
    mOptionToolTips.append(tip);
    // The tool tip serves as the What's This text too, and every new option starts false.
    mOptionWhatsThis.append(tip);
    mOptionValues.append(false);
}

void ScrOperation::AddOptionClearArguments()
{
    AddOption(msClearArguments, "Clear argument variables after execution (only for not persistent / "
                                "no visual representation variables)");
}

void ScrOperation::AddOptionMinimalRealisation()
{
    AddOption(msMinimalRealisation, "Compute minimal realisation for generator-typed results");
}

void ScrOperation::AddOptionClearStateNames()
{
    AddOption(msClearStateNames, "Clear state names for generator-typed results");
}

int ScrOperation::VectorCount(int n, int m)
{
    if (!ValidParameter(n))
        return -1;
    // A negative count asks for nothing. A record's count is what it holds; the editor
    // bounds the count a user chooses.
    if (m < 0)
        return -1;
    QStringList& names = mParameterNames[n];
    QStringList& vars = mParameterVars[n];
    // An unchanged count returns at once, without VectorChanged.
    if (m == vars.size() && m == names.size())
        return m;
    while (names.size() > m)
        names.removeLast();
    while (vars.size() > m)
        vars.removeLast();
    // New slots are named after the vector and numbered from 1: growing vector V from 2 to 3 slots
    // adds the name "V_3" and one empty variable.
    for (int k = names.size(); k < m; ++k)
        names.append(QString("%1_%2").arg(mVectorNames.value(n)).arg(k + 1));
    while (vars.size() < m)
        vars.append(QString());
    emit VectorChanged(n);
    return m;
}

void ScrOperation::ParameterVar(const QString& varname, int n, int m)
{
    if (!ValidParameter(n) || m < 0)
        return;
    // A slot past the end grows the vector so it holds the slot. If that fails, nothing is set;
    // for a scalar, only slot 0 passes.
    if (m >= VectorCount(n) && VectorCount(n, m + 1) != m + 1)
        return;
    mParameterVars[n][m] = varname;
    WspVariablePool* pool = VariablePool();
    // A name the pool lacks is created at once, with the parameter's type. If Append fails, the
    // slot keeps the name with no variable, and Initialize reports it.
    if (pool && !varname.isEmpty() && !pool->At(varname) && pool->Append(varname) >= 0)
        pool->OrvaneType(varname, mParameterTypes.at(n));
}

void ScrOperation::RenameVariable(const QString& oldName, const QString& newName)
{
    bool renamed = false;
    for (QStringList& vars : mParameterVars)
        for (QString& var : vars)
            if (var == oldName) {
                var = newName;
                renamed = true;
            }
    // With nothing bound to the old name, there is no modification and no signal.
    if (!renamed)
        return;
    Modified(true);
    emit VariantChanged();
    // A status that names the variable ("waiting for", "type mismatch") is taken again
    // under its new name; the outcome of a step stays as it is.
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(oldName)));
    // Only a waiting or error message that names the variable as a whole word is taken again:
    // renaming G to H redoes "waiting for G" but not "waiting for G1".
    if ((mState == Waiting || mState == Error) && mStateMessage.contains(word)) {
        Initialize();
        State();
    }
}

QStringList ScrOperation::EmptyResults() const
{
    QStringList empty;
    for (int i = 0; i < ParametersSize(); ++i) {
        if (IsIn(i))
            continue;
        for (const QString& name : mParameterVars.at(i)) {
            WspVariable* variable = Var(name);
            auto* generator = variable ? dynamic_cast<const orvane::vGenerator*>(variable->OrvaneObject()) : nullptr;
            // Each name is listed once, even when it is bound to several results.
            if (generator && generator->Empty() && !empty.contains(name))
                empty.append(name);
        }
    }
    return empty;
}

QStringList ScrOperation::ParametersBinding(const QString& varname) const
{
    QStringList parameters;
    for (int i = 0; i < ParametersSize(); ++i)
        for (int j = 0; j < mParameterVars.at(i).size(); ++j)
            if (mParameterVars.at(i).at(j) == varname)
                parameters.append(ParameterName(i, j));
    return parameters;
}

bool ScrOperation::Unbind(const QString& varname)
{
    bool unbound = false;
    for (QStringList& vars : mParameterVars)
        for (QString& var : vars)
            if (var == varname) {
                var.clear();
                unbound = true;
            }
    if (!unbound)
        return false;
    emit VariantChanged();
    // Initialize then reports the emptied slot as unbound, and State leaves that Error as it is.
    Initialize();
    State();
    return true;
}

void ScrOperation::OptionVal(bool opt, int n)
{
    // An index outside the options is ignored.
    if (n >= 0 && n < mOptionValues.size())
        mOptionValues[n] = opt;
}

bool ScrOperation::TypeCheck(orvane::Type* obj, int i, int j)
{
    // Without a value, a function object or a valid slot, no check passes.
    if (!obj || !mpFunction || !ValidParameter(i) || j < 0)
        return false;
    // A vector's elements, and any slot past 0, are checked by the vector object against its
    // element type.
    if (j > 0 || IsVector(i)) {
        auto* vector = dynamic_cast<orvane::vBaseVector*>(mVectorObjects.at(std::size_t(i)).get());
        return vector && vector->IsElementType(*obj);
    }
    bool fits = false;
    try {
        // A scalar is checked by the function itself: the value is set as the parameter and
        // checked. The parameter is then set back to null in any case, so the function keeps no
        // pointer to a workspace value. An exception counts as a mismatch.
        mpFunction->ParamValue(i, obj);
        fits = mpFunction->TypeCheck(i);
    } catch (const orvane::Exception&) {
        fits = false;
    }
    try {
        mpFunction->ParamValue(i, nullptr);
    } catch (const orvane::Exception&) {
    }
    return fits;
}

bool ScrOperation::TypeCheck(const QString& varname, int i, int j)
{
    WspVariablePool* pool = VariablePool();
    WspVariable* variable = pool ? pool->At(varname) : nullptr;
    orvane::Type* value = variable ? variable->OrvaneObject() : nullptr;
    // False for a name no variable has, and for a variable without a value.
    return value && TypeCheck(value, i, j);
}

// Context menu ---------------------------------------------------------------------------

QMenu* ScrOperation::NewContextMenu()
{
    // The menu is made without a parent, so the caller owns it.
    auto* menu = new QMenu("Op Context " + mName);
    WspFunctionPool* functions = FunctionPool();
    WspFunction* item = functions ? functions->At(mFunctionName) : nullptr;
    // A function the pool holds as an item gets its show, properties, file and delete actions;
    // otherwise, a function the registry defines gets only a help action.
    if (item) {
        item->AddShowAction(menu);
        menu->addSeparator();
        if (QWidget* properties = item->NewPropertiesWidget()) {
            auto* action = new QWidgetAction(menu);
            action->setDefaultWidget(properties);
            menu->addAction(action);
        }
        menu->addSeparator();
        connect(menu->addAction("Load from File ..."), &QAction::triggered, item, &WspItem::UserLoad);
        connect(menu->addAction("Save to File ..."), &QAction::triggered, item, &WspItem::UserSave);
        ScrProgram* program = Program();
        QAction* fromScript = menu->addAction("Delete from Script");
        fromScript->setProperty("Item", mFunctionName);
        QAction* fromProject = menu->addAction("Delete from Project");
        fromProject->setProperty("Item", mFunctionName);
        if (program) {
            // This operation and the function's properties widget in this menu go with
            // them: erase once the menu is gone.
            const QString name = mFunctionName;
            connect(fromScript, &QAction::triggered, program,
                    [program, name] { program->EraseFunctionFromProgram(name); }, Qt::QueuedConnection);
            connect(fromProject, &QAction::triggered, program,
                    [program, name] { program->EraseFunctionFromProject(name); }, Qt::QueuedConnection);
        }
    } else if (MokFunctionRegistry::Definition(mFunctionName)) {
        QAction* help = menu->addAction(QString("Help on %1").arg(mFunctionName));
        help->setProperty("Item", mFunctionName);
        // The help action reaches the pool's Help slot only when there is a function pool.
        if (functions)
            connect(help, &QAction::triggered, functions, qOverload<>(&WspFunctionPool::Help));
    }
    return menu;
}

// States ---------------------------------------------------------------------------------

ScrOperation::OperationState ScrOperation::SetState(OperationState state, const QString& message,
                                                    const QString& detail)
{
    // The detail counts too: it may name what changed since (a renamed function).
    if (state == mState && message == mStateMessage && detail == mStateDetail)
        return mState;
    // An identical state, message and detail return without a signal, so repeated checks do not
    // repeat StateChanged.
    mState = state;
    // An empty message becomes the state's word: SetState(Ready) gives "ready".
    mStateMessage = message.isEmpty() ? StateWord(state) : message;
    mStateDetail = detail;
    if (InOwnThread())
        emit StateChanged(state);
    else
        mStateUnannounced = true;
    return mState;
}

QString ScrOperation::StateReason() const
{
    // For an execution error the detail carries the function's own message, which tells more than
    // the fixed text.
    if (mStateMessage == QLatin1String("orvane exec error") && !mStateDetail.isEmpty())
        return mStateDetail;
    return mStateMessage;
}

ScrOperation::OperationState ScrOperation::State()
{
    if (!VariablePool()) {
        // Without a variable pool the state is Error, set without a signal.
        mState = Error;
        return mState;
    }
    // Only Initialized and Waiting are recomputed. Ready, Running, Done and Error stay until
    // Initialize runs again.
    if (mState != Initialized && mState != Waiting)
        return mState;
    for (int i = 0; i < ParametersSize(); ++i) {
        // Results are not waited for: only the slots of parameters that are not IsOut are checked.
        if (IsOut(i))
            continue;
        for (const QString& name : mParameterVars.at(i)) {
            WspVariable* variable = VariablePool()->At(name);
            if (!variable && VariablePool()->KeptRecord(name))
                return KeptVariableError(name);
            if (!variable)
                return SetState(Error);
            const int source = variable->ScriptState();
            if (source == WspVariable::ScriptUnknown)
                return SetState(Error, "unknown source " + name);
            // A value counts as there when a finished operation produced it, a file holds it, or
            // the workspace defines or keeps it. The first slot whose value is not there makes the
            // operation wait for that variable.
            const bool available = (source == WspVariable::ScriptFromOperation && variable->ScriptReady()) ||
                                   source == WspVariable::ScriptFromFile ||
                                   source == WspVariable::ScriptDefined || source == WspVariable::ScriptKept;
            if (!available)
                return SetState(Waiting, "waiting for " + name);
        }
    }
    return SetState(Ready);
}

ScrOperation::OperationState ScrOperation::Initialize()
{
    WspVariablePool* pool = VariablePool();
    if (!pool)
        return SetState(Error);
    // The checks run in order (pool, function object, Lua install fault, variant, then each slot
    // in parameter order), and the first failure becomes the state.
    if (!mpFunction)
        return SetState(Error, "invalid function", "cannot instantiate function object");
    // A Lua function that is not in the interpreter says why: its code failed, an earlier
    // one's did, or the user has not let the project's code run (executing would run it).
    if (WspFunctionPool* functions = FunctionPool(); mpFunctionItem && functions) {
        const WspLuaInstallFault fault = functions->InstallFault(mFunctionName);
        if (!fault.mMessage.isEmpty())
            return SetState(Error, fault.mMessage, fault.mDetail);
    }
    try {
        mpFunction->Variant(mVariant);
    } catch (const orvane::Exception&) {
        return SetState(Error, "invalid variant", "cannot set variant");
    }
    mMinimalRealisation = false;
    mClearArguments = false;
    mClearStateNames = false;
    // The options are turned into flags here, by name, so the execution phases use the values that
    // Initialize last saw.
    for (int k = 0; k < OptionsSize(); ++k) {
        if (mOptionNames.at(k) == msMinimalRealisation)
            mMinimalRealisation = mOptionValues.at(k);
        else if (mOptionNames.at(k) == msClearArguments)
            mClearArguments = mOptionValues.at(k);
        else if (mOptionNames.at(k) == msClearStateNames)
            mClearStateNames = mOptionValues.at(k);
    }
    for (int i = 0; i < ParametersSize(); ++i) {
        for (int j = 0; j < mParameterVars.at(i).size(); ++j) {
            const QString& name = mParameterVars.at(i).at(j);
            // A named slot whose variable does not exist yet gets one, of the parameter's type.
            if (!name.isEmpty() && !pool->At(name) && pool->Append(name) >= 0)
                pool->OrvaneType(name, mParameterTypes.at(i));
            WspVariable* variable = pool->At(name);
            // An empty slot: the message names the slot, and the detail tells how to bind it.
            if (!variable && name.isEmpty())
                return SetState(Error, "no variable bound to parameter " + ParameterName(i, j),
                                QString("Choose a variable for the parameter %1 of %2, or type the name of a new one "
                                        "and press Return or Tab.")
                                    .arg(ParameterName(i, j), mFunctionName));
            if (!variable && pool->KeptRecord(name))
                return KeptVariableError(name);
            if (!variable)
                return SetState(Error, "cannot allocate variable " + name + " for parameter " + ParameterName(i, j),
                                pool->NameRefusal(name));
            orvane::Type* value = variable->OrvaneObject();
            if (!value)
                return SetState(Error, "cannot access " + name);
            if (!TypeCheck(value, i, j))
                return SetState(Error, "type mismatch " + name);
            // Results are marked as coming from this operation and not ready, so operations that
            // read them wait until this one has run.
            if (IsOut(i)) {
                variable->ScriptState(WspVariable::ScriptFromOperation);
                variable->ScriptReady(false);
            }
        }
    }
    // No StateChanged is emitted here; the next SetState announces the state.
    mState = Initialized;
    return mState;
}

// Execution ------------------------------------------------------------------------------

void ScrOperation::ClearPending()
{
    // The vectors are emptied of the elements ExecuteOrvane appended to them.
    mPending.clear();
    mResults.clear();
    for (auto& vector : mVectorObjects)
        if (vector)
            vector->Clear();
}

ScrOperation::OperationState ScrOperation::ExecutePreA()
{
    // ExecutePostA sets mCancelled again for this run.
    mCancelled = false;
    // Flushing a Lua function's editor may re-bind the operation (new lists, new state):
    // the readiness below is taken again after it.
    for (int round = 0; round < 2; ++round) {
        // Round 0 refreshes the state and flushes the function's editor. Round 1 refreshes the
        // state again. A state other than Ready ends the execution before it starts, and that
        // state is returned.
        if (mState == Done || mState == Error || mState == Waiting)
            Initialize();
        // Initialized becomes Ready without a signal; SetState(Running) below announces the run.
        if (mState == Initialized)
            mState = Ready;
        if (mState != Ready)
            return mState;
        if (round > 0)
            break;
        WspFunctionPool* functions = FunctionPool();
        WspFunction* item = functions ? functions->At(mFunctionName) : nullptr;
        if (!item)
            break;
        item->Flush();
    }
    // This runs in the GUI thread, so Running is announced here. Clearing the mark drops any left
    // by an earlier run.
    SetState(Running);
    mStateUnannounced = false;
    ClearPending();

    for (int i = 0; i < ParametersSize(); ++i) {
        if (IsOut(i))
            continue;
        for (const QString& name : mParameterVars.at(i)) {
            WspVariable* variable = Var(name);
            // A value the workspace holds is there to read, also in a step before Init.
            // took the variables' states.
            const int source = variable ? variable->ScriptState() : WspVariable::ScriptUnknown;
            // Defined and kept values count as read at once.
            if (source == WspVariable::ScriptDefined || source == WspVariable::ScriptKept)
                variable->ScriptReady(true);
            // Only visual variables are loaded here; ExecutePreB loads the other file inputs in
            // the worker.
            if (!variable || !variable->Visual())
                continue;
            if (!variable->ScriptReady() && variable->ScriptState() == WspVariable::ScriptFromFile &&
                variable->Load() == 0)
                variable->ScriptReady(true);
            if (!variable->ScriptReady())
                return SetState(Error, "cannot read " + name);
        }
    }

    // The worker gets private copies of all it may change or keep, made here, where the
    // sharing groups of the variables' values live.
    const bool luaFunction = dynamic_cast<orvane::LuaFunction*>(mpFunction.get()) != nullptr;
    mPending.resize(std::size_t(ParametersSize()));
    mResults.resize(std::size_t(ParametersSize()));
    for (int i = 0; i < ParametersSize(); ++i) {
        const QStringList& vars = mParameterVars.at(i);
        mPending[std::size_t(i)].resize(std::size_t(vars.size()));
        mResults[std::size_t(i)].resize(std::size_t(vars.size()));
        // A copy is taken for every result, every vector, and every parameter of a Lua function.
        // Other functions read scalar inputs in place: for such a function with scalar input A and
        // result B, only B is copied.
        const bool copy = !IsIn(i) || IsVector(i) || luaFunction;
        for (int j = 0; j < vars.size(); ++j) {
            WspVariable* variable = Var(vars.at(j));
            if (!variable)
                continue;
            // Reading brings a visual variable's editors up to date.
            orvane::Type* value = variable->OrvaneObject();
            if (!value || !copy)
                continue;
            // A value still to be loaded from its file is copied in the worker after loading.
            if (!IsOut(i) && !variable->ScriptReady())
                continue;
            mPending[std::size_t(i)][std::size_t(j)].reset(value->PrivateCopy());
            // Result copies get the state-name mode first, so what the function computes into
            // follows Clear State Names.
            if (!IsIn(i))
                SetStateNameMode(mPending[std::size_t(i)][std::size_t(j)].get(), mClearStateNames);
        }
    }
    return mState;
}

ScrOperation::OperationState ScrOperation::ExecutePreB()
{
    // Each phase up to ExecutePostA returns at once unless the state calls for it, so after a
    // failed phase the later ones do nothing.
    if (mState != Running)
        return mState;
    try {
        for (int i = 0; i < ParametersSize(); ++i) {
            if (IsOut(i))
                continue;
            const QStringList& vars = mParameterVars.at(i);
            for (int j = 0; j < vars.size(); ++j) {
                WspVariable* variable = Var(vars.at(j));
                if (!variable)
                    continue;
                // Non-visual file inputs that ExecutePreA left are loaded here; a failed load is
                // an error.
                if (!variable->ScriptReady() && variable->ScriptState() == WspVariable::ScriptFromFile &&
                    !variable->Visual() && variable->Load() == 0)
                    variable->ScriptReady(true);
                if (!variable->ScriptReady())
                    return SetState(Error, "cannot read " + vars.at(j));
                // A value loaded just now is this thread's alone: copy it here.
                auto& pending = mPending[std::size_t(i)][std::size_t(j)];
                const bool copy = !IsIn(i) || IsVector(i) || dynamic_cast<orvane::LuaFunction*>(mpFunction.get());
                // Only slots that ExecutePreA left without a copy get one, by the same rule as
                // there.
                if (copy && !pending && variable->OrvaneObject()) {
                    pending.reset(variable->OrvaneObject()->PrivateCopy());
                    if (!IsIn(i))
                        SetStateNameMode(pending.get(), mClearStateNames);
                }
            }
        }
    } catch (const orvane::Exception& exception) {
        return SetState(Error, "orvane exec error", MokStyle::QStrFromStr(exception.Message()));
    }
    return mState;
}

ScrOperation::OperationState ScrOperation::ExecuteOrvane()
{
    if (mState != Running)
        return mState;
    if (!mpFunction)
        return SetState(Error, "orvane exec error", "cannot instantiate function object");
    try {
        mpFunction->Variant(mVariant);
    } catch (const orvane::Exception&) {
        return SetState(Error, "orvane exec error", "cannot set variant");
    }
    // However the call ends, the function keeps no parameter value and the vectors no
    // element: their elements are the private copies, deleted with ClearPending.
    struct ParamReset {
        orvane::Function* mpFunction;
        ~ParamReset()
        {
            for (int i = 0; i < mpFunction->ParamsSize(); ++i)
                mpFunction->ParamValue(i, nullptr);
        }
    } reset{mpFunction.get()};

    for (int i = 0; i < ParametersSize(); ++i) {
        const QStringList& vars = mParameterVars.at(i);
        orvane::Type* value = nullptr;
        if (IsVector(i)) {
            auto* vector = dynamic_cast<orvane::vBaseVector*>(mVectorObjects.at(std::size_t(i)).get());
            if (!vector)
                return SetState(Error, "type mismatch " + vars.value(0));
            // Elements left from an earlier run are removed before this run's copies go in.
            vector->Clear();
            for (int j = 0; j < vars.size(); ++j) {
                WspVariable* variable = Var(vars.at(j));
                if (!variable)
                    return SetState(Error, "cannot retrieve " + vars.at(j));
                auto& pending = mPending[std::size_t(i)][std::size_t(j)];
                if (!variable->OrvaneObject() || !pending)
                    return SetState(Error, "cannot access " + vars.at(j));
                try {
                    // The vector takes the copy. mPending lets go of it only after Append
                    // succeeded, so after a throw the copy stays in mPending and ClearPending
                    // deletes it.
                    vector->Append(pending.get());
                    pending.release();
                } catch (const orvane::Exception&) {
                    return SetState(Error, "type mismatch " + vars.value(0));
                }
            }
            value = vector;
        } else {
            WspVariable* variable = Var(vars.value(0));
            if (!variable)
                return SetState(Error, "cannot retrieve " + vars.value(0));
            orvane::Type* own = variable->OrvaneObject();
            if (!own)
                return SetState(Error, "cannot access " + vars.value(0));
            // A scalar gets its private copy when ExecutePreA or ExecutePreB made one, and the
            // variable's own value otherwise.
            orvane::Type* copy = mPending[std::size_t(i)].empty() ? nullptr : mPending[std::size_t(i)][0].get();
            value = copy ? copy : own;
        }
        try {
            mpFunction->ParamValue(i, value);
            mpFunction->TypeCheck(i);
        } catch (const orvane::Exception&) {
            return SetState(Error, "type mismatch " + vars.value(0));
        }
    }

    try {
        // Without a variant (-1), only a Lua function runs, by evaluating its code. Any other
        // function runs nothing, and the step ends Done with no parameters.
        if (mVariant >= 0)
            mpFunction->Execute();
        else if (auto* lua = dynamic_cast<orvane::LuaFunction*>(mpFunction.get()))
            lua->Evaluate();
    } catch (const orvane::Exception& exception) {
        // A thrown error makes the state Error with the function's message, and it queues a report
        // for the GUI thread.
        return ReportException(exception);
    }
    // Cancel came as the function's last call returned, too late for it to meet the stop:
    // what it made is not taken, as nothing after a stop is.
    if (orvane::BreakRequested())
        return SetState(Error, "orvane exec error", "break on application request");

    // The results: vector elements are released from the vector, scalar results are the
    // private copies the function wrote into; each is named and handed over.
    for (int i = 0; i < ParametersSize(); ++i) {
        if (IsIn(i))
            continue;
        const QStringList& vars = mParameterVars.at(i);
        auto& results = mResults[std::size_t(i)];
        if (IsVector(i)) {
            // The output vector's elements are taken from the front, one per bound slot. A vector
            // of 3 elements bound to 2 variables gives the first two; the rest stay in the vector
            // until ClearPending.
            auto* vector = dynamic_cast<orvane::vBaseVector*>(mpFunction->ParamValue(i));
            const int count = vector ? qMin(int(vector->Size()), vars.size()) : 0;
            for (int j = 0; j < count; ++j)
                results[std::size_t(j)] = vector->Release(0);
        } else if (!mPending[std::size_t(i)].empty()) {
            // A scalar result is the private copy the function wrote into.
            results[0] = std::move(mPending[std::size_t(i)][0]);
        }
        for (int j = 0; j < vars.size(); ++j) {
            WspVariable* variable = Var(vars.at(j));
            if (!variable || !results[std::size_t(j)])
                continue;
            // Each result takes its variable's name before the variable takes it over.
            results[std::size_t(j)]->Name(MokStyle::StrFromQStr(vars.at(j)));
            variable->OrvaneObject(results[std::size_t(j)].release());
        }
    }
    return SetState(Done);
}

ScrOperation::OperationState ScrOperation::ReportException(const orvane::Exception& exception)
{
    const QString original = MokStyle::QStrFromStr(exception.Message());
    bool ask = false;
    {
        // The mutex guards mErrorReport between the worker, which writes it, and the GUI thread,
        // which takes it.
        const std::lock_guard<std::mutex> lock(mReportMutex);
        // Only the first report since the last take queues TakeErrorReport. A later one replaces
        // the texts, so the queued call shows the newest.
        ask = !mErrorReport;
        mErrorReport = ErrorReport{mFunctionName, original};
    }
    // By name: a functor made in the worker and called in the GUI thread would carry the
    // texts through Qt's queue alone, which ThreadSanitizer does not see.
    if (ask)
        QMetaObject::invokeMethod(this, "TakeErrorReport", Qt::QueuedConnection);
    return SetState(Error, "orvane exec error", original);
}

void ScrOperation::TakeErrorReport()
{
    std::optional<ErrorReport> report;
    {
        const std::lock_guard<std::mutex> lock(mReportMutex);
        // The report is moved out under the lock; a second queued call finds none and returns.
        report.swap(mErrorReport);
    }
    if (!report)
        return;
    const QString& name = report->mFunction;
    // The function's window opens (nothing for a registered function) and the line the
    // error names is marked.
    if (WspFunctionPool* functions = FunctionPool()) {
        functions->ShowItem(name, true);
        functions->MarkLuaError(report->mMessage);
    }
    QString text = report->mMessage;
    if (text.startsWith("error in Lua script:")) {
        const int marker = text.indexOf(": line ");
        const int start = marker < 0 ? 1 : marker + 7;
        const int colon = text.indexOf(':', start);
        if (colon > 1) {
            const int line = text.mid(start, colon - start).trimmed().toInt();
            text = QString("line %1: %2").arg(line).arg(text.mid(colon + 2));
            emit HighliteRequest(name, MokElement::FromLine(line), true);
        }
    }
    emit StatusMessageRequest(name, text);
}

ScrOperation::OperationState ScrOperation::ExecutePostA()
{
    // The break request is still up here when the user cancelled the call.
    mCancelled = mState == Error && orvane::BreakRequested();
    // The cancel is noted above, before this return, since a cancelled call leaves the state
    // Error.
    if (mState != Running && mState != Done)
        return mState;
    try {
        for (int i = 0; i < ParametersSize(); ++i) {
            if (IsIn(i))
                continue;
            for (const QString& name : mParameterVars.at(i)) {
                WspVariable* variable = Var(name);
                auto* result = variable ? dynamic_cast<orvane::vGenerator*>(variable->OrvaneObject()) : nullptr;
                if (!result)
                    continue;
                // The result was handed over in this phase's thread and nobody else holds
                // it yet: copies of it are safe here.
                std::unique_ptr<orvane::vGenerator> candidate;
                // Clear State Names works on a copy, so the handed-over result is not changed in
                // place.
                if (mClearStateNames) {
                    candidate.reset(static_cast<orvane::vGenerator*>(result->Copy()));
                    SetStateNameMode(candidate.get(), true);
                }
                // The minimal realisation is computed into a new empty generator, from the copy if
                // there is one and from the result otherwise. With both options on, the variable
                // ends minimal and without state names.
                if (mMinimalRealisation) {
                    std::unique_ptr<orvane::vGenerator> minimal(static_cast<orvane::vGenerator*>(result->New()));
                    if (mClearStateNames)
                        SetStateNameMode(minimal.get(), true);
                    orvane::StateMin(candidate ? *candidate : *result, *minimal);
                    candidate = std::move(minimal);
                }
                if (candidate)
                    variable->OrvaneObject(candidate.release());
            }
        }
    } catch (const orvane::Exception& exception) {
        return SetState(Error, "orvane exec error", MokStyle::QStrFromStr(exception.Message()));
    }
    // Non-visual results are marked ready only on Done and are saved to their files here, in the
    // worker; visual ones are handled in ExecutePostB.
    for (int i = 0; i < ParametersSize(); ++i) {
        if (IsIn(i))
            continue;
        for (const QString& name : mParameterVars.at(i)) {
            WspVariable* variable = Var(name);
            if (!variable || variable->Visual())
                continue;
            variable->ScriptReady(mState == Done);
            if (WritesFile(variable) && variable->Save() != 0)
                return SetState(Error, "cannot write " + name);
        }
    }
    return mState;
}

bool ScrOperation::WritesFile(const WspVariable* variable) const
{
    // A variable whose name is in mKeptFiles has a file that the operation does not write.
    return variable->HasFile() && !mKeptFiles.contains(variable->Name());
}

ScrOperation::OperationState ScrOperation::ExecutePostB()
{
    // The worker's states were not announced in its thread: announce the last one here.
    if (mStateUnannounced) {
        // The worker only marked its states, so the last one is announced here, in the GUI thread.
        mStateUnannounced = false;
        emit StateChanged(mState);
    }
    // Whatever the worker did not hand over is deleted here, in the thread of the groups.
    ClearPending();
    // Inputs that the worker loaded kept their old tool tips meanwhile.
    for (int i = 0; i < ParametersSize(); ++i)
        if (!IsOut(i))
            for (const QString& name : mParameterVars.at(i))
                if (WspVariable* variable = Var(name))
                    variable->ToolTip();
    // After the cleanup above, a failed execution leaves the variables as they are.
    if (mState != Running && mState != Done)
        return mState;
    // Only after a successful run. It clears only inputs that are neither visual nor persistent,
    // and not also bound as a result.
    if (mClearArguments && mState == Done) {
        for (int i = 0; i < ParametersSize(); ++i) {
            if (!IsIn(i))
                continue;
            for (const QString& name : mParameterVars.at(i)) {
                WspVariable* variable = Var(name);
                if (!variable || variable->Visual() || variable->Persistent() || BoundAsResult(name))
                    continue;
                variable->ClearValue();
            }
        }
    }
    for (int i = 0; i < ParametersSize(); ++i) {
        if (IsIn(i))
            continue;
        for (const QString& name : mParameterVars.at(i)) {
            WspVariable* variable = Var(name);
            if (!variable)
                continue;
            variable->Commit();
            // Because its file was not written, a variable with a kept file is marked modified on
            // Done and asks before its next save. A visual one's readiness follows the outcome.
            if (variable->HasFile() && !WritesFile(variable)) {
                if (variable->Visual())
                    variable->ScriptReady(mState == Done);
                if (mState == Done) {
                    variable->Modified(true);
                    variable->AskBeforeNextSave();
                }
                continue;
            }
            if (!variable->Visual()) {
                // The worker saved it to its file already: the value is not unsaved.
                if (variable->HasFile() && mState == Done)
                    variable->Modified(false);
                continue;
            }
            // Visual results are marked ready on Done and saved here, in the GUI thread.
            variable->ScriptReady(mState == Done);
            if (WritesFile(variable) && variable->Save() != 0)
                return SetState(Error, "cannot write " + name);
        }
    }
    return mState;
}

// The variable's record was kept as read, its value unread: the operation names it, and
// cannot run on it.
ScrOperation::OperationState ScrOperation::KeptVariableError(const QString& name)
{
    // Precondition: the pool has a kept record for the name; both callers check for one first.
    const WspReadNote* kept = VariablePool()->KeptRecord(name);
    const QString reason =
        kept->mReason.isEmpty() ? QStringLiteral("its record is kept as read (line %1)").arg(kept->mLine) : kept->mReason;
    // The reader's reason in the message itself: it is what a step tells.
    return SetState(Error, QStringLiteral("cannot read %1: %2").arg(name, reason),
                    QStringLiteral("%1; the record of line %2 is kept as read").arg(reason).arg(kept->mLine));
}

bool ScrOperation::BoundAsResult(const QString& name) const
{
    // ExecutePostB uses this so that Clear Arguments spares an input that is also a result.
    for (int i = 0; i < ParametersSize(); ++i)
        if (!IsIn(i) && mParameterVars.at(i).contains(name))
            return true;
    return false;
}

ScrOperation::OperationState ScrOperation::Execute()
{
    // All phases run in order in the calling thread. Each returns at once unless the state calls
    // for it, and ExecutePostB always does its cleanup.
    ExecutePreA();
    ExecutePreB();
    ExecuteOrvane();
    ExecutePostA();
    ExecutePostB();
    return mState;
}

// Record ---------------------------------------------------------------------------------

void ScrOperation::DoWrite(orvane::TokenWriter& writer, const QString&)
{
    // Without a function there is nothing a read could bind again.
    if (mFunctionName.isEmpty())
        return;
    // The record is a section named after the function, holding the operation's name, the variant
    // index, a Parameters section and an Options section; DoRead reads it in this order.
    const std::string label = MokStyle::StrFromQStr(mFunctionName);
    writer.WriteBegin(label);
    writer.WriteString(MokStyle::StrFromQStr(mName));
    // No variant (-1) is written as 0, the first variant.
    writer.WriteInteger(qMax(mVariant, 0));
    writer.WriteBegin("Parameters");
    for (int i = 0; i < ParametersSize(); ++i) {
        // A vector is written as a Vector section of its slot names, empty slots included, and a
        // scalar as one string.
        if (mVectorObjects.at(std::size_t(i))) {
            writer.WriteBegin("Vector");
            for (const QString& var : mParameterVars.at(i))
                writer.WriteString(MokStyle::StrFromQStr(var));
            writer.WriteEnd("Vector");
        } else {
            writer.WriteString(MokStyle::StrFromQStr(mParameterVars.at(i).value(0)));
        }
    }
    writer.WriteEnd("Parameters");
    writer.WriteBegin("Options");
    for (int k = 0; k < OptionsSize(); ++k) {
        // Notes that were read before an option are written back before it. ReadOptions gives each
        // unknown token the count of known options read before it as its place.
        WspWriteKept(writer, mReadNotes, k);
        writer.WriteString(MokStyle::StrFromQStr(mOptionNames.at(k)));
        writer.WriteInteger(mOptionValues.at(k) ? 1 : 0);
    }
    // Notes whose place lies past the options the variant now has go at the end.
    for (const WspReadNote& kept : mReadNotes)
        if (kept.mPlace >= OptionsSize())
            WspWriteKept(writer, {kept}, kept.mPlace);
    writer.WriteEnd("Options");
    writer.WriteEnd(label);
}

// One token, or a whole section, that the record's reader does not take in.
void ScrOperation::SkipToken(orvane::TokenReader& reader)
{
    orvane::Token token;
    reader.Get(token);
    // A Begin token is passed over together with its whole section, up to its end.
    if (token.IsBegin())
        reader.ReadEnd(token.StringValue());
}

void ScrOperation::ReadParameters(orvane::TokenReader& reader)
{
    orvane::Token token;
    reader.ReadBegin("Parameters");
    int counter = 0;
    while (!reader.Eos("Parameters")) {
        reader.Peek(token);
        // Parameters are taken by position. A string binds slot 0 of the next parameter, and a
        // Vector section binds the slots of the next one; anything past the function's parameters
        // is skipped.
        if (token.IsString() && counter < ParametersSize()) {
            ParameterVar(MokStyle::QStrFromStr(reader.ReadString()), counter, 0);
            ++counter;
        } else if (token.IsBegin("Vector") && counter < ParametersSize()) {
            reader.ReadBegin("Vector");
            int element = 0;
            while (!reader.Eos("Vector"))
                ParameterVar(MokStyle::QStrFromStr(reader.ReadString()), counter, element++);
            reader.ReadEnd("Vector");
            // The vector ends with exactly the slots read: two default slots and one name read
            // give one slot.
            VectorCount(counter, element);
            ++counter;
        } else {
            // Also a parameter beyond the function's.
            SkipToken(reader);
        }
    }
    reader.ReadEnd("Parameters");
}

// An option of a newer version, or any other token, is kept with its value where it
// stood; the options after it are read on.
void ScrOperation::ReadOptions(orvane::TokenReader& reader)
{
    orvane::Token token;
    reader.ReadBegin("Options");
    int known = 0;
    while (!reader.Eos("Options")) {
        const int line = reader.Line();
        reader.Peek(token);
        // A string that names one of the operation's options is that option, and an integer
        // follows as its value, with 0 for false.
        const int option = token.IsString() ? mOptionNames.indexOf(MokStyle::QStrFromStr(token.StringValue())) : -1;
        if (option >= 0) {
            reader.Get(token);
            OptionVal(reader.ReadInteger() != 0, option);
            ++known;
            continue;
        }
        WspReadTokens kept;
        // An unknown token is kept with what belongs to it: a section whole, a string with the one
        // token or section after it, and any other token alone.
        if (token.IsBegin()) {
            kept = WspReadWhole(reader);
        } else {
            kept.push_back(WspGetToken(reader));
            if (kept.front().mToken.IsString() && !reader.Eos("Options")) {
                if (reader.Peek().IsBegin()) {
                    for (WspReadToken& part : WspReadWhole(reader))
                        kept.push_back(std::move(part));
                } else {
                    kept.push_back(WspGetToken(reader));
                }
            }
        }
        // The note's place is the count of known options read before it; DoWrite uses it to put
        // the note back where it stood.
        WspReadNote note = WspKeptNote(QStringLiteral("option"), line, known, std::move(kept));
        const orvane::Token& first = note.mTokens.front().mToken;
        note.mName = MokStyle::QStrFromStr(first.IsString() || first.IsBegin() ? first.StringValue() : first.Str());
        note.mOutcome = QStringLiteral("unknown to operation \"%1\"; a save writes it back where it stood").arg(mName);
        mReadNotes.append(note);
    }
    reader.ReadEnd("Options");
}

void ScrOperation::DoRead(orvane::TokenReader& reader, const QString&)
{
    // Labels of older records map to the functions that replaced them, so "SupCon" reads as
    // "SupConClosed". Any other label is looked up as it stands.
    static const QHash<QString, QString> legacy = {
        {"SupCon", "SupConClosed"},
        {"SupConNorm", "SupConNormClosed"},
        {"SupConNormCmpl", "SupConNormCmplClosed"},
        {"SupConCmpl", "SupConCmplClosed"},
        {"SupConComplete", "SupConCmplClosed"},
    };
    orvane::Token token;
    reader.Get(token);
    if (!token.IsBegin())
        throw orvane::Exception("ScrProgram::Read", "Operation expected " + reader.FileLine(), 50);
    const std::string stored = token.StringValue();
    const QString label = MokStyle::QStrFromStr(stored);
    // The function is bound before anything else is read, since the variant and the parameter
    // lists depend on its definition.
    if (FunctionDefinition(legacy.value(label, label)) != 0)
        throw orvane::Exception("ScrProgram::Read", "Unknown operation " + stored + " " + reader.FileLine(), 50);

    // Notes from an earlier read go; this read makes its own.
    mReadNotes.clear();
    const int line = reader.Line();
    const QString name = MokStyle::QStrFromStr(reader.ReadString());
    if (name != mName) {
        WspPool* pool = Pool();
        // A name the pool refuses leaves the operation under its current name, with a warning and
        // a note that the record check reports.
        if (!pool || !pool->Rename(mName, name)) {
            orvane::Warning("ScrProgram::Read(): cannot name an operation \"" + MokStyle::StrFromQStr(name) +
                            "\", keeping \"" + MokStyle::StrFromQStr(mName) + "\"");
            WspReadNote note;
            note.mKind = QStringLiteral("operation");
            note.mName = name;
            note.mLine = line;
            // The record's check says what a save writes: the record as read, until it is changed.
            note.mOutcome = QStringLiteral("its name is in use or no valid name; it is read as \"%1\"").arg(mName);
            mReadNotes.append(note);
        }
    }
    // A variant the operation does not have would be dropped by the next save: the program
    // keeps such a record as it stands.
    const long long variant = reader.ReadInteger();
    if (variant < 0 || variant >= VariantsSize())
        throw orvane::Exception("ScrProgram::Read", "no variant " + std::to_string(variant) + " of " + stored + " " +
                                                        reader.FileLine(), 50);
    // Variant rebuilds the options, so the Options section is read only after this line.
    Variant(int(variant));

    // A stray token, or a section given twice, is passed over: the program's check of the
    // record names it, and a save writes the record back as read until it is changed.
    bool parameters = false;
    bool options = false;
    while (!reader.Eos(stored)) {
        reader.Peek(token);
        // The two sections may come in either order; any further copy of one is skipped.
        if (token.IsBegin("Parameters") && !parameters) {
            ReadParameters(reader);
            parameters = true;
        } else if (token.IsBegin("Options") && !options) {
            ReadOptions(reader);
            options = true;
        } else {
            SkipToken(reader);
        }
    }
    // Both sections are required; when both are missing, the message names Parameters.
    if (!parameters || !options)
        throw orvane::Exception("ScrProgram::Read", "no section " + std::string(parameters ? "Options" : "Parameters") +
                                                        " in " + stored + " " + reader.FileLine(), 50);
    reader.ReadEnd(stored);
    // The state is derived from what was read, so an unbound or mistyped slot shows at once.
    Initialize();
}
