#pragma once

#include "compactgenerator.h"

#include <cstdint>
#include <vector>

namespace orvane {

// An automaton as the algorithms build it: states 0..n-1 in the order they were found,
// the edges of each state sorted by event position and target, initial and marked states.
class Automaton {
public:
    using Edge = CompactGenerator::Edge;

    std::uint32_t Size() const { return std::uint32_t(mMarked.size()); }
    // States are added as they are found; their edges follow state by state in the same
    // order: AddEdge for the edges of the next state without edges, then EndState.
    std::uint32_t AddState(bool marked);
    void AddEdge(std::uint32_t ev, std::uint32_t to) { mEdges.push_back({ev, to}); }
    // Closes the edges of that state: sorted, duplicates dropped.
    void EndState();
    void AddInitState(std::uint32_t q) { mInit.push_back(q); }

    const Edge* Begin(std::uint32_t q) const { return mEdges.data() + mBegin[q]; }
    const Edge* End(std::uint32_t q) const { return mEdges.data() + mBegin[q + 1]; }
    const std::vector<std::uint32_t>& InitStates() const { return mInit; }
    bool Marked(std::uint32_t q) const { return mMarked[q] != 0; }
    std::size_t EdgesSize() const { return mEdges.size(); }

    // The incoming edges of every state (mTo holds the source), as begin offsets and edges.
    void Reverse(std::vector<std::size_t>& begin, std::vector<Edge>& edges) const;
    // The states reachable from the initial states through states that keep marks.
    std::vector<char> Accessible(const std::vector<char>& keep) const;

private:
    std::vector<std::size_t> mBegin{0};
    std::vector<Edge> mEdges;
    std::vector<std::uint32_t> mInit;
    std::vector<char> mMarked;
};

// Sorts edges[first, end) by event position and target and drops duplicates.
void SortEdges(std::vector<Automaton::Edge>& edges, std::size_t first);

} // namespace orvane
