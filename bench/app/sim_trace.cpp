// The execution trace on the two machines and the buffer of the small factory, stepped
// 10,000 times (the executor logs the last 1000 steps): the update at the end of a run,
// one wheel notch at 1000 columns, drawing the view offscreen, and the memory the chart
// takes per 1000 logged steps.
#include "simulator/simtrace.h"
#include "simulator/simtracemainwidget.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/gen/vgenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include <malloc.h>

#include <memory>

namespace {

orvane::vGenerator* NewCycle(const std::string& name, const std::vector<std::string>& states,
                             const std::vector<std::string>& events)
{
    auto* generator = new orvane::vGenerator;
    generator->Name(name);
    std::vector<orvane::Idx> indices;
    for (const std::string& state : states)
        indices.push_back(indices.empty() ? generator->InsInitState(state) : generator->InsState(state));
    for (std::size_t i = 0; i < events.size(); ++i)
        generator->SetTransition(indices[i], generator->InsEvent(events[i]), indices[(i + 1) % indices.size()]);
    return generator;
}

// The small factory's plant and buffer, stepped 10,000 times with the trace off.
struct Factory {
    Factory()
    {
        Add("Machine1", NewCycle("Machine1", {"Idle", "Busy"}, {"alpha_1", "beta_1"}));
        Add("Machine2", NewCycle("Machine2", {"Idle", "Busy"}, {"alpha_2", "beta_2"}));
        Add("BufferSpec", NewCycle("BufferSpec", {"Empty", "Full"}, {"beta_1", "alpha_2"}));
        sim.VariablePool(&pool);
        sim.Step(10000);
    }
    void Add(const QString& name, orvane::vGenerator* generator)
    {
        WspVariable* variable = pool.At(pool.InsertType(pool.Size(), "Generator"));
        variable->Name(name);
        variable->OrvaneObject(generator);
        variable->Commit();
    }
    // The chart as a run left it: one column of the step before the run.
    void Stale()
    {
        orvane::LoggingExecutor::TraceSample old = *sim.Executor().TraceCurrent();
        old.Step = 0;
        old.Event = 0;
        sim.Trace()->Clear();
        sim.Trace()->AppendSample(old);
    }

    WspVariablePool pool;
    SimWidget sim;
};

// Made in main(), while the application object exists.
std::unique_ptr<Factory> gFactory;

Factory& TheFactory()
{
    return *gFactory;
}

void BM_UpdateAfterRun(benchmark::State& state)
{
    Factory& factory = TheFactory();
    SimTrace* trace = factory.sim.Trace();
    trace->TraceEnable(true);
    for (auto _ : state) {
        state.PauseTiming();
        factory.Stale();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        trace->Update();
    }
    state.counters["columns"] = trace->Samples().size();
    trace->TraceEnable(false);
}

void BM_WheelNotch(benchmark::State& state)
{
    Factory& factory = TheFactory();
    SimTrace* trace = factory.sim.Trace();
    trace->TraceEnable(true);
    trace->Update();
    bool in = true;
    for (auto _ : state) {
        // As in the program, the scene settles in the event loop between two notches.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        trace->Scale(trace->Scale() * (in ? 1.1 : 1 / 1.1));
        in = !in;
    }
    state.counters["columns"] = trace->Samples().size();
    trace->TraceEnable(false);
}

void BM_RenderView(benchmark::State& state)
{
    Factory& factory = TheFactory();
    SimTraceMainWidget view;
    view.resize(1200, 400);
    view.Trace(factory.sim.Trace());
    factory.Stale();
    factory.sim.Trace()->Update();
    view.ScrollEnd();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.View()->render(&painter);
    }
    state.counters["items"] = factory.sim.Trace()->Scene()->items().size();
    view.Trace(nullptr);
}

// Heap in use by a chart of the 1000 logged steps, less an empty chart's.
void BM_MemoryPer1000Steps(benchmark::State& state)
{
    Factory& factory = TheFactory();
    SimTrace* trace = factory.sim.Trace();
    trace->TraceEnable(true);
    double bytes = 0;
    for (auto _ : state) {
        trace->Clear();
        const std::size_t before = mallinfo2().uordblks;
        trace->Update();
        const std::size_t after = mallinfo2().uordblks;
        bytes = double(after) - double(before);
    }
    const double steps = trace->StepEnd() - trace->StepBegin();
    state.counters["bytes_per_1000_steps"] = bytes * 1000 / steps;
    state.counters["steps"] = steps;
    trace->TraceEnable(false);
}

} // namespace

BENCHMARK(BM_UpdateAfterRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelNotch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPer1000Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MokStyle::Initialise();
    MokRegisterModels();
    MokStyle::mUserTypes = QStringList{"Generator"};
    MokTypeRegistry::Initialise();
    gFactory = std::make_unique<Factory>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gFactory.reset();
    return 0;
}
