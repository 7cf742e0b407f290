#pragma once

#include <QGroupBox>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SimWidget;

namespace orvane {
class vDevice;
}

// The simulator's box for its input/output device: the device's name in the title, its
// status (or the last input it received while no run was going on), and buttons that
// start, stop and reset it. It refreshes itself every 1500 ms. The simulator owns the
// device; the box only shows and operates the one it was given. A device file that could
// not be loaded is shown with its reason until a device is given.
class SimDeviceWidget : public QGroupBox {
    Q_OBJECT
public:
    SimDeviceWidget(SimWidget* simulator, QWidget* parent = nullptr);

    QString StatusText() const;
    // Why the device file is not loaded, as the box shows it, and as its tool tip gives it
    // whole; empty while the box shows a device.
    QString ReasonText() const;
    QString ReasonToolTip() const;
    QString ButtonText() const;
    bool ButtonEnabled() const;

public slots:
    void Device(orvane::vDevice* device);
    // No device: the file named could not be loaded, for that reason.
    void NotLoaded(const QString& file, const QString& reason);
    orvane::vDevice* Device();
    void Update() { Device(); }
    void Start();
    void Stop();
    void Reset();

signals:
    void TextMessage(const QString& message, int time);

protected slots:
    void StartStop();

private:
    // Announces the operation, runs it, and reports its end or the error text for 5000 ms.
    bool Operate(const QString& text, const QString& error, void (orvane::vDevice::*operation)());
    // True, with the reason, while the simulator's run owns the device.
    bool Refused();

    SimWidget* mpSimulator;
    orvane::vDevice* mpDevice = nullptr;
    QString mName;
    QTimer* mpTimer;
    QPushButton* mpResetButton;
    QPushButton* mpStartStopButton;
    QLineEdit* mpStatusEdit;
    QLabel* mpStatusLabel;
    QLabel* mpReasonLabel;
};
