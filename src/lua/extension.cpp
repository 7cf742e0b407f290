/*
 * Keeps the state of one extension package and how its list row shows it. ExtensionFile resolves
 * the path, takes the enabled state from the suffix and runs the package test, which reports
 * problems, whether the package loads, why not, and the functions it defines. The pool later hands
 * in, through TakenFunction, any clash with a package before it. Show combines both verdicts into
 * the validity, the tool tip and the row's colour. ExtensionMainWidget builds an empty scroll area
 * around a table layout.
 */
#include "lua/extension.h"

#include "lua/extensionpool.h"
#include "lua/wspextensionmanager.h"
#include "gui/tablelayout.h"
#include "workspace/wsppool.h"

#include "luaorvane/luapackage.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QWidgetAction>

void ExtensionProgress(const QString& text)
{
    orvane::Progress(MokStyle::StrFromQStr(text));
}

Extension::Extension(QObject* parent) : WspItem(parent)
{
    mName = QStringLiteral("Extension");
    HelpPage(QStringLiteral("kelnora_extensions.html"));
    mPersistent = false;
    mType = TypeExtension;
    mVisual = true;
    mSatelite = false;
}

// An extension is named by its package: its row takes no new name.
Qt::ItemFlags Extension::Flags() const
{
    return WspItem::Flags() & ~Qt::ItemIsEditable;
}

QWidget* Extension::NewMainWidget()
{
    auto* widget = new ExtensionMainWidget;
    widget->SetExtension(this);
    return widget;
}

QWidget* Extension::NewSateliteWidget()
{
    return nullptr;
}

QWidget* Extension::NewPropertiesWidget()
{
    return new ExtensionProperties(Pool());
}

QMenu* Extension::NewContextMenu()
{
    auto* menu = new QMenu(mName);
    auto* action = new QWidgetAction(menu);
    // QWidgetAction owns its default widget, so the properties panel goes away with the menu.
    action->setDefaultWidget(NewPropertiesWidget());
    menu->addAction(action);
    return menu;
}

QVariant Extension::data(int role) const
{
    if (role == Qt::ForegroundRole) {
        // An invalid package takes the error colour even when it is also disabled.
        if (!mValid)
            return MokStyle::Color(5);
        if (!mEnabled)
            return MokStyle::Color(3);
    }
    return WspItem::data(role);
}

void Extension::Enabled(bool enabled)
{
    // An unchanged value marks nothing modified and starts no new check.
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    EmitDataChanged();
    Modified(true);
    EmitProperties();
}

bool Extension::ExtensionFile(const QString& file)
{
    // Cleared first, so that the early return leaves the item invalid.
    mValid = false;
    WspPool* pool = Pool();
    if (!pool)
        return false;
    mFilename = QFileInfo(file).isRelative() ? pool->FileDir() + QStringLiteral("/") + file : file;
    // Taken from the name as given, so a file ending in "olx_disabled" starts disabled, and each
    // new test discards the user's earlier choice.
    mEnabled = QFileInfo(file).suffix() == QStringLiteral("olx");
    // The item's own current name does not count as taken, so testing it again does not refuse its
    // own name.
    const auto taken = [this, pool](const std::string& name) {
        const QString other = MokStyle::QStrFromStr(name);
        return other != mName && pool->Exists(other);
    };
    const orvane::LuaPackage::Test test = orvane::LuaPackage::Examine(
        MokStyle::LfnFromQStr(mFilename), MokStyle::StrFromQStr(mName), taken, &ExtensionPool::LoadInChild);
    for (const std::string& problem : test.mProblems)
        ExtensionProgress(QStringLiteral("Test Extension: ") + MokStyle::QStrFromStr(problem));
    mLoads = test.mValid;
    mReason = MokStyle::QStrFromStr(test.mReason);
    // The pool's function check sets the clash reason anew through TakenFunction.
    mTaken.clear();
    mFunctions.clear();
    for (const auto& definition : test.mDefinitions)
        mFunctions.append(MokStyle::QStrFromStr(definition->Name()));
    Name(MokStyle::QStrFromStr(test.mName));
    Show();
    EmitProperties();
    return true;
}

void Extension::TakenFunction(const QString& reason)
{
    // The pool's check calls this for every row on each change; an unchanged reason returns early,
    // without repeating the progress line.
    if (reason == mTaken)
        return;
    mTaken = reason;
    if (!reason.isEmpty())
        ExtensionProgress(QStringLiteral("Test Extension: ") + reason);
    Show();
    EmitProperties();
}

void Extension::Show()
{
    // A package that passes its own test is still invalid while it clashes, and the tool tip then
    // gives the clash rather than the test's reason.
    mValid = mLoads && mTaken.isEmpty();
    ToolTip(mTaken.isEmpty() ? mReason : mTaken);
    EmitDataChanged();
}

ExtensionMainWidget::ExtensionMainWidget(QWidget* parent) : QWidget(parent)
{
    mTableLayout = new TableLayout;
    mTableLayout->setSpacing(0);
    mTableLayout->setContentsMargins(0, 0, 0, 0);
    mContents = new QWidget;
    mContents->setLayout(mTableLayout);
    // Horizontal scrolling is off and the contents are resizable, so the table layout gets the
    // viewport's width and wraps its columns to it.
    mContents->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    mScrollArea = new QScrollArea(this);
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setWidget(mContents);
    mScrollArea->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    mScrollArea->setMinimumSize(300, 300);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mScrollArea);
}

ExtensionMainWidget::~ExtensionMainWidget()
{
    // Drops the connections from the extension to this widget before it is destroyed.
    SetExtension(nullptr);
}

void ExtensionMainWidget::SetExtension(QObject* extension)
{
    // A deleted extension reads null through the QPointer and is skipped.
    if (mExtension)
        disconnect(mExtension, nullptr, this, nullptr);
    mExtension = extension;
}
