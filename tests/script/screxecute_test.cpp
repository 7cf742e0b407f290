#include "script/screxecute.h"

#include "scriptfixture.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

using ScrExecuteTest = ScriptTest;

// The small factory's script: the plant composed, then the supervisor synthesised.
TEST_F(ScrExecuteTest, FactoryScriptGivesTheSupervisor)
{
    AddFactory();
    ScrOperation* parallel = AddOperation("Parallel");
    ASSERT_TRUE(parallel);
    parallel->ParameterVar("Machine1", 0);
    parallel->ParameterVar("Machine2", 1);
    parallel->ParameterVar("Plant", 2);
    ScrOperation* supcon = AddOperation("SupConClosed");
    ASSERT_TRUE(supcon);
    supcon->ParameterVar("Plant", 0);
    supcon->ParameterVar("BufferSpec", 1);
    supcon->ParameterVar("Supervisor", 2);
    ASSERT_EQ(mVariables.At("Plant")->OrvaneType(), "System");

    ASSERT_EQ(mProgram.Initialize(), ProgramReady);
    EXPECT_EQ(parallel->State(), ScrOperation::Ready);
    EXPECT_EQ(supcon->State(), ScrOperation::Waiting);
    EXPECT_EQ(supcon->StateMessage(), "waiting for Plant");

    for (ScrOperation* operation : {parallel, supcon}) {
        ScrExecute execute(operation);
        EXPECT_EQ(execute.Execute(), ScrOperation::Done) << qPrintable(operation->StateMessage());
    }
    ASSERT_TRUE(GeneratorOf("Supervisor"));
    EXPECT_EQ(GeneratorOf("Plant")->Size(), 4u);
    EXPECT_EQ(GeneratorOf("Supervisor")->Size(), 6u);
    EXPECT_EQ(mProgram.State(), ProgramDone);
}
