#pragma once

#include "workspace/wspitem.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class TableLayout;

// A progress line about extensions on the core library's console channel, followed by the
// loop callback even when the channel is muted: scanning and installing report nothing else.
void ExtensionProgress(const QString& text);

// One Lua extension package file of the extension directory, listed by the extension pool.
// The item is named after the package's "LuaExtension" tag. A package that cannot be read,
// has no name, takes a name already listed or would fail to load at start-up (the test is
// the installer's, orvane::LuaPackage, and its load runs in the installer's child process
// with a wall-clock bound) stays in the list as invalid, with the reason as its tool tip;
// so does an enabled package that defines a function which an enabled package before it
// defines already (the pool tells it, TakenFunction). Enabled follows the file's suffix
// ("olx") until the user changes it; the change reaches the disk only when the pool
// installs.
class Extension : public WspItem {
    Q_OBJECT

public:
    explicit Extension(QObject* parent = nullptr);

    QWidget* NewMainWidget() override;
    QWidget* NewSateliteWidget() override;
    QWidget* NewPropertiesWidget() override;
    // The item's name as title and its properties panel as the only entry.
    QMenu* NewContextMenu() override;
    // Invalid packages in the error colour, disabled ones in the disabled colour.
    QVariant data(int role = Qt::UserRole + 1) const override;
    Qt::ItemFlags Flags() const override;

public slots:
    bool Valid() const { return mValid; }
    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled);
    QString ExtensionFile() const { return mFilename; }
    // Links and tests the package file (relative names lie in the pool's directory); false
    // only when the item is in no pool.
    bool ExtensionFile(const QString& file);

public:
    // Whether the package's own test passed, whatever other packages define.
    bool Loads() const { return mLoads; }
    // The functions a package that passed its own test defines.
    const QStringList& Functions() const { return mFunctions; }
    // Why the package is refused for a function that a package before it defines, or empty.
    void TakenFunction(const QString& reason);

private:
    void Show();

    bool mEnabled = false;
    bool mValid = false;
    bool mLoads = false;
    QString mReason;
    QString mTaken;
    QStringList mFunctions;
};

// The main widget of one extension: an empty scroll area. No window shows an extension, so
// it is not seen in practice.
class ExtensionMainWidget : public QWidget {
    Q_OBJECT

public:
    explicit ExtensionMainWidget(QWidget* parent = nullptr);
    ~ExtensionMainWidget() override;

    void SetExtension(QObject* extension);

private:
    QPointer<QObject> mExtension;
    TableLayout* mTableLayout;
    QScrollArea* mScrollArea;
    QWidget* mContents;
};
