#include "workspace/wspitemwindow.h"

#include "workspace/wspitem.h"
#include "workspace/wspitemview.h"
#include "workspace/wspmenufactory.h"
#include "gui/kelsettings.h"
#include "gui/kelstatusbar.h"
#include "gui/kelwindowplace.h"

#include "mokrel/mokprompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSettings>
#include <QShowEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

WspItemWindow::WspItemWindow(WspItem* item, WspMenuFactory* menus)
    : QMainWindow(nullptr), mpItem(item), mpMenus(menus)
{
    mRestored = restoreGeometry(QSettings().value(GeometryKey()).toByteArray());
    BuildView();
    Place(nullptr, 0);
    connect(item, &WspItem::NotifyModified, this, &QWidget::setWindowModified);
    connect(item, &WspItem::NotifyProperties, this, &WspItemWindow::Update);
    if (menus) {
        menuBar()->addMenu(menus->NewFileMenu(this));
        menuBar()->addMenu(menus->NewEditMenu(this));
        menuBar()->addMenu(menus->NewViewMenu(this));
        menuBar()->addMenu(menus->NewWindowsMenu(this));
        menuBar()->addMenu(menus->NewHelpMenu(this));
    }
    setStatusBar(new KelStatusBar);
    connect(item, &QObject::destroyed, this, &QObject::deleteLater);
    connect(item, &WspItem::StatusMessage, this, qOverload<const QString&>(&WspItemWindow::StatusBarMessage));
    connect(item, &WspItem::ErrorMessage, this, qOverload<const QString&>(&WspItemWindow::StatusBarMessage));
    // The tabs switch from anywhere in the window, also from inside a table, which would
    // take Ctrl+Tab for itself.
    const QPair<QKeySequence, int> switches[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                                 {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& key : switches)
        connect(new QShortcut(key.first, this), &QShortcut::activated, this, [this, key] { SwitchTab(key.second); });
}

void WspItemWindow::SwitchTab(int step)
{
    // The tabs that hold the focus, else the window's first ones.
    QTabWidget* tabs = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && !tabs && isAncestorOf(w); w = w->parentWidget())
        tabs = qobject_cast<QTabWidget*>(w);
    if (!tabs)
        tabs = findChild<QTabWidget*>();
    if (!tabs || tabs->count() < 2)
        return;
    tabs->setCurrentIndex((tabs->currentIndex() + step + tabs->count()) % tabs->count());
    // The keys go on to what the new tab shows.
    if (QWidget* page = tabs->currentWidget())
        page->setFocus(Qt::TabFocusReason);
}

QSize WspItemWindow::ContentSize() const
{
    // The style sets fonts and margins when it polishes the widgets: measured before, the
    // menu bar and the tables ask for less room than they take once shown.
    ensurePolished();
    return sizeHint().expandedTo(minimumSizeHint());
}

void WspItemWindow::KeepOnScreen()
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer == inner)
        return;
    mFramedOnScreen = true;
    const QRect onScreen = KelWindowPlace::OnScreen(outer, KelWindowPlace::Available(this));
    if (onScreen != outer)
        setGeometry(onScreen.marginsRemoved(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                     outer.right() - inner.right(), outer.bottom() - inner.bottom())));
}

void WspItemWindow::Place(const QWidget* anchor, int step)
{
    const QRect available = KelWindowPlace::Available(anchor ? anchor : this);
    // The window manager frames this window as it framed the anchor.
    const QMargins frame = KelWindowPlace::Frame(anchor);
    if (mRestored) {
        // The restored geometry is the window's own, without its frame, as it was stored:
        // it stays as it is unless the screen has lost it, so that the window reopens
        // exactly where it was.
        const QRect outer = geometry().marginsAdded(frame);
        const QRect onScreen = KelWindowPlace::OnScreen(outer, available);
        if (onScreen != outer)
            setGeometry(onScreen.marginsRemoved(frame));
        return;
    }
    KelWindowPlace::Apply(this,
                          KelWindowPlace::Place(ContentSize(), available, anchor ? anchor->frameGeometry() : QRect(),
                                                step, frame),
                          frame);
}

QString WspItemWindow::Name() const
{
    return mpItem ? mpItem->Name() : QString();
}

int WspItemWindow::Id() const
{
    return mpItem ? mpItem->Id() : -1;
}

QString WspItemWindow::GeometryKey() const
{
    return "geometry:item:" + mpItem->Name();
}

void WspItemWindow::BuildView()
{
    // A rebuilt view opens where the user was in the old one.
    const QVariant state = mpView ? mpView->ViewState() : QVariant();
    mpView = mpItem->NewView();
    mpView->SetItem(mpItem);
    mpView->ViewState(state);
    // The previous central widget is deleted here.
    setCentralWidget(mpView);
    Retitle();
}

void WspItemWindow::Retitle()
{
    setWindowTitle(mpItem->Name() + "[*]");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModified(mpItem->Modified());
}

void WspItemWindow::Update()
{
    if (!mpItem)
        return;
    if (mpView->Current())
        Retitle();
    else
        BuildView();
    update();
}

QList<QAction*> WspItemWindow::EditActions() const
{
    return mpView->EditActions();
}

QList<QAction*> WspItemWindow::ViewActions() const
{
    return mpView->ViewActions();
}

QList<QAction*> WspItemWindow::FileActions() const
{
    return mpView->FileActions();
}

void WspItemWindow::StatusBarMessage(const QString& message, int time)
{
    statusBar()->showMessage(message, time);
}

bool WspItemWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && mpItem)
        emit NotifyWindowActivate(mpItem->Id());
    if (!mFramedOnScreen && isVisible() && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Move))
        KeepOnScreen();
    return QMainWindow::event(event);
}

void WspItemWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous() || focusWidget())
        return;
    if (auto* tabs = mpView->findChild<QTabWidget*>())
        if (QWidget* page = tabs->currentWidget())
            page->setFocus(Qt::OtherFocusReason);
}

void WspItemWindow::closeEvent(QCloseEvent* event)
{
    if (!mpItem) {
        QMainWindow::closeEvent(event);
        return;
    }
    KelStoreSetting(GeometryKey(), saveGeometry());
    if (mpItem->Modified() && mpItem->HasFile()) {
        MokMessage question;
        question.mIcon = QMessageBox::Warning;
        question.mTitle = QStringLiteral("Kelnora");
        question.mText = QString("Variable \"%1\" has been modified.").arg(mpItem->Name());
        question.mButtons = QStringList{"Save", "Discard", "Cancel"};
        question.mRoles = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
        question.mDefault = 0;
        question.mEscape = 2;
        switch (MokPrompt::Ask(question)) {
        case 0: mpItem->Save(); break;
        case 1: mpItem->Revert(); break;
        default: event->ignore(); return;
        }
    }
    QMainWindow::closeEvent(event);
    mpItem->Shown(false);
}
