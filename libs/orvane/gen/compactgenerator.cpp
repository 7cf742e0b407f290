/*
 * Turns a generator into arrays that the algorithms can scan. Sorted state indices become
 * positions 0..n-1, and events become positions in a sorted list, with a flag for each position
 * that is in the generator's own alphabet. The initial and marked states are stored by position.
 * The edges use compressed-row form: the edges of state q lie in mEdges[mBegin[q], mBegin[q+1]).
 * Build fills all of this once from either constructor, and the queries only read it. Coaccessible
 * reverses the edges with ReverseEdges and searches backwards from the marked states with Reach.
 */
#include "compactgenerator.h"

#include "orvane/base/exception.h"

#include <algorithm>

namespace orvane {

CompactGenerator::CompactGenerator(const vGenerator& g)
    : mEvents(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end())
{
    Build(g);
}

// If events is missing an event of the alphabet, Build throws 95.
CompactGenerator::CompactGenerator(const vGenerator& g, const std::vector<Idx>& events) : mEvents(events)
{
    Build(g);
}

void CompactGenerator::Build(const vGenerator& g)
{
    // One walk a set: a range assignment from tree iterators would walk it twice.
    const auto& states = g.States().Elements();
    mStates.reserve(states.size());
    for (Idx x : states)
        mStates.push_back(x);
    const std::size_t n = mStates.size();
    // The states come out in ascending order, so the last one is the largest index; an empty
    // generator gives 0.
    const Idx maxIndex = mStates.empty() ? 0 : mStates.back();
    // Dense indices map through an array, sparse ones through a search.
    std::vector<std::uint32_t> dense;
    // The lookup array is used when it costs at most about four slots per state plus 1024; for
    // example, 100 states allow indices up to 1424. Otherwise positions come from a binary search
    // over mStates.
    if (maxIndex <= 4 * n + 1024) {
        // The value uint32 -1 marks an index that is not a state.
        dense.assign(std::size_t(maxIndex) + 1, std::uint32_t(-1));
        for (std::size_t q = 0; q < n; ++q)
            dense[mStates[q]] = std::uint32_t(q);
    }
    auto position = [&](Idx x) -> std::uint32_t {
        if (!dense.empty())
            return x < dense.size() ? dense[x] : std::uint32_t(-1);
        auto it = std::lower_bound(mStates.begin(), mStates.end(), x);
        return it != mStates.end() && *it == x ? std::uint32_t(it - mStates.begin()) : std::uint32_t(-1);
    };
    auto invalid = [&g](const std::string& what) {
        // Every reference to something unknown aborts the whole build with code 95.
        throw Exception("CompactGenerator", g.Mention() + " refers to " + what, 95);
    };

    // The generator's own events map to their positions plus one (0: not in the alphabet),
    // through an array where the indices are dense, as a symbol table hands them out.
    const auto& alphabet = g.Alphabet().Elements();
    mInAlphabet.assign(mEvents.size(), 0);
    std::vector<std::uint32_t> denseEvents;
    // The same size rule applies to events; a slot value of 0 means the event is not in the
    // alphabet, which is why positions are stored plus one.
    if (!alphabet.empty() && *alphabet.rbegin() <= 4 * alphabet.size() + 1024)
        denseEvents.assign(std::size_t(*alphabet.rbegin()) + 1, 0);
    for (Idx ev : alphabet) {
        // With the one-argument constructor this never fails, since mEvents is the alphabet
        // itself.
        std::int64_t e = EventPosition(ev);
        if (e < 0)
            invalid("an event outside the given event list");
        mInAlphabet[std::size_t(e)] = 1;
        if (!denseEvents.empty())
            denseEvents[ev] = std::uint32_t(e) + 1;
    }
    auto eventPosition = [&](Idx ev) -> std::uint32_t {
        if (!denseEvents.empty())
            return ev < denseEvents.size() ? denseEvents[ev] : 0;
        const std::int64_t e = EventPosition(ev);
        // Without the array, an event that is in mEvents but outside the generator's alphabet also
        // maps to 0.
        return e >= 0 && mInAlphabet[std::size_t(e)] ? std::uint32_t(e) + 1 : 0;
    };
    for (Idx x : g.InitStates().Elements()) {
        std::uint32_t q = position(x);
        if (q == std::uint32_t(-1))
            invalid("an unknown initial state");
        mInit.push_back(q);
    }
    mMarked.assign(n, 0);
    for (Idx x : g.MarkedStates().Elements()) {
        std::uint32_t q = position(x);
        if (q == std::uint32_t(-1))
            invalid("an unknown marked state");
        mMarked[q] = 1;
    }

    // The relation is ordered by (X1, Ev, X2) and positions keep the order of indices, so
    // the arrays fill in one pass.
    const auto& trans = g.TransRel().Elements();
    mEdges.reserve(trans.size());
    mBegin.assign(n + 1, 0);
    for (const Transition& t : trans) {
        std::uint32_t q1 = position(t.X1);
        std::uint32_t q2 = position(t.X2);
        if (q1 == std::uint32_t(-1) || q2 == std::uint32_t(-1))
            invalid("an unknown state in transition " + t.Str());
        const std::uint32_t e = eventPosition(t.Ev);
        if (e == 0)
            invalid("an unknown event in transition " + t.Str());
        // mBegin[q1+1] counts the edges of q1. The prefix sum below turns these counts into start
        // offsets: counts 2, 0, 1 give [0,2,0,1], which becomes [0,2,2,3].
        ++mBegin[q1 + 1];
        // Stores the zero-based event position, undoing the plus one. Because positions rise with
        // indices, edges arrive already sorted by state, event and target.
        mEdges.push_back({e - 1, q2});
    }
    for (std::size_t q = 0; q < n; ++q)
        mBegin[q + 1] += mBegin[q];
}

std::int64_t CompactGenerator::EventPosition(Idx ev) const
{
    // This is a binary search, so it relies on mEvents being sorted.
    auto it = std::lower_bound(mEvents.begin(), mEvents.end(), ev);
    return it != mEvents.end() && *it == ev ? std::int64_t(it - mEvents.begin()) : -1;
}

std::pair<const CompactGenerator::Edge*, const CompactGenerator::Edge*>
CompactGenerator::Range(std::uint32_t q, std::uint32_t e) const
{
    const Edge* first = Begin(q);
    const Edge* last = End(q);
    // The edges of q are sorted by event, so skipping past smaller events and then taking the run
    // equal to e gives exactly the edges with that event.
    while (first != last && first->mEv < e)
        ++first;
    const Edge* end = first;
    while (end != last && end->mEv == e)
        ++end;
    return {first, end};
}

bool CompactGenerator::Deterministic() const
{
    // More than one initial state makes the generator nondeterministic; no initial state at all
    // still counts as deterministic.
    if (mInit.size() > 1)
        return false;
    for (std::uint32_t q = 0; q < Size(); ++q) {
        // Sorting puts edges with the same event next to each other, so checking neighbours is
        // enough.
        for (const Edge* edge = Begin(q); edge + 1 < End(q); ++edge) {
            if (edge->mEv == (edge + 1)->mEv)
                return false;
        }
    }
    return true;
}

std::vector<char> CompactGenerator::Accessible() const
{
    return Reach(Size(), mInit, [this](std::uint32_t q) { return std::make_pair(Begin(q), End(q)); },
                 [](std::uint32_t) { return true; });
}

std::vector<char> CompactGenerator::Coaccessible() const
{
    const std::uint32_t n = Size();
    std::vector<std::size_t> rbegin;
    std::vector<Edge> reverse;
    // In the reversed edges mTo holds the source, so Reach walks backwards from the marked states.
    ReverseEdges(mBegin, mEdges, rbegin, reverse);
    std::vector<std::uint32_t> marked;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (mMarked[q])
            marked.push_back(q);
    }
    return Reach(n, marked,
                 [&](std::uint32_t q) { return std::make_pair(reverse.data() + rbegin[q], reverse.data() + rbegin[q + 1]); },
                 [](std::uint32_t) { return true; });
}

StateSet CompactGenerator::Set(const std::vector<char>& keep) const
{
    std::vector<Idx> kept;
    // keep needs an entry for each of the Size() states. kept comes out ascending because mStates
    // is, so InjectRun receives one sorted run.
    for (std::uint32_t q = 0; q < Size(); ++q) {
        if (keep[q])
            kept.push_back(mStates[q]);
    }
    StateSet set;
    set.InjectRun(kept.begin(), kept.end());
    return set;
}

void ReverseEdges(const std::vector<std::size_t>& begin, const std::vector<CompactGenerator::Edge>& edges,
                  std::vector<std::size_t>& rbegin, std::vector<CompactGenerator::Edge>& reverse)
{
    // By counting: the sizes first, then each edge into its place.
    const std::size_t n = begin.size() - 1;
    rbegin.assign(n + 1, 0);
    // Counts the incoming edges of each target at slot to+1, like the forward build does.
    for (const CompactGenerator::Edge& edge : edges)
        ++rbegin[edge.mTo + 1];
    for (std::size_t q = 0; q < n; ++q)
        rbegin[q + 1] += rbegin[q];
    reverse.resize(edges.size());
    // fill holds the next free slot for each target. Sources are walked in ascending order, so the
    // incoming edges of each target stay ordered by source.
    std::vector<std::size_t> fill(rbegin.begin(), rbegin.end() - 1);
    for (std::size_t q = 0; q < n; ++q) {
        for (std::size_t i = begin[q]; i < begin[q + 1]; ++i)
            reverse[fill[edges[i].mTo]++] = {edges[i].mEv, std::uint32_t(q)};
    }
}

} // namespace orvane
