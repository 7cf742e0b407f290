// The registered algorithms on growing automata: time per product state should stay flat
// from 1e3 to 1e6 states. The product of two acceptors over one alphabet runs side by side
// with OpenFst's intersection on the same random automata.
#include "orvane/gen/composition.h"
#include "orvane/gen/projection.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/synthesis.h"

#include <benchmark/benchmark.h>
#include <fst/fstlib.h>

#include <cmath>
#include <random>

using namespace orvane;

namespace {

// A machine of a transfer line: n states on a ring of its own event, and a shared event
// that jumps ahead, so that two machines reach all n * n pairs.
System Machine(const std::string& own, Idx n, bool names)
{
    System g;
    g.StateNamesEnabled(names);
    Idx ev = g.InsEvent(own);
    Idx shared = g.InsEvent("shared");
    g.SetControllable(ev);
    for (Idx x = 1; x <= n; ++x)
        g.InsState(names ? own + "_" + std::to_string(x) : "");
    g.SetInitState(1);
    for (Idx x = 1; x <= n; ++x) {
        g.SetTransition(x, ev, x % n + 1);
        g.SetTransition(x, shared, (x * 7) % n + 1);
        if (x % 3 == 0)
            g.SetMarkedState(x);
    }
    return g;
}

Idx Side(std::int64_t states)
{
    return Idx(std::lround(std::sqrt(double(states))));
}

void Composition(benchmark::State& state, bool product)
{
    const Idx n = Side(state.range(0));
    const bool names = state.range(1) != 0;
    const System a = Machine("a", n, names), b = Machine(product ? "a" : "b", n, names);
    std::size_t states = 0;
    for (auto _ : state) {
        System result;
        result.StateNamesEnabled(names);
        product ? Product(a, b, result) : Parallel(a, b, result);
        states = result.Size();
    }
    state.counters["states"] = double(states);
    state.counters["per state"] = benchmark::Counter(double(states), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

void BM_Parallel(benchmark::State& state)
{
    Composition(state, false);
}

void BM_Product(benchmark::State& state)
{
    Composition(state, true);
}

// A buffer of one place between the two machines: "a" fills it, "b" empties it, and the
// shared event (uncontrollable) may not happen while it is full.
System Buffer()
{
    System spec;
    Idx a = spec.InsEvent("a"), b = spec.InsEvent("b"), shared = spec.InsEvent("shared");
    spec.InsInitState("empty");
    spec.InsMarkedState("empty");
    spec.InsState("full");
    spec.SetTransition(1, a, 2);
    spec.SetTransition(2, b, 1);
    spec.SetTransition(1, shared, 1);
    return spec;
}

void Synthesis(benchmark::State& state, int kind)
{
    const Idx n = Side(state.range(0) / 2);
    const bool names = state.range(1) != 0;
    System plant;
    plant.StateNamesEnabled(names);
    Parallel(Machine("a", n, names), Machine("b", n, names), plant);
    if (kind == 2)
        plant.ClrObservable(plant.EventIndex("b"));
    const System spec = Buffer();
    std::size_t states = 0;
    for (auto _ : state) {
        System sup;
        sup.StateNamesEnabled(names);
        if (kind == 0)
            SupConClosed(plant, spec, sup);
        else if (kind == 1)
            SupConCmplClosed(plant, spec, sup);
        else
            SupConNormClosed(plant, spec, sup);
        states = sup.Size();
    }
    state.counters["loop states"] = double(plant.Size()) * 2;
    state.counters["sup states"] = double(states);
    state.counters["per state"] = benchmark::Counter(double(plant.Size()) * 2,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_SupConClosed(benchmark::State& state)
{
    Synthesis(state, 0);
}

void BM_SupConCmplClosed(benchmark::State& state)
{
    Synthesis(state, 1);
}

void BM_SupConNormClosed(benchmark::State& state)
{
    Synthesis(state, 2);
}

void BM_Project(benchmark::State& state)
{
    const Idx n = Side(state.range(0));
    System plant;
    Parallel(Machine("a", n, false), Machine("b", n, false), plant);
    EventSet observed;
    observed.Insert("a");
    observed.Insert("shared");
    for (auto _ : state) {
        System result;
        Project(plant, observed, result);
        benchmark::DoNotOptimize(result.Size());
    }
}

void BM_Trim(benchmark::State& state)
{
    const Idx n = Side(state.range(0));
    System plant;
    plant.StateNamesEnabled(false);
    Parallel(Machine("a", n, false), Machine("b", n, false), plant);
    for (auto _ : state) {
        System result;
        Trim(plant, result);
        benchmark::DoNotOptimize(result.Size());
    }
    state.counters["states"] = double(plant.Size());
}

// Two random deterministic acceptors over one alphabet of k events, the same for both
// libraries: every state has each event with probability 3/4.
struct RandomPair {
    System mG1, mG2;
    fst::StdVectorFst mF1, mF2;
};

void RandomAcceptor(std::mt19937& random, Idx n, int k, System& g, fst::StdVectorFst& f)
{
    g.StateNamesEnabled(false);
    for (int e = 0; e < k; ++e)
        g.InsEvent("e" + std::to_string(e));
    for (Idx x = 1; x <= n; ++x) {
        g.InsState();
        f.AddState();
    }
    g.SetInitState(1);
    f.SetStart(0);
    for (Idx x = 1; x <= n; ++x) {
        if (random() % 2) {
            g.SetMarkedState(x);
            f.SetFinal(int(x - 1), fst::TropicalWeight::One());
        }
        for (int e = 0; e < k; ++e) {
            if (random() % 4 == 0)
                continue;
            Idx to = Idx(1 + random() % n);
            g.SetTransition(x, g.EventIndex("e" + std::to_string(e)), to);
            f.AddArc(int(x - 1), fst::StdArc(e + 1, e + 1, fst::TropicalWeight::One(), int(to - 1)));
        }
    }
    fst::ArcSort(&f, fst::StdILabelCompare());
}

const RandomPair& Pair(Idx n)
{
    static std::map<Idx, RandomPair> pairs;
    auto it = pairs.find(n);
    if (it == pairs.end()) {
        std::mt19937 random(n);
        RandomPair& p = pairs[n];
        RandomAcceptor(random, n, 4, p.mG1, p.mF1);
        RandomAcceptor(random, n, 4, p.mG2, p.mF2);
        return p;
    }
    return it->second;
}

void BM_ProductRandom(benchmark::State& state)
{
    const RandomPair& p = Pair(Idx(state.range(0)));
    std::size_t states = 0;
    for (auto _ : state) {
        System result;
        result.StateNamesEnabled(false);
        Product(p.mG1, p.mG2, result);
        states = result.Size();
    }
    state.counters["states"] = double(states);
}

void BM_FstIntersect(benchmark::State& state)
{
    const RandomPair& p = Pair(Idx(state.range(0)));
    std::size_t states = 0;
    for (auto _ : state) {
        fst::StdVectorFst result;
        fst::Intersect(p.mF1, p.mF2, &result);
        states = std::size_t(result.NumStates());
    }
    state.counters["states"] = double(states);
}

void Sizes(benchmark::internal::Benchmark* b, std::int64_t to)
{
    for (std::int64_t states = 1000; states <= to; states *= 10)
        for (int names : {0, 1})
            b->Args({states, names});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Parallel)->Apply([](auto* b) { Sizes(b, 1000000); });
BENCHMARK(BM_Product)->Apply([](auto* b) { Sizes(b, 1000000); });
BENCHMARK(BM_SupConClosed)->Apply([](auto* b) { Sizes(b, 1000000); });
BENCHMARK(BM_SupConCmplClosed)->Apply([](auto* b) { Sizes(b, 1000000); });
BENCHMARK(BM_SupConNormClosed)->Apply([](auto* b) { Sizes(b, 100000); });
BENCHMARK(BM_Project)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trim)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstIntersect)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
