#pragma once

#include "script/scrprogram.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

class QFrame;
class QVBoxLayout;
class ScrOpWidget;
class WspFunctionPool;
class WspVariablePool;

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The editor of the script program: one operation widget a row, top to bottom in program
// order, with a selection, the current position of the run control, the program's context
// menu, reordering by drag and drop and deleting with Backspace or Delete. It owns the
// program and reads and writes it as the project's "Script" section.
//
// The run control executes the operation at the current position as one step, steps while
// the operation there is ready, and runs the whole program from a fresh initialisation.
// Each step runs its operation's worker behind a busy dialog that processes events: while
// it runs, every slot that would start another step or change the program returns at once.
class ScrProgWidget : public QScrollArea {
    Q_OBJECT

public:
    using ProgramState = ::ProgramState;

    ScrProgWidget(WspVariablePool* variables, WspFunctionPool* functions, QWidget* parent = nullptr);

    ScrProgram* Program() const { return mProgram; }
    ScrOpWidget* OpWidget(int row) const;
    ScrOpWidget* OpWidgetAt(const QPoint& pos) const;
    // The row under a point of the list widget; the number of rows below the last one.
    int IndexAt(const QPoint& pos) const;
    int Position() const { return mPosition; }
    // The row of the last drop this editor accepted.
    int DropIndex() const { return mDropIndex; }
    bool Busy() const { return mBusy > 0; }
    virtual void Modified(bool modified);
    bool Modified() const { return mModified; }
    // The widget that holds the operations' frames and the spacer.
    QWidget* ListWidget() const { return mListWidget; }

public slots:
    void Clear();
    void Update();
    int OperationInsert();
    int OperationInsert(int pos, const QString& descr);
    int OperationAppend(const QString& descr);
    int OperationRemove(int pos);
    int OperationMove(int from, int to);
    QSet<int> Selection() const { return mSelection; }
    void SelectNothing();
    void Select(int pos, bool sel);
    void Select(int pos) { Select(pos, true); }
    void DeleteSelection();
    ProgramState State();
    ProgramState Initialize();
    ProgramState Step();
    ProgramState Execute(int pos);
    ProgramState Execute();
    ProgramState Run();
    void Read(orvane::TokenReader& rTr);
    void Write(orvane::TokenWriter& rTw);
    void ChildModified(bool modified);

signals:
    void TextMessage(const QString& message, int time);
    void NotifyModified(bool modified);
    // A step or a run started (true) or ended (false).
    void NotifyBusy(bool busy);

protected slots:
    void ContextMenuAtPoint(const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyGuard;

    void ClearWidgets();
    int InsertOpWidget(int row);
    int RemoveOpWidget(int row);
    // Puts the frame of the row into the list.
    void PlaceRow(int row);
    QFrame* Frame(int row) const;
    // A point of the viewport, where drops arrive, in the list widget's coordinates.
    QPoint ToList(const QPoint& pos) const;
    // The menu of the operation that has the keyboard, else of the current one; it inserts
    // behind that operation.
    void KeyboardMenu();
    // The program's menu for the row at pos; what it inserts goes to insertRow. True when
    // it changed the program.
    bool RunMenu(const QPoint& pos, int row, int insertRow);
    void SetPosition(int pos);
    // Only the operation at the row is selected, and it is the current one.
    void MakeCurrent(int row);
    // With the keyboard in the list, the current operation's frame shows it.
    void MarkCurrent();
    // The keyboard goes into the current operation's first parameter box.
    void EnterCurrent();
    // Tab goes from the list through every operation's controls in program order.
    void OrderTabs();
    void InitializeProgram();
    // True when the operation at the position was executed.
    bool StepProgram();
    void ExecuteAt(int pos);
    // Tells in the status bar why the operation at pos was not run.
    void TellNotRun(int pos);
    // What the status bar says at the end of a run (after "Running script: ").
    QString RunOutcome(int failed, int stopped);

    ScrProgram* mProgram;
    QWidget* mListWidget;
    QVBoxLayout* mListLayout;
    QWidget* mSpacer = nullptr;
    QList<ScrOpWidget*> mOpWidgets;
    QSet<int> mSelection;
    int mPosition = 0;
    int mDragSource = -1;
    QPoint mDragStart;
    int mDropIndex = -1;
    bool mModified = false;
    int mBusy = 0;
    // True while an operation's worker runs; the program state as last asked before.
    bool mExecuting = false;
    // The variables whose changed files the user kept in this step or run: it writes
    // nothing to them.
    QSet<QString> mKeptFiles;
    ProgramState mLastState = ProgramDone;
    bool mUpdatePending = false;
    bool mTabsPending = false;
    // While a rebuild makes the rows: where they are made (Update).
    QWidget* mRowHolder = nullptr;
    // The box that Return went into: it is scrolled to once the list has grown around it.
    QPointer<QWidget> mShowFocus;
};
