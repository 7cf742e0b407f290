#pragma once

#include "workspace/wspitem.h"

#include <QString>
#include <QWidget>

class ExtensionPool;
class ExtensionProperties;
class MokCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class WspPoolView;

// The item whose window manages the Lua extension packages. It owns the extension pool;
// every build of its window scans the extension directory anew, so changes that were not
// applied die with the window.
class WspExtensionManager : public WspItem {
    Q_OBJECT

public:
    explicit WspExtensionManager(QObject* parent = nullptr);

    ExtensionPool* Extensions() const { return mPool; }
    // Scans, then returns a new browser on the pool; the caller owns it.
    QWidget* NewMainWidget() override;

private:
    ExtensionPool* mPool;
};

// The list of packages, the package files the list leaves out (greyed, each with its reason
// as tool tip; shown only when there are any), the properties panel of the selected
// packages, "Quit" (closes every window of the application) and "Apply" (installs). Every
// close of the browser's window (Quit, the window's close button, Alt+F4, close()) with
// changes not applied asks first whether to apply them; Cancel keeps the window open.
class ExtensionPoolBrowser : public QWidget {
    Q_OBJECT

public:
    explicit ExtensionPoolBrowser(ExtensionPool* pool, QWidget* parent = nullptr);

    WspPoolView* PoolView() const { return mPoolView; }
    QListWidget* IgnoredView() const { return mIgnoredView; }
    QPushButton* ApplyButton() const { return mApplyButton; }
    QPushButton* QuitButton() const { return mQuitButton; }

public slots:
    void Quit();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void UpdateIgnored();

private:
    // With changes not applied, asks whether to apply them and does as answered: false
    // when the user cancelled.
    bool MayClose();

    ExtensionPool* mPool;
    WspPoolView* mPoolView;
    QListWidget* mIgnoredView;
    QGroupBox* mIgnoredGroup;
    ExtensionProperties* mProperties;
    QPushButton* mApplyButton;
    QPushButton* mQuitButton;
};

// The file and the "Enabled" box of the selected extensions: one selected extension shows
// its package and edits its flag, several show "< selection >" with their common state,
// partially checked where they differ.
class ExtensionProperties : public QWidget {
    Q_OBJECT

public:
    // pool must be an ExtensionPool.
    explicit ExtensionProperties(QObject* pool, QWidget* parent = nullptr);

    QString FileText() const;
    MokCheckBox* EnabledBox() const { return mEnabledBox; }

public slots:
    void Update();
    // Applies the box's state to the selected extensions; only a click of the box does.
    void Commit();

private:
    ExtensionPool* mPool;
    QString mName;
    QLabel* mFileLabel;
    MokCheckBox* mEnabledBox;
};
