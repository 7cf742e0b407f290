// The registered algorithms on growing automata: time per product state should stay flat
// from 1e3 to 1e6 states. The product of two acceptors over one alphabet runs side by side
// with OpenFst's intersection on the same random automata, and the memory that the
// composition's result holds at about a million states beside the intersection's. The
// minimisation of random deterministic automata runs side by side with a plain array
// implementation of Hopcroft's algorithm of its own, whose result must be StateMin's, and
// with OpenFst's minimisation.
#include "orvane/gen/composition.h"
#include "orvane/gen/projection.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/statemin.h"
#include "orvane/gen/synthesis.h"

#include "heapcount.h"

#include <benchmark/benchmark.h>
#include <fst/fstlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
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

// The memory that the parallel composition's result holds against the memory of
// OpenFst's intersection of the same two automata as a vector FST, counted alike in a
// fresh process: the heap's growth across the call with the result alive. Over one
// alphabet the parallel composition is the product; the intersection is asked for its
// accessible part, as the composition gives it, not trimmed to the coaccessible states.
// A small composition of each kind first sets up what every call shares.
int HeldComposition(Idx n)
{
    const RandomPair& p = Pair(n);
    const RandomPair& warm = Pair(3);
    {
        System result;
        Parallel(warm.mG1, warm.mG2, result);
        fst::StdVectorFst intersection;
        fst::Intersect(warm.mF1, warm.mF2, &intersection, fst::IntersectOptions(false));
    }
    std::size_t before = HeapBytes();
    auto result = std::make_unique<System>();
    result->StateNamesEnabled(false);
    Parallel(p.mG1, p.mG2, *result);
    const std::size_t ours = HeapBytes() - before;
    before = HeapBytes();
    auto intersection = std::make_unique<fst::StdVectorFst>();
    fst::Intersect(p.mF1, p.mF2, intersection.get(), fst::IntersectOptions(false));
    const std::size_t theirs = HeapBytes() - before;
    std::size_t arcs = 0;
    for (fst::StateIterator<fst::StdVectorFst> s(*intersection); !s.Done(); s.Next())
        arcs += intersection->NumArcs(s.Value());
    if (std::size_t(intersection->NumStates()) != result->Size() || arcs != result->TransRelSize())
        return 1;
    std::printf("%zu %zu %zu %zu\n", std::size_t(result->Size()), arcs, ours, theirs);
    return 0;
}

// Its time is that of the whole fresh process; the counters are what it measures.
void BM_ParallelHeld(benchmark::State& state)
{
    double states = 0, transitions = 0, ours = 0, theirs = 0;
    for (auto _ : state) {
        const std::string out = RunFresh({"functions", "--held-composition", std::to_string(state.range(0))});
        if (std::sscanf(out.c_str(), "%lf %lf %lf %lf", &states, &transitions, &ours, &theirs) != 4) {
            state.SkipWithError("the composition's memory could not be counted");
            return;
        }
    }
    state.counters["states"] = states;
    state.counters["B/trans"] = ours / transitions;
    state.counters["fst B/trans"] = theirs / transitions;
    state.counters["/fst"] = ours / theirs;
}

// A random deterministic automaton for minimisation: n states, k events, three
// transitions a state with distinct events to random targets, a third of the states
// marked; as a generator, as plain arrays (state * k + event, n for none) and for OpenFst.
struct RandomDfa {
    System mG;
    std::vector<Idx> mEvents;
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
    std::vector<Idx>& events = d.mEvents;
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

// A minimal automaton as plain arrays: classes 0..n-1, the initial class, the marked
// flags, and the successor of class c with event e at c * k + e (n for none).
struct Quotient {
    std::uint32_t mN = 0, mK = 0, mInitial = 0;
    std::vector<char> mMarked;
    std::vector<std::uint32_t> mNext;
};

// The reference: Hopcroft's partition refinement as the textbook states it, on arrays. The
// accessible part, completed by a sink that every missing transition leads to, starts
// in three blocks: the marked states, the unmarked ones and the sink, which stays apart so
// that states enabling different events stay apart too. A splitter (a, e) moves the
// states whose e-successor lies in block a to the front of their blocks; each block that
// it cuts in two keeps the larger part, and the smaller part, a new block, becomes a
// splitter with every event. The first splitters are all first blocks but the largest.
Quotient ReferenceMinimise(const RandomDfa& d)
{
    constexpr std::uint32_t kNone = ~0u;
    const std::uint32_t k = d.mK;
    // The accessible states, numbered in the order a search from state 0 finds them.
    std::vector<std::uint32_t> number(d.mN, kNone), states{0};
    number[0] = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        for (std::uint32_t e = 0; e < k; ++e) {
            const std::uint32_t to = d.mNext[std::size_t(states[i]) * k + e];
            if (to != d.mN && number[to] == kNone) {
                number[to] = std::uint32_t(states.size());
                states.push_back(to);
            }
        }
    }
    const std::uint32_t n = std::uint32_t(states.size()), sink = n, total = n + 1;
    std::vector<std::uint32_t> delta(std::size_t(total) * k, sink);
    for (std::uint32_t q = 0; q < n; ++q) {
        for (std::uint32_t e = 0; e < k; ++e) {
            const std::uint32_t to = d.mNext[std::size_t(states[q]) * k + e];
            if (to != d.mN)
                delta[std::size_t(q) * k + e] = number[to];
        }
    }
    // The inverse transitions by event: e leads into t from the states
    // source[inverse[t * k + e]] up to source[inverse[t * k + e + 1]].
    std::vector<std::uint32_t> inverse(delta.size() + 1, 0), source(delta.size());
    for (std::size_t i = 0; i < delta.size(); ++i)
        ++inverse[std::size_t(delta[i]) * k + i % k + 1];
    std::partial_sum(inverse.begin(), inverse.end(), inverse.begin());
    {
        std::vector<std::uint32_t> next(inverse.begin(), inverse.end() - 1);
        for (std::size_t i = 0; i < delta.size(); ++i)
            source[next[std::size_t(delta[i]) * k + i % k]++] = std::uint32_t(i / k);
    }
    // The partition: block b holds element[first[b]] up to element[past[b]], its first
    // moved[b] states those that the current splitter moved; place[q] is where q stands.
    std::vector<std::uint32_t> element(total), place(total), block(total), first, past, moved;
    auto kind = [&](std::uint32_t q) { return q == sink ? 2 : d.mMarked[states[q]] ? 0 : 1; };
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t begin = first.empty() ? 0 : past.back();
        std::uint32_t end = begin;
        for (std::uint32_t q = 0; q < total; ++q) {
            if (kind(q) == c) {
                element[end] = q;
                place[q] = end++;
                block[q] = std::uint32_t(first.size());
            }
        }
        if (end > begin) {
            first.push_back(begin);
            past.push_back(end);
            moved.push_back(0);
        }
    }
    std::uint32_t largest = 0;
    for (std::uint32_t b = 1; b < first.size(); ++b) {
        if (past[b] - first[b] > past[largest] - first[largest])
            largest = b;
    }
    std::vector<std::size_t> splitters;
    for (std::uint32_t b = 0; b < first.size(); ++b) {
        for (std::uint32_t e = 0; b != largest && e < k; ++e)
            splitters.push_back(std::size_t(b) * k + e);
    }
    std::vector<std::uint32_t> predecessors, touched;
    while (!splitters.empty()) {
        const std::uint32_t a = std::uint32_t(splitters.back() / k), e = std::uint32_t(splitters.back() % k);
        splitters.pop_back();
        // Gathered before any state moves, since block a itself may be cut.
        predecessors.clear();
        for (std::uint32_t i = first[a]; i < past[a]; ++i) {
            const std::size_t at = std::size_t(element[i]) * k + e;
            predecessors.insert(predecessors.end(), source.begin() + inverse[at], source.begin() + inverse[at + 1]);
        }
        touched.clear();
        for (std::uint32_t q : predecessors) {
            const std::uint32_t b = block[q];
            if (moved[b] == 0)
                touched.push_back(b);
            const std::uint32_t to = first[b] + moved[b]++, other = element[to];
            element[place[q]] = other;
            place[other] = place[q];
            element[to] = q;
            place[q] = to;
        }
        for (std::uint32_t b : touched) {
            const std::uint32_t cut = first[b] + moved[b];
            moved[b] = 0;
            if (cut == past[b])
                continue;
            const std::uint32_t z = std::uint32_t(first.size());
            if (cut - first[b] <= past[b] - cut) {
                first.push_back(first[b]);
                past.push_back(cut);
                first[b] = cut;
            } else {
                first.push_back(cut);
                past.push_back(past[b]);
                past[b] = cut;
            }
            moved.push_back(0);
            for (std::uint32_t i = first[z]; i < past[z]; ++i)
                block[element[i]] = z;
            for (std::uint32_t c = 0; c < k; ++c)
                splitters.push_back(std::size_t(z) * k + c);
        }
    }
    // The classes of the accessible states in the order of their first state; the sink's
    // block holds the sink alone.
    Quotient result;
    result.mK = k;
    std::vector<std::uint32_t> classOf(first.size(), kNone), representative;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (classOf[block[q]] == kNone) {
            classOf[block[q]] = std::uint32_t(representative.size());
            representative.push_back(q);
        }
    }
    result.mN = std::uint32_t(representative.size());
    result.mNext.assign(std::size_t(result.mN) * k, result.mN);
    for (std::uint32_t c = 0; c < result.mN; ++c) {
        const std::uint32_t q = representative[c];
        result.mMarked.push_back(kind(q) == 0);
        for (std::uint32_t e = 0; e < k; ++e) {
            const std::uint32_t to = delta[std::size_t(q) * k + e];
            if (to != sink)
                result.mNext[std::size_t(c) * k + e] = classOf[block[to]];
        }
    }
    return result;
}

// Whether g is the quotient but for the numbering of its states: as many states and
// transitions, and a walk from the initial state that pairs each class with one state of g
// finds the same marking and the same transitions at every pair.
bool SameAutomaton(const Quotient& q, const std::vector<Idx>& events, const vGenerator& g)
{
    const std::size_t transitions =
        std::size_t(std::count_if(q.mNext.begin(), q.mNext.end(), [&](std::uint32_t to) { return to != q.mN; }));
    if (g.Size() != q.mN || g.TransRelSize() != transitions || g.InitStates().Size() != 1)
        return false;
    std::vector<Idx> stateOf(q.mN, 0);
    std::unordered_map<Idx, std::uint32_t> classOf;
    std::vector<std::uint32_t> queue{q.mInitial};
    stateOf[q.mInitial] = g.InitState();
    classOf[g.InitState()] = q.mInitial;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::uint32_t c = queue[i];
        const Idx x = stateOf[c];
        if (g.ExistsMarkedState(x) != bool(q.mMarked[c]))
            return false;
        std::size_t leaving = 0;
        for (auto t = g.TransRelBegin(x); t != g.TransRelEnd(x); ++t, ++leaving) {
            const auto e = std::find(events.begin(), events.end(), t->Ev) - events.begin();
            if (e == std::ptrdiff_t(events.size()))
                return false;
            const std::uint32_t to = q.mNext[std::size_t(c) * q.mK + std::size_t(e)];
            if (to == q.mN)
                return false;
            if (stateOf[to] == 0) {
                if (!classOf.emplace(t->X2, to).second)
                    return false;
                stateOf[to] = t->X2;
                queue.push_back(to);
            } else if (stateOf[to] != t->X2) {
                return false;
            }
        }
        const auto from = q.mNext.begin() + std::ptrdiff_t(std::size_t(c) * q.mK);
        if (leaving != std::size_t(std::count_if(from, from + q.mK, [&](std::uint32_t to) { return to != q.mN; })))
            return false;
    }
    return queue.size() == q.mN;
}

// The reference's minimal automaton of the random automaton of n states, checked once
// against StateMin's: a benchmark that would compare two different results stops the run.
const Quotient& CheckedReference(std::uint32_t n)
{
    static std::map<std::uint32_t, Quotient> checked;
    auto it = checked.find(n);
    if (it != checked.end())
        return it->second;
    const RandomDfa& d = Dfa(n);
    Quotient reference = ReferenceMinimise(d);
    System minimal;
    minimal.StateNamesEnabled(false);
    StateMin(d.mG, minimal);
    if (!SameAutomaton(reference, d.mEvents, minimal)) {
        std::fprintf(stderr, "StateMin and the reference disagree on %u states: %u and %u classes\n", n,
                     unsigned(minimal.Size()), reference.mN);
        std::abort();
    }
    return checked.emplace(n, std::move(reference)).first->second;
}

void BM_StateMin(benchmark::State& state)
{
    const RandomDfa& d = Dfa(std::uint32_t(state.range(0)));
    const std::uint32_t classes = CheckedReference(d.mN).mN;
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
    const std::uint32_t classes = CheckedReference(d.mN).mN;
    Timed(state, [&] { benchmark::DoNotOptimize(ReferenceMinimise(d).mN); });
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
// Two automata of 1330 states, whose product has about a million states.
BENCHMARK(BM_ParallelHeld)->Arg(1330)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StateMin)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HopcroftReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstMinimize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimalResult)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--held-composition")
        return HeldComposition(Idx(std::atol(argv[2])));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
