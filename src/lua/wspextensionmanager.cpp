/*
 * Builds the extension manager's window: a list of the pool's packages, the ignored files, a
 * properties panel and Quit and Apply buttons. The manager item rescans its pool each time it
 * builds this widget. The browser filters close events of its top-level window and, with changes
 * not applied, asks whether to apply, discard or cancel. ExtensionProperties mirrors the pool's
 * selection into the Enabled box and writes clicks of the box back to the selected extensions.
 */
#include "lua/wspextensionmanager.h"

#include "lua/extension.h"
#include "lua/extensionpool.h"
#include "workspace/wsppoolview.h"

#include "mokrel/mokcheckbox.h"
#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A vertical layout with the same margin on all four sides.
QVBoxLayout* NewColumn(int margin, int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// Wraps one widget in a titled group with no inner margin or spacing; the group always expands
// horizontally, its vertical policy is the caller's.
QGroupBox* NewGroup(const QString& title, QWidget* widget, QSizePolicy::Policy vertical)
{
    auto* group = new QGroupBox(title);
    QVBoxLayout* layout = NewColumn(0, 0);
    layout->addWidget(widget);
    group->setLayout(layout);
    group->setSizePolicy(QSizePolicy::Expanding, vertical);
    return group;
}

} // namespace

WspExtensionManager::WspExtensionManager(QObject* parent) : WspItem(parent)
{
    mName = QStringLiteral("Extension Manager");
    HelpPage(QStringLiteral("kelnora_extensions.html"));
    mPersistent = false;
    mType = TypeWspExtensionManager;
    mVisual = true;
    mSatelite = false;
    // A child of the item, so the pool lives as long as the manager and every browser it builds
    // shows the same pool.
    mPool = new ExtensionPool(this);
}

QWidget* WspExtensionManager::NewMainWidget()
{
    // Scans before the browser exists, so its views start from the directory as it is now and
    // changes pending from an earlier window are gone.
    mPool->Initialize();
    return new ExtensionPoolBrowser(mPool);
}

ExtensionPoolBrowser::ExtensionPoolBrowser(ExtensionPool* pool, QWidget* parent)
    : QWidget(parent), mPool(pool)
{
    mPoolView = new WspPoolView(this);
    mPoolView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mPoolView->SetPool(pool);
    mPoolView->horizontalHeader()->hide();
    // Rows are neither edited in place nor moved by dragging; the enabled flags change through the
    // properties panel.
    mPoolView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mPoolView->setDragDropMode(QAbstractItemView::NoDragDrop);
    mIgnoredView = new QListWidget;
    mIgnoredView->setSelectionMode(QAbstractItemView::NoSelection);
    mIgnoredView->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    mIgnoredView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    mIgnoredGroup = NewGroup(QStringLiteral("Ignored Files"), mIgnoredView, QSizePolicy::Maximum);
    mProperties = new ExtensionProperties(pool);
    mApplyButton = new QPushButton(QStringLiteral("Apply"));
    // Apply installs at once, with no question asked.
    connect(mApplyButton, &QPushButton::clicked, pool, &ExtensionPool::Install);
    mQuitButton = new QPushButton(QStringLiteral("Quit"));
    connect(mQuitButton, &QPushButton::clicked, this, &ExtensionPoolBrowser::Quit);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(mQuitButton);
    buttons->addWidget(mApplyButton);
    QVBoxLayout* column = NewColumn(0, 0);
    column->addWidget(NewGroup(QStringLiteral("Available Extensions"), mPoolView, QSizePolicy::Preferred));
    column->addWidget(mIgnoredGroup);
    column->addSpacing(10);
    column->addWidget(NewGroup(QStringLiteral("Properties"), mProperties, QSizePolicy::Fixed));
    column->addSpacing(10);
    column->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(column);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Filled once for the scan just made, then again each time the pool announces a change of its
    // ignored files.
    UpdateIgnored();
    connect(pool, &ExtensionPool::NotifyIgnored, this, &ExtensionPoolBrowser::UpdateIgnored);
}

void ExtensionPoolBrowser::Quit()
{
    // Queued: the windows close after the click, not inside it. The manager's own window
    // first, so that Cancel of its question keeps every window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // close() sends the Close event that the event filter answers with MayClose; only an
            // accepted close goes on to close the other windows.
            if (window()->close())
                QApplication::closeAllWindows();
        },
        Qt::QueuedConnection);
}

bool ExtensionPoolBrowser::MayClose()
{
    if (!mPool->Modified())
        return true;
    MokMessage question;
    question.mIcon = QMessageBox::Information;
    question.mTitle = QStringLiteral("Kelnora");
    question.mText = QStringLiteral("<p><b>The extension list has been modified.</b></p>");
    question.mInformative = QStringLiteral("<p>Do you want to apply your changes (imports, removals, enabled "
                                           "packages)?</p>");
    question.mButtons = QStringList{QStringLiteral("Apply"), QStringLiteral("Discard"), QStringLiteral("Cancel")};
    question.mRoles = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    // Escape gives Cancel; the answer is compared by its position in mButtons: 0 Apply, 2 Cancel,
    // and 1 Discard closes without installing.
    question.mEscape = 2;
    const int answer = MokPrompt::Ask(question);
    if (answer == 2)
        return false;
    if (answer == 0)
        mPool->Install();
    return true;
}

void ExtensionPoolBrowser::showEvent(QShowEvent* event)
{
    // The window is the item window that hosts the browser once it shows; installing the
    // filter again only moves it.
    window()->installEventFilter(this);
    QWidget::showEvent(event);
}

bool ExtensionPoolBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Only the Close event of the hosting window is vetoed: ignoring it keeps the window open, and
    // returning true keeps the event from the window.
    if (event->type() == QEvent::Close && watched == window() && !MayClose()) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ExtensionPoolBrowser::UpdateIgnored()
{
    mIgnoredView->clear();
    for (const ExtensionPool::IgnoredFile& file : mPool->IgnoredFiles()) {
        auto* item = new QListWidgetItem(file.mFile, mIgnoredView);
        item->setForeground(MokStyle::Color(3));
        item->setToolTip(file.mReason);
        // Entries can be neither selected nor edited; the reason is shown only as the tool tip.
        item->setFlags(Qt::ItemIsEnabled);
    }
    // The whole group hides while no file is ignored.
    mIgnoredGroup->setVisible(mIgnoredView->count() > 0);
}

ExtensionProperties::ExtensionProperties(QObject* pool, QWidget* parent)
    : QWidget(parent), mPool(qobject_cast<ExtensionPool*>(pool))
{
    // qobject_cast yields null for anything that is not an ExtensionPool, which the assertion
    // catches in debug builds.
    Q_ASSERT(mPool);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("File:")));
    row->addStretch(10);
    mFileLabel = new QLabel(QStringLiteral("< no item >"), this);
    row->addWidget(mFileLabel);
    layout->addLayout(row);
    layout->addSpacing(10);
    mEnabledBox = new MokCheckBox;
    // Tristate so that a mixed selection can show partially checked; a click can also cycle the
    // box into that state, which Commit then ignores.
    mEnabledBox->setTristate(true);
    mEnabledBox->setText(QStringLiteral("Enabled"));
    mEnabledBox->setCheckable(true);
    layout->addWidget(mEnabledBox);
    Update();
    connect(mPool, &WspPool::NotifySelection, this, &ExtensionProperties::Update);
    connect(mEnabledBox, &QAbstractButton::clicked, this, &ExtensionProperties::Commit);
    // Queued: the extensions a commit changes announce it one by one; the panel shows them
    // once they all are.
    connect(mPool, &WspPool::NotifyProperties, this, &ExtensionProperties::Update, Qt::QueuedConnection);
}

QString ExtensionProperties::FileText() const
{
    return mFileLabel->text();
}

void ExtensionProperties::Update()
{
    mName = mPool->SelectedName();
    if (Extension* extension = mPool->At(mName)) {
        mFileLabel->setText(QFileInfo(extension->ExtensionFile()).baseName() + QStringLiteral(".olx"));
        mEnabledBox->setChecked(extension->Enabled());
        mEnabledBox->setEnabled(true);
        return;
    }
    // Without one named extension the box starts disabled and partial; the first selected
    // extension enables it with its own state, and any later one that differs makes it partial,
    // e.g. enabled, disabled, enabled gives Checked, then partial, which stays. With no extension
    // selected, it stays disabled under "< no item >".
    mFileLabel->setText(QStringLiteral("< no item >"));
    mEnabledBox->setEnabled(false);
    mEnabledBox->setCheckState(Qt::PartiallyChecked);
    for (const QString& name : mPool->SelectedNames()) {
        Extension* extension = mPool->At(name);
        if (!extension)
            continue;
        mFileLabel->setText(QStringLiteral("< selection >"));
        const Qt::CheckState state = extension->Enabled() ? Qt::Checked : Qt::Unchecked;
        if (!mEnabledBox->isEnabled()) {
            mEnabledBox->setEnabled(true);
            mEnabledBox->setCheckState(state);
        } else if (mEnabledBox->checkState() != state) {
            mEnabledBox->setCheckState(Qt::PartiallyChecked);
        }
    }
}

void ExtensionProperties::Commit()
{
    // Commit called other than by the box's click changes nothing.
    const bool fromBox = sender() == mEnabledBox;
    mName = mPool->SelectedName();
    if (Extension* extension = mPool->At(mName)) {
        if (fromBox)
            extension->Enabled(mEnabledBox->isChecked());
        return;
    }
    // A click that lands on the partial state commits nothing, so the differing flags stay as they
    // are.
    if (!fromBox || mEnabledBox->checkState() == Qt::PartiallyChecked)
        return;
    // Each selected extension takes the box's flag; each change is announced on its own, and the
    // queued Update shows them all together.
    for (const QString& name : mPool->SelectedNames())
        if (Extension* extension = mPool->At(name))
            extension->Enabled(mEnabledBox->isChecked());
}
