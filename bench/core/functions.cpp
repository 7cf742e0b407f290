// The registered algorithms on growing automata: time per product state should stay flat
// from 1e3 to 1e6 states. The product of two acceptors over one alphabet runs side by side
// with OpenFst's intersection on the same random automata, and the minimisation of random
// deterministic automata side by side with a plain array implementation of Hopcroft's
// algorithm and with OpenFst's minimisation.
#include "orvane/gen/composition.h"
#include "orvane/gen/projection.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/statemin.h"
#include "orvane/gen/synthesis.h"

#include <benchmark/benchmark.h>
#include <fst/fstlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

using namespace orvane;

namespace {

// Runs body once untimed, then as often as the benchmark asks. The first run grows the
// heap to the working size: a program that works on generators of some size has it so,
// and a single run of a large case would time the kernel's first touch of fresh pages.
template <class Body>
void Timed(benchmark::State& state, Body body)
{
    body();
    for (auto _ : state)
        body();
}

// A machine of a transfer line: n states on a ring of its own event, and a shared event
// that jumps ahead, so that two machines reach all n * n pairs. Two machines of one own
// event with different jumps have a product of nearly n * n states.
System Machine(const std::string& own, Idx n, bool names, Idx jump = 7)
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
        g.SetTransition(x, shared, (x * jump) % n + 1);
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
    const System a = Machine("a", n, names), b = Machine(product ? "a" : "b", n, names, product ? 3 : 7);
    std::size_t states = 0;
    auto run = [&] {
        System result;
        result.StateNamesEnabled(names);
        product ? Product(a, b, result) : Parallel(a, b, result);
        states = result.Size();
    };
    Timed(state, run);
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
    auto run = [&] {
        System sup;
        sup.StateNamesEnabled(names);
        if (kind == 0)
            SupConClosed(plant, spec, sup);
        else if (kind == 1)
            SupConCmplClosed(plant, spec, sup);
        else
            SupConNormClosed(plant, spec, sup);
        states = sup.Size();
    };
    Timed(state, run);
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
    Timed(state, [&] {
        System result;
        Trim(plant, result);
        benchmark::DoNotOptimize(result.Size());
    });
    state.counters["states"] = double(plant.Size());
}

// Two random deterministic acceptors over one alphabet of k events, the same for both
// libraries: every state has each event with probability 3/4. Their product reaches about
// half of all pairs, so each has about the square root of the product states asked for.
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
    const RandomPair& p = Pair(Side(state.range(0)));
    std::size_t states = 0;
    Timed(state, [&] {
        System result;
        result.StateNamesEnabled(false);
        Product(p.mG1, p.mG2, result);
        states = result.Size();
    });
    state.counters["states"] = double(states);
}

void BM_FstIntersect(benchmark::State& state)
{
    const RandomPair& p = Pair(Side(state.range(0)));
    std::size_t states = 0;
    Timed(state, [&] {
        fst::StdVectorFst result;
        fst::Intersect(p.mF1, p.mF2, &result);
        states = std::size_t(result.NumStates());
    });
    state.counters["states"] = double(states);
}

// A random deterministic automaton for minimisation: n states, k events, three
// transitions a state with distinct events to random targets, a third of the states
// marked; as a generator, as plain arrays (state * k + event, n for none) and for OpenFst.
struct RandomDfa {
    System mG;
    std::uint32_t mN = 0, mK = 0;
    std::vector<std::uint32_t> mNext;
    std::vector<char> mMarked;
    fst::StdVectorFst mF;
};

const RandomDfa& Dfa(std::uint32_t n)
{
    static std::map<std::uint32_t, RandomDfa> dfas;
    auto it = dfas.find(n);
    if (it != dfas.end())
        return it->second;
    RandomDfa& d = dfas[n];
    const std::uint32_t k = 10;
    d.mN = n;
    d.mK = k;
    d.mNext.assign(std::size_t(n) * k, n);
    d.mMarked.assign(n, 0);
    std::mt19937 random(n + 1);
    d.mG.StateNamesEnabled(false);
    std::vector<Idx> events;
    for (std::uint32_t e = 0; e < k; ++e)
        events.push_back(d.mG.InsEvent("e" + std::to_string(e)));
    for (std::uint32_t q = 0; q < n; ++q) {
        d.mG.InsState();
        d.mF.AddState();
    }
    d.mG.SetInitState(1);
    d.mF.SetStart(0);
    for (std::uint32_t q = 0; q < n; ++q) {
        if (random() % 3 == 0) {
            d.mMarked[q] = 1;
            d.mG.SetMarkedState(q + 1);
            d.mF.SetFinal(int(q), fst::TropicalWeight::One());
        }
        for (int t = 0; t < 3;) {
            const std::uint32_t e = random() % k;
            if (d.mNext[std::size_t(q) * k + e] != n)
                continue;
            const std::uint32_t to = random() % n;
            d.mNext[std::size_t(q) * k + e] = to;
            d.mG.SetTransition(q + 1, events[e], to + 1);
            ++t;
        }
    }
    for (std::uint32_t q = 0; q < n; ++q) {
        for (std::uint32_t e = 0; e < k; ++e) {
            if (d.mNext[std::size_t(q) * k + e] != n)
                d.mF.AddArc(int(q), fst::StdArc(int(e + 1), int(e + 1), fst::TropicalWeight::One(),
                                                int(d.mNext[std::size_t(q) * k + e])));
        }
    }
    return d;
}

// The reference: Hopcroft's algorithm on plain arrays, over the accessible states completed
// by a sink that starts in a block of its own. Returns the number of classes of the
// accessible states and the number of transitions of the quotient.
std::pair<std::uint32_t, std::size_t> ReferenceMinimise(const RandomDfa& d)
{
    const std::uint32_t k = d.mK;
    // Accessible states, renumbered; the sink last.
    std::vector<std::uint32_t> number(d.mN, ~0u), order{0};
    number[0] = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::uint32_t e = 0; e < k; ++e) {
            const std::uint32_t to = d.mNext[std::size_t(order[i]) * k + e];
            if (to != d.mN && number[to] == ~0u) {
                number[to] = std::uint32_t(order.size());
                order.push_back(to);
            }
        }
    }
    const std::uint32_t n = std::uint32_t(order.size()), total = n + 1;
    std::vector<std::uint32_t> next(std::size_t(total) * k, n);
    for (std::uint32_t q = 0; q < n; ++q) {
        for (std::uint32_t e = 0; e < k; ++e) {
            const std::uint32_t to = d.mNext[std::size_t(order[q]) * k + e];
            if (to != d.mN)
                next[std::size_t(q) * k + e] = number[to];
        }
    }
    // Predecessors by (target, event).
    std::vector<std::uint32_t> start(std::size_t(total) * k + 1, 0), preds(std::size_t(total) * k);
    for (std::size_t i = 0; i < next.size(); ++i)
        ++start[std::size_t(next[i]) * k + i % k + 1];
    for (std::size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < next.size(); ++i)
            preds[fill[std::size_t(next[i]) * k + i % k]++] = std::uint32_t(i / k);
    }
    // Blocks are ranges of elem; the states of a block that a splitter hits move to its front.
    std::vector<std::uint32_t> elem(total), where(total), blockOf(total), first, end, hit;
    std::uint32_t at = 0;
    for (int kind = 0; kind < 3; ++kind) {
        const std::uint32_t from = at;
        for (std::uint32_t q = 0; q < total; ++q) {
            const int of = q == n ? 2 : d.mMarked[order[q]];
            if (of == kind) {
                elem[at] = q;
                where[q] = at++;
                blockOf[q] = std::uint32_t(first.size());
            }
        }
        if (at > from) {
            first.push_back(from);
            end.push_back(at);
            hit.push_back(from);
        }
    }
    // Every first block but the largest splits.
    std::uint32_t largest = 0;
    for (std::uint32_t b = 1; b < first.size(); ++b) {
        if (end[b] - first[b] > end[largest] - first[largest])
            largest = b;
    }
    std::vector<std::uint32_t> waiting;
    std::vector<char> queued(first.size(), 0);
    for (std::uint32_t b = 0; b < first.size(); ++b) {
        if (b != largest) {
            queued[b] = 1;
            waiting.push_back(b);
        }
    }
    std::vector<std::uint32_t> marks, touched;
    while (!waiting.empty()) {
        const std::uint32_t a = waiting.back();
        waiting.pop_back();
        queued[a] = 0;
        for (std::uint32_t e = 0; e < k; ++e) {
            marks.clear();
            for (std::uint32_t i = first[a]; i < end[a]; ++i) {
                const std::size_t t = std::size_t(elem[i]) * k + e;
                marks.insert(marks.end(), preds.begin() + std::ptrdiff_t(start[t]),
                             preds.begin() + std::ptrdiff_t(start[t + 1]));
            }
            touched.clear();
            for (std::uint32_t p : marks) {
                const std::uint32_t b = blockOf[p];
                if (where[p] < hit[b])
                    continue;
                if (hit[b] == first[b])
                    touched.push_back(b);
                const std::uint32_t to = hit[b]++, other = elem[to];
                std::swap(elem[where[p]], elem[to]);
                where[other] = where[p];
                where[p] = to;
            }
            for (std::uint32_t b : touched) {
                const std::uint32_t split = hit[b];
                hit[b] = first[b];
                if (split == end[b])
                    continue;
                const std::uint32_t c = std::uint32_t(first.size());
                // The new block takes the smaller part.
                if (split - first[b] <= end[b] - split) {
                    first.push_back(first[b]);
                    end.push_back(split);
                    first[b] = split;
                } else {
                    first.push_back(split);
                    end.push_back(end[b]);
                    end[b] = split;
                }
                hit[b] = first[b];
                hit.push_back(first[c]);
                for (std::uint32_t i = first[c]; i < end[c]; ++i)
                    blockOf[elem[i]] = c;
                queued.push_back(0);
                if (queued[b]) {
                    queued[c] = 1;
                    waiting.push_back(c);
                } else {
                    const std::uint32_t smaller = end[c] - first[c] <= end[b] - first[b] ? c : b;
                    queued[smaller] = 1;
                    waiting.push_back(smaller);
                }
            }
        }
    }
    // The quotient: one representative a class.
    std::vector<char> seen(first.size(), 0);
    std::size_t transitions = 0;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (seen[blockOf[q]])
            continue;
        seen[blockOf[q]] = 1;
        for (std::uint32_t e = 0; e < k; ++e)
            transitions += next[std::size_t(q) * k + e] != n;
    }
    return {std::uint32_t(first.size() - 1), transitions};
}

void BM_StateMin(benchmark::State& state)
{
    const RandomDfa& d = Dfa(std::uint32_t(state.range(0)));
    const auto [classes, transitions] = ReferenceMinimise(d);
    System result;
    result.StateNamesEnabled(false);
    StateMin(d.mG, result);
    if (result.Size() != classes || result.TransRelSize() != transitions)
        state.SkipWithError("StateMin and the reference disagree");
    Timed(state, [&] {
        System minimal;
        minimal.StateNamesEnabled(false);
        StateMin(d.mG, minimal);
    });
    state.counters["states"] = double(classes);
}

void BM_HopcroftReference(benchmark::State& state)
{
    const RandomDfa& d = Dfa(std::uint32_t(state.range(0)));
    std::uint32_t classes = 0;
    Timed(state, [&] { classes = ReferenceMinimise(d).first; });
    state.counters["states"] = double(classes);
}

void BM_FstMinimize(benchmark::State& state)
{
    const RandomDfa& d = Dfa(std::uint32_t(state.range(0)));
    std::size_t states = 0;
    Timed(state, [&] {
        fst::StdVectorFst minimal(d.mF);
        fst::Minimize(&minimal);
        states = std::size_t(minimal.NumStates());
    });
    state.counters["states"] = double(states);
}

// Building and freeing a generator like StateMin's result, from ready sorted runs, beside
// one working array as large as StateMin's first: the part of StateMin's time that the
// reference, which keeps its result in plain arrays, does not pay.
void BM_MinimalResult(benchmark::State& state)
{
    const RandomDfa& d = Dfa(std::uint32_t(state.range(0)));
    System minimal;
    minimal.StateNamesEnabled(false);
    StateMin(d.mG, minimal);
    const auto& states = minimal.States().Elements();
    const auto& marked = minimal.MarkedStates().Elements();
    const auto& trans = minimal.TransRel().Elements();
    const std::vector<Idx> x(states.begin(), states.end()), m(marked.begin(), marked.end());
    const std::vector<Transition> t(trans.begin(), trans.end());
    Timed(state, [&] {
        std::vector<std::uint32_t> work(d.mN);
        benchmark::DoNotOptimize(work.data());
        System result;
        result.StateNamesEnabled(false);
        result.InjectStates(x.begin(), x.end());
        result.InjectMarkedStates(m.begin(), m.end());
        result.InjectTransitions(t.begin(), t.end());
    });
    state.counters["states"] = double(x.size());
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
BENCHMARK(BM_ProductRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstIntersect)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StateMin)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HopcroftReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstMinimize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalResult)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
