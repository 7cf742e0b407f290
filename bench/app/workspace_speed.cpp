// The workspace at the cost of the work itself, at any size of the project:
// - reads of 100000 Integer variables from Lua run by the runner, as the console runs them
//   (a worker holding the interpreter, the GUI thread waiting for it), the first pass
//   against the same pass again (first_repeat: target at most 3);
// - an import of 1000 generator files of 10 states through the main window, as File >
//   Import does, into a project of 100 and of 100000 variables (counter
//   import_100000_100 on the second: target at most 1.5);
// - one rename, delete, insertion and change of type in a pool of 10000 and of 300000
//   variables, with its Lua table (counters rename_us, delete_us, insert_us, retype_us; the
//   ratios at 300000 against 10000 on the second: target at most 1.5);
// - a rename typed into the shown Variables list of the main window (F2, the name, Return)
//   at 10000 and 300000 variables, the list's own redraw included (counter typed_ms).
// Each median is over the iterations; the ratios are of the medians.
#include "browserbench.h"

#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "luaorvane/luastate.h"
#include "mokrel/mokluarunner.h"

#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepoolbrowser.h"

#include "appbench.h"
#include "widgetbench.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QTemporaryDir gDir;
// The medians of the first runs, by counter, for the ratios of the later ones.
std::map<std::string, double> gMedians;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString IntegerName(int i)
{
    return QString("V%1").arg(i, 6, 10, QChar('0'));
}

// A pool of n Integer variables V000001..., their values their numbers, its Lua table
// installed and every variable's copy for Lua made, as the window's idle passes make them.
std::unique_ptr<WspVariablePool> IntegerPool(int n)
{
    auto pool = std::make_unique<WspVariablePool>();
    pool->HoldLuaInstall(true);
    for (int i = 1; i <= n; ++i) {
        WspVariable* variable = pool->At(pool->InsertType(i - 1, "Integer"));
        variable->Name(IntegerName(i));
        variable->Value(i);
    }
    pool->HoldLuaInstall(false);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents();
    return pool;
}

// Seconds for the worker to read V000001 to V<n> and sum them, checked.
double ReadAll(MokLuaRunner& runner, int n, benchmark::State& state)
{
    const std::string chunk = "local R = 0 for i = 1, " + std::to_string(n) +
                              " do R = R + workspace[string.format('V%06d', i)]() end return R";
    long long sum = 0;
    const auto start = std::chrono::steady_clock::now();
    runner.Run([&chunk, &sum] {
        lua_State* L = orvane::LuaState::G()->LL();
        if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            sum = (long long)lua_tonumber(L, -1);
        lua_settop(L, 0);
    });
    const double seconds = SecondsSince(start);
    if (sum != (long long)n * (n + 1) / 2)
        state.SkipWithError("the reads gave a wrong sum");
    return seconds;
}

void BM_LuaReads(benchmark::State& state)
{
    const int n = int(state.range(0));
    MokLuaRunner runner(orvane::LuaState::G());
    std::vector<double> first;
    std::vector<double> repeated;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<WspVariablePool> pool = IntegerPool(n);
        state.ResumeTiming();
        first.push_back(ReadAll(runner, n, state));
        repeated.push_back(ReadAll(runner, n, state));
    }
    state.counters["first_ms"] = 1000 * Median(first);
    state.counters["repeat_ms"] = 1000 * Median(repeated);
    state.counters["first_repeat"] = Median(first) / Median(repeated);
}


// count generator files G0001.gen... of 10 states each.
QStringList GeneratorFiles(int count)
{
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString file = gDir.filePath(QString("G%1.gen").arg(i, 4, 10, QChar('0')));
        files.append(file);
        if (QFile::exists(file))
            continue;
        QByteArray text = "<Generator>\n<Alphabet> a b </Alphabet>\n<States>";
        QByteArray transitions;
        for (int s = 0; s < 10; ++s) {
            text += " s" + QByteArray::number(s);
            transitions += " s" + QByteArray::number(s) + " a s" + QByteArray::number((s + 1) % 10);
        }
        text += " </States>\n<TransRel>" + transitions + " </TransRel>\n<InitStates> s0 </InitStates>\n"
                "<MarkedStates> s0 </MarkedStates>\n</Generator>\n";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    return files;
}

void BM_ImportGenerators(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString project = IntegerProject(gDir, n, IntegerName);
    const QStringList files = GeneratorFiles(1000);
    std::unique_ptr<KelProjectBrowser> browser = NewBrowser();
    browser->show();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        browser->LoadProject(project);
        QApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        browser->OrvaneImport(files, true, true, true);
        times.push_back(SecondsSince(start));
        if (browser->VariablePool()->Size() != n + files.size())
            state.SkipWithError("the files were not all imported");
    }
    const std::string key = "import_" + std::to_string(n);
    gMedians[key] = Median(times);
    state.counters["import_ms"] = 1000 * Median(times);
    if (gMedians.count("import_100") && n != 100)
        state.counters[key + "_100"] = Median(times) / gMedians["import_100"];
}

// One change of one variable in the middle of the pool, timed alone; each undone after
// (untimed), so that every iteration meets the same pool.
void BM_OneVariable(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::unique_ptr<WspVariablePool> pool = IntegerPool(n);
    const QString name = IntegerName(n / 2);
    // Reserved: a large block asked for between the changes would make the allocator
    // reorder its free lists, and the changes would pay for the benchmark's own growth.
    std::vector<double> renames;
    std::vector<double> deletes;
    std::vector<double> inserts;
    std::vector<double> retypes;
    for (std::vector<double>* times : {&renames, &deletes, &inserts, &retypes})
        times->reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pool->Rename(name, "Renamed");
        renames.push_back(SecondsSince(start));
        pool->Rename("Renamed", name);
        const int row = pool->Index(name);
        start = std::chrono::steady_clock::now();
        pool->Erase(name);
        deletes.push_back(SecondsSince(start));
        start = std::chrono::steady_clock::now();
        const int inserted = pool->InsertType(row, "Integer");
        inserts.push_back(SecondsSince(start));
        pool->RenameAt(inserted, name);
        start = std::chrono::steady_clock::now();
        pool->UserRetype(name, "String");
        retypes.push_back(SecondsSince(start));
        pool->UserRetype(name, "Integer");
        QApplication::processEvents();
    }
    if (pool->Size() != n || !pool->Exists(name))
        state.SkipWithError("the pool lost a variable");
    const std::string at = "_" + std::to_string(n);
    for (const auto& counter : {std::make_pair("rename", &renames), std::make_pair("delete", &deletes),
                                std::make_pair("insert", &inserts), std::make_pair("retype", &retypes)}) {
        const double median = Median(*counter.second);
        state.counters[std::string(counter.first) + "_us"] = 1e6 * median;
        const std::string key = counter.first + at;
        gMedians[key] = median;
        const std::string base = std::string(counter.first) + "_10000";
        if (n != 10000 && gMedians.count(base))
            state.counters[std::string(counter.first) + at + "_10000"] = median / gMedians[base];
    }
}

// From F2 on the middle row of the shown list to the window answering again after Return,
// each renamed back untimed.
void BM_TypedRename(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::unique_ptr<KelProjectBrowser> browser = NewBrowser();
    browser->resize(900, 700);
    browser->show();
    browser->LoadProject(IntegerProject(gDir, n, IntegerName));
    WspPoolView* view = browser->VariablePoolBrowser()->PoolView();
    WspVariablePool* pool = browser->VariablePool();
    const QString name = IntegerName(n / 2);
    std::vector<double> times;
    for (auto _ : state) {
        view->setFocus();
        view->setCurrentIndex(pool->index(pool->Index(name)));
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor) {
            state.SkipWithError("F2 opened no editor");
            break;
        }
        editor->selectAll();
        QTest::keyClicks(editor, "Renamed");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        times.push_back(SecondsSince(start));
        if (!pool->Exists("Renamed")) {
            state.SkipWithError("the typed name was not taken");
            break;
        }
        // Return went on to edit the next row's name, which Escape leaves as it is.
        if (auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QTest::keyClick(next, Qt::Key_Escape);
        pool->Rename("Renamed", name);
        QApplication::processEvents();
    }
    state.counters["typed_ms"] = 1000 * Median(times);
}

} // namespace

BENCHMARK(BM_LuaReads)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportGenerators)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneVariable)->Arg(10000)->Arg(300000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_TypedRename)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppBenchSettings(gDir);
    return RunWidgetBenchmarks(argc, argv);
}
