#pragma once

#include "vgenerator.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

// A read-only snapshot of a generator for the algorithms: states renumbered 0..n-1 in
// ascending index order, events as positions in a sorted event list (the generator's own
// alphabet, or a larger list shared by several generators), and the transitions of every
// state sorted by event and target. Built once in O(n + m) by
// untracked walks over the generator's elements, so the generator may stay shared with
// another thread while the snapshot is made; after that it is never read again.
class CompactGenerator {
public:
    struct Edge {
        std::uint32_t mEv;
        std::uint32_t mTo;
    };

    explicit CompactGenerator(const vGenerator& g);
    // events: sorted, holding at least the generator's alphabet.
    CompactGenerator(const vGenerator& g, const std::vector<Idx>& events);

    std::uint32_t Size() const { return std::uint32_t(mStates.size()); }
    std::size_t TransRelSize() const { return mEdges.size(); }
    // The original index of state q.
    Idx StateIndex(std::uint32_t q) const { return mStates[q]; }
    const std::vector<Idx>& Events() const { return mEvents; }
    Idx Event(std::uint32_t e) const { return mEvents[e]; }
    // Whether the generator's own alphabet holds event position e.
    bool InAlphabet(std::uint32_t e) const { return mInAlphabet[e] != 0; }
    // The position of ev in Events(), or -1.
    std::int64_t EventPosition(Idx ev) const;
    const std::vector<std::uint32_t>& InitStates() const { return mInit; }
    bool Marked(std::uint32_t q) const { return mMarked[q] != 0; }

    const Edge* Begin(std::uint32_t q) const { return mEdges.data() + mBegin[q]; }
    const Edge* End(std::uint32_t q) const { return mEdges.data() + mBegin[q + 1]; }
    // The edges of q with event position e.
    std::pair<const Edge*, const Edge*> Range(std::uint32_t q, std::uint32_t e) const;

    bool Deterministic() const;
    // The states reachable from the initial states, and those that reach a marked state.
    std::vector<char> Accessible() const;
    std::vector<char> Coaccessible() const;
    // The original indices of the states that keep marks.
    StateSet Set(const std::vector<char>& keep) const;

private:
    void Build(const vGenerator& g);

    std::vector<Idx> mStates;
    std::vector<Idx> mEvents;
    std::vector<char> mInAlphabet;
    std::vector<std::uint32_t> mInit;
    std::vector<char> mMarked;
    std::vector<std::size_t> mBegin;
    std::vector<Edge> mEdges;
};

// Calls LoopCallback() once every 4096 steps: often enough to stop at once on a break
// request, rare enough to cost nothing.
class LoopTicker {
public:
    void Tick()
    {
        if ((++mSteps & 0xfffu) == 0)
            LoopCallback();
    }

private:
    std::uint32_t mSteps = 0;
};

// The incoming edges of every state of a forward form (the edges of state q at
// edges[begin[q], begin[q + 1])), as begin offsets and edges in which mTo holds the source.
void ReverseEdges(const std::vector<std::size_t>& begin, const std::vector<CompactGenerator::Edge>& edges,
                  std::vector<std::size_t>& rbegin, std::vector<CompactGenerator::Edge>& reverse);

// The states reached from the seeds over the edges that range(q) gives (a pair of edge
// pointers), through states that allowed(q) accepts only.
template <class Range, class Allowed>
std::vector<char> Reach(std::uint32_t n, const std::vector<std::uint32_t>& seeds, Range range, Allowed allowed)
{
    std::vector<char> reached(n, 0);
    std::vector<std::uint32_t> todo;
    auto visit = [&](std::uint32_t q) {
        if (allowed(q) && !reached[q]) {
            reached[q] = 1;
            todo.push_back(q);
        }
    };
    for (std::uint32_t q : seeds)
        visit(q);
    LoopTicker ticker;
    while (!todo.empty()) {
        const std::uint32_t q = todo.back();
        todo.pop_back();
        ticker.Tick();
        const auto [first, last] = range(q);
        for (auto* edge = first; edge != last; ++edge)
            visit(edge->mTo);
    }
    return reached;
}

} // namespace orvane
