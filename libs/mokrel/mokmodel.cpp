/*
 * Keeps a model's core object at one address and routes each user change through Edit. Edit copies
 * the object before and after the change and pushes both copies as a MokEditCommand onto an undo
 * stack limited to 100 steps. Undo and redo assign a stored copy back into the same object through
 * Restore, so lent pointers stay valid; only Reset swaps the object itself, and it clears the
 * history. The modified flag follows the stack's clean index: a save marks the current index
 * clean, and an undo or redo that lands there clears the flag again.
 */
#include "mokmodel.h"

#include "mokstyle.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/type.h"

#include <QCoreApplication>
#include <QThread>
#include <QUndoCommand>
#include <QUndoStack>

// One edit: the content before and after.
class MokEditCommand : public QUndoCommand {
public:
    // The command takes ownership of both copies; the model keeps them alive only through the
    // stack.
    MokEditCommand(MokModel* model, const QString& text, orvane::Type* before, orvane::Type* after,
                   bool structural)
        : QUndoCommand(text), mpModel(model), mpBefore(before), mpAfter(after), mStructural(structural)
    {
    }
    // The stack moves its index after the command: one down for an undo, one up for a redo.
    void undo() override
    {
        // Restore first marks the model modified; AtSaved then clears the flag if the landing
        // index is the saved one. For example, with the stack at index 3 and clean at 2, this undo
        // lands at 2 and the model is unmodified again.
        mpModel->Restore(*mpBefore, mStructural);
        AtSaved(mpModel->mpUndoStack->index() - 1);
    }
    void redo() override
    {
        // The first redo is the push: the change is in place already.
        if (mDone) {
            mpModel->Restore(*mpAfter, mStructural);
            AtSaved(mpModel->mpUndoStack->index() + 1);
        }
        // Without this flag, the push would assign the after copy a second time and emit a second
        // change notification for the same edit.
        mDone = true;
    }

private:
    // Back at the content last saved: the model is no longer modified.
    void AtSaved(int index)
    {
        // Checking mModified keeps a second NotifyModified(false) from being sent when the flag is
        // already clear.
        if (index != mpModel->mpUndoStack->cleanIndex() || !mpModel->mModified)
            return;
        mpModel->mModified = false;
        emit mpModel->NotifyModified(false);
    }

    MokModel* mpModel;
    std::unique_ptr<orvane::Type> mpBefore;
    std::unique_ptr<orvane::Type> mpAfter;
    bool mStructural;
    bool mDone = false;
};

MokModel::MokModel(const QString& type, QObject* parent)
    : QObject(parent), mType(type), mpObject(orvane::NewOrvaneObject(MokStyle::StrFromQStr(type))),
      mpUndoStack(new QUndoStack(this))
{
    mpUndoStack->setUndoLimit(100);
}

MokModel::~MokModel() = default;

void MokModel::InsertOrvaneObject(orvane::Type* object)
{
    // If the model were handed its own object, taking it below would delete the object the model
    // still holds.
    if (!object || object == mpObject.get())
        return;
    std::unique_ptr<orvane::Type> taken(object);
    // An object of another class is copied into a fresh object of the model's own class, name
    // included; the foreign object is deleted when taken leaves scope.
    if (!mpObject->Cast(taken.get())) {
        std::unique_ptr<orvane::Type> own(mpObject->New());
        own->Assign(*taken);
        own->Name(taken->Name());
        taken = std::move(own);
    }
    Reset(std::move(taken));
}

orvane::Type* MokModel::TakeOrvaneObject()
{
    // Flushing first puts the open editors' pending text into the object the caller receives.
    FlushViews();
    orvane::Type* object = mpObject.release();
    // The model keeps an empty object of the same type; Reset clears the history, because its
    // steps would assign old content into this new object.
    Reset(std::unique_ptr<orvane::Type>(object->New()));
    return object;
}

QString MokModel::OrvaneName() const
{
    return MokStyle::QStrFromStr(mpObject->Name());
}

void MokModel::OrvaneName(const QString& name)
{
    // An unchanged name sends no NotifyNameChange; a rename is not an undoable step.
    if (name == OrvaneName())
        return;
    mpObject->Name(MokStyle::StrFromQStr(name));
    emit NotifyNameChange();
}

void MokModel::Assign(const MokModel& other)
{
    if (&other == this)
        return;
    // The other model's pending editor text must be in its object before the copy is made.
    const_cast<MokModel&>(other).FlushViews();
    std::unique_ptr<orvane::Type> copy(mpObject->New());
    copy->Assign(*other.mpObject);
    copy->Name(other.mpObject->Name());
    // Restore assigns into this model's own object, keeping its address, and marks the model
    // modified; the old steps are then dropped.
    Restore(*copy, true);
    mpUndoStack->clear();
}

void MokModel::Clear()
{
    std::unique_ptr<orvane::Type> empty(mpObject->New());
    empty->Name(mpObject->Name());
    Restore(*empty, true);
    mpUndoStack->clear();
    HighliteClear();
}

void MokModel::FlushViews()
{
    // A call from a worker thread returns at once and emits nothing.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    emit FlushRequest();
}

void MokModel::Read(orvane::TokenReader& tr)
{
    std::unique_ptr<orvane::Type> fresh(mpObject->New());
    // The file is read into a fresh object, so a throw leaves the model's object untouched;
    // Replace does not mark a freshly read model as modified.
    fresh->Read(tr);
    Replace(*fresh, true);
    mpUndoStack->clear();
}

void MokModel::Write(orvane::TokenWriter& tw) const
{
    const_cast<MokModel*>(this)->FlushViews();
    mpObject->Write(tw);
}

bool MokModel::Edit(const QString& text, const std::function<void(orvane::Type&)>& change, bool structural)
{
    // The change may throw after altering part of the object; this copy is what puts it back.
    std::unique_ptr<orvane::Type> before(mpObject->Copy());
    try {
        change(*mpObject);
    } catch (const orvane::Exception& e) {
        Replace(*before, structural);
        QString message = MokStyle::QStrFromStr(e.Message());
        // Several editors may be open: the message says which object refused.
        if (!OrvaneName().isEmpty())
            message += tr(" in %1").arg(OrvaneName());
        emit ErrorMessage(message);
        return false;
    }
    // Pushing calls redo once, which the command skips, so the change made above is not applied
    // twice.
    mpUndoStack->push(new MokEditCommand(this, text, before.release(), mpObject->Copy(), structural));
    Modified(true);
    emit NotifyObjectChanged(structural);
    // A status text tells of the last edit (this one, an undo, a redo): the reason of an
    // earlier refusal goes.
    emit StatusMessage(QString());
    return true;
}

MokView* MokModel::NewView(QWidget*)
{
    return nullptr;
}

static void CheckFileName(const char* whoami, const QString& fileName)
{
    if (fileName.isEmpty())
        throw orvane::Exception(whoami, "no file name given", 2);
}

void MokModel::ExportFile(const QString& fileName)
{
    CheckFileName("MokModel::ExportFile", fileName);
    FlushViews();
    mpObject->Write(MokStyle::LfnFromQStr(fileName));
    emit StatusMessage(tr("Exported to %1").arg(fileName));
}

void MokModel::ImportFile(const QString& fileName)
{
    CheckFileName("MokModel::ImportFile", fileName);
    std::unique_ptr<orvane::Type> fresh(mpObject->New());
    fresh->Read(MokStyle::LfnFromQStr(fileName));
    // The imported content replaces the object's content while its current name is kept.
    Edit(tr("Import"), [&fresh](orvane::Type& object) {
        std::string name = object.Name();
        object.Assign(*fresh);
        object.Name(name);
    });
    emit StatusMessage(tr("Imported from %1").arg(fileName));
}

void MokModel::Modified(bool modified)
{
    // Unmodified means saved: an undo back to here makes the model unmodified again.
    if (!modified)
        mpUndoStack->setClean();
    if (modified == mModified)
        return;
    mModified = modified;
    emit NotifyModified(modified);
}

void MokModel::Highlite(const MokElement& elem, bool on)
{
    // Only an insert or removal that alters the set notifies the views.
    bool changed = on ? !mHighlites.contains(elem) : mHighlites.contains(elem);
    if (!changed)
        return;
    if (on)
        mHighlites.insert(elem);
    else
        mHighlites.remove(elem);
    emit NotifyHighliteChanged();
}

void MokModel::HighliteClear()
{
    if (mHighlites.isEmpty())
        return;
    mHighlites.clear();
    emit NotifyHighliteChanged();
}

void MokModel::Replace(const orvane::Type& src, bool structural)
{
    mpObject->Assign(src);
    mpObject->Name(src.Name());
    emit NotifyObjectChanged(structural);
}

void MokModel::Restore(const orvane::Type& src, bool structural)
{
    Replace(src, structural);
    Modified(true);
    // An empty status clears the reason of an earlier refusal, as Edit does.
    emit StatusMessage(QString());
}

void MokModel::Reset(std::unique_ptr<orvane::Type> object)
{
    // The object changes address only here: pointers lent earlier no longer point at the model's
    // object.
    mpObject = std::move(object);
    mpUndoStack->clear();
    emit NotifyObjectChanged(true);
}
