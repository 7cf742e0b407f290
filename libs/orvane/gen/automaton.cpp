/*
 * Builds an automaton state by state: AddState appends a state, AddEdge buffers its edges, and
 * EndState sorts and deduplicates those edges and records in mBegin where the next state's edges
 * start. Reverse and Accessible reuse the traversal helpers of the compact generator.
 */
#include "automaton.h"

#include <algorithm>

namespace orvane {

std::uint32_t Automaton::AddState(bool marked)
{
    mMarked.push_back(marked);
    // Returns the index of the new state, 0 for the first.
    return Size() - 1;
}

void Automaton::EndState()
{
    // mBegin.back() is where the current state's edges begin, so only that state's edges are
    // sorted.
    SortEdges(mEdges, mBegin.back());
    mBegin.push_back(mEdges.size());
}

void SortEdges(std::vector<Automaton::Edge>& edges, std::size_t first)
{
    using Edge = Automaton::Edge;
    auto from = edges.begin() + std::ptrdiff_t(first);
    auto before = [](const Edge& a, const Edge& b) { return a.mEv != b.mEv ? a.mEv < b.mEv : a.mTo < b.mTo; };
    // Deterministic parts give their edges in order already.
    if (std::adjacent_find(from, edges.end(), [&](const Edge& a, const Edge& b) { return !before(a, b); })
        == edges.end())
        return;
    std::sort(from, edges.end(), before);
    // unique drops the equal (event, target) pairs that the sort made adjacent, and erase shrinks
    // the vector, so EndState records the reduced size.
    edges.erase(std::unique(from, edges.end(),
                            [](const Edge& a, const Edge& b) { return a.mEv == b.mEv && a.mTo == b.mTo; }),
                edges.end());
}

void Automaton::Reverse(std::vector<std::size_t>& begin, std::vector<Edge>& edges) const
{
    ReverseEdges(mBegin, mEdges, begin, edges);
}

std::vector<char> Automaton::Accessible(const std::vector<char>& keep) const
{
    return Reach(Size(), mInit, [this](std::uint32_t q) { return std::make_pair(Begin(q), End(q)); },
                 [&keep](std::uint32_t q) { return keep[q] != 0; });
}

} // namespace orvane
