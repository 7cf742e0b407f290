#pragma once

#include "mokelement.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QUndoStack;
class MokView;

namespace orvane {
class TokenReader;
class TokenWriter;
class Type;
} // namespace orvane

// A visual model that keeps one core object of a registered type.
//
// The object lives as long as the model and keeps its address: edits, undo and redo
// assign into it, so that whoever was lent the object (OrvaneObject) may keep the pointer
// until the object is handed over (TakeOrvaneObject) or replaced (InsertOrvaneObject).
// Every change of the object through the user interface goes through Edit, which records
// the content before and after as one step of the model's undo stack; the copies are cheap
// for the core's sets, which share their data until one of them changes.
//
// Views listen to NotifyObjectChanged (structural when elements were added or removed,
// so that views which lay out the object know when to do so), NotifyHighliteChanged and
// FlushRequest (commit what their open editors hold).
class MokModel : public QObject {
    Q_OBJECT
public:
    // type: the registered type name of the object. Throws orvane::Exception for an
    // unknown type.
    explicit MokModel(const QString& type, QObject* parent = nullptr);
    ~MokModel() override;

    // Lends the object; never null.
    orvane::Type* OrvaneObject() const { return mpObject.get(); }
    // Takes the object over; an object of another class is assigned and deleted.
    void InsertOrvaneObject(orvane::Type* object);
    // Hands the object over to the caller and keeps an empty one of the same type.
    orvane::Type* TakeOrvaneObject();
    const QString& OrvaneType() const { return mType; }
    QString OrvaneName() const;
    void OrvaneName(const QString& name);
    // Takes the content of another model (its object, as far as the classes allow).
    void Assign(const MokModel& other);
    void Clear();
    // Commits the pending edits of the open editors into the object; GUI thread only, a
    // call from another thread does nothing.
    void FlushViews();
    // The object's own section.
    virtual void Read(orvane::TokenReader& tr);
    virtual void Write(orvane::TokenWriter& tw) const;

    bool Modified() const { return mModified; }
    QUndoStack* UndoStack() const { return mpUndoStack; }
    const QSet<MokElement>& Highlites() const { return mHighlites; }

    // Applies change to the object as one undoable step named text. An exception of the
    // core restores the object and is reported by ErrorMessage; the result tells whether
    // the change was taken.
    bool Edit(const QString& text, const std::function<void(orvane::Type&)>& change, bool structural = true);

    // A new editor view bound to this model (caller owns); null for a model without one.
    virtual MokView* NewView(QWidget* parent = nullptr);
    // Both throw orvane::Exception, also for an empty file name. A failed import leaves
    // the object as it was; a successful one is an undoable step and keeps the name.
    virtual void ExportFile(const QString& fileName);
    virtual void ImportFile(const QString& fileName);
    virtual void Modified(bool modified);
    virtual void Highlite(const MokElement& elem, bool on = true);
    virtual void HighliteClear();

signals:
    void MouseClick(const MokElement& elem);
    void MouseDoubleClick(const MokElement& elem);
    void NotifyModified(bool modified);
    void StatusMessage(const QString& text);
    void ErrorMessage(const QString& text);
    void NotifySignatureChange();
    void NotifyNameChange();

    void NotifyObjectChanged(bool structural);
    void NotifyHighliteChanged();
    void FlushRequest();

private:
    friend class MokEditCommand;
    // Replaces the content by src keeping the object's address; the name travels too.
    void Replace(const orvane::Type& src, bool structural);
    // The same, as a change of the user's: the model becomes modified.
    void Restore(const orvane::Type& src, bool structural);
    void Reset(std::unique_ptr<orvane::Type> object);

    QString mType;
    std::unique_ptr<orvane::Type> mpObject;
    QUndoStack* mpUndoStack;
    QSet<MokElement> mHighlites;
    bool mModified = false;
};
