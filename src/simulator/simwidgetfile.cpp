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
    WspWriteChecked(writer, mAsRead, [this](orvane::TokenWriter& out) { WriteSection(out); });
    Modified(false);
}

void SimWidget::WriteSection(orvane::TokenWriter& writer)
{
    const QString dir = DirectoryOf(writer.FileName());
    writer.WriteBegin(kSimulator);
    writer.WriteString("\n");
    if (mpAnimateSupervisorAction->isChecked())
        writer.WriteOption(kSupervisor);
    if (mpAnimatePlantAction->isChecked())
        writer.WriteOption(kPlant);
    writer.WriteBegin(kDevFile);
    writer.WriteString(MokStyle::StrFromQStr(LinkText(dir, mDevFile, mDevFileText)));
    writer.WriteEnd(kDevFile);
    mSimEvents.Write(writer, kSimEvents);
    mConditions.Write(writer, kConditions);
    WspWriteKept(writer, mReadNotes, 0);
    writer.WriteEnd(kSimulator);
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
    mReadNotes.clear();
    mAsRead = WspRecordCheck();
    const orvane::TokenReader::Position start = reader.Tell();
    const int line = reader.Line();
    const int level = reader.Level();
    const long long consumed = reader.Consumed();
    try {
        // What the section's reader passes over, or reads otherwise than a save writes it,
        // is named, and the section is written back as read until the simulator is changed.
        WspRecordCheck check = WspReadChecked(
            reader, [&] { ReadSection(reader); }, [&](orvane::TokenWriter& writer) { WriteSection(writer); },
            QStringLiteral("section"), [] { return QString::fromStdString(kSimulator); });
        mReadNotes += check.mNotes;
        check.mNotes.clear();
        mAsRead = std::move(check);
    } catch (const orvane::Exception& exception) {
        // A fault of the file itself (a 0 byte, an unterminated string) is the open's to name.
        const bool past = reader.Level() == level && reader.Consumed() > consumed;
        if (!past && !reader.Recover(level)) {
            reader.Peek();
            throw;
        }
        const long long end = reader.Consumed();
        reader.Seek(start);
        WspReadTokens tokens;
        while (reader.Consumed() < end)
            tokens.push_back(WspGetToken(reader));
        mReadNotes.clear();
        mSimEvents.Clear();
        mConditions.Clear();
        WspReadNote note;
        note.mKind = QStringLiteral("section");
        note.mName = QString::fromStdString(kSimulator);
        note.mLine = line;
        note.mOutcome = tr("not read: %1; a save writes it back as it was until the simulator is changed")
                            .arg(MokStyle::QStrFromStr(exception.MessageText()).trimmed());
        mReadNotes.append(note);
        mAsRead = WspRecordCheck();
        mAsRead.mAsRead = std::move(tokens);
        orvane::TokenWriter written(orvane::TokenWriter::String, reader.FileName());
        WriteSection(written);
        mAsRead.mWritten = written.Str();
        mAsRead.mFileName = reader.FileName();
    }
    Modified(false);
    // The condition editor shows the conditions just read.
    mpStatistics->Reset();
}

void SimWidget::ReadSection(orvane::TokenReader& reader)
{
    mpAnimateSupervisorAction->setChecked(false);
    mpAnimatePlantAction->setChecked(false);
    mConditions.Clear();
    mSimEvents.Clear();
    mDevFileText.clear();
    reader.ReadBegin(kSimulator);
    orvane::Token token;
    // A section read once already would replace what its first one set. One of the
    // section's own is passed over where it stands: the check names it given twice, and the
    // section is written back as read. Another is kept as read.
    std::set<std::string> read;
    int devFileLine = 0;
    const QString dir = DirectoryOf(reader.FileName());
    while (!reader.Eos(kSimulator)) {
        reader.Peek(token);
        const bool again = token.IsBegin() && !read.insert(token.StringValue()).second;
        const bool own = token.IsBegin(kDevFile) || token.IsBegin(kSimEvents) || token.IsBegin(kConditions);
        if (again && own) {
            WspReadWhole(reader);
        } else if (again) {
            const int line = reader.Line();
            mReadNotes.append(WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader)));
            mReadNotes.last().mDir = dir;
        } else if (token.IsOption()) {
            // An option it does not know, or one given twice, the save does not write.
            reader.Get(token);
            QAction* animate = token.StringValue() == kSupervisor ? mpAnimateSupervisorAction
                               : token.StringValue() == kPlant    ? mpAnimatePlantAction
                                                                  : nullptr;
            if (animate)
                animate->setChecked(true);
        } else if (token.IsBegin(kDevFile)) {
            devFileLine = reader.Line();
            reader.ReadBegin(kDevFile);
            reader.Peek(token);
            if (token.IsString()) {
                mDevFileText = MokStyle::QStrFromStr(reader.ReadString());
                mDevFile = mDevFileText.isEmpty() ? QString() : QDir(dir).absoluteFilePath(mDevFileText);
            }
            // The section holds one name: the rest is named as not read.
            reader.ReadEnd(kDevFile);
        } else if (token.IsBegin(kSimEvents)) {
            mSimEvents.Read(reader, kSimEvents);
        } else if (token.IsBegin(kConditions)) {
            mConditions.Read(reader, kConditions);
        } else if (token.IsBegin()) {
            const int line = reader.Line();
            mReadNotes.append(WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader)));
            mReadNotes.last().mDir = dir;
        } else {
            reader.Get(token);
        }
    }
    reader.ReadEnd(kSimulator);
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
    mAsRead = WspRecordCheck();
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
