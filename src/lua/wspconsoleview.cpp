/*
 * Builds the console view's Edit-menu actions and wires them to the console widget of the item it
 * is given. The constructor creates every action once; SetItem cuts the triggered connections of
 * the wired actions and connects them anew to the current console's widget, and EditActions lays
 * them out in menu order with separators. Undo and Redo are created disabled and SetItem does not
 * connect them.
 */
#include "lua/wspconsoleview.h"

#include "lua/wspconsole.h"

#include "mokrel/mokconsolewidget.h"

#include <QAction>

WspConsoleView::WspConsoleView(WspPool* pool, QWidget* parent) : WspItemView(pool, parent)
{
    mUndoAction = NewAction(tr("&Undo"), QT_TR_NOOP("Ctrl+Z"));
    mUndoAction->setEnabled(false);
    mRedoAction = NewAction(tr("&Redo"), QT_TR_NOOP("Ctrl+Y"));
    mRedoAction->setEnabled(false);
    mCutAction = NewAction(tr("Cu&t"), QT_TR_NOOP("Ctrl+X"));
    mCopyAction = NewAction(tr("&Copy"), QT_TR_NOOP("Ctrl+C"));
    mPasteAction = NewAction(tr("&Paste"), QT_TR_NOOP("Ctrl+V"));
    // Paste reacts only while focus is in the action's parent widget or its children, so Ctrl+V
    // elsewhere is not taken by this action.
    mPasteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    mClearAction = NewAction(tr("C&lear"));
    mResetAction = NewAction(tr("Reset &Inerpreter"));
    mFindAction = NewAction(tr("&Find"), QT_TR_NOOP("Ctrl+F"));
    mFindAgainAction = NewAction(tr("Find &Again"), QT_TR_NOOP("Ctrl+G"));
    for (QAction*& separator : mSeparators) {
        separator = new QAction(this);
        separator->setSeparator(true);
    }
}

QAction* WspConsoleView::NewAction(const QString& text, const char* shortcut)
{
    auto* action = new QAction(text, this);
    // The shortcut text is translated like the menu text, so a translation can change the key;
    // QT_TR_NOOP at the call sites only marks it for extraction.
    if (shortcut)
        action->setShortcut(QKeySequence(tr(shortcut)));
    return action;
}

WspItem* WspConsoleView::Item() const
{
    return mConsole;
}

void WspConsoleView::SetItem(WspItem* item)
{
    WspItemView::SetItem(item);
    const QList<QAction*> wired = {mCopyAction, mCutAction, mPasteAction, mClearAction,
                                   mFindAction, mFindAgainAction, mResetAction};
    // Drops every triggered connection of these actions, so switching items never leaves an action
    // firing on the previous console's widget.
    for (QAction* action : wired)
        disconnect(action, &QAction::triggered, nullptr, nullptr);
    mConsole = qobject_cast<WspConsole*>(item);
    // A non-console item leaves the wired actions connected to nothing.
    if (!mConsole)
        return;
    MokConsoleWidget* widget = mConsole->ConsoleWidget();
    connect(mCopyAction, &QAction::triggered, widget, &MokConsoleWidget::Copy);
    connect(mCutAction, &QAction::triggered, widget, &MokConsoleWidget::Cut);
    connect(mPasteAction, &QAction::triggered, widget, &MokConsoleWidget::Paste);
    connect(mClearAction, &QAction::triggered, widget, &MokConsoleWidget::Clear);
    connect(mFindAction, &QAction::triggered, widget, &MokConsoleWidget::FindDialog);
    connect(mFindAgainAction, &QAction::triggered, widget, &MokConsoleWidget::FindAgain);
    // Reset goes through the view, which checks mConsole at trigger time before calling LuaReset.
    connect(mResetAction, &QAction::triggered, this, &WspConsoleView::Reset);
}

QList<QAction*> WspConsoleView::EditActions() const
{
    // The three separators split undo and redo, the clipboard actions, and clear with find from
    // the interpreter reset.
    return {mUndoAction, mRedoAction, mSeparators[0], mCutAction, mCopyAction, mPasteAction,
            mSeparators[1], mClearAction, mFindAction, mFindAgainAction, mSeparators[2], mResetAction};
}

void WspConsoleView::Reset()
{
    if (mConsole)
        mConsole->LuaReset();
}
