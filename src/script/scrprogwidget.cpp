#include "scrprogwidget.h"
#include "scropwidget.h"

#include "script/screxecute.h"
#include "script/scroperation.h"
#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokcontextmenukey.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kDragText = QStringLiteral("DragScrOperation");
const QString kNewLuaExtension = QStringLiteral("New Lua Extension");

void ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A drag of an operation of this editor: nothing else may move one.
bool IsOperationDrag(const QMimeData* data)
{
    return data && data->hasFormat(QStringLiteral("text/plain")) && data->text() == kDragText;
}

// What a step did, as the status bar tells it: a word and, where there is one, the reason.
struct StepOutcome {
    QString mWord;
    QString mReason;

    // How long the status bar shows it: a plain "done" for a while, anything to read (a
    // failure, an empty result) until the next message, the next step's at the latest.
    int Time() const { return mWord == QLatin1String("done") && mReason.isEmpty() ? 5000 : 0; }
};

// executed: the step was started on the operation (not skipped as not ready).
StepOutcome OutcomeOf(ScrOperation* operation, bool executed)
{
    static const QString notRun = QStringLiteral("code not run: ");
    const ScrOperation::OperationState state = operation->State();
    const QString message = operation->StateMessage();
    if (state == ScrOperation::Done) {
        // An empty result (a supervisor that came out empty) shows as an empty window:
        // the status says it is so.
        const QStringList empty = operation->EmptyResults();
        if (empty.isEmpty())
            return {QStringLiteral("done"), QString()};
        return {QStringLiteral("done"), QStringLiteral("%1 %2 empty (no states)")
                                            .arg(empty.join(QStringLiteral(", ")),
                                                 empty.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))};
    }
    if (state == ScrOperation::Error && message.startsWith(notRun))
        return {QStringLiteral("code not run"), message.mid(notRun.size())};
    if (!executed)
        return {QStringLiteral("not run"), message};
    if (state == ScrOperation::Error && operation->Cancelled())
        return {QStringLiteral("cancelled"), QString()};
    return {QStringLiteral("failed"), operation->StateReason()};
}

// The number of the operation at a row, as the console's progress and the operations'
// names count: from 1.
int Number(int row)
{
    return row + 1;
}

// "1: Buffer: failed: <reason>."
QString StepText(int pos, const QString& function, const StepOutcome& outcome)
{
    QString text = QStringLiteral("%1: %2: %3").arg(Number(pos)).arg(function, outcome.mWord);
    if (!outcome.mReason.isEmpty())
        text += QStringLiteral(": ") + outcome.mReason;
    return text + QLatin1Char('.');
}

// The widget that Tab goes to from widget, if it is the next one in the chain that takes
// the keyboard by Tab, apart from widget's own parts (the edit of a combo box) other than
// those within rows (the controls of the operations, for the list). Hidden widgets (rows
// of the last rebuild, until they are deleted) are passed over, as Tab does.
QWidget* NextTabStop(QWidget* widget, const QWidget* rows = nullptr)
{
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible()
            && (!widget->isAncestorOf(next) || (rows && rows->isAncestorOf(next))))
            return next;
    return nullptr;
}

// The frame of one operation, or the place behind the last; the current one, while the
// keyboard is in the list, is drawn in the highlight colour.
class OperationFrame : public QFrame {
public:
    using QFrame::QFrame;

    void Current(bool current)
    {
        if (current == mCurrent)
            return;
        mCurrent = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!mCurrent)
            return;
        QPainter painter(this);
        const qreal width = lineWidth();
        painter.setPen(QPen(palette().color(QPalette::Highlight), width));
        painter.drawRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }

private:
    bool mCurrent = false;
};

} // namespace

// Marks the editor busy for its lifetime; the outermost guard announces the state, makes up
// for a rebuild that was asked for meanwhile and gives the keyboard back where it was: the
// busy box of a step took the window away, and the controls were disabled meanwhile.
class ScrProgWidget::BusyGuard {
public:
    explicit BusyGuard(ScrProgWidget* widget) : mWidget(widget)
    {
        if (mWidget->mBusy++ > 0)
            return;
        mFocus = QApplication::focusWidget();
        mHadFocus = mFocus && mFocus->window() == mWidget->window();
        emit mWidget->NotifyBusy(true);
    }
    ~BusyGuard()
    {
        if (--mWidget->mBusy > 0)
            return;
        emit mWidget->NotifyBusy(false);
        if (mWidget->mUpdatePending)
            mWidget->Update();
        QWidget* window = mWidget->window();
        const QWidget* active = QApplication::activeWindow();
        if (!mHadFocus || (active && active != window) || !window->isVisible())
            return;
        // A control that a rebuild took away leaves the keyboard in the list.
        QWidget* focus = mFocus && mFocus->isVisible() && mFocus->window() == window ? mFocus.data() : mWidget;
        if (focus == mWidget && !mWidget->isVisible())
            return;
        window->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    ScrProgWidget* mWidget;
    QPointer<QWidget> mFocus;
    bool mHadFocus = false;
};

ScrProgWidget::ScrProgWidget(WspVariablePool* variables, WspFunctionPool* functions, QWidget* parent)
    : QScrollArea(parent)
{
    mProgram = new ScrProgram(variables, functions, this);
    connect(mProgram, &WspPool::NotifyProperties, this, &ScrProgWidget::Update);
    // Operations of a function erased from an operation's menu go once the menu is gone,
    // after ContextMenuAtPoint stopped watching: the erase itself counts as the edit.
    connect(mProgram, &ScrProgram::NotifyAnyChange, this, [this] { Modified(true); });
    mListWidget = new QWidget;
    setMinimumWidth(200);
    mListLayout = new QVBoxLayout(mListWidget);
    mListLayout->setContentsMargins(0, 0, 0, 0);
    mListLayout->setSpacing(0);
    ClearWidgets();
    setWidget(mListWidget);
    mListWidget->installEventFilter(this);
    setWidgetResizable(true);
    mListWidget->setAutoFillBackground(true);
    // A scroll area takes drops through its viewport, in the viewport's coordinates.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mListWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mListWidget, &QWidget::customContextMenuRequested, this, &ScrProgWidget::ContextMenuAtPoint);
}

QFrame* ScrProgWidget::Frame(int row) const
{
    ScrOpWidget* widget = OpWidget(row);
    return widget ? qobject_cast<QFrame*>(widget->parentWidget()) : nullptr;
}

ScrOpWidget* ScrProgWidget::OpWidget(int row) const
{
    if (row < 0 || row >= mOpWidgets.size() || row >= mProgram->Size())
        return nullptr;
    return mOpWidgets.at(row);
}

ScrOpWidget* ScrProgWidget::OpWidgetAt(const QPoint& pos) const
{
    return OpWidget(IndexAt(pos));
}

int ScrProgWidget::IndexAt(const QPoint& pos) const
{
    if (!mListWidget->rect().contains(pos))
        return -1;
    for (int row = 0; row < mOpWidgets.size(); ++row)
        if (QFrame* frame = Frame(row); frame && frame->geometry().contains(pos))
            return row;
    if (mSpacer->geometry().contains(pos))
        return mOpWidgets.size();
    return -1;
}

QPoint ScrProgWidget::ToList(const QPoint& pos) const
{
    return mListWidget->mapFromGlobal(viewport()->mapToGlobal(pos));
}

// The widgets go by deleteLater: a rebuild may be asked for by a signal of one of them.
void ScrProgWidget::ClearWidgets()
{
    while (QLayoutItem* item = mListLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The place behind the last operation: it shows the keyboard when no operation is
    // current (an empty program), where the menu inserts.
    auto* spacer = new OperationFrame(mListWidget);
    spacer->setLineWidth(2);
    mSpacer = spacer;
    mSpacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    mListLayout->addWidget(mSpacer);
    mOpWidgets.clear();
    mSelection.clear();
    SetPosition(0);
}

int ScrProgWidget::InsertOpWidget(int row)
{
    ScrOperation* operation = mProgram->At(row);
    if (!operation)
        return 1;
    auto* frame = new OperationFrame(mRowHolder ? mRowHolder : mListWidget);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    // A row is as high as its operation at the list's width: its parameters wrap, so its
    // size hint is its height at the narrowest width, and a fixed height would make the
    // list at least as long as all rows at that width. It never grows beyond that: the
    // wrapping line asks for height, and rows that took a share of the free space would be
    // mostly blank and move when another one opens. The spacer takes the rest.
    frame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* widget = new ScrOpWidget(frame);
    widget->Operation(operation);
    layout->addWidget(widget);
    connect(widget, &ScrOpWidget::NotifyModified, this, &ScrProgWidget::ChildModified);
    connect(widget, &ScrOpWidget::TextMessage, this, &ScrProgWidget::TextMessage);
    connect(widget, &ScrOpWidget::NotifyTabControls, this, &ScrProgWidget::OrderTabs);
    mOpWidgets.insert(row, widget);
    if (!mRowHolder)
        PlaceRow(row);
    return 0;
}

void ScrProgWidget::PlaceRow(int row)
{
    QFrame* frame = Frame(row);
    mListLayout->insertWidget(row, frame);
    // In a shown list: shown now, complete, rather than by the layout once the rebuild has
    // returned. A hidden list (another tab, a window not shown yet) shows it with itself;
    // showing it now would only lay it out before anything can see it.
    if (mListWidget->isVisible())
        frame->show();
}

int ScrProgWidget::RemoveOpWidget(int row)
{
    QFrame* frame = Frame(row);
    if (!frame)
        return 1;
    delete mListLayout->takeAt(mListLayout->indexOf(frame));
    frame->hide();
    frame->deleteLater();
    mOpWidgets.removeAt(row);
    return 0;
}

// Binding a widget initialises its operation: while a step runs, the rebuild waits for
// the step's end.
void ScrProgWidget::Update()
{
    if (Busy()) {
        mUpdatePending = true;
        return;
    }
    mUpdatePending = false;
    // Each row shown would lay out every row again: the list is laid out once, when all
    // rows are there.
    mListLayout->setEnabled(false);
    ClearWidgets();
    // A new widget comes last in the window's Tab chain, and each move in the chain costs a
    // walk of the whole chain. The rows are made in a holder, which holds them in order at
    // the end of the chain; moved behind the list, with its focus proxy inside, it takes
    // all it holds along; taken into the list, within the window, they keep their place.
    {
        QWidget holder(mListWidget);
        holder.setFocusPolicy(Qt::TabFocus);
        mRowHolder = &holder;
        for (int row = 0; row < mProgram->Size(); ++row)
            InsertOpWidget(row);
        mRowHolder = nullptr;
        if (!mOpWidgets.isEmpty() && !mOpWidgets.first()->TabControls().isEmpty())
            holder.setFocusProxy(mOpWidgets.first()->TabControls().first());
        setTabOrder(this, &holder);
        holder.setFocusProxy(nullptr);
        for (int row = 0; row < mOpWidgets.size(); ++row)
            PlaceRow(row);
    }
    OrderTabs();
    MarkCurrent();
    mListLayout->setEnabled(true);
    // A hidden list is laid out when it shows.
    if (mListWidget->isVisible())
        mListLayout->activate();
}

void ScrProgWidget::Clear()
{
    if (Busy())
        return;
    ClearWidgets();
    mProgram->Clear();
}

void ScrProgWidget::Select(int pos, bool sel)
{
    ScrOpWidget* widget = OpWidget(pos);
    if (!widget)
        return;
    if (sel) {
        mSelection.insert(pos);
        widget->Selected(true);
        ensureWidgetVisible(widget, 50, 50);
    } else {
        mSelection.remove(pos);
        widget->Selected(false);
    }
}

void ScrProgWidget::SelectNothing()
{
    const QSet<int> selection = mSelection;
    for (int row : selection)
        Select(row, false);
}

void ScrProgWidget::DeleteSelection()
{
    if (Busy())
        return;
    QList<int> rows = mSelection.values();
    std::sort(rows.begin(), rows.end());
    for (int i = rows.size() - 1; i >= 0; --i)
        OperationRemove(rows.at(i));
    Modified(true);
}

int ScrProgWidget::OperationRemove(int pos)
{
    if (Busy() || !mProgram->At(pos))
        return 1;
    SelectNothing();
    mProgram->RemoveAt(pos);
    return 0;
}

int ScrProgWidget::OperationInsert(int pos, const QString& descr)
{
    if (Busy())
        return 1;
    QString function = descr;
    if (function == kNewLuaExtension) {
        WspFunctionPool* functions = mProgram->FunctionPool();
        if (functions->Append() < 0)
            return 1;
        function = functions->At(functions->Size() - 1)->Name();
    }
    pos = qMax(0, qMin(pos, mProgram->Size()));
    const int row = mProgram->Insert(pos);
    if (row < 0)
        return 1;
    mProgram->At(row)->FunctionDefinition(function);
    SelectNothing();
    Select(row, true);
    Modified(true);
    return 0;
}

int ScrProgWidget::OperationAppend(const QString& descr)
{
    return OperationInsert(mProgram->Size(), descr);
}

int ScrProgWidget::OperationInsert()
{
    if (!sender())
        return 1;
    return OperationInsert(mPosition, sender()->property("Function").toString());
}

int ScrProgWidget::OperationMove(int from, int to)
{
    if (Busy())
        return 1;
    SelectNothing();
    if (!mProgram->Move(from, to))
        return 1;
    Update();
    SelectNothing();
    Select(to, true);
    Modified(true);
    return 0;
}

// Inserts and deletes from the menu change the program: they count as edits, so that
// closing the project asks before losing them.
void ScrProgWidget::ContextMenuAtPoint(const QPoint& pos)
{
    const int row = IndexAt(pos);
    RunMenu(pos, row, row);
}

// The operation inserted, or the one that took a deleted one's row, is the current one.
bool ScrProgWidget::RunMenu(const QPoint& pos, int row, int insertRow)
{
    if (Busy())
        return false;
    bool changed = false;
    const int before = mProgram->Size();
    const QMetaObject::Connection watch =
        connect(mProgram, &WspPool::NotifyProperties, this, [&changed] { changed = true; });
    mProgram->RunContextMenu(mListWidget->mapToGlobal(pos), row, insertRow);
    disconnect(watch);
    if (!changed)
        return false;
    Modified(true);
    const int size = mProgram->Size();
    if (size > before)
        MakeCurrent(qBound(0, insertRow, size - 1));
    else if (size < before)
        MakeCurrent(qMin(row, size - 1));
    return true;
}

void ScrProgWidget::KeyboardMenu()
{
    int row = mPosition;
    for (int r = 0; r < mOpWidgets.size(); ++r)
        if (mOpWidgets.at(r)->isAncestorOf(QApplication::focusWidget()))
            row = r;
    const QFrame* frame = Frame(row);
    const QRect rect = frame ? frame->geometry() : mSpacer->geometry();
    const QPoint point(rect.left() + 8, rect.top() + qMin(rect.height() / 2, 12));
    // The rebuild took the control that had the keyboard: it goes on from the list, at the
    // new current operation.
    if (RunMenu(point, row, frame ? row + 1 : mProgram->Size()))
        setFocus(Qt::OtherFocusReason);
}

void ScrProgWidget::SetPosition(int pos)
{
    mPosition = pos;
    MarkCurrent();
}

void ScrProgWidget::MakeCurrent(int row)
{
    if (!OpWidget(row))
        return;
    SelectNothing();
    SetPosition(row);
    Select(row, true);
}

void ScrProgWidget::MarkCurrent()
{
    const bool keyboard = hasFocus();
    for (int row = 0; row < mOpWidgets.size(); ++row)
        if (auto* frame = static_cast<OperationFrame*>(Frame(row)))
            frame->Current(keyboard && row == mPosition);
    static_cast<OperationFrame*>(mSpacer)->Current(keyboard && !Frame(mPosition));
}

// The controls of an operation are made when its view changes, after all others: their
// place in the chain is given here.
void ScrProgWidget::OrderTabs()
{
    // Each move walks the whole window's chain: a hidden list (another tab, a project being
    // read) is put in order once it shows.
    mTabsPending = !isVisible();
    if (mTabsPending)
        return;
    QWidget* previous = this;
    for (ScrOpWidget* widget : qAsConst(mOpWidgets))
        for (QWidget* control : widget->TabControls()) {
            // Moving a widget in the chain costs a walk of the whole window's chain.
            if (NextTabStop(previous, previous == this ? mListWidget : nullptr) != control)
                setTabOrder(previous, control);
            previous = control;
        }
}

void ScrProgWidget::EnterCurrent()
{
    ScrOpWidget* widget = OpWidget(mPosition);
    if (!widget || !widget->EnterParameters())
        return;
    // The boxes just shown have their place once the list has grown around them.
    mShowFocus = QApplication::focusWidget();
    ensureWidgetVisible(mShowFocus);
}

bool ScrProgWidget::eventFilter(QObject* watched, QEvent* event)
{
    const bool laidOut = event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize;
    if (watched == mListWidget && laidOut && mShowFocus)
        // After the list has placed its rows.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (mShowFocus && mShowFocus->hasFocus())
                    ensureWidgetVisible(mShowFocus);
            },
            Qt::QueuedConnection);
    return QScrollArea::eventFilter(watched, event);
}

void ScrProgWidget::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (mTabsPending)
        OrderTabs();
}

void ScrProgWidget::focusInEvent(QFocusEvent* event)
{
    QScrollArea::focusInEvent(event);
    MarkCurrent();
    if (QWidget* frame = Frame(mPosition))
        ensureWidgetVisible(frame, 0, 0);
}

void ScrProgWidget::focusOutEvent(QFocusEvent* event)
{
    QScrollArea::focusOutEvent(event);
    MarkCurrent();
}

void ScrProgWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = mListWidget->mapFromGlobal(event->globalPos());
    const int row = IndexAt(pos);
    ScrOpWidget* widget = OpWidget(row);
    if (!widget) {
        SetPosition(-1);
        SelectNothing();
    } else if (event->button() == Qt::LeftButton) {
        SetPosition(row);
        mDragSource = row;
        mDragStart = pos;
        if (event->modifiers() == Qt::NoModifier) {
            SelectNothing();
            Select(row, true);
        } else if (event->modifiers() == Qt::ControlModifier) {
            Select(row, !widget->Selected());
        }
    }
    // Handled here: passed on, the press would come back through the viewport's parent
    // and toggle a Ctrl-clicked row twice.
    event->accept();
}

void ScrProgWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = mListWidget->mapFromGlobal(event->globalPos());
    if (!(event->buttons() & Qt::LeftButton) || Busy())
        return;
    if ((pos - mDragStart).manhattanLength() <= QApplication::startDragDistance())
        return;
    ScrOpWidget* widget = OpWidget(mDragSource);
    if (!widget || !widget->Operation())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(kDragText);
    drag->setMimeData(data);
    drag->setPixmap(widget->grab().scaledToWidth(100, Qt::FastTransformation));
    // Only a drop that this editor accepted says where to.
    mDropIndex = -1;
    const int source = mDragSource;
    if (drag->exec(Qt::MoveAction) == Qt::MoveAction && mDropIndex >= 0)
        OperationMove(source, mDropIndex);
}

// Up, Down, Home and End move the current operation while the list has the keyboard, and
// Return goes into its boxes; in an operation's box they are the box's.
void ScrProgWidget::keyPressEvent(QKeyEvent* event)
{
    const int last = mProgram->Size() - 1;
    const bool moves = hasFocus() && (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        DeleteSelection();
    else if (MokIsContextMenuKey(event))
        KeyboardMenu();
    else if (moves && event->key() == Qt::Key_Up)
        MakeCurrent(mPosition < 0 ? last : qMax(0, mPosition - 1));
    else if (moves && event->key() == Qt::Key_Down)
        MakeCurrent(mPosition < 0 ? 0 : qMin(last, mPosition + 1));
    else if (moves && event->key() == Qt::Key_Home)
        MakeCurrent(0);
    else if (moves && event->key() == Qt::Key_End)
        MakeCurrent(last);
    else if (moves && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        EnterCurrent();
    else
        QWidget::keyPressEvent(event);
}

void ScrProgWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsOperationDrag(event->mimeData()))
        event->acceptProposedAction();
}

void ScrProgWidget::dropEvent(QDropEvent* event)
{
    if (!IsOperationDrag(event->mimeData()))
        return;
    if (event->proposedAction() != Qt::MoveAction && event->proposedAction() != Qt::CopyAction)
        return;
    event->acceptProposedAction();
    const int row = IndexAt(ToList(event->pos()));
    mDropIndex = qMax(0, qMin(row, mProgram->Size() - 1));
}

void ScrProgWidget::Modified(bool modified)
{
    if (modified && !mModified) {
        mModified = true;
        emit NotifyModified(true);
    } else if (!modified && mModified) {
        for (ScrOpWidget* widget : qAsConst(mOpWidgets))
            widget->Modified(false);
        mModified = false;
        emit NotifyModified(false);
    }
}

void ScrProgWidget::ChildModified(bool modified)
{
    if (modified)
        Modified(true);
}

// A project cannot be read into a program that is running a step: the load fails.
void ScrProgWidget::Read(orvane::TokenReader& rTr)
{
    if (Busy())
        throw orvane::Exception("ScrProgWidget::Read()", "a script step is running");
    mProgram->Read(rTr);
    Update();
    Modified(false);
}

void ScrProgWidget::Write(orvane::TokenWriter& rTw)
{
    mProgram->Write(rTw);
    Modified(false);
}

// While a step runs, the state asks no operation: the worker is changing one.
ScrProgWidget::ProgramState ScrProgWidget::State()
{
    if (!mExecuting)
        mLastState = mProgram->State();
    return mLastState;
}

ScrProgWidget::ProgramState ScrProgWidget::Initialize()
{
    if (Busy())
        return State();
    BusyGuard busy(this);
    InitializeProgram();
    return State();
}

void ScrProgWidget::InitializeProgram()
{
    SetPosition(0);
    SelectNothing();
    Select(0, true);
    mProgram->Initialize();
}

ScrProgWidget::ProgramState ScrProgWidget::Execute(int pos)
{
    if (Busy())
        return State();
    BusyGuard busy(this);
    mKeptFiles.clear();
    ExecuteAt(pos);
    return State();
}

void ScrProgWidget::ExecuteAt(int pos)
{
    ScrOperation* operation = mProgram->At(pos);
    if (!operation)
        return;
    MokStyle::OrvaneBreakClr();
    mProgram->SaveSources(mKeptFiles);
    operation->KeepFiles(mKeptFiles);
    SelectNothing();
    Select(pos, true);
    ProcessEvents();
    const QString function = operation->FunctionName();
    orvane::Progress(MokStyle::StrFromQStr(
        QStringLiteral("Executing step %1/%2  %3").arg(Number(pos)).arg(mProgram->Size()).arg(function)));
    emit TextMessage(QStringLiteral("%1: %2 ...").arg(Number(pos)).arg(function), 0);
    ProcessEvents();
    ScrExecute execute(operation);
    mExecuting = true;
    execute.Execute();
    mExecuting = false;
    operation->KeepFiles({});
    const StepOutcome outcome = OutcomeOf(operation, true);
    emit TextMessage(StepText(pos, function, outcome), outcome.Time());
    ProcessEvents();
}

void ScrProgWidget::TellNotRun(int pos)
{
    if (ScrOperation* operation = mProgram->At(pos)) {
        const StepOutcome outcome = OutcomeOf(operation, false);
        emit TextMessage(StepText(pos, operation->FunctionName(), outcome), outcome.Time());
    } else {
        emit TextMessage(QStringLiteral("Step: no operation at the current position: Init. starts the script again "
                                        "from the first."),
                         0);
    }
}

ScrProgWidget::ProgramState ScrProgWidget::Step()
{
    if (Busy())
        return State();
    BusyGuard busy(this);
    mKeptFiles.clear();
    if (!StepProgram())
        TellNotRun(mPosition);
    return State();
}

bool ScrProgWidget::StepProgram()
{
    ScrOperation* operation = mProgram->At(mPosition);
    if (!operation || operation->State() != ScrOperation::Ready)
        return false;
    ExecuteAt(mPosition);
    SelectNothing();
    SetPosition(mProgram->NextPosition(mPosition));
    Select(mPosition, true);
    return true;
}

ScrProgWidget::ProgramState ScrProgWidget::Execute()
{
    if (Busy())
        return State();
    BusyGuard busy(this);
    mKeptFiles.clear();
    if (!mProgram->At(mPosition))
        TellNotRun(mPosition);
    ExecuteAt(mPosition);
    if (ScrOperation* operation = mProgram->At(mPosition)) {
        const ScrOperation::OperationState state = operation->State();
        SelectNothing();
        if (state == ScrOperation::Done)
            SetPosition(mProgram->NextPosition(mPosition));
    } else {
        SelectNothing();
    }
    Select(mPosition, true);
    return State();
}

ScrProgWidget::ProgramState ScrProgWidget::Run()
{
    if (Busy())
        return State();
    BusyGuard busy(this);
    emit TextMessage(QStringLiteral("Running script ..."), 0);
    // A break left from an earlier cancel must not end this run before it starts.
    MokStyle::OrvaneBreakClr();
    orvane::Progress("Run program");
    mKeptFiles.clear();
    mProgram->SaveSources(mKeptFiles);
    InitializeProgram();
    ProcessEvents();
    // The row of the step that failed, or of the operation the run could not step past.
    int failed = -1;
    int stopped = -1;
    for (;;) {
        const int position = mPosition;
        if (!StepProgram()) {
            stopped = position;
            break;
        }
        if (mProgram->At(position)->State() != ScrOperation::Done) {
            failed = position;
            break;
        }
        const ProgramState state = State();
        if (state == ProgramError || state == ProgramDone || mPosition == -1)
            break;
    }
    mProgram->SaveResults(mKeptFiles);
    const QString outcome = RunOutcome(failed, stopped);
    emit TextMessage(QStringLiteral("Running script: ") + outcome, outcome == QLatin1String("done.") ? 5000 : 0);
    SelectNothing();
    return State();
}

// "done." only when every operation ran; else how many did, and what stopped the run, at
// which operation: the step that failed, an operation in error (a run stops once the
// program is in error, wherever), or the one that was not ready.
QString ScrProgWidget::RunOutcome(int failed, int stopped)
{
    const int size = mProgram->Size();
    int done = 0;
    int error = -1;
    for (int row = 0; row < size; ++row) {
        const ScrOperation::OperationState state = mProgram->At(row)->State();
        if (state == ScrOperation::Done)
            ++done;
        if (error < 0 && state == ScrOperation::Error)
            error = row;
    }
    if (done == size)
        return QStringLiteral("done.");
    const bool executed = failed >= 0;
    int row = executed ? failed : error;
    if (row < 0 && mProgram->At(stopped) && mProgram->At(stopped)->State() != ScrOperation::Done)
        row = stopped;
    for (int k = 0; row < 0 && k < size; ++k)
        if (mProgram->At(k)->State() != ScrOperation::Done)
            row = k;
    ScrOperation* operation = mProgram->At(row);
    StepOutcome outcome = OutcomeOf(operation, executed);
    const QString where = outcome.mWord == QLatin1String("not run") ? QStringLiteral("stopped by")
                                                                     : outcome.mWord + QStringLiteral(" at");
    QString text = QStringLiteral("%1 of %2 %3 done; %4 %5: %6")
                       .arg(done)
                       .arg(size)
                       .arg(size == 1 ? QStringLiteral("operation") : QStringLiteral("operations"), where)
                       .arg(Number(row))
                       .arg(operation->FunctionName());
    if (!outcome.mReason.isEmpty())
        text += QStringLiteral(": ") + outcome.mReason;
    return text + QLatin1Char('.');
}
