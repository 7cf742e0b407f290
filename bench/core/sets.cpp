// The shared-data sets beside std::set (with the standard algorithms) and a sorted
// std::vector, at 1e3 to 1e6 elements, in one process. Each case is registered three times,
// "<case>/<n>/ours", ".../std_set" and ".../sorted_vector"; the cases of one size run
// together so that the test data is built once per size.
//
//   build/bench/sets                           all cases, a short run
//   build/bench/sets --benchmark_filter=Union  one case

#include "orvane/containers/baseset.h"
#include "orvane/containers/transset.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orvane;

namespace {

using Set = TBaseSet<Idx>;
using StdSet = std::set<Idx>;
using Vec = std::vector<Idx>;

// Number of elements in the small operand. Every n used is a multiple of kSmall, so n / kSmall is
// a whole stride; at n = 1000 the picks from a are a[10], a[30], ..., a[990], all within a's 1000
// entries.
constexpr std::size_t kSmall = 100;
// Count of values each timed iteration inserts, erases or looks up; the SetItemsProcessed calls
// multiply by it so that the reported rate is per element, not per batch.
constexpr std::size_t kBatch = 1000;

// The operands of one size: a and b overlap by half, small has kSmall elements of which
// half are in a, batch holds values that are in none of them, probes are half hits.
struct Data {
    // Size the cached operands were built for; DataOf compares it to decide whether to rebuild.
    std::size_t n = 0;
    // a, b, small and sub end up sorted; batch and probes keep their generation order so accesses
    // land at random places; ascending holds 1..n.
    Vec a, b, small, sub, batch, probes, ascending;
    // The same contents as a, b, small and sub, built once so that the timed loops only read them
    // or copy them.
    StdSet sa, sb, ssmall, ssub;
    Set oa, ob, osmall, osub;
};

// Fills a set by Inject in the vector's order; DataOf passes it only vectors it has already
// sorted.
Set MakeSet(const Vec& sorted)
{
    Set s;
    for (Idx v : sorted)
        s.Inject(v);
    return s;
}

// A bijection of the 32-bit values that scatters consecutive indices.
Idx Mix(Idx x)
{
    // Multiplying by an odd constant and xoring a value with its own right shift are each
    // invertible modulo 2^32, so the composition maps distinct inputs to distinct outputs.
    x *= 0x9E3779B1u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

// Keeps one size at a time: a call with another n drops the cached operands and builds new ones.
// Because the cases of one size are registered together, they find their data already built. The
// reference stays valid until the next call with a different n.
const Data& DataOf(std::size_t n)
{
    static std::unique_ptr<Data> data;
    if (data && data->n == n)
        return *data;
    // Frees the previous size before the new one is allocated, so two sizes never occupy memory at
    // once.
    data.reset();
    auto d = std::make_unique<Data>();
    d->n = n;
    // Distinct values without a lookup set, whose random frees would scatter the heap that
    // the measured operations then allocate from.
    std::size_t next = 1;
    // Zero is skipped. Because next only grows and Mix is one-to-one, no two calls return the same
    // value. That is why batch entries and the fresh entries of small and probes lie in no other
    // vector.
    auto fresh = [&] {
        Idx v;
        do
            v = Mix(Idx(next++));
        while (v == 0);
        return v;
    };
    // n + n/2 distinct values. a takes the first n and b the last n, so they share exactly n/2. At
    // n = 1000, all has 1500 values, a is [0, 1000), b is [500, 1500), and the overlap is [500,
    // 1000).
    Vec all;
    for (std::size_t i = 0; i < n + n / 2; ++i)
        all.push_back(fresh());
    d->a.assign(all.begin(), all.begin() + n);
    d->b.assign(all.begin() + n / 2, all.end());
    // Odd i takes an element of a and even i a fresh value, giving 50 hits and 50 misses. This
    // runs before a is sorted, so the hits are spread over a's value range.
    for (std::size_t i = 0; i < kSmall; ++i)
        d->small.push_back(i % 2 ? d->a[i * (n / kSmall)] : fresh());
    // Every second element of a, n/2 in all, so sub is a subset of a by construction.
    for (std::size_t i = 0; i < n; i += 2)
        d->sub.push_back(d->a[i]);
    // None of these values is in a, so each Insert in RandomInsert adds an element and each Erase
    // in RandomErase removes one.
    for (std::size_t i = 0; i < kBatch; ++i)
        d->batch.push_back(fresh());
    // Odd i picks an index of a scattered by Mix; even i gives a miss, so exactly half of the
    // kBatch probes hit.
    for (std::size_t i = 0; i < kBatch; ++i)
        d->probes.push_back(i % 2 ? d->a[Mix(Idx(i)) % n] : fresh());
    // Only the vectors used as set operands are sorted: the std algorithms below require sorted
    // ranges, and MakeSet feeds them in order.
    for (Vec* v : {&d->a, &d->b, &d->small, &d->sub})
        std::sort(v->begin(), v->end());
    // Values 1..n in order, so each AscendingBulk insertion goes after all earlier ones.
    for (std::size_t i = 0; i < n; ++i)
        d->ascending.push_back(Idx(i + 1));
    d->sa = StdSet(d->a.begin(), d->a.end());
    d->sb = StdSet(d->b.begin(), d->b.end());
    d->ssmall = StdSet(d->small.begin(), d->small.end());
    d->ssub = StdSet(d->sub.begin(), d->sub.end());
    d->oa = MakeSet(d->a);
    d->ob = MakeSet(d->b);
    d->osmall = MakeSet(d->small);
    d->osub = MakeSet(d->sub);
    // One untimed pass through as many nodes as the largest result, so that the first case
    // of a size does not pay for the heap that the previous size left behind.
    {
        // Inserting ascending keys at end() keeps each hinted insertion amortised constant, so the
        // warm-up costs little compared with the data itself.
        StdSet churn;
        for (Idx i = 0; i < Idx(3 * n); ++i)
            churn.insert(churn.end(), i);
    }
    // The cache is set only once every member is filled, so a returned reference never points at
    // half-built data.
    data = std::move(d);
    return *data;
}

// Binary operations: the result is a new set, as a user gets it.
enum class Bin { Union, Intersection, Difference };

// Copies x and changes the copy in place. Timing the copy is what makes this comparable with the
// std variants, which build a fresh container.
Set OursBin(Bin op, const Set& x, const Set& y)
{
    Set c(x);
    switch (op) {
    case Bin::Union: c.InsertSet(y); break;
    case Bin::Intersection: c.RestrictSet(y); break;
    case Bin::Difference: c.EraseSet(y); break;
    }
    return c;
}

// Out is any output iterator. Both ranges must be sorted by operator<, which holds for std::set
// and for the vectors DataOf sorted.
template <class C, class Out>
void StdBin(Bin op, const C& x, const C& y, Out out)
{
    switch (op) {
    case Bin::Union: std::set_union(x.begin(), x.end(), y.begin(), y.end(), out); break;
    case Bin::Intersection: std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), out); break;
    case Bin::Difference: std::set_difference(x.begin(), x.end(), y.begin(), y.end(), out); break;
    }
}

// Operands: 0 a with b, 1 small with a, 2 a with small.
template <class T>
std::pair<const T*, const T*> Operands(int which, const T& a, const T& b, const T& small)
{
    // Any other value of which selects a with small.
    if (which == 0)
        return {&a, &b};
    if (which == 1)
        return {&small, &a};
    return {&a, &small};
}

// n, op, which and base are captured by value, so each lambda keeps its own copy after this
// function returns. Each lambda asks DataOf for its operands when it runs.
void RegisterBinary(std::size_t n, Bin op, int which, const std::string& name)
{
    std::string base = name + "/" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), [=](benchmark::State& st) {
        const Data& d = DataOf(n);
        // Both names are pointers into the cached Data; the timed loop reads them without copying.
        auto [x, y] = Operands(which, d.oa, d.ob, d.osmall);
        for (auto _ : st) {
            Set c = OursBin(op, *x, *y);
            benchmark::DoNotOptimize(c.Size());
        }
    });
    benchmark::RegisterBenchmark((base + "std_set").c_str(), [=](benchmark::State& st) {
        const Data& d = DataOf(n);
        auto [x, y] = Operands(which, d.sa, d.sb, d.ssmall);
        for (auto _ : st) {
            StdSet c;
            // The algorithms emit in ascending order, so hinting at end() puts each node where it
            // belongs.
            StdBin(op, *x, *y, std::inserter(c, c.end()));
            benchmark::DoNotOptimize(c.size());
        }
    });
    benchmark::RegisterBenchmark((base + "sorted_vector").c_str(), [=](benchmark::State& st) {
        const Data& d = DataOf(n);
        auto [x, y] = Operands(which, d.a, d.b, d.small);
        for (auto _ : st) {
            Vec c;
            // x + y is an upper bound on the result of all three operations, so the vector never
            // reallocates during the timed output.
            c.reserve(x->size() + y->size());
            StdBin(op, *x, *y, std::back_inserter(c));
            benchmark::DoNotOptimize(c.size());
        }
    });
}

// Registers one case for the three containers; each body gets the data of size n.
template <class Ours, class Std, class Vector>
void Register3(const std::string& name, std::size_t n, Ours ours, Std std, Vector vec)
{
    std::string base = name + "/" + std::to_string(n) + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), [=](benchmark::State& st) { ours(st, DataOf(n)); });
    benchmark::RegisterBenchmark((base + "std_set").c_str(), [=](benchmark::State& st) { std(st, DataOf(n)); });
    benchmark::RegisterBenchmark((base + "sorted_vector").c_str(), [=](benchmark::State& st) { vec(st, DataOf(n)); });
}

void RegisterSize(std::size_t n)
{
    // Seven binary cases per size. Difference is the only operation that is not symmetric, so it
    // alone also runs in the large_small order.
    RegisterBinary(n, Bin::Union, 0, "Union/half");
    RegisterBinary(n, Bin::Intersection, 0, "Intersection/half");
    RegisterBinary(n, Bin::Difference, 0, "Difference/half");
    RegisterBinary(n, Bin::Union, 1, "Union/small_large");
    RegisterBinary(n, Bin::Intersection, 1, "Intersection/small_large");
    RegisterBinary(n, Bin::Difference, 1, "Difference/small_large");
    RegisterBinary(n, Bin::Difference, 2, "Difference/large_small");

    // sub is drawn from a, so each of the three variants evaluates to true.
    Register3("Subset/half", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(d.osub <= d.oa);
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(std::includes(d.sa.begin(), d.sa.end(), d.ssub.begin(), d.ssub.end()));
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(std::includes(d.a.begin(), d.a.end(), d.sub.begin(), d.sub.end()));
              });
    // Half of small is fresh values, so each variant evaluates to false.
    Register3("Subset/small_large", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(d.osmall <= d.oa);
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(
                          std::includes(d.sa.begin(), d.sa.end(), d.ssmall.begin(), d.ssmall.end()));
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      benchmark::DoNotOptimize(std::includes(d.a.begin(), d.a.end(), d.small.begin(), d.small.end()));
              });

    // The copy is made at the top of each iteration and destroyed at its end, so both are timed.
    // DoNotOptimize on the address keeps the copy from being elided.
    Register3("CopyDestroy", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Set c(d.oa);
                      benchmark::DoNotOptimize(&c);
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      StdSet c(d.sa);
                      benchmark::DoNotOptimize(&c);
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Vec c(d.a);
                      benchmark::DoNotOptimize(c.data());
                  }
              });
    // batch[0] is in none of the sets, so the insert always changes the fresh copy. The vector
    // variant also shifts every element after the insertion point.
    Register3("FirstChange", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Set c(d.oa);
                      c.Insert(d.batch[0]);
                      benchmark::DoNotOptimize(c.Size());
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      StdSet c(d.sa);
                      c.insert(d.batch[0]);
                      benchmark::DoNotOptimize(c.size());
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Vec c(d.a);
                      c.insert(std::lower_bound(c.begin(), c.end(), d.batch[0]), d.batch[0]);
                      benchmark::DoNotOptimize(c.size());
                  }
              });

    // Random changes of a private set: kBatch values inserted (erased again untimed), or
    // erased (inserted first, untimed), or looked up.
    Register3("RandomInsert", n,
              [](benchmark::State& st, const Data& d) {
                  // The copy and Detach happen once, before timing starts. Every timed iteration
                  // then works on this one set.
                  Set s(d.oa);
                  s.Detach();
                  for (auto _ : st) {
                      for (Idx v : d.batch)
                          s.Insert(v);
                      // Erasing the batch again untimed returns s to exactly a's contents, so
                      // every iteration inserts into the same n-element set.
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.Erase(v);
                      st.ResumeTiming();
                  }
                  // Reports kBatch insertions per iteration, so the rate is per element.
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  StdSet s(d.sa);
                  for (auto _ : st) {
                      for (Idx v : d.batch)
                          s.insert(v);
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.erase(v);
                      st.ResumeTiming();
                  }
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  Vec s(d.a);
                  for (auto _ : st) {
                      for (Idx v : d.batch)
                          s.insert(std::lower_bound(s.begin(), s.end(), v), v);
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.erase(std::lower_bound(s.begin(), s.end(), v));
                      st.ResumeTiming();
                  }
                  st.SetItemsProcessed(st.iterations() * kBatch);
              });
    Register3("RandomErase", n,
              [](benchmark::State& st, const Data& d) {
                  // The mirror of RandomInsert: inserting untimed first means each timed erase
                  // finds its value. After each iteration s again equals a.
                  Set s(d.oa);
                  s.Detach();
                  for (auto _ : st) {
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.Insert(v);
                      st.ResumeTiming();
                      for (Idx v : d.batch)
                          s.Erase(v);
                  }
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  StdSet s(d.sa);
                  for (auto _ : st) {
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.insert(v);
                      st.ResumeTiming();
                      for (Idx v : d.batch)
                          s.erase(v);
                  }
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  Vec s(d.a);
                  for (auto _ : st) {
                      st.PauseTiming();
                      for (Idx v : d.batch)
                          s.insert(std::lower_bound(s.begin(), s.end(), v), v);
                      st.ResumeTiming();
                      for (Idx v : d.batch)
                          s.erase(std::lower_bound(s.begin(), s.end(), v));
                  }
                  st.SetItemsProcessed(st.iterations() * kBatch);
              });
    Register3("RandomFind", n,
              [](benchmark::State& st, const Data& d) {
                  // Looks up in the shared const set, so nothing is copied. Half of the probes
                  // hit.
                  for (auto _ : st)
                      for (Idx v : d.probes)
                          benchmark::DoNotOptimize(d.oa.Exists(v));
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st)
                      for (Idx v : d.probes)
                          benchmark::DoNotOptimize(d.sa.find(v) != d.sa.end());
                  st.SetItemsProcessed(st.iterations() * kBatch);
              },
              [](benchmark::State& st, const Data& d) {
                  // Requires d.a to be sorted, which DataOf ensures.
                  for (auto _ : st)
                      for (Idx v : d.probes)
                          benchmark::DoNotOptimize(std::binary_search(d.a.begin(), d.a.end(), v));
                  st.SetItemsProcessed(st.iterations() * kBatch);
              });

    Register3("AscendingBulk", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      // Each iteration starts from an empty container, so the cost of growing to n
                      // elements is measured every time.
                      Set s;
                      for (Idx v : d.ascending)
                          s.Inject(v);
                      benchmark::DoNotOptimize(s.Size());
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      StdSet s;
                      // With ascending keys, the end() hint is the correct position for each
                      // insertion.
                      for (Idx v : d.ascending)
                          s.insert(s.end(), v);
                      benchmark::DoNotOptimize(s.size());
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Vec s;
                      // No reserve, so the vector's regrowth is part of the measured time.
                      for (Idx v : d.ascending)
                          s.push_back(v);
                      benchmark::DoNotOptimize(s.size());
                  }
              });

    // The everyday loop: a tracked iterator, compared with End() on every step.
    Register3("TrackedWalk", n,
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Idx sum = 0;
                      for (auto it = d.oa.Begin(); it != d.oa.End(); ++it)
                          sum += *it;
                      // Passing the sum to DoNotOptimize keeps the loop from being removed as dead
                      // code.
                      benchmark::DoNotOptimize(sum);
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Idx sum = 0;
                      for (auto it = d.sa.begin(); it != d.sa.end(); ++it)
                          sum += *it;
                      benchmark::DoNotOptimize(sum);
                  }
              },
              [](benchmark::State& st, const Data& d) {
                  for (auto _ : st) {
                      Idx sum = 0;
                      for (auto it = d.a.begin(); it != d.a.end(); ++it)
                          sum += *it;
                      benchmark::DoNotOptimize(sum);
                  }
              });

    // k copies of one set, destroyed owner first: every destruction hands the data on. The
    // time per copy must not grow with k.
    benchmark::RegisterBenchmark(("CopiesOwnerFirst/" + std::to_string(n) + "/ours").c_str(),
                                 [n](benchmark::State& st) {
                                     // A ten-element prototype. The case grows n copies of it, so
                                     // only the chain length varies with n.
                                     Set proto;
                                     for (Idx i = 1; i <= 10; ++i)
                                         proto.Insert(i);
                                     // Storage reused, so that the run measures the group and not
                                     // the first touch of fresh memory.
                                     std::vector<Set> copies(n);
                                     // clear keeps the capacity of n, so emplace_back never
                                     // reallocates, and Sets are never moved during the timed
                                     // loop.
                                     copies.clear();
                                     for (auto _ : st) {
                                         // Each copy is made from the previous one, not from
                                         // proto, so the copies form a chain of length n.
                                         copies.emplace_back(proto);
                                         for (std::size_t i = 1; i < n; ++i)
                                             copies.emplace_back(copies.back());
                                         // proto is cleared before any copy is destroyed.
                                         // Refilling it with ten values is part of every timed
                                         // iteration.
                                         proto.Clear();
                                         copies.clear();
                                         for (Idx i = 1; i <= 10; ++i)
                                             proto.Insert(i);
                                     }
                                     // One item per copy, so the rate is per copy, and it can be
                                     // compared across k.
                                     st.SetItemsProcessed(st.iterations() * n);
                                 });
}

// A relation of 1e6 transitions: 1e5 states with 10 events each.
struct TransData {
    // ours, std and vec receive the same transitions in the same order.
    TransSet ours;
    std::set<Transition> std;
    std::vector<Transition> vec;
    std::vector<Transition> probes;
    std::vector<Idx> states;
};

// Built once on first use and never rebuilt. The fixed seed makes the relation and the probes the
// same in every run.
const TransData& Transitions()
{
    static std::unique_ptr<TransData> data;
    if (data)
        return *data;
    data = std::make_unique<TransData>();
    std::mt19937 rng(17);
    const Idx states = 100000;
    for (Idx x1 = 1; x1 <= states; ++x1)
        for (Idx ev = 1; ev <= 10; ++ev) {
            // rng() % states is in 0..states-1, so X2 lies in 1..states. Each (x1, ev) pair
            // appears exactly once, and the pairs come in ascending order.
            Transition t(x1, ev, 1 + rng() % states);
            data->ours.Inject(t);
            // Hinted at end() because the loops produce transitions in ascending (x1, ev) order.
            data->std.insert(data->std.end(), t);
            data->vec.push_back(t);
        }
    for (std::size_t i = 0; i < kBatch; ++i) {
        const Transition& t = data->vec[rng() % data->vec.size()];
        // Odd i probes an existing transition. Even i changes only X2, and since each (X1, Ev)
        // pair has a single X2, that probe is always a miss.
        data->probes.push_back(i % 2 ? t : Transition(t.X1, t.Ev, t.X2 + 1));
        // Random source states. Each has exactly ten outgoing transitions, so every walk visits
        // ten.
        data->states.push_back(1 + rng() % states);
    }
    return *data;
}

void RegisterTransitions()
{
    benchmark::RegisterBenchmark("TransLookup/1000000/ours", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (const Transition& t : d.probes)
                benchmark::DoNotOptimize(d.ours.Exists(t.X1, t.Ev, t.X2));
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
    benchmark::RegisterBenchmark("TransLookup/1000000/std_set", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (const Transition& t : d.probes)
                benchmark::DoNotOptimize(d.std.find(t) != d.std.end());
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
    benchmark::RegisterBenchmark("TransLookup/1000000/sorted_vector", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (const Transition& t : d.probes)
                benchmark::DoNotOptimize(std::binary_search(d.vec.begin(), d.vec.end(), t));
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
    benchmark::RegisterBenchmark("TransFromState/1000000/ours", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (Idx x1 : d.states) {
                Idx sum = 0;
                // The end iterator is fetched once per state, not on every step.
                for (auto it = d.ours.Begin(x1), end = d.ours.End(x1); it != end; ++it)
                    sum += it->X2;
                benchmark::DoNotOptimize(sum);
            }
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
    benchmark::RegisterBenchmark("TransFromState/1000000/std_set", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (Idx x1 : d.states) {
                Idx sum = 0;
                // Events and states start at 1, so (x1, 0, 0) sorts before every transition from
                // x1, and (x1 + 1, 0, 0) bounds them from above.
                auto end = d.std.lower_bound(Transition(x1 + 1, 0, 0));
                for (auto it = d.std.lower_bound(Transition(x1, 0, 0)); it != end; ++it)
                    sum += it->X2;
                benchmark::DoNotOptimize(sum);
            }
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
    benchmark::RegisterBenchmark("TransFromState/1000000/sorted_vector", [](benchmark::State& st) {
        const TransData& d = Transitions();
        for (auto _ : st)
            for (Idx x1 : d.states) {
                Idx sum = 0;
                auto end = std::lower_bound(d.vec.begin(), d.vec.end(), Transition(x1 + 1, 0, 0));
                for (auto it = std::lower_bound(d.vec.begin(), d.vec.end(), Transition(x1, 0, 0)); it != end; ++it)
                    sum += it->X2;
                benchmark::DoNotOptimize(sum);
            }
        st.SetItemsProcessed(st.iterations() * kBatch);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Registered in ascending size, and the cases of each size consecutively, so DataOf builds
    // each size once when the full set runs.
    for (std::size_t n : {1000, 10000, 100000, 1000000})
        RegisterSize(n);
    RegisterTransitions();
    // A short default run: a minute or two for everything.
    std::vector<char*> args(argv, argv + argc);
    // args stores a pointer into this string's buffer, so minTime must live until Initialize has
    // read it.
    std::string minTime = "--benchmark_min_time=0.05";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given |= std::string(argv[i]).rfind("--benchmark_min_time", 0) == 0;
    if (!given)
        args.push_back(minTime.data());
    int count = int(args.size());
    // Initialize may remove the flags it consumes and update count; args.size() is no longer used
    // after this.
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
