#pragma once

class QMenu;
class QWidget;

// The menus that an item window takes from the main window. Each factory makes a new menu
// owned by the given window, which fills itself from the window's actions and the main
// window's own whenever it is about to show.
class WspMenuFactory {
public:
    virtual ~WspMenuFactory() = default;

    virtual QMenu* NewFileMenu(QWidget* window) = 0;
    virtual QMenu* NewEditMenu(QWidget* window) = 0;
    virtual QMenu* NewViewMenu(QWidget* window) = 0;
    virtual QMenu* NewWindowsMenu(QWidget* window) = 0;
    virtual QMenu* NewHelpMenu(QWidget* window) = 0;
};
