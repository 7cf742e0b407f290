/*
 * Builds the observer of c. Each result state is a sorted set of c's states that is closed under
 * the unobserved events. Each observed event leads from a set to the closure of every target it
 * reaches from any member, so every state has at most one edge per event. All initial states merge
 * into the first set. AddState runs only when the table adds a set, which keeps the automaton's
 * and the table's numbers in step, and the table is expanded in id order, breadth first.
 */
#pragma once

#include "automaton.h"
#include "tupletable.h"

#include <algorithm>
#include <vector>

namespace orvane {

// Subset construction on a generator or automaton c over the observed event positions:
// the other events move within a subset (its closure). Closures of single states are
// computed once. The subsets are sorted lists of c's states, numbered breadth first.
template <class Graph>
Automaton Subsets(const Graph& c, const std::vector<char>& observed, TupleTable& subsets)
{
    std::vector<std::vector<std::uint32_t>> closures(c.Size());
    std::vector<char> closed(c.Size(), 0);
    // stamp[x] == q + 1: x is already in the closure of q.
    std::vector<std::uint32_t> stamp(c.Size(), 0);
    // Each closure is built at most once. A state's stamp is set before it is queued, so it joins
    // only once, and stamps need no reset because the closure of q writes only q + 1.
    auto closure = [&](std::uint32_t q) -> const std::vector<std::uint32_t>& {
        if (closed[q])
            return closures[q];
        std::vector<std::uint32_t>& members = closures[q];
        std::vector<std::uint32_t> todo{q};
        members.push_back(q);
        stamp[q] = q + 1;
        while (!todo.empty()) {
            std::uint32_t x = todo.back();
            todo.pop_back();
            for (const auto* edge = c.Begin(x); edge != c.End(x); ++edge) {
                if (observed[edge->mEv])
                    continue;
                if (stamp[edge->mTo] != q + 1) {
                    stamp[edge->mTo] = q + 1;
                    members.push_back(edge->mTo);
                    todo.push_back(edge->mTo);
                }
            }
        }
        std::sort(members.begin(), members.end());
        closed[q] = 1;
        return members;
    };
    Automaton a;
    std::vector<std::uint32_t> set;
    auto discover = [&](std::vector<std::uint32_t>& members) {
        std::vector<std::uint32_t> closedSet;
        for (std::uint32_t q : members) {
            const auto& more = closure(q);
            closedSet.insert(closedSet.end(), more.begin(), more.end());
        }
        // Sorted and deduplicated so that equal sets get one id.
        std::sort(closedSet.begin(), closedSet.end());
        closedSet.erase(std::unique(closedSet.begin(), closedSet.end()), closedSet.end());
        auto [id, added] = subsets.Insert(closedSet.data(), closedSet.size());
        if (added)
            a.AddState(std::any_of(closedSet.begin(), closedSet.end(), [&](std::uint32_t q) { return c.Marked(q); }));
        return id;
    };
    set = c.InitStates();
    if (!set.empty())
        a.AddInitState(discover(set));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
    LoopTicker ticker;
    // Size grows as discover adds sets, so the loop stops once no new set appears.
    for (std::uint32_t s = 0; s < subsets.Size(); ++s) {
        ticker.Tick();
        moves.clear();
        for (std::size_t i = 0; i < subsets.Length(s); ++i) {
            const std::uint32_t q = subsets.Tuple(s)[i];
            for (const auto* edge = c.Begin(q); edge != c.End(q); ++edge) {
                if (observed[edge->mEv])
                    moves.emplace_back(edge->mEv, edge->mTo);
            }
        }
        // Sorting by (event, target) groups each event's targets: (2,5),(1,7),(2,3) give one edge
        // by 1 to the closure of {7} and one by 2 to the closure of {3,5}.
        std::sort(moves.begin(), moves.end());
        moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
        for (std::size_t i = 0; i < moves.size();) {
            std::size_t j = i;
            set.clear();
            for (; j < moves.size() && moves[j].first == moves[i].first; ++j)
                set.push_back(moves[j].second);
            a.AddEdge(moves[i].first, discover(set));
            i = j;
        }
        a.EndState();
    }
    return a;
}

} // namespace orvane
