/*
 * Drives the program's real dialogs and widgets for tests, as a user would. A driver queues steps,
 * each an answer for the next modal window or popup menu. A 20 ms timer runs Poll, which takes the
 * head step once its window is fresh and has the keyboard. Poll runs the answer from a zero-delay
 * timer, so that windows the answer opens are polled in turn. A step that waits past its bound
 * drops the rest and is recorded in mMissed, which AllAnswered and Missed report. The static
 * helpers type keys, click buttons and walk menus with QTest, waiting through WaitFor, and Bound
 * stretches every wait under the sanitizers.
 */
#include "userdriver.h"

#include "mokrel/mokprompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// Drops every ampersand, so a label matches with or without its mnemonic marker: "&Open" and
// "Open" both give "Open".
QString Plain(QString text)
{
    return text.remove('&');
}

// How many times slower than a plain build the sanitizers run the suites.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KEL_TEST_SLOWDOWN 5
#elif __has_feature(address_sanitizer)
#define KEL_TEST_SLOWDOWN 3
#endif
#endif
#ifndef KEL_TEST_SLOWDOWN
#if defined(__SANITIZE_THREAD__)
#define KEL_TEST_SLOWDOWN 5
#elif defined(__SANITIZE_ADDRESS__)
#define KEL_TEST_SLOWDOWN 3
#else
// The factor Bound multiplies every wait by: clang reports the sanitizers through __has_feature,
// GCC through these macros, and a build with neither keeps 1.
#define KEL_TEST_SLOWDOWN 1
#endif
#endif

void Warn(const QString& what)
{
    qWarning("UserDriver: %s", qPrintable(what));
}

} // namespace

// Removes any installed prompt. The timer has no parent and the destructor deletes it. It runs
// only while steps are pending, because Then starts it and Poll stops it on an empty queue.
UserDriver::UserDriver()
    : mTimer(new QTimer)
{
    // The program's own prompt shows the real dialogs.
    MokPrompt::Install(nullptr);
    mTimer->setInterval(20);
    QObject::connect(mTimer, &QTimer::timeout, [this] { Poll(); });
}

UserDriver::~UserDriver()
{
    delete mTimer;
}

UserDriver& UserDriver::Then(Answer answer, int timeoutMs)
{
    mPending.append(Step{std::move(answer), timeoutMs});
    mTimer->start();
    return *this;
}

UserDriver& UserDriver::Press(const QString& button, int timeoutMs)
{
    // A window without the button is recorded and closed, so the test never sits on a modal it
    // cannot answer.
    return Then([this, button](QWidget* modal) {
        if (!Click(modal, button)) {
            mMissed.append(QString("no button \"%1\" in \"%2\"").arg(button, Texts(modal).join(" | ")));
            modal->close();
        }
    }, timeoutMs);
}

UserDriver& UserDriver::ChooseFile(const QString& path, int timeoutMs)
{
    return Then([this, path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QLineEdit* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!edit) {
            mMissed.append(QString("\"%1\" is no file dialog").arg(modal->windowTitle()));
            modal->close();
            return;
        }
        // Replaces whatever the field holds, then types the path and confirms it with Return.
        edit->selectAll();
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
    }, timeoutMs);
}

UserDriver& UserDriver::InMenu(Answer answer, int timeoutMs)
{
    Then(std::move(answer), timeoutMs);
    // Marks the step Then just appended, so Poll looks at the active popup instead of the active
    // modal window.
    mPending.last().mPopup = true;
    return *this;
}

UserDriver& UserDriver::Choose(const QStringList& path, int timeoutMs)
{
    return InMenu([this, path](QWidget* popup) {
        const QString missed = ChooseIn(qobject_cast<QMenu*>(popup), path);
        if (!missed.isEmpty()) {
            mMissed.append(missed);
            popup->close();
        }
    }, timeoutMs);
}

QString UserDriver::ChooseIn(QMenu* menu, const QStringList& path)
{
    // Each path entry is matched among the visible actions, ignoring mnemonics. A leaf action has
    // no menu, which ends the loop.
    for (int k = 0; menu && k < path.size(); ++k) {
        const QList<QAction*> actions = menu->actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](QAction* action) {
            return action->isVisible() && Plain(action->text()) == Plain(path.at(k));
        });
        if (found == actions.end())
            return QString("no entry \"%1\" in the menu").arg(path.at(k));
        if (!(*found)->isEnabled())
            return QString("the entry \"%1\" is disabled").arg(path.at(k));
        menu->setActiveAction(*found);
        // Making the entry active and pressing Return triggers it, or opens its submenu, through
        // the menu's own key handling.
        QTest::keyClick(menu, Qt::Key_Return);
        menu = (*found)->menu();
        // The next level is searched only once its submenu is shown and has the keyboard.
        if (menu && !WaitFor([menu] { return IsActive(menu); }))
            return QString("the menu \"%1\" did not open and get the keyboard within %2 ms")
                .arg(path.at(k)).arg(Bound(5000));
    }
    return QString();
}

void UserDriver::RightClick(QWidget* widget, const QPoint& pos)
{
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, pos);
    // The events go to the top-level QWindow, which routes them to the widget under the point, so
    // the position is mapped to window coordinates first.
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
}

void UserDriver::MouseMove(QWidget* widget, const QPoint& pos)
{
    QWidget* window = widget->window();
    QTest::mouseMove(window->windowHandle(), widget->mapTo(window, pos));
}

void UserDriver::WhenMenuOpens(const Answer& answer, int timeoutMs)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    // The popup already open at the call is remembered, so only a different one counts. QPointer
    // turns null if that popup is destroyed.
    QPointer<QWidget> open(QApplication::activePopupWidget());
    QObject::connect(poll, &QTimer::timeout, [=] {
        QWidget* popup = QApplication::activePopupWidget();
        const bool fresh = popup && popup != open && IsActive(popup);
        if (!fresh && clock.elapsed() <= Bound(timeoutMs))
            return;
        // The timer lives on the heap and deletes itself after its one answer or warning, so the
        // function returns at once.
        poll->stop();
        poll->deleteLater();
        if (fresh)
            answer(popup);
        else
            Warn(QString("no menu opened within %1 ms").arg(Bound(timeoutMs)));
    });
    poll->start();
}

UserDriver& UserDriver::NoDialog(int waitMs)
{
    Then([this](QWidget* modal) {
        mMissed.append(QString("unexpected dialog: %1").arg(Texts(modal).join(" | ")));
        modal->close();
    }, waitMs);
    // Lets Poll answer a window the moment it shows, active or not, and drop the step without a
    // record once its wait passes.
    mPending.last().mUnexpected = true;
    return *this;
}

void UserDriver::Poll()
{
    if (mPending.isEmpty()) {
        mTimer->stop();
        return;
    }
    Step& step = mPending.first();
    // One clock serves every driver. A step's start is read from it the first time the step is at
    // the head, so its timeout counts from when earlier steps finished, not from when it was
    // queued.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    if (step.mStarted < 0)
        step.mStarted = clock.elapsed();
    QWidget* modal = step.mPopup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
    // A window already answered but still visible, for instance while it closes, is not taken by
    // the next step.
    const bool fresh = modal && modal->isVisible()
        && std::none_of(mAnswered.begin(), mAnswered.end(),
                        [modal](const QPointer<QWidget>& w) { return w == modal; });
    // A window is answered once it has the keyboard, as a user answers it: acting before
    // the window system has activated it leaves that activation to arrive after it closed.
    const bool ready = fresh && (step.mUnexpected || IsActive(modal));
    if (!ready) {
        // One reading of the clock: a step that expects no window either passes or waits on.
        const int bound = Bound(step.mTimeoutMs);
        // With timeoutMs 5000 under AddressSanitizer, bound is 15000: a step first polled at 2000
        // turns late once the clock passes 17000.
        const bool late = clock.elapsed() - step.mStarted > bound;
        if (step.mUnexpected && late) {
            mPending.removeFirst();
            return;
        }
        if (late) {
            mMissed.append(fresh ? QString("the window \"%1\" did not get the keyboard within %2 ms (step %3)")
                                       .arg(modal->windowTitle()).arg(bound).arg(mSeen.size() + 1)
                                 : QString("no %1 opened within %2 ms (step %3)")
                                       .arg(step.mPopup ? "menu" : "dialog").arg(bound).arg(mSeen.size() + 1));
            // The queued answers are dropped, so none of them runs on a window meant for another
            // step. The step number counts the windows answered so far plus one.
            mPending.clear();
            mTimer->stop();
        }
        return;
    }
    Answer answer = std::move(step.mAnswer);
    mPending.removeFirst();
    mAnswered.append(modal);
    mSeen.append(Texts(modal));
    // The answer runs outside this poll, so that a dialog it opens in turn is polled too;
    // it is counted as run even when its window went first.
    QPointer<QWidget> target(modal);
    ++mToRun;
    // mTimer is the context object, so a queued answer is dropped if the driver is destroyed
    // first. target is checked because the window may have closed meanwhile.
    QTimer::singleShot(0, mTimer, [this, answer, target] {
        if (target)
            answer(target);
        --mToRun;
    });
}

bool UserDriver::AllAnswered() const
{
    // Also false while an answer waits to run, or while an answered window is still visible. A
    // deleted window leaves a null QPointer and counts as gone.
    return mPending.isEmpty() && mMissed.isEmpty() && mToRun == 0
        && std::none_of(mAnswered.begin(), mAnswered.end(),
                        [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
}

int UserDriver::Bound(int timeoutMs)
{
    // The default 5000 becomes 15000 under AddressSanitizer and 25000 under ThreadSanitizer.
    return timeoutMs * KEL_TEST_SLOWDOWN;
}

bool UserDriver::IsActive(QWidget* window)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    // A null widget, or one with no native window yet, is not active.
    return handle && window->isVisible() && handle->isExposed() && QGuiApplication::focusWindow() == handle;
}

bool UserDriver::WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    const int bound = Bound(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    // pred is tested before any waiting, so one that already holds returns at once. Each round
    // then delivers events for up to 20 ms and sleeps 5 ms.
    while (!pred()) {
        if (clock.elapsed() > bound)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

QStringList UserDriver::Texts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QLabel* label : window->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            texts.append(Plain(button->text()));
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!model)
            continue;
        // At most 200 rows of each view, so a long list does not flood a failure message; every
        // column is read.
        for (int r = 0; r < qMin(model->rowCount(), 200); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString text = model->index(r, c).data().toString();
                if (!text.isEmpty())
                    texts.append(text);
            }
    }
    return texts;
}

QAbstractButton* UserDriver::FindButton(QWidget* window, const QString& text)
{
    // The first visible button in child order whose label matches wins; hidden buttons are
    // skipped.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && Plain(button->text()) == Plain(text))
            return button;
    return nullptr;
}

bool UserDriver::Click(QWidget* window, const QString& text)
{
    QAbstractButton* button = FindButton(window, text);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

namespace {

// Counts the events the event loop delivers while it lives.
class Delivered : public QObject {
public:
    // Installed on the application object, the filter sees the events of every object.
    Delivered() { QCoreApplication::instance()->installEventFilter(this); }
    int mCount = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        ++mCount;
        // Counts only; the event still goes on to its receiver.
        return false;
    }
};

void Settle()
{
    // A key's effects post further events (an editor closes, a queued request runs and
    // posts its own): they are delivered until a round of the event loop finds none left.
    Delivered delivered;
    QElapsedTimer clock;
    clock.start();
    // A round that delivers nothing ends the loop. A loop that keeps posting is cut off after
    // Bound(5000).
    do {
        delivered.mCount = 0;
        QCoreApplication::processEvents();
    } while (delivered.mCount > 0 && clock.elapsed() < UserDriver::Bound(5000));
}

// Waits for a widget to have the keyboard focus, as the next key needs.
bool WaitForFocus(const QString& keys)
{
    if (UserDriver::WaitFor([] { return QApplication::focusWidget() != nullptr; }))
        return true;
    Warn(QString("no widget had the keyboard focus within %1 ms to type \"%2\"")
             .arg(UserDriver::Bound(5000)).arg(keys));
    return false;
}

} // namespace

bool UserDriver::Type(const QString& keys)
{
    for (int i = 0; i < keys.size(); ++i) {
        // The rest of the string from this key is passed only for the warning.
        if (!WaitForFocus(keys.mid(i)))
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (keys[i] != '<') {
            // Sent to whichever widget has the focus now, which the previous key may have changed.
            QTest::keyClick(focus, keys[i].toLatin1());
            Settle();
            continue;
        }
        // For "<Shift+Tab>" at i 0, end is 10 and the name is "Shift+Tab". A '<' with no '>'
        // leaves end at -1 and an empty name, which is refused below.
        const int end = keys.indexOf('>', i + 1);
        const QKeySequence key(end > i ? keys.mid(i + 1, end - i - 1) : QString(), QKeySequence::PortableText);
        // Exactly one key is allowed, so an empty name or a sequence of several keys is refused.
        if (key.count() != 1 || key[0] == 0) {
            Warn(QString("no key named \"%1\"").arg(keys.mid(i)));
            return false;
        }
        // The modifier bits and the key code share one value; they are split for QTest::keyClick.
        const auto modifiers = Qt::KeyboardModifiers(key[0] & Qt::KeyboardModifierMask);
        auto code = Qt::Key(key[0] & ~Qt::KeyboardModifierMask);
        // Shift+Tab arrives as Backtab, as the window systems send it.
        if (code == Qt::Key_Tab && modifiers & Qt::ShiftModifier)
            code = Qt::Key_Backtab;
        QTest::keyClick(focus, code, modifiers);
        Settle();
        // The loop's increment then steps past the '>'.
        i = end;
    }
    return true;
}

bool UserDriver::ChooseFromContextMenu(QWidget* widget, const QPoint& pos, const QString& text, QStringList* shown)
{
    // An item view's editor that the entry opens is a new child of its viewport.
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    // Also accepts the viewport, whose parent is the view.
    if (!view && widget->parentWidget())
        view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    // Editors that exist before the click are noted, so that only a new one is waited for below.
    const QList<QWidget*> before = view ? view->viewport()->findChildren<QWidget*>() : QList<QWidget*>();

    bool opened = false;
    QString missed;
    QTimer poll;
    poll.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    // The timer fires inside the menu's own event loop, which the right click enters. Stopping it
    // is what tells the wait below that the menu was handled.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!IsActive(menu)) {
            if (clock.elapsed() > Bound(5000)) {
                poll.stop();
                missed = menu ? QString("the context menu did not get the keyboard within %1 ms").arg(Bound(5000))
                              : QString("no context menu opened within %1 ms").arg(Bound(5000));
                if (menu)
                    menu->close();
            }
            return;
        }
        poll.stop();
        opened = true;
        if (shown)
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    shown->append(Plain(action->text()));
        missed = ChooseIn(menu, {text});
        if (!missed.isEmpty())
            menu->close();
    });
    poll.start();
    // A widget that shows its menu runs it in the press, until an entry was chosen.
    RightClick(widget, pos);
    // 6000 outlasts the poll's own bound of 5000, and both scale alike, so a timeout inside the
    // poll is the one reported.
    if (!WaitFor([&] { return !poll.isActive(); }, 6000))
        missed = "the context menu did not close";
    if (!missed.isEmpty()) {
        Warn(missed);
        return false;
    }
    // The menu is gone and its window has the keyboard again, in the editor the entry
    // opened, if it opened one.
    QWidget* window = widget->window();
    const auto settled = [&] {
        QWidget* focus = QApplication::focusWidget();
        if (QApplication::activePopupWidget() || !window->isActiveWindow() || !focus)
            return false;
        QWidget* editor = view ? view->indexWidget(view->currentIndex()) : nullptr;
        // An editor that existed before, or none at all, needs nothing more. A new editor must
        // hold the focus itself or in a child.
        return !editor || before.contains(editor) || editor == focus || editor->isAncestorOf(focus);
    };
    if (!WaitFor(settled)) {
        Warn(QString("after \"%1\" was chosen, the window did not get the keyboard back within %2 ms")
                 .arg(Plain(text)).arg(Bound(5000)));
        return false;
    }
    Settle();
    // Here opened is always true: with missed empty, the poll can only have stopped after reaching
    // the menu.
    return opened;
}
