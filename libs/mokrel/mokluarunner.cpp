#include "mokluarunner.h"

#include "mokstyle.h"

#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <exception>
#include <mutex>

MokLuaRunner::MokLuaRunner(orvane::LuaState* state, QObject* parent)
    : QObject(parent), mpState(state ? state : orvane::LuaState::G())
{
}

MokLuaRunner::~MokLuaRunner()
{
    delete mpBox;
}

void MokLuaRunner::Run(const std::function<void()>& work)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        std::lock_guard<std::recursive_mutex> lock(mpState->Mutex());
        work();
        return;
    }
    std::exception_ptr failure;
    orvane::LuaState* state = mpState;
    QThread* worker = QThread::create([state, &work, &failure] {
        std::lock_guard<std::recursive_mutex> lock(state->Mutex());
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    MokStyle::OrvaneBreakClr();
    mRunning = true;
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    QTimer::singleShot(msBoxDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (worker->isRunning()) {
        mpBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Kelnora"), QStringLiteral("Running Lua code ..."),
                                QMessageBox::Cancel);
        mpBox->setWindowModality(Qt::ApplicationModal);
        connect(mpBox->button(QMessageBox::Cancel), &QAbstractButton::clicked, this, &MokLuaRunner::Stop);
        // The box stays until the work has ended, however it is answered.
        connect(mpBox, &QMessageBox::finished, mpBox.data(), &QWidget::show, Qt::QueuedConnection);
        mpBox->show();
        if (worker->isRunning())
            loop.exec();
        delete mpBox;
    }
    worker->wait();
    delete worker;
    mRunning = false;
    MokStyle::OrvaneBreakClr();
    if (failure)
        std::rethrow_exception(failure);
}

void MokLuaRunner::Stop()
{
    if (mRunning)
        MokStyle::OrvaneBreakSet();
}
