// One step of a script operation as the program editor makes it (the first phase, the
// worker behind the busy dialog, the GUI thread polling, the last phase) on a function that
// does nothing, which shows the poll latency; and the private copies that the first phase
// makes of a generator the function may change, for generators of 1e3 to 1e6 states.
#include "script/screxecute.h"
#include "script/scroperation.h"
#include "script/scrprogram.h"

#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/registry.h"
#include "orvane/gen/vgenerator.h"

#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

class NoOp : public orvane::Function {
public:
    using Function::Function;
    Type* New() const override { return new NoOp(mpDefinition); }

protected:
    void DoExecute() override {}
};

void RegisterNoOp(const std::string& name, const std::string& type, orvane::Parameter::ParamAttr attr)
{
    auto* definition = new orvane::FunctionDefinition(name);
    orvane::Signature signature("One");
    signature.Append("x", type, attr);
    definition->AppendVariant(signature);
    definition->SetFactory([](const orvane::FunctionDefinition* d) -> orvane::Function* { return new NoOp(d); });
    orvane::FunctionRegistry::G()->Insert(definition);
}

// A program of one operation of the function on a variable holding value.
struct Workspace {
    WspVariablePool mVariables;
    WspFunctionPool mFunctions;
    ScrProgram mProgram{&mVariables, &mFunctions};
    ScrOperation* mpOperation = nullptr;

    Workspace(const QString& function, const QString& type, orvane::Type* value)
    {
        const int row = mVariables.InsertType(0, type);
        mVariables.RenameAt(row, "X");
        WspVariable* variable = mVariables.At(row);
        variable->Visual(false);
        variable->OrvaneObject(value);
        variable->Commit();
        mpOperation = mProgram.At(mProgram.Insert(0, function));
        mpOperation->ParameterVar("X", 0);
        mProgram.Initialize();
        variable->ScriptReady(true);
    }
};

void BM_StepOfNoOp(benchmark::State& state)
{
    Workspace workspace("BenchNoOp", "Integer", new orvane::Integer(1));
    for (auto _ : state) {
        ScrExecute execute(workspace.mpOperation);
        if (execute.Execute() != ScrOperation::Done)
            state.SkipWithError("the step failed");
    }
}

void BM_PrivateCopies(benchmark::State& state)
{
    auto* generator = new orvane::vGenerator;
    const orvane::Idx event = generator->InsEvent("a");
    orvane::Idx previous = generator->InsState();
    generator->SetInitState(previous);
    for (long long k = 1; k < state.range(0); ++k) {
        const orvane::Idx next = generator->InsState();
        generator->SetTransition(previous, event, next);
        previous = next;
    }
    Workspace workspace("BenchTouch", "Generator", generator);
    ScrOperation* operation = workspace.mpOperation;
    for (auto _ : state) {
        if (operation->ExecutePreA() != ScrOperation::Running)
            state.SkipWithError("the first phase failed");
        state.PauseTiming();
        operation->ExecutePostB();
        operation->Initialize();
        workspace.mVariables.At("X")->ScriptReady(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_StepOfNoOp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrivateCopies)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvane::ConsoleOut::G()->Mute(true);
    RegisterNoOp("BenchNoOp", "Integer", orvane::Parameter::In);
    RegisterNoOp("BenchTouch", "Generator", orvane::Parameter::InOut);
    return RunWidgetBenchmarks(argc, argv);
}
