// Lua work through the runner (a worker thread holding the interpreter's lock, the GUI
// waiting) against the same work called directly, and the installation of 500 function
// definitions as the function pool makes it: copies taken, then installed by the runner.
#include "mokrel/mokluarunner.h"
#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <QApplication>

#include <memory>
#include <vector>

namespace {

// Loads and calls the chunk, then pops its single result so that the stack ends as it began;
// without the pop the stack would grow by one value each iteration.
void TrivialChunk(orvane::LuaState* state)
{
    lua_State* L = state->LL();
    luaL_loadstring(L, "return 1 + 1");
    lua_pcall(L, 0, 1, 0);
    lua_pop(L, 1);
}

// The same chunk on the global state, run on the calling thread under the interpreter's recursive
// mutex, as the baseline for the runner.
void BM_ChunkDirect(benchmark::State& state)
{
    orvane::LuaState* lua = orvane::LuaState::G();
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(lua->Mutex());
        TrivialChunk(lua);
    }
    state.SetItemsProcessed(state.iterations());
}

// The gap between this and BM_ChunkDirect is the cost of one Run.
void BM_ChunkThroughRunner(benchmark::State& state)
{
    orvane::LuaState* lua = orvane::LuaState::G();
    MokLuaRunner runner(lua);
    for (auto _ : state)
        runner.Run([lua] { TrivialChunk(lua); });
    state.SetItemsProcessed(state.iterations());
}

// The definitions, LuaFunction_1 to LuaFunction_500, are built once outside the timed loop, and
// they go into a state of their own rather than the global one.
void BM_LuaInstall(benchmark::State& state)
{
    std::vector<orvane::LuaFunctionDefinition> definitions;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string name = "LuaFunction_" + std::to_string(i + 1);
        definitions.emplace_back(name);
        definitions.back().LuaCode("function " + name + "(a, b)\n  return a + b\nend\n");
    }
    orvane::LuaState lua;
    MokLuaRunner runner(&lua);
    for (auto _ : state) {
        // The copies are taken anew in each iteration, so their cost is timed with the install.
        std::vector<std::unique_ptr<orvane::Type>> copies;
        for (const auto& definition : definitions)
            copies.emplace_back(definition.Copy());
        // copies is captured by reference, so it must outlive the Run.
        runner.Run([&lua, &copies] {
            for (const auto& copy : copies)
                static_cast<orvane::LuaFunctionDefinition&>(*copy).Install(&lua);
        });
    }
    // Counts definitions, so items per second is the number installed each second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_ChunkDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunkThroughRunner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaInstall)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
