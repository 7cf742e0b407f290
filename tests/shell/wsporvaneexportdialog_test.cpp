// Batch export: the dialog's lists and file names, the files written for the ticked
// entries, the failures reported, and a workspace that comes back equal through import.
#include "shell/wsporvaneexportdialog.h"

#include "simulator/simwidget.h"

#include "mokrel/mokstyle.h"
#include "orvane/gen/system.h"
#include "orvane/sets/nameset.h"
#include "orvane/sim/deviceexecutor.h"

#include "orvanefixture.h"
#include "userdriver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Export tests on a workspace built per test, with every export aimed at mOut so that Written()
// sees only what the export left there and the files a test places there itself.
class ExportTest : public OrvaneFileTest {
protected:
    void SetUp() override
    {
        OrvaneFileTest::SetUp();
        // Write("out/...") puts files in this same directory, which lets a test seed files that an
        // export must leave alone.
        mOut = mDir + "/out";
        QDir().mkpath(mOut);
    }

    // A plant x -a-> y -b-> x, with a controllable.
    WspVariable* AddSystem(const QString& name)
    {
        auto* system = new orvane::System;
        system->InsInitState("x");
        system->InsState("y");
        system->InsEvent("a");
        system->InsEvent("b");
        system->SetTransition("x", "a", "y");
        system->SetTransition("y", "b", "x");
        system->SetControllable("a");
        system->SetMarkedState("x");
        // InsertType at Size() adds the new System after all others; its return is passed to At to
        // reach the variable, which then takes the system built above as its object.
        WspVariable* variable = Variables()->At(Variables()->InsertType(Variables()->Size(), "System"));
        variable->Name(name);
        variable->OrvaneObject(system);
        variable->Commit();
        variable->Plant(true);
        return variable;
    }

    // Three variables, sys, sigma and n in that order, and two functions, Double as a Lua function
    // and Report as a plain script; the dialog lists them in this order, and the export writes
    // them as sys.gen, sigma.alph, n.otx, Double.rti and Report.lua.
    void BuildWorkspace()
    {
        AddSystem("sys");
        WspVariable* sigma = Variables()->At(Variables()->InsertType(Variables()->Size(), "Alphabet"));
        sigma->Name("sigma");
        auto* events = new orvane::EventSet;
        events->Insert("a");
        events->Insert("c");
        sigma->OrvaneObject(events);
        sigma->Commit();
        WspVariable* number = Variables()->At(Variables()->InsertType(Variables()->Size(), "Integer"));
        number->Name("n");
        number->Value(42);
        AddFunction("Double", "function Double(x) return 2*x end");
        AddFunction("Report", "print(Double(21))\n", true);
    }

    // The row texts, in row order, including the "\t(file ...)" part the dialog appends to each
    // name.
    QStringList Entries(const QListWidget* list) const
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts.append(list->item(row)->text());
        return texts;
    }

    // In plain string order.
    QStringList Written() const
    {
        // The default sort is case sensitive, so capitals come first: Double.rti and Report.lua
        // precede n.otx, sigma.alph and sys.gen.
        QStringList files = QDir(mOut).entryList(QDir::Files);
        files.sort();
        return files;
    }

    // The tests use index 0 for variables, 1 for Lua functions and 2 for simulation
    // configurations.
    QListWidget* List(QDialog& dialog, int index) const { return dialog.findChildren<QListWidget*>().at(index); }

    QString mOut;
};

TEST_F(ExportTest, SimulationFileFollowsProjectAndAnimateActions)
{
    struct Case {
        QString base;
        bool supervisor;
        bool plant;
        QString file;
        QString label;
    };
    const QList<Case> cases{
        {"plant", false, true, "plant_plant.sim", "Plant Simution"},
        {"", false, true, "plant.sim", "Plant Simution"},
        {"", true, false, "supervisor.sim", "Supervisor Simulation"},
        {"f", true, true, "f_closedloop.sim", "Closed-Loop Simulation"},
        {"", true, true, "closedloop.sim", "Closed-Loop Simulation"},
        {"", false, false, "all.sim", "Simulation, all generators"},
    };
    for (const Case& c : cases) {
        // The base name, when not empty, prefixes the file with an underscore: "plant" with the
        // plant alone gives plant_plant.sim, no base gives plant.sim, both kinds give
        // closedloop.sim, and neither gives all.sim.
        EXPECT_EQ(WspOrvaneExportDialog::SimulationFile(c.base, c.supervisor, c.plant), c.file);
        EXPECT_EQ(WspOrvaneExportDialog::SimulationLabel(c.supervisor, c.plant), c.label);
    }
    // The base name ends at the project file name's first dot.
    ASSERT_EQ(mpBrowser->SaveProject(mDir + "/plant.old.pro"), 1);
    mpBrowser->Simulator()->AnimatePlantAction()->setChecked(true);
    mpBrowser->Simulator()->AnimateSupervisorAction()->setChecked(false);
    WspOrvaneExportDialog dialog(mpBrowser.get());
    QListWidget* sims = List(dialog, 2);
    EXPECT_EQ(Entries(sims), QStringList("Plant Simution \t(file \"plant_plant.sim\")"));
    // The item's user data holds the bare file name, without the label.
    EXPECT_EQ(sims->item(0)->data(Qt::UserRole).toString(), "plant_plant.sim");
    EXPECT_EQ(sims->maximumHeight(), 30);
}

TEST_F(ExportTest, DialogListsFilesAndWaitsForADirectory)
{
    {
        WspOrvaneExportDialog bare(mpBrowser.get());
        QStringList labels;
        for (QLabel* label : bare.findChildren<QLabel*>())
            if (!label->isHidden())
                labels.append(label->text());
        // An empty workspace has no functions, so both the function list and its heading stay
        // hidden.
        EXPECT_FALSE(labels.contains("Lua Scripts/Functions"));
        EXPECT_TRUE(labels.contains("Simulation Configuration"));
        EXPECT_TRUE(List(bare, 1)->isHidden());
        // The untitled project animates as a new one: plants and supervisors.
        EXPECT_EQ(Entries(List(bare, 2)), QStringList("Closed-Loop Simulation \t(file \"closedloop.sim\")"));
    }
    BuildWorkspace();
    WspOrvaneExportDialog dialog(mpBrowser.get());
    EXPECT_EQ(Entries(List(dialog, 0)), (QStringList{"sys \t(file \"sys.gen\")", "sigma \t(file \"sigma.alph\")",
                                                     "n \t(file \"n.otx\")"}));
    EXPECT_EQ(Entries(List(dialog, 1)), (QStringList{"Double \t(file \"Double.rti\")", "Report \t(file \"Report.lua\")"}));
    // Each entry starts ticked and is checkable and enabled but not selectable; its user data
    // holds the variable's name, not the shown text.
    QListWidgetItem* entry = List(dialog, 0)->item(0);
    EXPECT_EQ(entry->checkState(), Qt::Checked);
    EXPECT_EQ(entry->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(entry->data(Qt::UserRole).toString(), "sys");
    // The simulation list shows its one entry whole, no scroll bar over it.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* simulation = List(dialog, 2);
    EXPECT_TRUE(simulation->viewport()->rect().contains(simulation->visualItemRect(simulation->item(0))));
    EXPECT_FALSE(simulation->horizontalScrollBar()->isVisible());

    QPushButton* exportButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (QString(button->text()).remove('&') == "Export")
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    auto* path = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(path->text(), "");
    EXPECT_EQ(path->placeholderText(), "no path selected");
    EXPECT_FALSE(exportButton->isEnabled());
    // With no answer queued in mPrompt the request is cancelled, and the empty path keeps Export
    // disabled.
    dialog.Browse();  // cancelled
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_EQ(mPrompt.mRequests.last().mKind, MokFileRequest::Directory);
    EXPECT_EQ(mPrompt.mRequests.last().mTitle, "Select Destination Directory");
    EXPECT_EQ(mPrompt.mRequests.last().mSettingsKey, "importFileDialog");
    // Queuing mOut as the answer makes the next Browse take it; the field shows it with native
    // separators.
    mPrompt.mFiles = {{mOut}};
    dialog.Browse();
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(mOut));
    EXPECT_TRUE(exportButton->isEnabled());

    // Unticked entries leave their files as they were.
    const QString keptVariable = Write("out/sigma.alph", "old");
    const QString keptFunction = Write("out/Report.lua", "old");
    List(dialog, 0)->item(1)->setCheckState(Qt::Unchecked);
    List(dialog, 1)->item(1)->setCheckState(Qt::Unchecked);
    List(dialog, 2)->item(0)->setCheckState(Qt::Unchecked);
    exportButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // sigma.alph and Report.lua appear only because they were seeded; their content below shows
    // that the export did not touch them.
    EXPECT_EQ(Written(),
              (QStringList{"Double.rti", "Report.lua", "n.otx", "sigma.alph", "sys.gen"}));
    EXPECT_EQ(Read(keptVariable), "old");
    EXPECT_EQ(Read(keptFunction), "old");
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());
}

// The destination is typed as well as chosen: Export waits for a directory that exists,
// and the line below the field says what is missing.
TEST_F(ExportTest, TypedDestinationIsTaken)
{
    BuildWorkspace();
    WspOrvaneExportDialog dialog(mpBrowser.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* path = dialog.findChild<QLineEdit*>();
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == "Export")
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    // UserDriver::Type sends keys to the widget that has the keyboard, so the dialog must be
    // active and the field focused before typing.
    QApplication::setActiveWindow(&dialog);
    path->setFocus();
    ASSERT_TRUE(UserDriver::WaitFor([&] { return path->hasFocus(); }));
    ASSERT_TRUE(UserDriver::Type(mDir + "/nosuch"));
    // A typed path that does not exist keeps Export disabled, and the hint quotes it with native
    // separators.
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(UserDriver::Texts(&dialog).contains(
        QStringLiteral("\"%1\" is no directory: type an existing one or choose it with Browse.")
            .arg(QDir::toNativeSeparators(mDir + "/nosuch"))))
        << qPrintable(UserDriver::Texts(&dialog).join('|'));
    // Selecting all makes the typed mOut replace the text rather than extend it.
    path->selectAll();
    ASSERT_TRUE(UserDriver::Type(mOut));
    // TargetPath gives the path as typed, without native separators.
    EXPECT_EQ(dialog.TargetPath(), mOut);
    EXPECT_TRUE(exportButton->isEnabled());
    exportButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Written().contains("sys.gen"));
}

TEST_F(ExportTest, SecondExportOverwritesAndSimulationReadsBack)
{
    BuildWorkspace();
    mpBrowser->Simulator()->AnimatePlantAction()->setChecked(true);
    // Names with no entry in the pools, here "gone", are skipped without a message: only three
    // files are written and no box is shown.
    mpBrowser->OrvaneExport({"sys", "gone"}, {"Double", "gone"}, {"plant.sim"}, mOut);
    EXPECT_EQ(Written(), (QStringList{"Double.rti", "plant.sim", "sys.gen"}));
    const QByteArray first = Read(mOut + "/sys.gen");
    Model(Functions()->At("Double"))->Code("function Double(x) return x+x end");
    // A second export into the same directory overwrites: sys.gen comes out byte for byte the
    // same, and Double.rti carries the changed code.
    mpBrowser->OrvaneExport({"sys"}, {"Double"}, {"plant.sim"}, mOut);
    EXPECT_EQ(Read(mOut + "/sys.gen"), first);
    EXPECT_TRUE(Read(mOut + "/Double.rti").contains("return x+x"));
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());

    // The written simulation file reads back as one device whose alphabet holds the plant's event
    // a.
    orvane::DeviceExecutor executor;
    executor.Read(MokStyle::LfnFromQStr(mOut + "/plant.sim"));
    EXPECT_EQ(executor.Size(), 1u);
    EXPECT_TRUE(executor.ParallelExecutor::Alphabet().Exists("a"));
}

TEST_F(ExportTest, UnwritableFilesAreReported)
{
    BuildWorkspace();
    const QString missing = mDir + "/no/such/dir";
    // The target directory does not exist, so every file fails.
    mpBrowser->OrvaneExport({"sys", "n"}, {"Report"}, {"all.sim"}, missing);
    // Failures of variables and functions are gathered in one "Export Errors" box, one line per
    // file in the order sys, n, Report; the simulation file reports in a box of its own.
    ASSERT_EQ(mPrompt.mMessages.size(), 2);
    EXPECT_EQ(mPrompt.mMessages.at(0).mText, "Export Errors");
    EXPECT_EQ(mPrompt.mMessages.at(0).mInformative.toStdString(),
              "sys.gen: error writing file\nn.otx: error writing file\nReport.lua: error writing file\n");
    EXPECT_EQ(mPrompt.mMessages.at(1).mText, "Cannot write file " + missing + "/all.sim");
    EXPECT_TRUE(mPrompt.mMessages.at(1).mInformative.startsWith("libORVANE Error: "));
    // The busy cursor is gone after the failures, and the export did not create the missing
    // directory.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// What the export writes, the import reads into an equal workspace.
TEST_F(ExportTest, ExportedWorkspaceImportsIntoANewProject)
{
    BuildWorkspace();
    // Every variable and function is exported, and no simulation.
    mpBrowser->OrvaneExport(Variables()->Names(), Functions()->Names(), {}, mOut);
    QStringList files;
    for (const QString& file : Written())
        files.append(mOut + "/" + file);
    std::unique_ptr<KelProjectBrowser> copy = NewBrowser();
    copy->OrvaneImport(files);
    EXPECT_TRUE(mPrompt.mMessages.isEmpty());

    // Both name lists are sorted, so the comparison does not depend on the order in which the
    // import adds the variables.
    QStringList names = Variables()->Names();
    QStringList copied = copy->VariablePool()->Names();
    names.sort();
    copied.sort();
    ASSERT_EQ(copied, names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        WspVariable* original = Variables()->At(name);
        WspVariable* imported = copy->VariablePool()->At(name);
        EXPECT_EQ(imported->OrvaneType(), original->OrvaneType());
        // Equal ToString output on both sides means that the object came back with the same
        // content, not only the same type.
        EXPECT_EQ(imported->OrvaneObject()->ToString(), original->OrvaneObject()->ToString());
    }
    // Exactly two functions come back, each with the same plain-script flag and the same code.
    ASSERT_EQ(copy->FunctionPool()->Size(), 2);
    for (const QString& name : Functions()->Names()) {
        SCOPED_TRACE(name.toStdString());
        WspFunction* imported = copy->FunctionPool()->At(name);
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->IsPlainScript(), Functions()->At(name)->IsPlainScript());
        EXPECT_EQ(CodeOf(imported), CodeOf(Functions()->At(name)));
    }
}

} // namespace
