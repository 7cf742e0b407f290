#include "mokaltkeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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
    QSet<int> taken = Taken(menu);
    for (QAction* action : Entries(menu)) {
        if (!Key(action->text()))
            action->setText(WithKey(action->text(), taken));
        // A submenu has its keys before it opens, as the keyboard reaches it.
        if (action->menu() && action->menu() != menu)
            Assign(action->menu());
    }
}

void MokAltKeys::Assign(QWidget* window)
{
    QSet<int> taken = Taken(window);
    for (QAbstractButton* button : Buttons(window))
        if (!Key(button->text()))
            button->setText(WithKey(button->text(), taken));
}

bool MokAltKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        Assign(menu);
    } else if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        // A button shown after its window, as on another tab page.
        if (Keyed(button) && !Key(button->text()) && button->window()->isVisible())
            Assign(button->window());
    } else if (auto* widget = static_cast<QWidget*>(watched); widget->isWindow()) {
        Assign(widget);
    }
    return false;
}
