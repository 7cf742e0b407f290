/*
 * Implements the workspace's Lua console item and the main widget that hosts its console widget.
 * Until the console widget is first asked for, the core logger's output lines collect in a bounded
 * buffer; the first request cuts that connection and replays the buffer into the new widget.
 * WatchFunctions hooks each non-script function of a pool once, and FunctionChanged prints one
 * hint line per function name until LuaReset clears the hinted set. The main widget borrows the
 * console widget through SetConsole and gives it back unparented when it lets go, so the
 * transcript outlives the window.
 */
#include "lua/wspconsole.h"

#include "lua/wspconsoleview.h"
#include "gui/keltightlayout.h"

#include "lua/wspfunction.h"
#include "workspace/wsppool.h"

#include "mokrel/mokconsolewidget.h"
#include "mokrel/mokorvanelogger.h"
#include "luaorvane/luastate.h"

#include <QLabel>
#include <QSettings>

WspConsole::WspConsole(QObject* parent) : WspItem(parent)
{
    // Until ConsoleWidget builds the widget, logger lines go to the bounded early buffer; the
    // connection is kept so that it can be cut once the widget exists.
    mEarlyConnection = connect(MokOrvaneLogger::G(), &MokOrvaneLogger::NotifyOutput, this,
                               [this](const QString& lines) { mEarlyOutput.Append(lines); });
    // The interpreter's memory in MiB: Lua code that fills memory fails there, and the
    // program keeps enough to go on.
    const qulonglong limit = QSettings().value(QStringLiteral("luaMemoryLimitMB"), 1024).toULongLong();
    // A setting of 0 makes no call here, so no limit is set; the shift turns MiB into bytes, e.g.
    // 1024 << 20 = 1073741824.
    if (limit > 0)
        orvane::LuaState::MemoryLimit(std::size_t(limit) << 20);
    mName = QStringLiteral("Console");
    HelpPage(QStringLiteral("kelnora_console.html"));
    mType = TypeWspConsole;
    mPersistent = false;
    mVisual = true;
    mSatelite = false;
}

WspConsole::~WspConsole()
{
    // A window still hosting the widget deletes it with itself.
    if (mConsoleWidget && !mConsoleWidget->parent())
        delete mConsoleWidget;
}

MokConsoleWidget* WspConsole::ConsoleWidget()
{
    // Disconnecting first stops the early buffer from growing after its lines have been handed to
    // the widget.
    if (!mConsoleWidget) {
        disconnect(mEarlyConnection);
        mConsoleWidget = new MokConsoleWidget;
        mConsoleWidget->Output(mEarlyOutput);
    }
    return mConsoleWidget;
}

QWidget* WspConsole::NewMainWidget()
{
    auto* widget = new WspConsoleMainWidget;
    widget->SetConsole(this);
    return widget;
}

WspItemView* WspConsole::NewView()
{
    return new WspConsoleView(nullptr);
}

void WspConsole::LuaReset()
{
    // Goes through ConsoleWidget, so a reset before the console was ever shown builds the widget;
    // clearing mHinted lets every changed function be hinted once more.
    ConsoleWidget()->Reset();
    mHinted.clear();
    emit NotifyLuaReset();
}

QString WspConsole::FunctionHint(const QString& name)
{
    return QString("Lua function \"%1\" is new or changed: this console calls it after "
                   "\"Reset Inerpreter\" (Edit menu) or Init. in the Script tab")
        .arg(name);
}

void WspConsole::FunctionChanged(const QString& name)
{
    // Empty names and names hinted since the last reset print nothing, so repeated edits of one
    // function give a single line.
    if (name.isEmpty() || mHinted.contains(name))
        return;
    mHinted.insert(name);
    const QString line = FunctionHint(name);
    // Without a widget yet, the hint joins the early buffer and appears in order with the logger
    // lines once the widget is built.
    if (mConsoleWidget)
        mConsoleWidget->Output(line);
    else
        mEarlyOutput.Append(line);
}

void WspConsole::WatchFunctions(WspPool* functions)
{
    // Every change of the pool's rows comes with its properties notice.
    auto watchAll = [this, functions] {
        // mWatched keeps a function from being connected twice when the pool notifies again; the
        // destroyed hook drops it, so a new object at a reused address still gets connected.
        for (WspItem* item : functions->Items()) {
            auto* function = qobject_cast<WspFunction*>(item);
            // Scripts are run, not called by name.
            if (!function || function->IsPlainScript() || mWatched.contains(function))
                continue;
            mWatched.insert(function);
            connect(function, &QObject::destroyed, this, [this, function] { mWatched.remove(function); });
            connect(function, &WspItem::NotifyModified, this, [this, function](bool modified) {
                // Only a change to modified gives a hint; a change back to unmodified is silent.
                if (modified)
                    FunctionChanged(function->Name());
            });
            // A new one that already has changes, as a user's new function.
            if (function->Modified())
                FunctionChanged(function->Name());
        }
    };
    // Runs once for the functions present now, then on every properties notice of the pool to pick
    // up added ones.
    watchAll();
    connect(functions, &WspPool::NotifyProperties, this, watchAll);
}

WspConsoleMainWidget::WspConsoleMainWidget(QWidget* parent) : QWidget(parent), mpLayout(KelTightLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

WspConsoleMainWidget::~WspConsoleMainWidget()
{
    // Releases the console widget from the layout before this widget's children are destroyed, so
    // it is not deleted with the window.
    SetConsole(nullptr);
}

void WspConsoleMainWidget::SetConsole(WspConsole* console)
{
    if (mConsole) {
        // Empties the layout: the console's own widget is only unparented for reuse, anything
        // else, such as the failure label, is deleted.
        while (QLayoutItem* entry = mpLayout->takeAt(0)) {
            QWidget* widget = entry->widget();
            delete entry;
            if (widget == mConsole->ConsoleWidget())
                widget->setParent(nullptr);
            else
                delete widget;
        }
    }
    mConsole = console;
    if (!console)
        return;
    MokConsoleWidget* widget = console->ConsoleWidget();
    // A widget that already has a parent is hosted by another window; it stays there, and this
    // window shows a notice instead.
    if (!widget->parent()) {
        mpLayout->addWidget(widget);
        widget->show();
    } else {
        mpLayout->addWidget(new QLabel(QStringLiteral("Failed to load console. Sorry.")));
    }
}
