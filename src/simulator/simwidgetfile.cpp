// The simulator's configuration in the project file, its device file and its log file.
#include "simwidget.h"
#include "simstatistics.h"
#include "simtrace.h"

#include "simdevicewidget.h"

#include "workspace/wspitem.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <set>

namespace {

const std::string kSimulator = "Simulator";
const std::string kDevFile = "DevFile";
const std::string kSimEvents = "SimEvents";
const std::string kConditions = "Conditions";
const std::string kSupervisor = "Supervisor";
const std::string kPlant = "Plant";
// What the simulator keeps of a section whose reader passed over it.
const QString kSimulatorKept =
    QStringLiteral("the simulator does not read it there; a save writes it back at the end of \"Simulator\"");

// The dialog that picks the device or the log file, opened on the file chosen before.
MokFileRequest FileRequest(const QString& title, const QString& old, const QStringList& filters,
                           const QString& suffix, const QString& key)
{
    MokFileRequest request;
    request.mTitle = title;
    request.mDirectory = old;
    request.mFilters = filters;
    request.mDefaultSuffix = suffix;
    request.mSettingsKey = key;
    request.mAcceptLabel = QObject::tr("Accept");
    return request;
}

} // namespace

void SimWidget::Write(orvane::TokenWriter& writer)
{
    if (!mpVarPool)
        return;
    const QString dir = DirectoryOf(writer.FileName());
    writer.WriteBegin(kSimulator);
    writer.WriteString("\n");
    if (mpAnimateSupervisorAction->isChecked())
        writer.WriteOption(kSupervisor);
    if (mpAnimatePlantAction->isChecked())
        writer.WriteOption(kPlant);
    writer.WriteBegin(kDevFile);
    writer.WriteString(MokStyle::StrFromQStr(RelativeFilename(dir, mDevFile)));
    writer.WriteEnd(kDevFile);
    mSimEvents.Write(writer, kSimEvents);
    mConditions.Write(writer, kConditions);
    WspWriteKept(writer, mReadNotes, 0);
    writer.WriteEnd(kSimulator);
    Modified(false);
}

// Built apart from the animation's executor, which goes on from where it stands.
void SimWidget::WriteSimFile(const QString& file)
{
    orvane::DeviceExecutor executor;
    Compose(executor, Sources());
    executor.Reset(0);
    executor.Alphabet(mSimEvents);
    executor.Conditions(mConditions);
    executor.Reset(0);
    executor.DeviceFile(MokStyle::StrFromQStr(RelativeFilename(QFileInfo(file).absolutePath(), mDevFile)));
    executor.Write(MokStyle::LfnFromQStr(file));
}

// While a run owns the executor the section is passed over, so that the project's reader
// stays in step.
void SimWidget::Read(orvane::TokenReader& reader)
{
    if (RefusedWhileRunning()) {
        reader.ReadBegin(kSimulator);
        reader.ReadEnd(kSimulator);
        return;
    }
    Quit();
    mpAnimateSupervisorAction->setChecked(false);
    mpAnimatePlantAction->setChecked(false);
    mConditions.Clear();
    mSimEvents.Clear();
    mReadNotes.clear();
    reader.ReadBegin(kSimulator);
    orvane::Token token;
    // A section read once already would replace what its first one set: kept as read.
    std::set<std::string> read;
    int devFileLine = 0;
    while (!reader.Eos(kSimulator)) {
        reader.Peek(token);
        const bool again = token.IsBegin() && !read.insert(token.StringValue()).second;
        if (again) {
            const int line = reader.Line();
            mReadNotes.append(WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader)));
        } else if (token.IsOption()) {
            // An option it does not know, or one given twice, the save does not write.
            const int line = reader.Line();
            reader.Get(token);
            QAction* animate = token.StringValue() == kSupervisor ? mpAnimateSupervisorAction
                               : token.StringValue() == kPlant    ? mpAnimatePlantAction
                                                                  : nullptr;
            if (animate && !animate->isChecked())
                animate->setChecked(true);
            else
                mReadNotes.append(WspSkippedToken(token, line));
        } else if (token.IsBegin(kDevFile)) {
            devFileLine = reader.Line();
            reader.ReadBegin(kDevFile);
            reader.Peek(token);
            if (token.IsString()) {
                const QString name = MokStyle::QStrFromStr(reader.ReadString());
                mDevFile = name.isEmpty() ? QString() : QDir(DirectoryOf(reader.FileName())).absoluteFilePath(name);
            }
            // The section holds one name: the rest is not written again.
            while (!reader.Eos(kDevFile)) {
                const int line = reader.Line();
                reader.Peek(token);
                if (token.IsBegin()) {
                    WspReadNote note = WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader));
                    note.mOutcome = kSimulatorKept;
                    mReadNotes.append(note);
                } else {
                    reader.Get(token);
                    mReadNotes.append(WspSkippedToken(token, line));
                }
            }
            reader.ReadEnd(kDevFile);
        } else if (token.IsBegin(kSimEvents)) {
            // What the event attributes' reader passes over is kept, and named with its line.
            mReadNotes += WspReadChecked(
                reader, [&] { mSimEvents.Read(reader, kSimEvents); },
                [&](orvane::TokenWriter& writer) { mSimEvents.Write(writer, kSimEvents); }, kSimulatorKept, 0);
        } else if (token.IsBegin(kConditions)) {
            mReadNotes += WspReadChecked(
                reader, [&] { mConditions.Read(reader, kConditions); },
                [&](orvane::TokenWriter& writer) { mConditions.Write(writer, kConditions); }, kSimulatorKept, 0);
        } else if (token.IsBegin()) {
            const int line = reader.Line();
            mReadNotes.append(WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader)));
        } else {
            const int line = reader.Line();
            reader.Get(token);
            mReadNotes.append(WspSkippedToken(token, line));
        }
    }
    reader.ReadEnd(kSimulator);
    Modified(false);
    DevFile(mDevFile);
    // Told at the end of the open; the device box shows it until a device is loaded.
    if (!mDeviceError.isEmpty()) {
        WspReadNote note;
        note.mKind = QStringLiteral("section");
        note.mName = QString::fromStdString(kDevFile);
        note.mLine = devFileLine;
        note.mOutcome = tr("the device file \"%1\" is not loaded: %2; the Animation tab shows it as not loaded, and a "
                           "save keeps its name")
                            .arg(mDevFile, mDeviceError);
        mReadNotes.append(note);
    }
    // The condition editor shows the conditions just read.
    mpStatistics->Reset();
}

void SimWidget::Clear()
{
    if (RefusedWhileRunning())
        return;
    mpAnimateSupervisorAction->setChecked(true);
    mpAnimatePlantAction->setChecked(true);
    Quit();
    DevFile(QString());
    mReadNotes.clear();
    mSimEvents.Clear();
    mConditions.Clear();
    // Nothing of the previous project's run stays in the trace and statistics windows.
    mpTrace->Reset();
    mpStatistics->Reset();
}

// Loading only reads the device's configuration: the device starts when the user says so.
void SimWidget::DevFile(const QString& name)
{
    if (RefusedWhileRunning())
        return;
    if (mpDevice) {
        mExecutor.Devicep(nullptr);
        mpDeviceWidget->Device(nullptr);
        mpDevice->Stop();
        mpDevice.reset();
    }
    mDevFile = name;
    mDeviceError.clear();
    if (!name.isEmpty()) {
        try {
            std::unique_ptr<orvane::vDevice> device(orvane::vDevice::FromFile(MokStyle::LfnFromQStr(name)));
            mExecutor.Devicep(device.get());
            mpDeviceWidget->Device(device.get());
            mpDevice = std::move(device);
        } catch (const orvane::Exception& exception) {
            mDeviceError = MokStyle::QStrFromStr(exception.MessageText()).trimmed();
            mpDeviceWidget->NotLoaded(name, mDeviceError);
        }
    }
    mpDeviceAction->setChecked(mpDevice != nullptr);
    // A device file named but not loaded stays in view, with why.
    mpDeviceContainer->setVisible(!mDevFile.isEmpty());
    mpDeviceWidget->setVisible(!mDevFile.isEmpty());
    StaleFile(tr("the device file"));
}

void SimWidget::UserDevFile(bool on)
{
    if (RefusedWhileRunning()) {
        mpDeviceAction->setChecked(mpDevice != nullptr);
        return;
    }
    const QString old = mDevFile;
    DevFile(QString());
    if (!on)
        return;
    MokFileRequest request = FileRequest(
        tr("Choose Device Configuration File"), old,
        {tr("Orvane Device Files (*.dev)"), tr("Other Orvane Files (*.otx)"), tr("Any File (*.*)")},
        QStringLiteral("dev"), QStringLiteral("devFileDialog"));
    request.mConfirmOverwrite = false;
    DevFile(MokPrompt::OpenFileName(request));
    if (!mDeviceError.isEmpty())
        WarnFileError(mDevFile, false, orvane::Exception("SimWidget::UserDevFile", MokStyle::StrFromQStr(mDeviceError)));
}

// A log file that cannot be opened is reported and leaves the simulator without a log.
void SimWidget::LogFile(const QString& name)
{
    if (RefusedWhileRunning())
        return;
    mExecutor.LogClose();
    mLogFile = name;
    if (!name.isEmpty()) {
        try {
            mExecutor.LogOpen(MokStyle::LfnFromQStr(name), 15, std::ios::out | std::ios::trunc);
        } catch (const orvane::Exception& exception) {
            mLogFile.clear();
            WarnFileError(name, true, exception);
        }
    }
    mpLogFileAction->setChecked(!mLogFile.isEmpty());
    // The log begins with a reset; steps made before are dropped, and the next step says so.
    StaleFile(tr("the log file"));
}

void SimWidget::UserLogFile(bool on)
{
    if (RefusedWhileRunning()) {
        mpLogFileAction->setChecked(!mLogFile.isEmpty());
        return;
    }
    const QString old = mLogFile;
    LogFile(QString());
    if (!on)
        return;
    LogFile(MokPrompt::SaveFileName(FileRequest(tr("Choose Logfile"), old,
                                                {tr("Orvane Logfiles (*.log)"), tr("Any File (*.*)")},
                                                QStringLiteral("log"), QStringLiteral("logFileDialog"))));
}

void SimWidget::UpdateDeviceStatus()
{
    const int status = mpDevice ? mpDevice->Status() : 0;
    QString message;
    if (status != mLastDeviceStatus)
        message = mpDevice ? tr("Device Status: ") + MokStyle::QStrFromStr(mpDevice->StatusString())
                           : tr("Device Status: no device configured");
    mLastDeviceStatus = status;
    // Only looked at: the input stays for the simulation.
    if (mpDevice && !mRunning) {
        const std::deque<orvane::Idx> pending = mpDevice->PendingInputs();
        if (!pending.empty())
            message = tr("Device Input Event: ") + MokStyle::QStrFromStr(mpDevice->Inputs().Str(pending.front()));
    }
    if (!message.isEmpty())
        emit TextMessage(message, 4000);
}
