#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;

// Runs actions the way a user does: through the program's real dialogs, answered by a
// timer that waits for the modal window that actually opened, and through keystrokes on
// shown widgets. No test prompt is installed while a driver lives, so every box and file
// dialog is the real one.
class UserDriver {
public:
    using Answer = std::function<void(QWidget* modal)>;

    UserDriver();
    ~UserDriver();

    // Queues an answer for the next modal window that opens after those already answered.
    // The answers run in order, each once a new modal window is active; a step whose window
    // does not open within the timeout is recorded as missed and the rest are dropped.
    UserDriver& Then(Answer answer, int timeoutMs = 5000);
    // Shortcuts: press the button labelled text (mnemonics ignored); type a file name into
    // a file dialog and press Return.
    UserDriver& Press(const QString& button, int timeoutMs = 5000);
    UserDriver& ChooseFile(const QString& path, int timeoutMs = 5000);
    // The same for the next popup menu that opens: an answer that acts on it, and one that
    // picks the entry at the end of the path of entry texts, opening submenus with the
    // keyboard as a user would.
    UserDriver& InMenu(Answer answer, int timeoutMs = 5000);
    UserDriver& Choose(const QStringList& path, int timeoutMs = 5000);
    // Runs answer once on the next popup menu that opens (not the one open now) once it has
    // the keyboard, from a timer of its own, with no driver: for a test that keeps a prompt
    // of its own. Nothing runs when no menu opens within the timeout.
    static void WhenMenuOpens(const Answer& answer, int timeoutMs = 5000);
    // A step that expects no new modal window for waitMs: one that opens is recorded as
    // missed, with its texts, and closed, so that a test never waits on a box it did not
    // expect.
    UserDriver& NoDialog(int waitMs = 500);

    // Every queued answer ran on a window that opened, and the windows answered are gone.
    bool AllAnswered() const;
    // What went wrong, for a failure message: the steps missed.
    QString Missed() const { return mMissed.join("; "); }
    // The texts of each window answered, in order (title, labels, buttons, list entries).
    const QList<QStringList>& Seen() const { return mSeen; }
    QString SeenText(int i) const { return mSeen.value(i).join('\n'); }

    // Processes events until pred holds or the timeout passes; returns pred's last value.
    // Every timeout of the driver is scaled by Bound.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
    // A bound for a wait, longer where the build runs slower (under the sanitizers).
    static int Bound(int timeoutMs);
    // The window is shown, exposed and has the keyboard: the window system delivered what
    // showing it sends, so that acting on it now is what a user does.
    static bool IsActive(QWidget* window);

    // The texts a user reads in a window.
    static QStringList Texts(QWidget* window);
    static QAbstractButton* FindButton(QWidget* window, const QString& text);
    // Clicks the button labelled text; false when the window has none.
    static bool Click(QWidget* window, const QString& text);
    // A right click on the widget as the window system delivers it: press and release
    // through the window, so that the context menu request comes with the press.
    static void RightClick(QWidget* widget, const QPoint& pos);
    // Moves the mouse over the widget, through its window.
    static void MouseMove(QWidget* widget, const QPoint& pos);
    // Types on whatever widget has the focus when each key arrives, waiting for one before
    // every key and delivering what the key posted after it: plain characters key by key, a
    // key named in angle brackets as QKeySequence writes it ("<Tab>", "<Shift+Tab>",
    // "<Return>", "<Esc>", "<Ins>", "<Ctrl+Z>") once. False, with nothing typed further and
    // a warning saying why, when no widget got the focus in time or a name is no key.
    static bool Type(const QString& keys);
    // Opens the context menu of widget at pos (in its coordinates) as a right click does and
    // chooses the entry labelled text (mnemonics ignored); shown gets the entries' texts.
    // It returns once the menu is gone and its window has the keyboard again, within the
    // editor the entry opened in an item view, if it opened one. False, with a warning,
    // when no menu opened, it had no such entry (the menu is then closed) or the window did
    // not get the keyboard back.
    static bool ChooseFromContextMenu(QWidget* widget, const QPoint& pos, const QString& text,
                                      QStringList* shown = nullptr);

private:
    void Poll();
    // Picks the entry at the end of path in menu, opening submenus with the keyboard; what
    // went wrong, or nothing.
    static QString ChooseIn(class QMenu* menu, const QStringList& path);

    struct Step {
        Answer mAnswer;
        int mTimeoutMs;
        qint64 mStarted = -1;
        bool mPopup = false;
        bool mUnexpected = false;  // a window that opens is the fault, the timeout is not
    };
    QList<Step> mPending;
    QList<QPointer<QWidget>> mAnswered;
    QStringList mMissed;
    QList<QStringList> mSeen;
    class QTimer* mTimer;
    int mToRun = 0;  // answers taken but not yet run to their end
};
