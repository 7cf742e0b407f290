#include "mokaltkeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The positions of a text where an Alt key may go, best first.
QVector<int> Candidates(const QString& text)
{
    QVector<int> first;
    QVector<int> rest;
    for (int i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLetterOrNumber())
            continue;
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        (wordStart ? first : rest) << i;
    }
    return first + rest;
}

// Where each text gets its Alt key (-1 for none): each text its best free key, unless a
// text after it has no other, which then takes it while the first moves on to its next
// (a matching by augmenting paths, so that as many texts as possible get one).
class Matching {
public:
    Matching(const QStringList& texts, const QSet<int>& taken) : mTaken(taken), mChoice(texts.size(), -1)
    {
        for (const QString& text : texts)
            mCandidates << Candidates(text);
        mTexts = texts;
        for (int i = 0; i < texts.size(); ++i) {
            QSet<int> visited;
            Place(i, visited);
        }
    }
    int Choice(int i) const { return mChoice.at(i); }

private:
    int KeyAt(int i, int position) const
    {
        const int key = MokAltKeys::Key(QString(mTexts.at(i)).insert(position, '&'));
        return mTaken.contains(key) ? 0 : key;
    }
    void Take(int i, int position, int key)
    {
        mOwner.insert(key, i);
        mChoice[i] = position;
    }
    // The best free key, else one whose text can move on to another.
    bool Place(int i, QSet<int>& visited)
    {
        for (int position : mCandidates.at(i))
            if (const int key = KeyAt(i, position); key && !mOwner.contains(key)) {
                Take(i, position, key);
                return true;
            }
        for (int position : mCandidates.at(i)) {
            const int key = KeyAt(i, position);
            if (!key || visited.contains(key))
                continue;
            visited.insert(key);
            if (Place(mOwner.value(key), visited)) {
                Take(i, position, key);
                return true;
            }
        }
        return false;
    }

    QStringList mTexts;
    QSet<int> mTaken;
    QVector<QVector<int>> mCandidates;
    QVector<int> mChoice;
    QHash<int, int> mOwner;
};

// Gives the texts without an Alt key theirs, past those taken.
QStringList WithKeys(const QStringList& texts, const QSet<int>& taken)
{
    QStringList open;
    for (const QString& text : texts)
        if (!MokAltKeys::Key(text))
            open << text;
    const Matching matching(open, taken);
    QStringList keyed;
    int next = 0;
    for (const QString& text : texts) {
        if (MokAltKeys::Key(text)) {
            keyed << text;
            continue;
        }
        const int position = matching.Choice(next++);
        keyed << (position < 0 ? text : QString(text).insert(position, '&'));
    }
    return keyed;
}

// A button that takes an Alt key: one with a text of its own, not a tool button, which
// shows its action's text.
bool Keyed(const QAbstractButton* button)
{
    return !qobject_cast<const QToolButton*>(button) && !button->text().isEmpty();
}

// The entries of a menu that take an Alt key.
QList<QAction*> Entries(const QWidget* window)
{
    QList<QAction*> entries;
    if (qobject_cast<const QMenu*>(window))
        for (QAction* action : window->actions())
            if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
                entries << action;
    return entries;
}

QList<QAbstractButton*> Buttons(const QWidget* window)
{
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && Keyed(button) && button->window() == window)
            buttons << button;
    return buttons;
}

// The Alt keys that a window's entries, buttons, labels and menu titles hold.
QSet<int> Taken(const QWidget* window)
{
    QSet<int> taken;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy())
            taken.insert(MokAltKeys::Key(label->text()));
    for (const QGroupBox* box : window->findChildren<QGroupBox*>())
        if (box->isVisible())
            taken.insert(MokAltKeys::Key(box->title()));
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (const QAction* action : bar->actions())
            taken.insert(MokAltKeys::Key(action->text()));
    for (const QAction* action : Entries(window))
        taken.insert(MokAltKeys::Key(action->text()));
    for (const QAbstractButton* button : Buttons(window))
        taken.insert(MokAltKeys::Key(button->text()));
    taken.remove(0);
    return taken;
}

} // namespace

void MokAltKeys::Install()
{
    static MokAltKeys* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new MokAltKeys(qApp);
    qApp->installEventFilter(installed);
}

int MokAltKeys::Key(const QString& text)
{
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? 0 : key[0];
}

QString MokAltKeys::WithKey(const QString& text, QSet<int>& taken)
{
    if (Key(text))
        return text;
    for (int i : Candidates(text)) {
        const QString keyed = QString(text).insert(i, '&');
        const int key = Key(keyed);
        if (key && !taken.contains(key)) {
            taken.insert(key);
            return keyed;
        }
    }
    return text;
}

void MokAltKeys::Assign(QMenu* menu)
{
    const QList<QAction*> entries = Entries(menu);
    QStringList texts;
    for (const QAction* action : entries)
        texts << action->text();
    const QStringList keyed = WithKeys(texts, Taken(menu));
    for (int i = 0; i < entries.size(); ++i) {
        QAction* action = entries.at(i);
        if (keyed.at(i) != action->text())
            action->setText(keyed.at(i));
        // A submenu has its keys before it opens, as the keyboard reaches it.
        if (action->menu() && action->menu() != menu)
            Assign(action->menu());
    }
}

void MokAltKeys::Assign(QWidget* window)
{
    const QList<QAbstractButton*> buttons = Buttons(window);
    QStringList texts;
    for (const QAbstractButton* button : buttons)
        texts << button->text();
    const QStringList keyed = WithKeys(texts, Taken(window));
    for (int i = 0; i < buttons.size(); ++i)
        if (keyed.at(i) != buttons.at(i)->text())
            buttons.at(i)->setText(keyed.at(i));
}

void MokAltKeys::AssignSoon(QWidget* window)
{
    if (!mPending.contains(window))
        mPending << window;
    if (mPending.size() > 1)
        return;
    QTimer::singleShot(0, this, [this] {
        const QList<QPointer<QWidget>> pending = std::move(mPending);
        mPending.clear();
        for (const QPointer<QWidget>& window : pending)
            if (window)
                Assign(window.data());
    });
}

bool MokAltKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        Assign(menu);
    } else if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        // A button shown after its window, as on another tab page: once the page is all
        // there, so that its buttons share the keys left among them.
        if (Keyed(button) && !Key(button->text()) && button->window()->isVisible())
            AssignSoon(button->window());
    } else if (auto* widget = static_cast<QWidget*>(watched); widget->isWindow()) {
        Assign(widget);
    }
    return false;
}
