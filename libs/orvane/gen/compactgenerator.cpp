#include "compactgenerator.h"

#include "orvane/base/exception.h"

#include <algorithm>

namespace orvane {

CompactGenerator::CompactGenerator(const vGenerator& g)
    : mEvents(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end())
{
    Build(g);
}

CompactGenerator::CompactGenerator(const vGenerator& g, const std::vector<Idx>& events) : mEvents(events)
{
    Build(g);
}

void CompactGenerator::Build(const vGenerator& g)
{
    const auto& states = g.States().Elements();
    mStates.assign(states.begin(), states.end());
    const std::size_t n = mStates.size();
    const Idx maxIndex = mStates.empty() ? 0 : mStates.back();
    // Dense indices map through an array, sparse ones through a search.
    std::vector<std::uint32_t> dense;
    if (maxIndex <= 4 * n + 1024) {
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
        throw Exception("CompactGenerator", "generator " + g.Name() + " refers to " + what, 95);
    };

    mInAlphabet.assign(mEvents.size(), 0);
    for (Idx ev : g.Alphabet().Elements()) {
        std::int64_t e = EventPosition(ev);
        if (e < 0)
            invalid("an event outside the given event list");
        mInAlphabet[std::size_t(e)] = 1;
    }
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
    // the forward arrays fill in one pass; the reverse arrays by counting.
    const auto& trans = g.TransRel().Elements();
    mEdges.reserve(trans.size());
    mBegin.assign(n + 1, 0);
    std::vector<std::uint32_t> sources;
    sources.reserve(trans.size());
    Idx lastEv = 0;
    std::int64_t lastPos = -1;
    for (const Transition& t : trans) {
        std::uint32_t q1 = position(t.X1);
        std::uint32_t q2 = position(t.X2);
        if (q1 == std::uint32_t(-1) || q2 == std::uint32_t(-1))
            invalid("an unknown state in transition " + t.Str());
        if (t.Ev != lastEv || lastPos < 0) {
            lastPos = EventPosition(t.Ev);
            lastEv = t.Ev;
        }
        if (lastPos < 0 || !mInAlphabet[std::size_t(lastPos)])
            invalid("an unknown event in transition " + t.Str());
        ++mBegin[q1 + 1];
        mEdges.push_back({std::uint32_t(lastPos), q2});
        sources.push_back(q1);
    }
    for (std::size_t q = 0; q < n; ++q)
        mBegin[q + 1] += mBegin[q];

    mRBegin.assign(n + 1, 0);
    for (const Edge& edge : mEdges)
        ++mRBegin[edge.mTo + 1];
    for (std::size_t q = 0; q < n; ++q)
        mRBegin[q + 1] += mRBegin[q];
    mReverse.resize(mEdges.size());
    std::vector<std::size_t> fill(mRBegin.begin(), mRBegin.end() - 1);
    for (std::size_t i = 0; i < mEdges.size(); ++i)
        mReverse[fill[mEdges[i].mTo]++] = {mEdges[i].mEv, sources[i]};
}

std::int64_t CompactGenerator::EventPosition(Idx ev) const
{
    auto it = std::lower_bound(mEvents.begin(), mEvents.end(), ev);
    return it != mEvents.end() && *it == ev ? std::int64_t(it - mEvents.begin()) : -1;
}

std::pair<const CompactGenerator::Edge*, const CompactGenerator::Edge*>
CompactGenerator::Range(std::uint32_t q, std::uint32_t e) const
{
    const Edge* first = Begin(q);
    const Edge* last = End(q);
    while (first != last && first->mEv < e)
        ++first;
    const Edge* end = first;
    while (end != last && end->mEv == e)
        ++end;
    return {first, end};
}

bool CompactGenerator::Deterministic() const
{
    if (mInit.size() > 1)
        return false;
    for (std::uint32_t q = 0; q < Size(); ++q) {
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
    std::vector<std::uint32_t> marked;
    for (std::uint32_t q = 0; q < Size(); ++q) {
        if (mMarked[q])
            marked.push_back(q);
    }
    return Reach(Size(), marked, [this](std::uint32_t q) { return std::make_pair(RBegin(q), REnd(q)); },
                 [](std::uint32_t) { return true; });
}

} // namespace orvane
