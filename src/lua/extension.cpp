#include "lua/extension.h"

#include "lua/wspextensionmanager.h"
#include "gui/tablelayout.h"
#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenreader.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QWidgetAction>

void ExtensionProgress(const QString& text)
{
    orvane::Progress(MokStyle::StrFromQStr(text));
}

bool IsPackageSuffix(const QString& suffix)
{
    return suffix == QStringLiteral("olx") || suffix == QStringLiteral("olx_disabled");
}

Extension::Extension(QObject* parent) : WspItem(parent)
{
    mName = QStringLiteral("Extension");
    HelpPage(QStringLiteral("kelnora_extensions.html"));
    setProperty("Item", mName);
    mPersistent = false;
    mType = TypeExtension;
    mVisual = true;
    mSatelite = false;
    setEditable(false);
    setEnabled(true);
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
    action->setDefaultWidget(NewPropertiesWidget());
    menu->addAction(action);
    return menu;
}

QVariant Extension::data(int role) const
{
    if (role == Qt::ForegroundRole) {
        if (!mValid)
            return MokStyle::Color(5);
        if (!mEnabled)
            return MokStyle::Color(3);
    }
    return WspItem::data(role);
}

void Extension::Enabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    emitDataChanged();
    Modified(true);
    emit NotifyProperties();
}

bool Extension::ExtensionFile(const QString& file)
{
    mValid = false;
    WspPool* pool = Pool();
    if (!pool)
        return false;
    mFilename = QFileInfo(file).isRelative() ? pool->FileDir() + QStringLiteral("/") + file : file;
    mEnabled = QFileInfo(file).suffix() == QStringLiteral("olx");
    mValid = true;
    orvane::Token begin;
    try {
        orvane::TokenReader reader(MokStyle::LfnFromQStr(mFilename));
        reader.ReadBegin("LuaExtension", begin);
    } catch (const orvane::Exception&) {
        ExtensionProgress(QStringLiteral("Test Extension: could not read LuaExtension tag"));
        mValid = false;
    }
    QString candidate = mName;
    if (begin.ExistsAttributeString("name")) {
        candidate = MokStyle::QStrFromStr(begin.AttributeStringValue("name"));
    } else {
        ExtensionProgress(QStringLiteral("Test Extension: extension name not provided"));
        mValid = false;
    }
    if (candidate != mName && pool->Exists(candidate)) {
        ExtensionProgress(QStringLiteral("Test Extension: doublet extension name"));
        mValid = false;
    } else {
        Name(candidate);
    }
    emitDataChanged();
    emit NotifyProperties();
    return true;
}

ExtensionMainWidget::ExtensionMainWidget(QWidget* parent) : QWidget(parent)
{
    mTableLayout = new TableLayout;
    mTableLayout->setSpacing(0);
    mTableLayout->setContentsMargins(0, 0, 0, 0);
    mContents = new QWidget;
    mContents->setLayout(mTableLayout);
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
    SetExtension(nullptr);
}

void ExtensionMainWidget::SetExtension(QObject* extension)
{
    if (mExtension)
        disconnect(mExtension, nullptr, this, nullptr);
    mExtension = extension;
}
