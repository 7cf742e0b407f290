#pragma once

#include "mokmodel.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAction;
class QKeyEvent;

// The editor of a model. It offers three lists of actions (file, further edit, view) and
// five single edit actions, in this order: Cut, Copy, Paste, Redo, Undo. Redo and Undo
// walk the bound model's undo stack; Cut, Copy and Paste act on the focused editor inside
// the view.
class MokView : public QWidget {
    Q_OBJECT
public:
    explicit MokView(QWidget* parent = nullptr);
    ~MokView() override;

    // Binds the view to a model (null unbinds); the model is not owned.
    void Model(MokModel* model);
    MokModel* Model() const { return mpModel; }

    const QList<QAction*>& FileActions() const { return mFileActions; }
    const QList<QAction*>& EditActions() const { return mEditActions; }
    const QList<QAction*>& ViewActions() const { return mViewActions; }
    QAction* CutAction() const { return mpCutAction; }
    QAction* CopyAction() const { return mpCopyAction; }
    QAction* PasteAction() const { return mpPasteAction; }
    QAction* RedoAction() const { return mpRedoAction; }
    QAction* UndoAction() const { return mpUndoAction; }
    // Where the user is in the view (its tab, its zoom), for a view that replaces this one.
    virtual QVariant ViewState() const { return QVariant(); }
    virtual void ViewState(const QVariant&) {}
    // The keys of Undo and Redo (Redo has two: Ctrl+Shift+Z and Ctrl+Y).
    static bool IsUndoKey(const QKeyEvent* key);
    static bool IsRedoKey(const QKeyEvent* key);

public slots:
    void Cut();
    void Copy();
    void Paste();
    void Redo();
    void Undo();

protected:
    // Tells the model's listeners why an edit was refused.
    void ReportError(const QString& text);
    // Called after every binding, also with a null model.
    virtual void DoModel() {}
    // Commits what the open editors hold into the model.
    virtual void DoFlush() {}
    // Typing that an editor holds and has not committed is the newest part of the view's
    // one history: Undo and Redo walk it before the model's steps. True when they did.
    virtual bool UndoTyping() { return false; }
    virtual bool RedoTyping() { return false; }
    virtual bool TypingUndoable() const { return false; }
    virtual bool TypingRedoable() const { return false; }
    // Enables and names Undo and Redo after the model's stack and the typing.
    void UpdateUndoActions();

    QList<QAction*> mFileActions;
    QList<QAction*> mEditActions;
    QList<QAction*> mViewActions;

private:
    void ForwardToFocus(const char* slot);

    QPointer<MokModel> mpModel;
    QAction* mpCutAction;
    QAction* mpCopyAction;
    QAction* mpPasteAction;
    QAction* mpRedoAction;
    QAction* mpUndoAction;
};
