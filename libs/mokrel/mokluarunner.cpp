#include "mokluarunner.h"

#include "mokstyle.h"
#include "mokworkerwait.h"

#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// How long the GUI waits for the worker between two rounds of events.
const int kSliceMs = 10;

// The busy box shows while the user may be typing into the console: a letter meant for it
// would press Cancel by its mnemonic, and Space or Return would press the button with the
// focus. The box takes none of them; Escape, a click and keys with Ctrl or Alt work as
// always, and so do Space and Return on another button that the keyboard moved to.
class TypingFilter : public QObject {
public:
    explicit TypingFilter(QMessageBox* box) : QObject(box), mpBox(box) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != mpBox)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Escape:
            return false;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            auto* button = qobject_cast<QAbstractButton*>(mpBox->focusWidget());
            return !button || button == mpBox->button(QMessageBox::Cancel);
        }
        default:
            return !key->text().isEmpty() && key->text().at(0).isPrint();
        }
    }

private:
    QMessageBox* mpBox;
};

// One piece of work and its end, shared by the waiting GUI and the thread that runs it.
struct Job {
    std::function<void()> mWork;
    std::exception_ptr mFailure;
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false;

    void Run()
    {
        try {
            mWork();
        } catch (...) {
            mFailure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mFinished = true;
        mDone.notify_all();
    }
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mDone.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mFinished; });
    }
};

// The thread that runs the work, kept for the whole run: starting a thread costs more
// than a short chunk does.
class Worker {
public:
    static Worker& G()
    {
        static Worker worker;
        return worker;
    }
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        mThread.join();
    }
    // False when the worker is busy with other work (a run inside a run).
    bool Take(Job* job)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mJob)
            return false;
        mJob = job;
        mWake.notify_all();
        return true;
    }

private:
    Worker() : mThread([this] { Loop(); }) {}
    void Loop()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mWake.wait(lock, [this] { return mStop || mJob; });
            if (!mJob)
                return;
            lock.unlock();
            mJob->Run();
            lock.lock();
            mJob = nullptr;
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    Job* mJob = nullptr;
    bool mStop = false;
    std::thread mThread;
};

} // namespace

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
        const std::unique_lock<std::recursive_mutex> lock = mpState->Acquire();
        work();
        return;
    }
    {
        // Held by other code (a worker that cannot be stopped): this work could only wait.
        const std::unique_lock<std::recursive_mutex> idle(mpState->Mutex(), std::try_to_lock);
        if (!idle)
            throw orvane::Exception("MokLuaRunner",
                                    "the Lua interpreter is busy with code that has not returned yet: try again "
                                    "when it has",
                                    49);
    }
    Job job;
    orvane::LuaState* state = mpState;
    job.mWork = [state, &work] {
        const std::unique_lock<std::recursive_mutex> lock = state->Acquire();
        work();
    };
    MokStyle::OrvaneBreakClr();
    mRunning = true;
    mStopped.invalidate();
    std::thread own;
    if (!Worker::G().Take(&job))
        own = std::thread([&job] { job.Run(); });
    // Short work ends within the first wait; longer work has the GUI poll in slices.
    QElapsedTimer clock;
    clock.start();
    bool unstoppable = false;
    // The box takes the keyboard; it goes back where the user typed once the box has gone.
    const QPointer<QWidget> typing = QApplication::focusWidget();
    MokWaitForWorker([&job] { return job.Wait(kSliceMs); }, [this] { return !mpBox.isNull(); }, [&] {
        if (!mpBox && clock.elapsed() >= msBoxDelayMs)
            ShowBox();
        if (mpBox && !unstoppable && mStopped.isValid() && mStopped.elapsed() >= kMokStopGraceMs) {
            unstoppable = true;
            const auto addText = [this](const QString& text) { mpBox->setInformativeText(text); };
            if (mOfferExit) {
                MokUnstoppable(mpBox, addText, OpenMeanwhile());
                connect(mpBox->addButton(QStringLiteral("Exit"), QMessageBox::DestructiveRole), &QAbstractButton::clicked,
                        this, &MokLuaRunner::ExitRequest);
            } else {
                MokUnstoppable(mpBox, addText);
            }
        }
    });
    if (mpBox) {
        delete mpBox;
        if (typing) {
            typing->activateWindow();
            typing->setFocus();
        }
    }
    if (own.joinable())
        own.join();
    // What the work handed to the GUI thread (printed lines, values) is in place when
    // the caller goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    mRunning = false;
    MokStyle::OrvaneBreakClr();
    mpState->ClearStop();
    if (job.mFailure)
        std::rethrow_exception(job.mFailure);
}

QString MokLuaRunner::OpenMeanwhile() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool others = std::any_of(windows.begin(), windows.end(), [this](const QWidget* window) {
        return window != mpBox && window->isVisible();
    });
    // What the project read so far is no project to save: only ending the program works.
    if (!others)
        return QStringLiteral("No other window shows yet: Exit ends the program; this box closes when the call "
                              "returns.");
    return QStringLiteral("The project is not open yet, so there is nothing to save: Exit, here or in the other "
                          "windows, ends the program; this box closes when the call returns.");
}

void MokLuaRunner::ShowBox()
{
    mpBox = new QMessageBox(QMessageBox::Information, QStringLiteral("Kelnora"), QStringLiteral("Running Lua code ..."),
                            QMessageBox::Cancel);
    mpBox->setWindowModality(Qt::ApplicationModal);
    new TypingFilter(mpBox);
    // Cancel, Escape and the close button all stop the code.
    connect(mpBox->button(QMessageBox::Cancel), &QAbstractButton::clicked, this, &MokLuaRunner::Stop);
    connect(mpBox, &QMessageBox::finished, this, &MokLuaRunner::Stop);
    // The box stays until the work has ended, however it is answered.
    connect(mpBox, &QMessageBox::finished, mpBox.data(), &QWidget::show, Qt::QueuedConnection);
    mpBox->show();
}

void MokLuaRunner::Stop()
{
    if (!mRunning)
        return;
    MokStyle::OrvaneBreakSet();
    mpState->Stop();
    if (!mStopped.isValid())
        mStopped.start();
}
