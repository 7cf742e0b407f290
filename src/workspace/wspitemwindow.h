#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class WspItem;
class WspItemView;
class WspMenuFactory;

// The top-level window that shows one item: the item's view as central widget, the main
// window's menus (when there is a main window), the item's status messages, the modified
// mark in the title and the item's geometry kept per name. Deletes itself when closed.
class WspItemWindow : public QMainWindow {
    Q_OBJECT

public:
    WspItemWindow(WspItem* item, WspMenuFactory* menus = nullptr);

    WspItem* Item() const { return mpItem; }
    QString Name() const;
    int Id() const;
    WspItemView* View() const { return mpView; }
    // The size the view's content asks for, menus and status bar included.
    QSize ContentSize() const;
    // Where the window opens: where the user left it last time, moved onto the screen,
    // else at its content's size beside or cascaded over the anchor (null for none), step
    // counting the windows already open. The constructor places it without anchor.
    void Place(const QWidget* anchor, int step);

    virtual QList<QAction*> EditActions() const;
    virtual QList<QAction*> ViewActions() const;
    virtual QList<QAction*> FileActions() const;

public slots:
    void Update();
    void StatusBarMessage(const QString& message, int time);
    void StatusBarMessage(const QString& message) { StatusBarMessage(message, 0); }
    // Opening, raising and closing item windows is the main window's; these do nothing.
    void Show(bool) {}
    void Show(const QString&, bool) {}

signals:
    void NotifyWindowActivate(int id);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A window that opens puts the keyboard into what it shows first: the current tab's
    // table, where Insert adds an element at once, not the tab bar.
    void showEvent(QShowEvent* event) override;

private:
    // Moves the window wholly onto the screen once the window manager has framed it: its
    // frame, or its size once its style took effect, may be larger than it was placed with.
    void KeepOnScreen();
    // A fresh view of the item as central widget, the title and the modified mark.
    void BuildView();
    // Shows the next tab (step 1) or the one before (-1) of the tabs that hold the focus.
    void SwitchTab(int step);
    void Retitle();
    QString GeometryKey() const;

    // Guarded: a window whose item goes away closes itself, it never outlives it.
    QPointer<WspItem> mpItem;
    WspMenuFactory* mpMenus;
    WspItemView* mpView = nullptr;
    bool mRestored = false;
    // Whether the window, once framed, was checked to lie wholly on the screen.
    bool mFramedOnScreen = false;
};
