// Project files as a user meets them, through the real dialogs: a window state written by a
// later version opens, a linked timed generator survives a save, and the batch export's
// simulation file names the simulator's device.
#include "simulator/simdevicewidget.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspitemwindow.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokstyle.h"
#include "orvane/gen/timedgenerator.h"
#include "orvane/sim/deviceexecutor.h"

#include "browserfixture.h"
#include "userdriver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

void WriteText(const QString& fileName, const QByteArray& text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class KelProjectFilesTest : public BrowserTest {
protected:
    // Runs the menu command while the user answers its dialogs; the driver must have
    // answered them all and seen no other.
    void Run(UserDriver& user, const QString& command)
    {
        user.NoDialog(300);
        Trigger(command);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); }, 10000)) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
    }
};

// Other tokens inside the window state, nested sections too, are passed over.
TEST_F(KelProjectFilesTest, WindowStateOfALaterVersionOpens)
{
    const QString file = mDir + "/later.pro";
    WriteText(file, "<Project application=\"Kelnora\" version=\"0.80\">\n"
                    "<VariablePool> <Variable> X System +Visual+ </Variable> </VariablePool>\n"
                    "<GuiState> +Trace+ <Geometry> 1 2 <Inner> 3 </Inner> </Geometry> \"text\" +Statistics+ </GuiState>\n"
                    "</Project>\n");
    ShowActive();
    UserDriver user;
    // The section it does not know is named at the end of the open, with its line.
    user.ChooseFile(file).Press("Ok");
    Run(user, "&Open...");
    EXPECT_TRUE(user.SeenText(1).contains("Parts of " + QFileInfo(file).absoluteFilePath() + " were not read"))
        << qPrintable(user.SeenText(1));
    EXPECT_TRUE(user.SeenText(1).contains("line 3: section \"Geometry\": not read; a save writes it back as it was"))
        << qPrintable(user.SeenText(1));
    EXPECT_EQ(mpBrowser->CurrentFile(), QFileInfo(file).canonicalFilePath());
    EXPECT_NE(mpBrowser->VariablePool()->At("X"), nullptr);
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(mpBrowser->Simulator()->Trace()->Id()));
    EXPECT_TRUE(KelProjectBrowser::FindItemWindow(mpBrowser->Simulator()->Statistics()->Id()));
}

// A file of a timed generator names its type by its first section alone; a System or a
// Generator variable linked to it cannot hold its clocks and invariants, so it is not read
// into them, and saving the project leaves it as it was.
TEST_F(KelProjectFilesTest, LinkedTimedGeneratorSurvivesASave)
{
    orvane::TimedGenerator generator;
    generator.Name("t");
    const orvane::Idx x = generator.InsInitState("x");
    generator.InsEvent("a");
    generator.SetTransition("x", "a", "x");
    generator.InsClock("c");
    orvane::TimeConstraint invariant;
    invariant.Insert("c", orvane::ElemConstraint::LessEqual, 5);
    generator.Invariant(x, invariant);
    const QString written = TestTempDir() + "/timed.mok";
    generator.Write(MokStyle::LfnFromQStr(written), "TimedGenerator");
    const QByteArray timed = FileBytes(written);
    ASSERT_TRUE(timed.startsWith("<TimedGenerator")) << timed.constData();
    ASSERT_FALSE(timed.contains("ftype")) << timed.constData();
    for (const char* type : {"System", "Generator"}) {
        SCOPED_TRACE(type);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        WriteText(mDir + "/timed.mok", timed);
        WriteText(mDir + "/proj.pro", QByteArray("<Project application=\"Kelnora\" version=\"0.76\">\n"
                                                 "<VariablePool> <Variable> T ") + type +
                                          " +Visual+ <File> \"timed.mok\" </File> </Variable> </VariablePool>\n"
                                          "</Project>\n");
        // The end of the open names the variable whose file it could not read.
        UserDriver opening;
        opening.Press("Ok");
        mpBrowser->LoadProject(mDir + "/proj.pro");
        ASSERT_TRUE(opening.AllAnswered()) << qPrintable(opening.Missed());
        EXPECT_TRUE(opening.SeenText(0).contains("line 2: variable \"T\": its linked file \"" + mDir +
                                                 "/timed.mok\" failed to load: " + mDir +
                                                 "/timed.mok holds a value of type \"TimedGenerator\", which the "
                                                 "variable of type \"" + type + "\" cannot hold; a save keeps that "
                                                 "file as it is"))
            << qPrintable(opening.SeenText(0));
        ASSERT_EQ(mpBrowser->CurrentFile(), QFileInfo(mDir + "/proj.pro").canonicalFilePath());
        ShowActive();
        UserDriver user;
        user.NoDialog(300);
        QTest::keyClick(mpBrowser.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return user.AllAnswered(); })) << qPrintable(user.Missed());
        EXPECT_TRUE(user.Missed().isEmpty()) << qPrintable(user.Missed());
        EXPECT_FALSE(mpBrowser->Modified());
        EXPECT_EQ(FileBytes(mDir + "/timed.mok"), timed);
        EXPECT_TRUE(FileBytes(mDir + "/proj.pro").contains("timed.mok"));
    }
}

// A device file that cannot be loaded is told at the end of the open, with the file, the
// reason and its line, and the Animation tab shows the device as not loaded; a save keeps
// the file's name.
TEST_F(KelProjectFilesTest, DamagedDeviceFileIsToldWithItsPlace)
{
    struct Case {
        const char* name;
        QByteArray text;  // empty: no file
        QString reason;   // %1: the device file
    };
    const QList<Case> cases = {
        {"missing", QByteArray(), "cannot open file %1: No such file or directory"},
        {"unknown event",
         "<SimulatedDevice name=\"belt\">\n<Inputs> a </Inputs>\n<Script> 5 a\n  7 gamma </Script>\n</SimulatedDevice>\n",
         "script event \"gamma\" is no input (%1, line 4)"},
        {"cut short", "<SimulatedDevice name=\"belt\">\n<Inputs> a </Inputs>\n<Script> 5 a\n",
         "end of input inside section \"Script\" (%1, line 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDir = TestTempDir();
        mpBrowser = NewBrowser();
        const QString device = mDir + "/belt.dev";
        if (!c.text.isEmpty())
            WriteText(device, c.text);
        const QString project = mDir + "/belt.pro";
        WriteText(project, "<Project application=\"Kelnora\" version=\"0.76\">\n<VariablePool> </VariablePool>\n"
                           "<Simulator>\n<DevFile> \"belt.dev\" </DevFile>\n</Simulator>\n</Project>\n");
        const QString reason = c.reason.arg(device);
        UserDriver opening;
        opening.Press("Ok");
        mpBrowser->LoadProject(project);
        ASSERT_TRUE(UserDriver::WaitFor([&] { return opening.AllAnswered(); })) << qPrintable(opening.Missed());
        EXPECT_TRUE(opening.SeenText(0).contains("line 4: section \"DevFile\": the device file \"" + device +
                                                 "\" is not loaded: " + reason +
                                                 "; the Animation tab shows it as not loaded, and a save keeps its name"))
            << qPrintable(opening.SeenText(0));
        SimWidget* simulator = mpBrowser->Simulator();
        EXPECT_EQ(simulator->Device(), nullptr);
        EXPECT_TRUE(simulator->DeviceWidget()->isVisibleTo(simulator));
        EXPECT_EQ(simulator->DeviceWidget()->title(), "Device: not loaded");
        EXPECT_EQ(simulator->DeviceWidget()->ReasonText(), "belt.dev: " + c.reason.arg("belt.dev"));
        EXPECT_TRUE(simulator->DeviceWidget()->ReasonToolTip().contains(reason))
            << qPrintable(simulator->DeviceWidget()->ReasonToolTip());
        ASSERT_EQ(mpBrowser->SaveProject(mDir + "/saved.pro"), 1);
        EXPECT_TRUE(FileBytes(mDir + "/saved.pro").contains("belt.dev"));
    }
}

// The example's simulation, exported through the dialog: the ".sim" file names the device
// from where it lies, and that name finds the device file.
TEST_F(KelProjectFilesTest, ExportedSimulationNamesTheDevice)
{
    const QString example = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory");
    ASSERT_TRUE(QFile::copy(example + "/small-factory.pro", mDir + "/small-factory.pro"));
    ASSERT_TRUE(QFile::copy(example + "/small-factory.dev", mDir + "/small-factory.dev"));
    mpBrowser->LoadProject(mDir + "/small-factory.pro");
    ASSERT_FALSE(mpBrowser->Simulator()->DevFile().isEmpty());
    QDir(mDir).mkpath("out");
    ShowActive();
    UserDriver user;
    // Browse opens the directory dialog, answered by the next step; then Export.
    user.Then([](QWidget* dialog) {
        UserDriver::Click(dialog, "Browse");
        UserDriver::Click(dialog, "Export");
    });
    user.ChooseFile(mDir + "/out");
    Run(user, "&Export ORVANE Files ...");
    const QString sim = mDir + "/out/small-factory_all.sim";
    ASSERT_TRUE(QFile::exists(sim)) << qPrintable(QDir(mDir + "/out").entryList().join(' '));
    orvane::DeviceExecutor executor;
    executor.Read(MokStyle::LfnFromQStr(sim));
    EXPECT_EQ(executor.DeviceFile(), "../small-factory.dev");
    EXPECT_TRUE(QFile::exists(QDir(mDir + "/out").absoluteFilePath(MokStyle::QStrFromStr(executor.DeviceFile()))));
}

} // namespace
