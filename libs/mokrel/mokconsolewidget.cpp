/*
 * Runs Lua typed into the console in two steps: Compile loads the chunk under the interpreter's
 * lock and keeps it as a registry reference, then Execute echoes the input, records it in the
 * history and hands that reference to Run through a MokLuaRunner. Results, errors and the logger's
 * lines all pass through MokOutputLines before Insert puts them at the end of the transcript;
 * Append flushes the logger first, so printed lines come before what follows them. mpRunner is set
 * only while a chunk runs, which makes Stop reach it and makes Reset and a second Execute refuse.
 * The event filter turns keys in the input box into Submit and history Recall, and Escape in the
 * find field into HideFind.
 */
#include "mokconsolewidget.h"

#include "mokluarunner.h"
#include "mokorvanelogger.h"
#include "mokoutputlines.h"
#include "mokstyle.h"

#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"

#include <lua.hpp>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <mutex>

namespace {

// A chunk name beginning with '=' is used as it stands in Lua's messages, so errors read
// "console:1: ...".
const char* const kChunkName = "=console";
// Execute drops the oldest entries beyond this count.
const int kHistorySize = 500;

// Lua's own test for an unfinished chunk: the syntax error is at the end of the input.
bool Unfinished(const char* message)
{
    // The quotes count too: sizeof(eof) - 1 is 7, and the message must be at least that long and
    // end with those 7 characters, as in "console:1: 'end' expected near '<eof>'".
    static const char eof[] = "'<eof>'";
    const std::size_t length = std::strlen(message);
    return length >= sizeof(eof) - 1 && std::strcmp(message + length - (sizeof(eof) - 1), eof) == 0;
}

// mChunk holds a registry reference only when the chunk loaded; mUnfinished is set only together
// with mFailed.
struct Evaluation {
    bool mUnfinished = false;
    bool mFailed = false;
    int mChunk = LUA_NOREF;
    // UTF-8, NULs included.
    QByteArray mText;
};

// Loads the chunk, as an expression first, and keeps it in the registry for Run. The
// program's own work, in a protected call with the memory reserve: a chunk typed into a
// full interpreter (u=nil) still compiles.
Evaluation Compile(lua_State* L, const QByteArray& chunk)
{
    Evaluation result;
    // "1+2" loads as "return 1+2" and shows 3; a statement such as "x = 1" fails in that form and
    // is loaded again as it was typed.
    const QByteArray expression = "return " + chunk;
    QByteArray message;
    orvane::LuaState::OwnCall(L, "MokConsoleWidget", [&](lua_State* L) {
        if (luaL_loadbuffer(L, expression.constData(), std::size_t(expression.size()), kChunkName) != 0) {
            // The first error message is dropped so the second load's result is the only thing on
            // top.
            lua_pop(L, 1);
            if (luaL_loadbuffer(L, chunk.constData(), std::size_t(chunk.size()), kChunkName) != 0) {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                // A non-string error object gives a null pointer, hence the fixed text.
                message = text ? QByteArray(text, int(length)) : QByteArray("syntax error");
                return;
            }
        }
        // luaL_ref pops the loaded function into the registry; this is the only assignment of
        // mChunk, so LUA_NOREF below means neither form loaded.
        result.mChunk = luaL_ref(L, LUA_REGISTRYINDEX);
    });
    if (result.mChunk == LUA_NOREF) {
        // The message tested is the plain chunk's, because the "return" form fails for every
        // statement anyway.
        result.mUnfinished = Unfinished(message.constData());
        result.mFailed = true;
        result.mText = QByteArray::fromStdString(orvane::LuaState::ErrorText(message.toStdString()));
    }
    return result;
}

// Runs a compiled chunk and takes its values as text. Every Lua error stays inside
// lua_pcall, so nothing here is skipped by a longjmp.
void Run(lua_State* L, Evaluation& result)
{
    // The chunk itself runs without the reserve (ProtectedCall).
    const orvane::LuaState::OwnWork own(L);
    // Everything pushed below sits above top and is removed again by lua_settop at the end.
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, result.mChunk);
    // The function is already on the stack, so the registry slot is freed here whether the call
    // succeeds or fails.
    luaL_unref(L, LUA_REGISTRYINDEX, result.mChunk);
    int status = orvane::LuaState::ProtectedCall(L, 0, LUA_MULTRET);
    if (status == 0 && lua_gettop(L) > top) {
        // JoinValues goes below the returned values and takes them all as arguments: for a chunk
        // returning 1, 2 the stack holds top+3 entries after the insert, and 3 - 1 = 2 arguments
        // are passed, giving one string.
        lua_pushcfunction(L, orvane::LuaState::JoinValues);
        lua_insert(L, top + 1);
        status = orvane::LuaState::ProtectedCall(L, lua_gettop(L) - top - 1, 1);
    }
    // A successful chunk returning nothing leaves the stack at top and mText empty; a failed one
    // leaves its error object on top.
    if (lua_gettop(L) > top) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (status != 0)
            result.mText = QByteArray::fromStdString(orvane::LuaState::ErrorText(orvane::LuaState::ErrorObjectText(L)));
        else if (text)
            result.mText = QByteArray(text, int(length));
    }
    // Only the status decides failure, so a failed JoinValues call counts as a failed chunk.
    result.mFailed = status != 0;
    lua_settop(L, top);
    // A chunk that failed (out of memory, say) leaves its garbage for collection at once.
    if (result.mFailed)
        lua_gc(L, LUA_GCCOLLECT, 0);
}

// Lua's words for a call of workspace.NAME where no variable NAME is, or where Lua code
// removed the table: they say what to do.
QString ExplainMissingVariable(const QString& chunk, const QString& text)
{
    // Only these two Lua messages get an explanation; any other text comes back unchanged.
    if (text.contains(QStringLiteral("global 'workspace' (a nil value)")))
        return text + QStringLiteral(": Lua code removed the table workspace; the next change of the variables "
                                     "installs it again, and so does \"Reset Inerpreter\" (Edit menu)");
    // For "attempt to call field 'speed' (a nil value)" this captures speed.
    static const QRegularExpression called(QStringLiteral("attempt to call field '([A-Za-z_][A-Za-z0-9_]*)' \\(a nil value\\)"));
    const QString name = called.match(text).captured(1);
    // The hint is added only when the chunk itself calls workspace.NAME(; the name holds
    // identifier characters only, so it is safe inside the pattern, and \b keeps
    // "myworkspace.speed(" from matching.
    if (name.isEmpty() ||
        !chunk.contains(QRegularExpression(QStringLiteral("\\bworkspace\\s*\\.\\s*%1\\s*\\(").arg(name))))
        return text;
    return text + QStringLiteral(": there is no variable \"%1\": workspace.%1() reads and workspace.%1(value) writes "
                                 "only a variable that exists. Make it first: Insert Variable in the Variables tab, "
                                 "or type its name into a parameter box of the Script tab")
                      .arg(name);
}

} // namespace

QString MokConsoleWidget::ShownText(const QString& text, int lines)
{
    // A MokOutputLines limited to lines cuts the text as the transcript's buffer would.
    MokOutputLines shown(lines);
    shown.Append(text);
    return shown.Take();
}

MokConsoleWidget::MokConsoleWidget(QWidget* parent) : QWidget(parent)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mpTranscript = new QPlainTextEdit;
    mpTranscript->setReadOnly(true);
    mpTranscript->setFont(font);
    // The transcript drops its oldest blocks beyond this count.
    mpTranscript->setMaximumBlockCount(msDefaultBufferSize);
    mpTranscript->setUndoRedoEnabled(false);
    mpInput = new QPlainTextEdit;
    mpInput->setFont(font);
    // Tab moves focus instead of inserting a tab character into the input.
    mpInput->setTabChangesFocus(true);
    mpInput->setPlaceholderText(QStringLiteral("Lua: Return runs, Shift+Return starts a new line"));
    // Four lines of the fixed font plus 12 pixels for the frame.
    mpInput->setMaximumHeight(QFontMetrics(font).lineSpacing() * 4 + 12);
    // Return, Up and Down in the input are handled in eventFilter.
    mpInput->installEventFilter(this);

    mpFindBar = new QWidget;
    mpFindEdit = new QLineEdit;
    // Escape in the find field closes the bar (eventFilter).
    mpFindEdit->installEventFilter(this);
    mpFindStatus = new QLabel;
    auto* close = new QToolButton;
    close->setText(QStringLiteral("x"));
    auto* findLayout = new QHBoxLayout(mpFindBar);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(new QLabel(QStringLiteral("Find:")));
    findLayout->addWidget(mpFindEdit, 1);
    findLayout->addWidget(mpFindStatus);
    findLayout->addWidget(close);
    mpFindBar->hide();
    connect(mpFindEdit, &QLineEdit::returnPressed, this, &MokConsoleWidget::FindAgain);
    connect(close, &QToolButton::clicked, this, &MokConsoleWidget::HideFind);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mpTranscript, 1);
    layout->addWidget(mpFindBar);
    layout->addWidget(mpInput);
    // Focusing the console focuses its input box.
    setFocusProxy(mpInput);

    // The logger keeps the same number of lines as the transcript.
    MokOrvaneLogger::G()->Limit(msDefaultBufferSize);
    // Cut already, as many lines as the transcript keeps.
    connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput, this,
            [this](const QString& lines) { Insert(lines, palette().color(QPalette::Text)); });
}

void MokConsoleWidget::BufferSize(int lines)
{
    // qMax keeps the count at least 1, since a maximum block count of 0 means no limit in Qt; the
    // logger is then limited to the value actually stored.
    mpTranscript->setMaximumBlockCount(qMax(1, lines));
    MokOrvaneLogger::G()->Limit(BufferSize());
}

int MokConsoleWidget::BufferSize() const
{
    return mpTranscript->maximumBlockCount();
}

MokConsoleWidget::~MokConsoleWidget()
{
    // A running chunk is stopped; Execute notices through its QPointer that the widget is gone.
    Stop();
}

bool MokConsoleWidget::Execute(const QString& chunk)
{
    orvane::LuaState* state = orvane::LuaState::G();
    // try_to_lock: the GUI thread does not wait while a script holds the interpreter.
    std::unique_lock<std::recursive_mutex> lock(state->Mutex(), std::try_to_lock);
    Evaluation result;
    // The mutex is recursive, so !mpRunner is what refuses a chunk while this console's own chunk
    // is still running.
    if (lock && !mpRunner) {
        try {
            result = Compile(state->LL(), chunk.toUtf8());
        } catch (const orvane::Exception& e) {
            // Even the reserve was not enough.
            result.mFailed = true;
            result.mText = e.MessageText();
        }
        // The lock covers compiling only.
        lock.unlock();
        // Returned before any echo or history entry, so Submit keeps the input and adds a line
        // break.
        if (result.mUnfinished)
            return false;
    } else {
        result.mFailed = true;
        result.mText = "The Lua interpreter is busy with a running script; try again when it has finished.";
    }

    // "for i=1,3 do\nprint(i)\nend" is echoed as "> for i=1,3 do", ">> print(i)", ">> end".
    QStringList lines = chunk.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        lines[i].prepend(i == 0 ? QStringLiteral("> ") : QStringLiteral(">> "));
    Append(lines.join('\n'), palette().color(QPalette::Text));
    // The same chunk entered twice in a row is kept once.
    if (mHistory.isEmpty() || mHistory.last() != chunk)
        mHistory.append(chunk);
    while (mHistory.size() > kHistorySize)
        mHistory.removeFirst();
    // An index equal to the size stands for the draft slot, past the last entry.
    mHistoryIndex = mHistory.size();
    mDraft.clear();

    // A busy interpreter or a syntax error skips running and shows mText directly.
    if (result.mChunk != LUA_NOREF) {
        // The widget may go while the chunk runs (its window closed, the program ending):
        // it stops the chunk then, and nothing of it is touched afterwards.
        QPointer<MokConsoleWidget> self(this);
        // The runner lives on this stack frame, so mpRunner is valid only until Run returns.
        MokLuaRunner runner(state);
        mpRunner = &runner;
        try {
            runner.Run([state, &result] { Run(state->LL(), result); });
        } catch (const orvane::Exception& e) {
            result.mFailed = true;
            result.mText = e.MessageText();
        }
        // The widget was destroyed while the chunk ran: no member may be touched.
        if (!self)
            return true;
        mpRunner = nullptr;
    }
    // What the chunk printed shows before its values.
    MokOrvaneLogger::G()->Flush();
    if (result.mText.isEmpty())
        return true;
    // Whole, NULs shown: only what the transcript keeps of it is made into text.
    MokOutputLines shown(BufferSize());
    shown.Append(result.mText.constData(), std::size_t(result.mText.size()));
    QString text = shown.Take();
    if (result.mFailed)
        text = ExplainMissingVariable(chunk, text);
    Insert(text, result.mFailed ? MokStyle::Color(5) : palette().color(QPalette::Text));
    return true;
}

void MokConsoleWidget::Stop()
{
    if (mpRunner)
        mpRunner->Stop();
}

void MokConsoleWidget::Reset()
{
    // Reset does nothing, not even a message, while a chunk runs.
    if (mpRunner)
        return;
    try {
        // The extensions' definitions run their code when they are installed.
        MokLuaRunner runner;
        runner.Run([] { orvane::LuaState::G()->Reset(); });
        Append(QStringLiteral("-- Lua interpreter reset"), palette().color(QPalette::Disabled, QPalette::Text));
    } catch (const orvane::Exception& e) {
        Append(QString::fromUtf8(e.MessageText()), MokStyle::Color(5));
    }
}

// Room for a few dozen lines of code and output.
QSize MokConsoleWidget::sizeHint() const
{
    const QFontMetrics metrics(mpTranscript->font());
    // 80 widths of 'x' by 30 line spacings of the transcript's font.
    return QSize(metrics.horizontalAdvance(QLatin1Char('x')) * 80, metrics.lineSpacing() * 30);
}

QString MokConsoleWidget::Transcript() const
{
    return mpTranscript->toPlainText();
}

void MokConsoleWidget::Copy()
{
    // A selection in the input wins; otherwise the transcript's selection is copied.
    if (mpInput->textCursor().hasSelection())
        mpInput->copy();
    else
        mpTranscript->copy();
}

// The transcript is read-only: only the input box gives text away.
void MokConsoleWidget::Cut()
{
    mpInput->cut();
}

void MokConsoleWidget::Paste()
{
    mpInput->paste();
    // Focus moves to the input so the pasted text can be run with Return.
    mpInput->setFocus();
}

void MokConsoleWidget::Clear()
{
    // What was printed before goes too.
    MokOrvaneLogger::G()->Flush();
    mpTranscript->clear();
}

void MokConsoleWidget::FindDialog()
{
    mpFindBar->show();
    mpFindStatus->clear();
    // Selecting the old text lets the next keystroke replace it.
    mpFindEdit->selectAll();
    mpFindEdit->setFocus();
}

bool MokConsoleWidget::FindAgain()
{
    const QString text = mpFindEdit->text();
    // An empty search only opens the bar.
    if (text.isEmpty()) {
        FindDialog();
        return false;
    }
    // find searches forward from the transcript's cursor; on a miss the cursor goes to the start
    // and one more search runs, so a second miss means the text is not in the transcript.
    bool found = mpTranscript->find(text);
    if (!found) {
        QTextCursor start = mpTranscript->textCursor();
        start.movePosition(QTextCursor::Start);
        mpTranscript->setTextCursor(start);
        found = mpTranscript->find(text);
    }
    // The status is cleared on success and shows the miss otherwise.
    mpFindStatus->setText(found ? QString() : QStringLiteral("not found"));
    return found;
}

void MokConsoleWidget::Output(const QString& text)
{
    Insert(ShownText(text, BufferSize()), palette().color(QPalette::Text));
}

void MokConsoleWidget::Output(MokOutputLines& lines)
{
    // An empty set adds no blank block to the transcript.
    if (!lines.IsEmpty())
        Insert(lines.Take(), palette().color(QPalette::Text));
}

bool MokConsoleWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; other events go to the base class.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == mpFindEdit) {
        // Keys other than Escape keep their usual meaning in the find field.
        if (key->key() != Qt::Key_Escape)
            return false;
        HideFind();
        return true;
    }
    if (watched != mpInput)
        return false;
    const QTextCursor cursor = mpInput->textCursor();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A new line of its own, not the soft line break that Shift+Return makes in a text edit.
        if (key->modifiers() & Qt::ShiftModifier)
            mpInput->insertPlainText(QStringLiteral("\n"));
        else
            Submit();
        return true;
    case Qt::Key_Up:
        // Up walks the history only from the first line of the input; elsewhere it moves the
        // cursor as usual, and Down likewise from the last line.
        if (cursor.blockNumber() != 0)
            return false;
        Recall(-1);
        return true;
    case Qt::Key_Down:
        if (cursor.blockNumber() != mpInput->document()->blockCount() - 1)
            return false;
        Recall(1);
        return true;
    default:
        return false;
    }
}

void MokConsoleWidget::Submit()
{
    const QString chunk = mpInput->toPlainText();
    // Input of whitespace only runs nothing and stays in the box.
    if (chunk.trimmed().isEmpty())
        return;
    // False means Lua found the chunk unfinished: a line break lets the user type its next line.
    if (Execute(chunk))
        mpInput->clear();
    else
        mpInput->insertPlainText(QStringLiteral("\n"));
}

void MokConsoleWidget::Append(const QString& text, const QColor& color)
{
    // What was printed before comes first.
    MokOrvaneLogger::G()->Flush();
    Insert(ShownText(text, BufferSize()), color);
}

void MokConsoleWidget::Insert(const QString& text, const QColor& color)
{
    QTextCursor cursor(mpTranscript->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is opened only after existing text, so the first entry has no empty line above
    // it.
    if (!mpTranscript->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(color);
    cursor.insertText(text, format);
    // The view's cursor goes to the end so the newest output stays visible.
    mpTranscript->moveCursor(QTextCursor::End);
    mpTranscript->ensureCursorVisible();
}

void MokConsoleWidget::Recall(int step)
{
    // The index ranges from 0 to the size, the size being the draft: with 3 entries at index 3, Up
    // gives 2; Down at 3 stays 3 and returns.
    const int index = qBound(0, mHistoryIndex + step, mHistory.size());
    if (index == mHistoryIndex)
        return;
    // The typed text is saved only when leaving the draft slot, so walking back to it restores it.
    if (mHistoryIndex == mHistory.size())
        mDraft = mpInput->toPlainText();
    mHistoryIndex = index;
    mpInput->setPlainText(index == mHistory.size() ? mDraft : mHistory.at(index));
    mpInput->moveCursor(QTextCursor::End);
}

void MokConsoleWidget::HideFind()
{
    mpFindBar->hide();
    mpInput->setFocus();
}
