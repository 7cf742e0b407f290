/*
 * Holds a workspace variable's value of a registered type, either in a model that views show
 * (visual) or in a plain object; mCurrentObject points at whichever holds it. A type change goes
 * through TakeType and Allocate, which build the new holder and copy the value before dropping the
 * old one. Script workers hand values in through LuaHandOver or OrvaneObject under the recursive
 * mutex mHandOver; the GUI thread takes them in Commit, and replaced plain objects wait in
 * mRetired until a GUI-thread commit. Workers read a private copy kept in mLuaCopy, which the pool
 * is asked to make. Boolean, Integer and String variables are always persistent, never visual, and
 * carry their value in the row text "name    [=value]", which setData also parses.
 */
#include "workspace/wspvariable.h"

#include "gui/kelshowtip.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariableproperties.h"
#include "workspace/wspvariableview.h"

#include "mokrel/mokmodel.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/mokview.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/type.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QTextDocument>
#include <QThread>
#include <QWidgetAction>

#include <atomic>

namespace {

// Compares with the application object's thread, so a QCoreApplication must exist when any of this
// runs.
bool InGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Process-wide and set through WorkerRunning; while it is on, ToolTip returns the last text
// instead of building a new one.
std::atomic<bool> gWorkerRunning{false};

std::string Quoted(const QString& text)
{
    return "\"" + MokStyle::StrFromQStr(text) + "\"";
}

// The type's name and its help page, as all variables of the type share them: a project
// of many variables of a few types holds each text once. GUI thread only, as a variable's
// type is set there.
struct TypeTexts {
    QString mType;
    QString mHelpPage;
};

// The first ask for a type inserts an entry with a null mType, which is then set once; each
// variable copies that QString and so shares its data.
const TypeTexts& SharedTypeTexts(const QString& type)
{
    static QHash<QString, TypeTexts> shared;
    TypeTexts& texts = shared[type];
    if (texts.mType.isNull())
        texts.mType = type;
    // Asked each time: a registry read later documents a type anew.
    const QString page = "reference/" + MokTypeRegistry::DocumentationHtml(type);
    // Assigning only on a change keeps the page text that variables already hold shared.
    if (page != texts.mHelpPage)
        texts.mHelpPage = page;
    return texts;
}

// What the link dialogs of every variable say.
const QString kFileTitle = QStringLiteral("Link Kelnora Variable \"%1\" to File");
// Every variable gets copies of these three, so all share one implicitly shared text each.
const QString kFileSuffix = QStringLiteral("mok");
const QStringList kFileFilters{QStringLiteral("Mok Generators/Alphabets (*.mok)"), QStringLiteral("Any File (*.*)")};

} // namespace

void WspVariable::WorkerRunning(bool on)
{
    gWorkerRunning = on;
}

bool WspVariable::WorkerRunning()
{
    return gWorkerRunning;
}

WspVariable::WspVariable(QObject* parent) : WspItem(parent)
{
    // A new variable starts persistent and visual; TakeType later makes an elementary one
    // persistent and takes its visibility away.
    mType = TypeWspVariable;
    mPersistent = true;
    mVisual = true;
}

WspVariable::~WspVariable()
{
    // Windows are closed first, while the model they show still exists.
    ShowItem(false);
    delete mModel;
    delete mPlainObject;
}

bool WspVariable::Elementary(const QString& type)
{
    return type == "Boolean" || type == "Integer" || type == "String";
}

bool WspVariable::Elementary() const
{
    return Elementary(mOrvaneType);
}

void WspVariable::OrvaneType(const QString& type)
{
    // The same type returns early, so the held value is not rebuilt and the variable is not marked
    // modified.
    if (type == mOrvaneType)
        return;
    TakeType(type);
    ToolTip();
    Modified(true);
}

// Persistence and visibility are set before Allocate, which builds a model or a plain object
// according to mVisual.
void WspVariable::TakeType(const QString& type)
{
    const TypeTexts& texts = SharedTypeTexts(type);
    mOrvaneType = texts.mType;
    if (Elementary())
        Persistent(true);
    Visual(mVisual && !Elementary());
    Allocate();
    mFileTitle = kFileTitle;
    mFileSuffix = kFileSuffix;
    mFileFilters = kFileFilters;
    HelpPage(texts.mHelpPage);
}

// A change reported by the model drops the copy kept for workers, so they never read a value older
// than the model's.
void WspVariable::ConnectModel(MokModel* model)
{
    connect(model, &MokModel::MouseClick, this, qOverload<const MokElement&>(&WspVariable::MouseClick));
    connect(model, &MokModel::MouseDoubleClick, this, qOverload<const MokElement&>(&WspVariable::MouseDoubleClick));
    connect(model, &MokModel::NotifyModified, this, &WspVariable::ChildModified);
    connect(model, &MokModel::NotifyObjectChanged, this, &WspVariable::DropLuaCopy);
    connect(model, &MokModel::StatusMessage, this, &WspItem::StatusMessage);
    connect(model, &MokModel::ErrorMessage, this, &WspItem::ErrorMessage);
}

MokModel* WspVariable::NewConnectedModel()
{
    MokModel* model = nullptr;
    try {
        // A throwing registry and a null model both end in nullptr; only the throw is warned
        // about.
        model = MokTypeRegistry::NewModel(mOrvaneType);
    } catch (const orvane::Exception& exception) {
        orvane::Warning("WspVariable::Allocate(): cannot create a model of type " + Quoted(mOrvaneType) +
                        ": " + exception.Message());
        return nullptr;
    }
    if (model) {
        model->OrvaneName(mName);
        ConnectModel(model);
    }
    return model;
}

// Fills model when the variable is visual and plain otherwise, leaving the other pointer as it
// was; false means nothing usable was built.
bool WspVariable::NewValueHolder(std::unique_ptr<MokModel>& model, std::unique_ptr<orvane::Type>& plain)
{
    if (mVisual) {
        model.reset(NewConnectedModel());
        return bool(model);
    }
    try {
        plain.reset(orvane::NewOrvaneObject(MokStyle::StrFromQStr(mOrvaneType)));
    } catch (const orvane::Exception& exception) {
        orvane::Warning("WspVariable::Allocate(): cannot create an object of type " + Quoted(mOrvaneType) +
                        ": " + exception.Message());
        return false;
    }
    plain->Name(MokStyle::StrFromQStr(mName));
    return true;
}

// Everything new is built and filled before anything old goes, so that a failure leaves
// the variable as it was, or, when only the carried value fails, with an empty value.
void WspVariable::Allocate()
{
    // An unknown type returns before anything is built, leaving both holders untouched.
    if (!MokTypeRegistry::Exists(mOrvaneType)) {
        orvane::Warning("WspVariable::Allocate(): invalid type " + Quoted(mOrvaneType));
        return;
    }
    std::unique_ptr<MokModel> model;
    std::unique_ptr<orvane::Type> plain;
    if (!NewValueHolder(model, plain))
        return;
    try {
        // The old value is copied model to model, or from the current object into the new plain
        // object; the name is set again because the assignment may carry the old one.
        if (model && mModel) {
            model->Assign(*mModel);
            model->OrvaneName(mName);
        }
        if (plain && mCurrentObject) {
            plain->Assign(*mCurrentObject);
            plain->Name(MokStyle::StrFromQStr(mName));
        }
    } catch (const orvane::Exception& exception) {
        orvane::Warning("WspVariable::Allocate(): dropping the value of " + Quoted(mName) +
                        " on the change to " + Quoted(mOrvaneType) + ": " + exception.Message());
        // What the failed assignment left is of no use: start from a fresh one.
        if (!NewValueHolder(model, plain))
            return;
    }

    // Owned here, the old holders are deleted only at the return, after EmitProperties has let
    // windows move to the new model.
    std::unique_ptr<MokModel> oldModel(mModel);
    std::unique_ptr<orvane::Type> oldPlain(mPlainObject);
    {
        // The swap happens under the mutex so that a worker never sees a new model paired with the
        // old current object. The copy for workers is of the old value, so it goes.
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        mModel = model.release();
        mPlainObject = plain.release();
        mCurrentObject = mModel ? mModel->OrvaneObject() : mPlainObject;
        mLuaCopy.reset();
    }
    // A fresh value is unmodified, and workers get a new copy queued.
    WantLuaCopy();
    Modified(false);
    // Windows rebuild their views on the new model here, before the old model goes.
    EmitProperties();
}

void WspVariable::DoVisual(bool flag)
{
    if (flag == mVisual)
        return;
    // An elementary variable never becomes visual; if no model can be built, the variable stays
    // plain and unchanged.
    if (flag) {
        if (Elementary())
            return;
        std::unique_ptr<MokModel> model(NewConnectedModel());
        if (!model)
            return;
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        if (mPlainObject) {
            // The model takes the plain object, and the pointer is cleared so the object is not
            // deleted twice.
            model->InsertOrvaneObject(mPlainObject);
            mPlainObject = nullptr;
            model->OrvaneName(mName);
        }
        delete mModel;
        mModel = model.release();
        mCurrentObject = mModel->OrvaneObject();
    } else {
        // Windows close while the model they show still exists; the unique_ptr deletes the model
        // at the end of this block.
        ShowItem(false);
        if (mModel) {
            std::unique_ptr<MokModel> model(mModel);
            std::lock_guard<std::recursive_mutex> lock(mHandOver);
            mModel = nullptr;
            // A value handed over and not yet committed is the newest one.
            if (!mPlainObject)
                mPlainObject = model->TakeOrvaneObject();
            mCurrentObject = mPlainObject;
        }
    }
    mVisual = flag;
    Modified(true);
    EmitProperties();
}

void WspVariable::DoPersistent(bool flag)
{
    // An elementary variable stays persistent whatever flag is passed.
    mPersistent = Elementary() ? true : flag;
}

void WspVariable::DoName(const QString& name)
{
    if (name == mName)
        return;
    WspItem::DoName(name);
    // The held object is renamed too, so its own name follows the variable's.
    NameObject();
}

void WspVariable::Modified(bool flag)
{
    // Clearing the flag clears the model's flag as well, so the model's next change reports anew.
    if (mModified && !flag && mModel)
        mModel->Modified(false);
    // mOwnChange turns on for a Modified(true) made outside a model notification and stays on
    // until Modified(false). A Modified(true) during ChildModified leaves it off, so an undo in
    // the model can still clear the flag.
    mOwnChange = flag && (mOwnChange || !mModelChanging);
    WspItem::Modified(flag);
}

void WspVariable::ChildModified(bool flag)
{
    // mModelChanging marks the base class's reaction as the model's doing, not the variable's own.
    mModelChanging = true;
    WspItem::ChildModified(flag);
    mModelChanging = false;
    if (flag)
        ToolTip();
    // Undone back to what was saved.
    else if (mModified && !mOwnChange)
        WspItem::Modified(false);
}

void WspVariable::ScriptState(int state)
{
    mScriptState = state;
    // A kept script state forces persistence in the same way as an elementary type.
    if (state == ScriptKept)
        DoPersistent(true);
}

void WspVariable::Plant(bool plant)
{
    mPlant = plant;
    Modified(true);
    EmitProperties();
}

void WspVariable::Supervisor(bool supervisor)
{
    mSupervisor = supervisor;
    Modified(true);
    EmitProperties();
}

orvane::Type* WspVariable::OrvaneObject()
{
    // In the GUI thread, a value a worker handed over is taken in first and views flush into the
    // model, so the caller sees the newest value; from a worker, the pointer is returned as it
    // stands.
    if (InGuiThread()) {
        TakeLuaValue();
        if (mModel)
            mModel->FlushViews();
    }
    return mCurrentObject;
}

void WspVariable::OrvaneObject(orvane::Type* object)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        // Handing back what the variable already holds changes nothing; deleting the held
        // object first would leave the variable with a dangling value.
        if (!object || object == mPlainObject || object == mCurrentObject)
            return;
        object->Name(MokStyle::StrFromQStr(mName));
        if (mPlainObject) {
            // Only the GUI thread deletes; from a worker, the old object waits in mRetired until a
            // GUI-thread Commit or Clear drops it.
            if (InGuiThread())
                delete mPlainObject;
            else
                mRetired.emplace_back(mPlainObject);
        }
        mPlainObject = object;
        mCurrentObject = object;
        mLuaCopy.reset();
    }
    // A worker's value gets its copy at the commit.
    if (InGuiThread())
        WantLuaCopy();
}

void WspVariable::Commit()
{
    // From a worker, Commit posts itself to the GUI thread and does nothing else now.
    if (!InGuiThread()) {
        PostCommit();
        return;
    }
    TakeLuaValue();
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        // A handed-over plain object on a visual variable moves into the model, which then holds
        // the current object.
        if (mModel && mPlainObject) {
            orvane::Type* object = mPlainObject;
            mPlainObject = nullptr;
            mModel->InsertOrvaneObject(object);
            mCurrentObject = mModel->OrvaneObject();
        }
    }
    DropRetired();
    WantLuaCopy();
    ToolTip();
    Modified(true);
}

void WspVariable::DropRetired()
{
    // retired is declared before the lock, so the lock is released first and the objects are
    // deleted outside the mutex.
    std::vector<std::unique_ptr<orvane::Type>> retired;
    std::lock_guard<std::recursive_mutex> lock(mHandOver);
    retired.swap(mRetired);
}

std::unique_ptr<orvane::Type> WspVariable::LuaValue()
{
    // The GUI thread copies the current value directly, after any pending hand-over has been taken
    // in.
    if (InGuiThread()) {
        const orvane::Type* held = OrvaneObject();
        return std::unique_ptr<orvane::Type>(held ? held->PrivateCopy() : nullptr);
    }
    const auto copy = [this] {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        // A pending hand-over is newer than the kept copy, so it is copied first.
        const orvane::Type* source = mLuaValue ? mLuaValue.get() : mLuaCopy.get();
        return std::unique_ptr<orvane::Type>(source ? source->PrivateCopy() : nullptr);
    };
    if (std::unique_ptr<orvane::Type> value = copy())
        return value;
    // The copy is not made yet (the change is just now, or a script operation's worker ran
    // meanwhile). Only the GUI thread copies the held value; it waits for workers in
    // slices, so it comes to this soon.
    QMetaObject::invokeMethod(this, "MakeLuaCopy", Qt::BlockingQueuedConnection);
    std::lock_guard<std::recursive_mutex> lock(mHandOver);
    // The answer is moved out, so each waiting reader gets its own object, which may be null when
    // nothing is held.
    return std::move(mLuaAnswer);
}

void WspVariable::WantLuaCopy()
{
    // One queued request at a time: mLuaCopyQueued stays on until KeepLuaCopy runs, and without a
    // pool nothing is queued.
    WspVariablePool* pool = mLuaCopyQueued ? nullptr : Pool();
    if (!pool)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        // Nothing is queued when a copy already exists or there is no value to copy.
        if (mLuaCopy || !mCurrentObject)
            return;
    }
    mLuaCopyQueued = true;
    pool->QueueLuaCopy(this);
}

void WspVariable::MakeLuaCopy()
{
    // Called for the value it has as a side effect: a pending value is taken in and views flush
    // before the copy is made.
    OrvaneObject();
    KeepLuaCopy();
    // The reader's own: the next change may drop the kept copy before the reader runs.
    std::lock_guard<std::recursive_mutex> lock(mHandOver);
    const orvane::Type* source = mLuaValue ? mLuaValue.get() : mLuaCopy.get();
    mLuaAnswer.reset(source ? source->PrivateCopy() : nullptr);
}

void WspVariable::KeepLuaCopy()
{
    mLuaCopyQueued = false;
    std::lock_guard<std::recursive_mutex> lock(mHandOver);
    if (mCurrentObject && !mLuaCopy)
        mLuaCopy.reset(mCurrentObject->PrivateCopy());
}

// By name: a functor made here and called in the GUI thread would pass between the threads
// through Qt's queue alone, which ThreadSanitizer does not see.
void WspVariable::PostCommit()
{
    QMetaObject::invokeMethod(this, "Commit", Qt::QueuedConnection);
}

void WspVariable::LuaHandOver(std::unique_ptr<orvane::Type> value)
{
    bool post = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        mLuaValue = std::move(value);
        // Only the first hand-over since the last take posts a commit: three hand-overs before the
        // GUI thread runs post one Commit, which takes the last value.
        post = !mLuaCommitPosted;
        mLuaCommitPosted = true;
    }
    if (InGuiThread())
        Commit();
    else if (post)
        PostCommit();
}

void WspVariable::TakeLuaValue()
{
    std::lock_guard<std::recursive_mutex> lock(mHandOver);
    // Clearing the flag here lets the next hand-over post a commit again.
    mLuaCommitPosted = false;
    if (!mLuaValue)
        return;
    std::unique_ptr<orvane::Type> value = std::move(mLuaValue);
    value->Name(MokStyle::StrFromQStr(mName));
    // The copy is made before the value moves into the model, whose notification would otherwise
    // drop a copy kept earlier.
    std::unique_ptr<orvane::Type> copy(value->PrivateCopy());
    // A value a script's worker handed over before is older: it goes with the next commit.
    if (mPlainObject)
        mRetired.emplace_back(mPlainObject);
    mPlainObject = nullptr;
    if (mModel) {
        mModel->InsertOrvaneObject(value.release());
        mCurrentObject = mModel->OrvaneObject();
    } else {
        mPlainObject = value.release();
        mCurrentObject = mPlainObject;
    }
    // After the model's news of the change, which drop the copy there was.
    mLuaCopy = std::move(copy);
}

// Called for every object change the model reports; a new copy is then queued if a pool exists.
void WspVariable::DropLuaCopy()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        mLuaCopy.reset();
    }
    WantLuaCopy();
}

void WspVariable::ClearValue()
{
    if (!mCurrentObject)
        return;
    // The empty value is of the same type and keeps the held object's name; it goes through the
    // same hand-over and commit as any new value.
    orvane::Type* empty = mCurrentObject->New();
    empty->Name(mCurrentObject->Name());
    OrvaneObject(empty);
    Commit();
}

void WspVariable::Assign(WspVariable* other)
{
    if (!other || other == this)
        return;
    // Model to model assigns in place. A model taking a plain value gets a copy through the
    // hand-over, because OrvaneObject(object) takes ownership. A plain object assigns in place and
    // drops its worker copy.
    if (mModel && other->mModel) {
        mModel->Assign(*other->mModel);
        mModel->OrvaneName(mName);
        EmitProperties();
    } else if (mModel) {
        if (orvane::Type* object = other->OrvaneObject()) {
            OrvaneObject(object->Copy());
            Commit();
        }
    } else if (mPlainObject) {
        if (orvane::Type* object = other->OrvaneObject()) {
            mPlainObject->Assign(*object);
            mPlainObject->Name(MokStyle::StrFromQStr(mName));
            DropLuaCopy();
        }
    }
    ToolTip();
}

void WspVariable::Clear()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mHandOver);
        // Value, model and pending hand-over all go under the lock, while the type name stays, so
        // a later Allocate can rebuild a holder of the same type.
        delete mModel;
        delete mPlainObject;
        mModel = nullptr;
        mPlainObject = nullptr;
        mCurrentObject = nullptr;
        mLuaValue.reset();
        mLuaCopy.reset();
    }
    DropRetired();
    mScriptState = ScriptUnknown;
    mScriptReady = false;
    Modified(false);
}

int WspVariable::IntegerValue() const
{
    auto* value = dynamic_cast<const orvane::Integer*>(mCurrentObject);
    // A held value of another type, or none at all, reads as 0; the value is cast to int.
    return value ? int(value->CValue()) : 0;
}

bool WspVariable::BooleanValue() const
{
    auto* value = dynamic_cast<const orvane::Boolean*>(mCurrentObject);
    return value ? value->CValue() : false;
}

QString WspVariable::StringValue() const
{
    auto* value = dynamic_cast<const orvane::String*>(mCurrentObject);
    return value ? MokStyle::QStrFromStr(value->CValue()) : QString();
}

void WspVariable::SetElementary(orvane::Type* object)
{
    OrvaneObject(object);
    Commit();
}

void WspVariable::Value(bool value)
{
    // A value of the wrong type is ignored, leaving the held value as it was.
    if (mOrvaneType == "Boolean")
        SetElementary(new orvane::Boolean(value));
}

void WspVariable::Value(int value)
{
    if (mOrvaneType == "Integer")
        SetElementary(new orvane::Integer(value));
}

void WspVariable::Value(const QString& value)
{
    if (mOrvaneType == "String")
        SetElementary(new orvane::String(MokStyle::StrFromQStr(value)));
}

bool WspVariable::ValueFromText(const QString& text)
{
    if (mOrvaneType == "Integer") {
        // Text that is not a whole number reads as 0; ValueRefusal is what rejects it before this
        // is reached from setData.
        Value(text.toInt(nullptr, 10));
    } else if (mOrvaneType == "Boolean") {
        // Any other Boolean text leaves the value unchanged, yet it still returns true, since the
        // type takes values.
        if (text.compare("true", Qt::CaseInsensitive) == 0)
            Value(true);
        else if (text.compare("false", Qt::CaseInsensitive) == 0)
            Value(false);
    } else if (mOrvaneType == "String") {
        Value(text);
    } else {
        return false;
    }
    return true;
}

bool WspVariable::ValueText(QString& text) const
{
    // Booleans show as "True" or "False"; a type that takes no value gives empty text and false.
    if (mOrvaneType == "Boolean")
        text = BooleanValue() ? "True" : "False";
    else if (mOrvaneType == "Integer")
        text = QString::number(IntegerValue());
    else if (mOrvaneType == "String")
        text = StringValue();
    else {
        text = QString("");
        return false;
    }
    return true;
}

QString WspVariable::DisplayText() const
{
    QString text;
    // Elementary rows read as "Count    [=3]", which setData splits back into name and value.
    if (ValueText(text))
        return QString("%1    [=%2]").arg(mName, text);
    return mName;
}

QVariant WspVariable::data(int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return DisplayText();
    return WspItem::data(role);
}

void WspVariable::setData(const QVariant& value, int role)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        WspItem::setData(value, role);
        return;
    }
    // simplified() collapses the four spaces of DisplayText, so "Count    [=3]" splits into the
    // name "Count" and the part "[=3]".
    const QString simplified = value.toString().simplified();
    const int blank = simplified.indexOf(' ');
    if (blank < 0) {
        WspItem::setData(value, role);
        return;
    }
    const QString name = simplified.left(blank);
    const QString part = simplified.mid(blank + 1).simplified();
    const bool counts = part.startsWith("[=") && part.endsWith("]");
    // mid(2, size - 3) strips "[=" and "]", so "[=3]" gives "3". A part of another form, or "[=]",
    // leaves content empty and passes the whole text on to the base class.
    const QString content = counts ? part.mid(2, part.size() - 3).trimmed() : QString();
    if (content.isEmpty()) {
        WspItem::setData(value, role);
        return;
    }
    // A value goes with the name it was typed after: a name that is refused takes it
    // nowhere. A value that is not taken is said where the row was typed.
    WspItem::setData(name, role);
    // A refused name leaves Name() unchanged, and the value is then dropped with it.
    if (Name() != name)
        return;
    const QString refusal = ValueRefusal(content);
    if (refusal.isEmpty())
        ValueFromText(content);
    else if (Pool())
        emit Pool()->ErrorMessage(refusal);
}

QString WspVariable::ValueRefusal(const QString& text) const
{
    QString refusal;
    bool whole = true;
    // whole turns false only for an Integer whose text is not a base-10 whole number, so "0x10" is
    // refused.
    if (mOrvaneType == "Integer")
        text.toInt(&whole, 10);
    if (!Elementary())
        refusal = tr("%1 is a %2: only a Boolean, an Integer or a String takes a value, so [=%3] was not taken. "
                     "Choose its type under \"Properties\" first.");
    else if (mOrvaneType == "Boolean" && text.compare("true", Qt::CaseInsensitive) != 0 &&
             text.compare("false", Qt::CaseInsensitive) != 0)
        refusal = tr("%1 is a %2: it takes [=true] or [=false], so [=%3] was not taken.");
    else if (!whole)
        refusal = tr("%1 is an %2: it takes a whole number, so [=%3] was not taken.");
    // An empty refusal means the value is taken; otherwise %1 is the name, %2 the type and %3 the
    // typed text.
    return refusal.isEmpty() ? refusal : refusal.arg(Name(), mOrvaneType, text);
}

QString WspVariable::ToolTip()
{
    // The tool tip lives in the row of the pool's model, which only the GUI thread touches.
    if (!InGuiThread()) {
        // A call from a worker queues the rebuild and returns the text it had.
        QMetaObject::invokeMethod(this, [this] { ToolTip(); }, Qt::QueuedConnection);
        return mToolTip;
    }
    if (gWorkerRunning)
        return mToolTip;
    QString text;
    if (ValueText(text)) {
        // An elementary variable shows its type and value, as in "Integer [=3]"; other types get
        // two HTML paragraphs, one with the type's documentation and one with the value's text.
        text = QString("%1 [=%2]").arg(mOrvaneType, text);
    } else {
        text = "<p>" + mOrvaneType + ": " + MokTypeRegistry::DocumentationPlain(mOrvaneType) + "</p>";
        if (mCurrentObject) {
            QString brief = MokStyle::QStrFromStr(mCurrentObject->ToSText());
            brief.replace('%', ' ');
            text += "<p>" + Qt::convertFromPlainText(brief, Qt::WhiteSpaceNormal) + "</p>";
        }
    }
    WspItem::ToolTip(text);
    return mToolTip;
}

void WspVariable::ToolTip(const QString& text)
{
    if (!InGuiThread()) {
        QMetaObject::invokeMethod(this, [this, text] { WspItem::ToolTip(text); }, Qt::QueuedConnection);
        return;
    }
    WspItem::ToolTip(text);
}

WspVariablePool* WspVariable::Pool() const
{
    return qobject_cast<WspVariablePool*>(WspItem::Pool());
}

QWidget* WspVariable::NewMainWidget()
{
    // Only a visual variable has a model, so only it gets a main window.
    if (!mModel)
        return nullptr;
    MokView* view = mModel->NewView(nullptr);
    if (view)
        view->Model(mModel);
    return view;
}

QWidget* WspVariable::NewSateliteWidget()
{
    return nullptr;
}

WspItemView* WspVariable::NewView()
{
    return new WspVariableView(nullptr, nullptr);
}

QWidget* WspVariable::NewPropertiesWidget()
{
    return new WspVariableProperties(Pool(), nullptr);
}

QMenu* WspVariable::NewContextMenu()
{
    // The menu has no parent, so it is the caller's to delete; the properties widget added below
    // belongs to its QWidgetAction.
    auto* menu = new QMenu(mName);
    // An elementary variable shows its value as a disabled entry in place of the show action.
    if (Elementary()) {
        menu->addAction(DisplayText())->setEnabled(false);
    } else {
        QAction* show = AddShowAction(menu);
        show->setEnabled(mVisual);
        // The pool view's key for it.
        show->setShortcut(WspPoolView::ShowKey());
        show->setShortcutVisibleInContextMenu(true);
    }
    QAction* statistics = menu->addAction("Show Statistics", this, qOverload<>(&WspVariable::ShowStatistics));
    statistics->setEnabled(!Elementary());
    menu->addSeparator();
    menu->addAction(QString("Help on %1").arg(mOrvaneType), this, &WspItem::Help);
    menu->addSeparator();
    QAction* load = menu->addAction("Load from File ...", this, &WspItem::UserLoad);
    QAction* save = menu->addAction("Save to File ...", this, &WspItem::UserSave);
    // Loading and saving need a window and a file type to link to.
    load->setEnabled(mVisual && HasFile());
    save->setEnabled(mVisual && HasFile());
    menu->addAction("Import ORVANE File ...", this, &WspVariable::UserImport)->setEnabled(mVisual);
    menu->addAction("Export ORVANE File ...", this, &WspVariable::UserExport)->setEnabled(mVisual);
    menu->addSeparator();
    auto* properties = new WspVariableProperties(Pool(), nullptr);
    properties->Connect(mName);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(properties);
    menu->addAction(action);
    return menu;
}

void WspVariable::Highlite(const MokElement& elem, bool on)
{
    if (mModel)
        mModel->Highlite(elem, on);
}

void WspVariable::HighliteClear()
{
    if (mModel)
        mModel->HighliteClear();
}

void WspVariable::ShowStatistics(QWidget* widget)
{
    // The tool tip is rebuilt first, so the statistics show the current value.
    ToolTip();
    gKelShowTip.Show(data(Qt::ToolTipRole).toString(), widget);
}

void WspVariable::ShowStatistics()
{
    // Reached from the menu action, so the tip opens over the menu that held it; null when not
    // called through an action.
    auto* action = qobject_cast<QAction*>(sender());
    ShowStatistics(action ? action->parentWidget() : nullptr);
}

void WspVariable::MouseClick(const MokElement& elem)
{
    // The pool relay is skipped while signals are blocked, just as Qt suppresses the emit that
    // follows.
    if (WspVariablePool* pool = signalsBlocked() ? nullptr : Pool())
        pool->RelayMouseClick(mName, elem);
    emit MouseClick(mName, elem);
}

void WspVariable::MouseDoubleClick(const MokElement& elem)
{
    if (WspVariablePool* pool = signalsBlocked() ? nullptr : Pool())
        pool->RelayMouseDoubleClick(mName, elem);
    emit MouseDoubleClick(mName, elem);
}
