/*
 * Implements the workspace item base: its identity, its flags, the data of its row in the pool's
 * model and its context menu. Changes to the name and to the visual and persistent flags go
 * through virtual Do hooks. These mark the item modified and announce it through Emit helpers,
 * which call the pool first and then emit the item's own signal. Export and import wrap the Do
 * hooks, turn running out of memory into a core exception, and renew the file stamp only for the
 * linked file. Renaming goes through the pool while the item is in one.
 */
#include "workspace/wspitem.h"

#include "gui/kelassistant.h"
#include "workspace/wspitemview.h"
#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"

#include <QMenu>
#include <QThread>
#include <QWidgetAction>

#include <new>

namespace {
// Instance numbers are never reused; item windows are found by them.
int gNextId = 0;

// Runs relay in the pool's thread: at once from it, queued from another thread, as a
// connection of the default kind would.
template <class Relay>
void ToPool(WspPool* pool, Relay&& relay)
{
    // From another thread the relay runs later in the pool's thread, so it must not read the item
    // then: lambdas capture copies.
    if (QThread::currentThread() == pool->thread())
        relay();
    else
        QMetaObject::invokeMethod(pool, std::forward<Relay>(relay), Qt::QueuedConnection);
}
}

// Each item takes the next counter value: the first item gets 0, the second 1, and so on.
WspItem::WspItem(QObject* parent)
    : QObject(parent),
      mType(TypeWspItem),
      mId(gNextId++),
      mPersistent(true),
      mVisual(false),
      mShown(false),
      mLocked(false),
      mSatelite(false),
      mModified(false)
{
}

WspItem::~WspItem()
{
    // Asks open windows to close; ShowItem does nothing for non-visual items.
    ShowItem(false);
    // An item deleted while it is a row (by a parent object) leaves its pool first.
    if (mPool)
        mPool->Forget(this);
}

int WspItem::type() const
{
    return mType;
}

WspPool* WspItem::Pool() const
{
    return mPool;
}

// A blocked item's signals reach nobody, its pool included.
void WspItem::EmitProperties()
{
    if (WspPool* pool = signalsBlocked() ? nullptr : Pool())
        ToPool(pool, [pool] { pool->RelayProperties(); });
    emit NotifyProperties();
}

void WspItem::EmitModified(bool modified)
{
    if (WspPool* pool = signalsBlocked() ? nullptr : Pool())
        ToPool(pool, [pool, modified] { pool->ChildModified(modified); });
    emit NotifyModified(modified);
}

void WspItem::EmitDataChanged()
{
    // Called straight on the pool, even while signals are blocked, so the row is always redrawn.
    if (mPool)
        mPool->ItemChanged(this);
}

void WspItem::EmitShowItemRequest(bool show)
{
    if (WspPool* pool = signalsBlocked() ? nullptr : Pool())
        ToPool(pool, [pool, name = mName, show] { pool->RelayShowItemRequest(name, show); });
    emit ShowItemRequest(mName, show);
}

QWidget* WspItem::NewMainWidget()
{
    return nullptr;
}

QWidget* WspItem::NewSateliteWidget()
{
    return nullptr;
}

QWidget* WspItem::NewPropertiesWidget()
{
    return nullptr;
}

WspItemView* WspItem::NewView()
{
    // The base view has no pool and no parent.
    return new WspItemView(nullptr, nullptr);
}

QMenu* WspItem::NewContextMenu()
{
    auto* menu = new QMenu(mName);
    // Show is enabled only for visual items; Load and Save also need a linked file.
    AddShowAction(menu)->setEnabled(mVisual);
    menu->addSeparator();
    menu->addAction("Online Help", this, &WspItem::Help);
    menu->addSeparator();
    QAction* load = menu->addAction("Load from File", this, &WspItem::UserLoad);
    QAction* save = menu->addAction("Save to File", this, &WspItem::UserSave);
    load->setEnabled(mVisual && HasFile());
    save->setEnabled(mVisual && HasFile());
    // The properties widget sits inside the menu; the widget action owns it, and the menu owns the
    // action.
    if (QWidget* properties = NewPropertiesWidget()) {
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(properties);
        menu->addAction(action);
    }
    return menu;
}

QString WspItem::ToolTip()
{
    return mToolTip;
}

QString WspItem::HelpPage()
{
    return mHelpPage;
}

QString WspItem::WhatsThis()
{
    return WhatsThisText();
}

QString WspItem::WhatsThisText() const
{
    // A tool tip "Gain" and help page "var.html" give Gain<a href="var.html">[Help]</a>.
    return mToolTip + "<a href=\"" + mHelpPage + "\">[Help]</a>";
}

void WspItem::ToolTip(const QString& text)
{
    mToolTip = text;
    EmitDataChanged();
}

void WspItem::HelpPage(const QString& page)
{
    mHelpPage = page;
    EmitDataChanged();
}

void WspItem::Modified(bool flag)
{
    // An unchanged flag returns, so NotifyModified fires only on a real change.
    if (flag == mModified)
        return;
    mModified = flag;
    EmitModified(flag);
}

QVariant WspItem::data(int role) const
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return mName;
    // The tips are made from the item's own texts, not kept in the row as copies: a small
    // variable would hold its tips twice, and a project holds many of them. An item that
    // was given neither text has none.
    const bool tips = !mToolTip.isNull() || !mHelpPage.isNull();
    if (role == Qt::ToolTipRole)
        return tips ? QVariant(mToolTip) : QVariant();
    if (role == Qt::WhatsThisRole)
        return tips ? QVariant(WhatsThisText()) : QVariant();
    return QVariant();
}

Qt::ItemFlags WspItem::Flags() const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

void WspItem::setData(const QVariant& value, int role)
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return;
    const QString text = value.toString();
    // An empty name is refused with a pool error; outside a pool it is ignored silently.
    if (text.isEmpty() && Pool())
        emit Pool()->ErrorMessage(tr("No name typed: \"%1\" keeps its name.").arg(mName));
    else if (text != mName)
        Name(text);
}

void WspItem::Write(orvane::TokenWriter& writer, const QString& label)
{
    DoWrite(writer, label);
}

void WspItem::Read(orvane::TokenReader& reader, const QString& label)
{
    DoRead(reader, label);
}

// An item's own file is where its value meets files of any size: running out of memory
// fails that file like any other error.
void WspItem::ExportFile(const QString& file, const QString& label)
{
    // For an unread linked file nothing is written and no exception is thrown, so the caller sees
    // success.
    if (KeepsUnreadFile(file))
        return;
    try {
        DoExportFile(file, label);
    } catch (const std::bad_alloc&) {
        throw orvane::Exception("WspItem::ExportFile()", "out of memory while writing " + MokStyle::StrFromQStr(file));
    }
    // Only the linked file's stamp is renewed; exporting to another path leaves the change check
    // as it was.
    if (file == mFilename) {
        mStamp.Take(file);
        mAskBeforeSave = false;
    }
}

void WspItem::ImportFile(const QString& file, const QString& label)
{
    try {
        DoImportFile(file, label);
    } catch (const std::bad_alloc&) {
        throw orvane::Exception("WspItem::ImportFile()", "out of memory while reading " + MokStyle::StrFromQStr(file));
    }
    if (file == mFilename) {
        mStamp.Take(file);
        mAskBeforeSave = false;
    }
    // Any successful import, even from a file other than the linked one, clears the modified flag.
    Modified(false);
}

QString WspItem::Name(const QString& name)
{
    if (WspPool* pool = Pool())
        pool->Rename(mName, name);
    else
        DoName(name);
    // Returns the name after the attempt, so a caller can tell whether the pool renamed the item.
    return mName;
}

QString WspItem::Filename(const QString& name)
{
    DoFilename(name);
    return mFilename;
}

bool WspItem::Persistent(bool flag)
{
    DoPersistent(flag);
    return mPersistent;
}

bool WspItem::Visual(bool flag)
{
    DoVisual(flag);
    return mVisual;
}

bool WspItem::Shown(bool flag)
{
    // Only stores the flag; unlike ShowItem it sends no request.
    mShown = flag;
    return mShown;
}

bool WspItem::Locked(bool flag)
{
    DoLocked(flag);
    return mLocked;
}

QAction* WspItem::AddShowAction(QMenu* menu)
{
    QAction* show = menu->addAction(QString(), this, qOverload<>(&WspItem::ShowItem));
    // Reapplied on NotifyProperties, which DoName emits after a rename; the connection ends with
    // the action.
    auto label = [this, show] { show->setText(QString("Show \"%1\"").arg(mName)); };
    label();
    connect(this, &WspItem::NotifyProperties, show, label);
    return show;
}

void WspItem::ShowItem(bool show)
{
    // Non-visual items keep their mShown value.
    if (!mVisual)
        return;
    mShown = show;
    EmitShowItemRequest(show);
}

void WspItem::EmitStatusMessage(const QString& text)
{
    emit StatusMessage(text);
}

void WspItem::Flush()
{
}

void WspItem::Help()
{
    KelShowDocumentation(HelpPage());
}

void WspItem::UserPersistent(bool flag)
{
    if (flag == mPersistent)
        return;
    // Becoming persistent drops the file link; either way the project changed, hence Modified.
    DoPersistent(flag);
    if (mPersistent)
        Filename(QString());
    Modified(true);
    EmitProperties();
}

void WspItem::ChildModified(bool flag)
{
    // Only a change is passed up; a child that was saved does not clear its parent's flag.
    if (flag)
        Modified(true);
}

void WspItem::DoWrite(orvane::TokenWriter&, const QString&)
{
}

void WspItem::DoRead(orvane::TokenReader&, const QString&)
{
}

void WspItem::DoExportFile(const QString&, const QString&)
{
}

void WspItem::DoImportFile(const QString&, const QString&)
{
}

void WspItem::PoolHook(QObject*)
{
}

void WspItem::DoName(const QString& name)
{
    if (name == mName)
        return;
    // The row is redrawn first; Modified and NotifyProperties then update the flags and the menu
    // labels.
    mName = name;
    EmitDataChanged();
    Modified(true);
    EmitProperties();
}

void WspItem::DoPersistent(bool flag)
{
    mPersistent = flag;
}

void WspItem::DoVisual(bool flag)
{
    if (flag == mVisual)
        return;
    // The item is hidden before mVisual is cleared, because ShowItem ignores non-visual items.
    if (!flag)
        ShowItem(false);
    mVisual = flag;
    Modified(true);
    EmitProperties();
}

void WspItem::DoLocked(bool flag)
{
    mLocked = flag;
}
