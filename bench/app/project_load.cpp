// Loading a project of N Integer variables through the main window, as File > Open does:
// the pool's name index must keep up with every insertion, not be rebuilt for each one.
#include "browserbench.h"

#include "workspace/wspvariablepool.h"

#include "appbench.h"
#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QTemporaryDir gDir;

QString IntegerName(int i)
{
    return QString("N%1").arg(i);
}

void BM_LoadIntegerVariables(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString file = IntegerProject(gDir, n, IntegerName);
    std::unique_ptr<KelProjectBrowser> browser = NewBrowser();
    for (auto _ : state) {
        browser->LoadProject(file);
        if (browser->VariablePool()->Size() != n)
            state.SkipWithError("the project did not load");
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_LoadIntegerVariables)->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppBenchSettings(gDir);
    return RunWidgetBenchmarks(argc, argv);
}
