/*
 * Shows one simulator device and drives it. Device(device) takes a new device (or none), resets
 * every control, and then calls the parameterless Device(). That call reads the device's status
 * into the status field and the start/stop button, and the timer repeats it every 1500 ms.
 * NotLoaded drops the device and shows why its file failed. Start, Stop and Reset first check the
 * device and the simulator's run through Refused, then run through Operate, which reports progress
 * by TextMessage; StartStop picks Start or Stop by the button text that Device() last set.
 */
#include "simdevicewidget.h"

#include "simwidget.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/sim/vdevice.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

SimDeviceWidget::SimDeviceWidget(SimWidget* simulator, QWidget* parent)
    : QGroupBox(parent), mpSimulator(simulator), mName(tr("invalid"))
{
    // The title reads "invalid" until Device(device) gives a name.
    setTitle(tr("Device: ") + mName);
    mpTimer = new QTimer(this);
    mpResetButton = new QPushButton(tr("Reset"), this);
    mpStartStopButton = new QPushButton(tr("Start"), this);
    mpStatusEdit = new QLineEdit(tr("invalid"), this);
    mpStatusEdit->setReadOnly(true);
    mpStatusEdit->setAlignment(Qt::AlignRight);
    mpStatusLabel = new QLabel(tr("Status:"), this);
    mpReasonLabel = new QLabel(this);
    mpReasonLabel->setWordWrap(true);
    // A long path must not widen the panel: the text wraps, and its tool tip holds it whole.
    mpReasonLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    mpReasonLabel->setTextFormat(Qt::PlainText);
    mpReasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mpReasonLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(mpStatusLabel);
    statusRow->addSpacing(10);
    statusRow->addWidget(mpStatusEdit);
    layout->addLayout(statusRow);
    layout->addWidget(mpReasonLabel);
    layout->addSpacing(5);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(mpStartStopButton);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(mpResetButton);
    layout->addLayout(buttonRow);

    connect(mpStartStopButton, &QPushButton::clicked, this, &SimDeviceWidget::StartStop);
    connect(mpResetButton, &QPushButton::clicked, this, &SimDeviceWidget::Reset);
    connect(mpTimer, &QTimer::timeout, this, qOverload<>(&SimDeviceWidget::Device));
    // The timer runs even with no device; Device() then returns at once and changes nothing.
    mpTimer->start(1500);
}

QString SimDeviceWidget::StatusText() const
{
    return mpStatusEdit->text();
}

QString SimDeviceWidget::ButtonText() const
{
    // Without the Alt key that its text may carry.
    return QString(mpStartStopButton->text()).remove('&');
}

QString SimDeviceWidget::ReasonText() const
{
    return mpReasonLabel->isHidden() ? QString() : mpReasonLabel->text();
}

QString SimDeviceWidget::ReasonToolTip() const
{
    return mpReasonLabel->isHidden() ? QString() : mpReasonLabel->toolTip();
}

bool SimDeviceWidget::ButtonEnabled() const
{
    return mpStartStopButton->isEnabled();
}

void SimDeviceWidget::Device(orvane::vDevice* device)
{
    mpDevice = device;
    // A null device gives the name "invalid", and the status field shows "invalid" until a device
    // reports.
    mName = device ? MokStyle::QStrFromStr(device->Name()) : tr("invalid");
    setTitle(tr("Device: ") + mName);
    mpStatusEdit->setText(tr("invalid"));
    mpReasonLabel->hide();
    mpReasonLabel->clear();
    mpReasonLabel->setToolTip(QString());
    // Undoes what NotLoaded disabled, so giving any device, even null, makes both buttons usable
    // again.
    mpStartStopButton->setEnabled(true);
    mpResetButton->setEnabled(true);
    Device();
}

void SimDeviceWidget::NotLoaded(const QString& file, const QString& reason)
{
    // Device(nullptr) must come first: it clears the reason and enables the buttons, and the lines
    // after overwrite the title, status, reason and buttons.
    Device(nullptr);
    setTitle(tr("Device: not loaded"));
    mpStatusEdit->setText(tr("not loaded"));
    // The file by its name where the reason names its path; the tool tip holds both whole.
    const QString name = QFileInfo(file).fileName();
    // Example: file "dir/dev.dev" with reason "cannot read dir/dev.dev" shows "dev.dev: cannot
    // read dev.dev", while the tool tip keeps the full path and reason.
    mpReasonLabel->setText(tr("%1: %2").arg(name, QString(reason).replace(file, name)));
    mpReasonLabel->setToolTip(
        tr("The device file %1 is not loaded: %2. Once it is mended, choose it again with Configure, IO Device ...")
            .arg(file, reason));
    mpReasonLabel->show();
    // Nothing to start or reset until a device file is loaded.
    mpStartStopButton->setEnabled(false);
    mpResetButton->setEnabled(false);
}

orvane::vDevice* SimDeviceWidget::Device()
{
    if (!mpDevice)
        return nullptr;
    const int status = mpDevice->Status();
    QString text = MokStyle::QStrFromStr(mpDevice->StatusString());
    // The newest input received while no run goes is shown, not taken: it waits for the
    // next step or run. During a run the device's inputs belong to the run.
    if (!mpSimulator->Running()) {
        const std::deque<orvane::Idx> pending = mpDevice->PendingInputs();
        // An empty queue falls back to index 0, which yields a name only if the inputs hold that
        // index; otherwise the device's own status string stays.
        const orvane::Idx input = pending.empty() ? 0 : pending.back();
        const std::string name = mpDevice->Inputs().Exists(input) ? mpDevice->Inputs().SymbolicName(input) : std::string();
        if (!name.empty())
            text = tr("rec. ") + MokStyle::QStrFromStr(name);
    }
    mpStatusEdit->setText(text);
    // Status 0 offers Start, 1 and 2 offer Stop, and 3 shows Stop but disabled; any other value
    // leaves the button as it was.
    switch (status) {
    case 0:
        mpStartStopButton->setText(tr("Start"));
        mpStartStopButton->setEnabled(true);
        break;
    case 1:
    case 2:
        mpStartStopButton->setText(tr("Stop"));
        mpStartStopButton->setEnabled(true);
        break;
    case 3:
        mpStartStopButton->setText(tr("Stop"));
        mpStartStopButton->setEnabled(false);
        break;
    default:
        break;
    }
    return mpDevice;
}

bool SimDeviceWidget::Refused()
{
    if (!mpSimulator->Running())
        return false;
    // Returns true so the caller stops before touching the device.
    emit TextMessage(tr("The device is in use by the running simulation."), 5000);
    return true;
}

bool SimDeviceWidget::Operate(const QString& text, const QString& error, void (orvane::vDevice::*operation)())
{
    // Time 0 leaves this text up until the done or error message replaces it.
    emit TextMessage(text + tr(": ..."), 0);
    try {
        (mpDevice->*operation)();
    } catch (const orvane::Exception&) {
        emit TextMessage(error, 5000);
        return false;
    }
    emit TextMessage(text + tr(": done."), 2000);
    return true;
}

void SimDeviceWidget::Start()
{
    if (!mpDevice || Refused())
        return;
    Operate(tr("Start device"), tr("Orvane Error when starting device."), &orvane::vDevice::Start);
    // Refreshes at once so the button turns to Stop or Start without waiting up to 1500 ms for the
    // timer.
    Device();
}

void SimDeviceWidget::Stop()
{
    if (!mpDevice || Refused())
        return;
    Operate(tr("Stop device"), tr("Orvane Error when stopping device."), &orvane::vDevice::Stop);
    Device();
}

// A failed reset is reported like a failed start, not left to the fatal box.
void SimDeviceWidget::Reset()
{
    if (!mpDevice || Refused())
        return;
    Operate(tr("Reset device"), tr("Orvane Error when resetting device."), &orvane::vDevice::Reset);
}

void SimDeviceWidget::StartStop()
{
    if (!mpDevice)
        return;
    // Compared with the same translated word Device() sets, so the button's shown text alone
    // decides the action.
    if (ButtonText() == tr("Stop"))
        Stop();
    else
        Start();
}
