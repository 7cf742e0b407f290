/*
 * Tests SimDeviceWidget, the box that shows a simulated device's status and runs Start, Stop and
 * Reset on it, and how the SimWidget panel shows and hides that box. FakeDevice lets a test set
 * the status, queue inputs and make each operation throw. The fixture builds the box on the
 * fixture's simulator mSim. Messages sent through TextMessage are captured with SignalRecorder and
 * compared by their first argument, the text; a second argument is checked too.
 */
#include "simulator/simdevicewidget.h"

#include "simpanelfixture.h"
#include "testmain.h"
#include "../workspace/signalrecorder.h"

#include "orvane/base/exception.h"
#include "orvane/sim/vdevice.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// A device whose status the test sets and whose operations fail on request.
class FakeDevice : public orvane::vDevice {
public:
    FakeDevice()
    {
        Name("fake");
        mInputs.Insert("b");
    }
    // Both return a fresh default device that keeps neither the status nor the failure flag.
    orvane::Type* New() const override { return new FakeDevice; }
    orvane::Type* Copy() const override { return new FakeDevice; }

    // Writes the status under mMutex, the same lock Queue takes around Enqueue.
    void SetStatus(int status)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStatus = status;
    }
    void Queue(orvane::Idx input)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Enqueue(input);
    }
    // Fail runs before the base call, so a refused operation leaves the status as it was; the test
    // expects Down after a failed start and reset.
    void Start() override { Fail("start"); vDevice::Start(); }
    void Stop() override { Fail("stop"); vDevice::Stop(); }
    void Reset() override { Fail("reset"); vDevice::Reset(); }
    bool mFail = false;

protected:
    void DoPoll(orvane::tpTime::Type) override {}
    void DoRestart() override {}

private:
    // The exception carries the text "cannot start", "cannot stop" or "cannot reset"; the box
    // turns it into an "Orvane Error when ..." message.
    void Fail(const char* what)
    {
        if (mFail)
            throw orvane::Exception("FakeDevice", std::string("cannot ") + what, 1);
    }
};

class SimDeviceWidgetTest : public SimWidgetTest {
protected:
    void SetUp() override
    {
        SimWidgetTest::SetUp();
        mpBox.reset(new SimDeviceWidget(&mSim));
    }
    // Buttons are found by their current text, because the start button reads Start or Stop
    // depending on the status; returns nullptr when no button has that text.
    QPushButton* Button(const QString& text) const
    {
        for (QPushButton* button : mpBox->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static QStringList Texts(const SignalRecorder& messages)
    {
        QStringList texts;
        for (const QVariantList& message : messages)
            texts << message.at(0).toString();
        return texts;
    }

    FakeDevice mDevice;
    std::unique_ptr<SimDeviceWidget> mpBox;
};

} // namespace

// Without a device, clicking the buttons sends no message at all.
TEST_F(SimDeviceWidgetTest, UnboundBoxDoesNothing)
{
    SignalRecorder messages(mpBox.get(), &SimDeviceWidget::TextMessage);
    EXPECT_EQ(mpBox->title(), "Device: invalid");
    EXPECT_EQ(mpBox->StatusText(), "invalid");
    EXPECT_EQ(mpBox->ButtonText(), "Start");
    Button("Start")->click();
    Button("Reset")->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(mpBox->Device(), nullptr);
}

struct StatusCase {
    int status;
    const char* button;
    bool enabled;
};

TEST_F(SimDeviceWidgetTest, StatusTableAndInputs)
{
    mpBox->Device(&mDevice);
    EXPECT_EQ(mpBox->title(), "Device: fake");
    // Status 3 shows a disabled Stop, 0 shows an enabled Start, and 1, 2 and the unlisted 7 all
    // show an enabled Stop.
    const StatusCase cases[] = {{3, "Stop", false}, {0, "Start", true}, {1, "Stop", true}, {2, "Stop", true},
                                {7, "Stop", true}};
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.status);
        mDevice.SetStatus(c.status);
        mpBox->Update();
        EXPECT_EQ(mpBox->ButtonText(), c.button);
        EXPECT_EQ(mpBox->ButtonEnabled(), c.enabled);
    }
    mDevice.SetStatus(0);
    // The queued input is shown as "rec. b" by name; Update only reads the queue, so the pending
    // count stays at 1.
    mDevice.Queue(mDevice.Inputs().Index("b"));
    mpBox->Update();
    EXPECT_EQ(mpBox->StatusText(), "rec. b");
    // Shown, not taken: the input waits for the simulation.
    mpBox->Update();
    EXPECT_EQ(mpBox->StatusText(), "rec. b");
    EXPECT_EQ(mDevice.PendingInputs().size(), 1u);
    // An input that the device's inputs do not name leaves the status text.
    mDevice.Queue(orvane::Idx(987654));
    mpBox->Update();
    EXPECT_EQ(mpBox->StatusText(), "down");
    EXPECT_EQ(mDevice.PendingInputs().size(), 2u);

    mpBox->Device(nullptr);
    EXPECT_EQ(mpBox->title(), "Device: invalid");
    EXPECT_EQ(mpBox->StatusText(), "invalid");
}

TEST_F(SimDeviceWidgetTest, OperationsReportTheirEndOrTheirFailure)
{
    mpBox->Device(&mDevice);
    SignalRecorder messages(mpBox.get(), &SimDeviceWidget::TextMessage);
    Button("Start")->click();
    EXPECT_EQ(mDevice.Status(), orvane::vDevice::Up);
    EXPECT_EQ(mpBox->ButtonText(), "Stop");
    Button("Stop")->click();
    EXPECT_EQ(mDevice.Status(), orvane::vDevice::Down);
    EXPECT_EQ(Texts(messages), (QStringList{"Start device: ...", "Start device: done.", "Stop device: ...",
                                            "Stop device: done."}));
    // The second argument of the "done" message is 2000.
    EXPECT_EQ(messages.at(1).at(1).toInt(), 2000);

    messages.clear();
    mDevice.mFail = true;
    mpBox->Start();
    mpBox->Reset();
    EXPECT_EQ(Texts(messages), (QStringList{"Start device: ...", "Orvane Error when starting device.",
                                            "Reset device: ...", "Orvane Error when resetting device."}));
    // An error message carries 5000 as its second argument.
    EXPECT_EQ(messages.at(1).at(1).toInt(), 5000);
    EXPECT_EQ(mDevice.Status(), orvane::vDevice::Down);
}

// The panel shows the box while it has a device and reports status changes.
TEST_F(SimDeviceWidgetTest, PanelShowsTheBoxAndReportsTheStatus)
{
    // A minimal device file with the single input a; DevFile loads it, and the panel shows the box
    // for the loaded device.
    const QString file = TestTempDir() + "/belt.dev";
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write("<SimulatedDevice name=\"belt\"> <Inputs> a </Inputs> </SimulatedDevice>\n");
    out.close();
    mSim.DevFile(file);
    SimDeviceWidget* box = mSim.DeviceWidget();
    EXPECT_TRUE(box->isVisibleTo(&mSim));
    EXPECT_EQ(box->title(), "Device: belt");
    EXPECT_EQ(box->StatusText(), "down");
    SignalRecorder messages(&mSim, &SimWidget::TextMessage);
    box->Start();
    // Called by name through the meta-object system, as the panel's own status update would be.
    QMetaObject::invokeMethod(&mSim, "UpdateDeviceStatus");
    // The device's clock runs from the start: a slow machine may have seen it move.
    const QStringList status = Texts(messages).mid(2);
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Device Status: up, time \\d+$").match(status.first()).hasMatch()) << status.first().toStdString();
    // An empty file name drops the device: the box is hidden and returns to "invalid".
    mSim.DevFile(QString());
    EXPECT_FALSE(box->isVisibleTo(&mSim));
    EXPECT_EQ(box->title(), "Device: invalid");
    messages.clear();
    QMetaObject::invokeMethod(&mSim, "UpdateDeviceStatus");
    EXPECT_EQ(Texts(messages), (QStringList{"Device Status: no device configured"}));
}
