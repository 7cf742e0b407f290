#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QMenu;

// Gives every menu entry and button an Alt key of its own. When a menu shows, each entry
// whose text has no Alt key gets the first free one of its text (the first letter, the
// first letters of its other words, then any letter or digit), free meaning that no other
// entry of the menu has it; when a button shows, the same within its window, where the
// buttons, labels, group boxes and menu titles shown hold the keys taken. Entries and
// buttons that have an Alt key keep it; a menu's submenus get theirs with it. Installed once
// on the application.
class MokAltKeys : public QObject {
    Q_OBJECT
public:
    static void Install();

    // The Alt key of a text, 0 for none.
    static int Key(const QString& text);
    // The text with its first free Alt key, and that key taken; the text as it is when it
    // has an Alt key already or none is left.
    static QString WithKey(const QString& text, QSet<int>& taken);
    static void Assign(QMenu* menu);
    static void Assign(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void AssignSoon(QWidget* window);

    QList<QPointer<QWidget>> mPending;
};
