/*
 * Builds algorithm results apart from their destination and streams elements into generators as
 * ascending, batched runs. ResultBuilder owns a fresh generator of the result's class, and callers
 * set its alphabet before writing into it. Write adds an automaton renumbered 1, 2, ..., using
 * Names for bulk naming, while WriteRestricted copies part of g with g's own indices. Commit then
 * moves the finished generator into the result parameter. ResultStream writes straight into a
 * given generator as states are found and must be closed with Finish; the free helpers merge
 * alphabets, compare symbol tables and turn allocation failure into an orvane::Exception.
 */
#include "resultbuilder.h"

#include "orvane/base/exception.h"
#include "orvane/base/namehash.h"

#include <algorithm>
#include <array>
#include <new>
#include <typeinfo>

namespace orvane {

ResultBuilder::ResultBuilder(const vGenerator& result) : mpResult(static_cast<vGenerator*>(result.New()))
{
    mpResult->EventSymbolTablep(result.EventSymbolTablep());
    mpResult->StateNamesEnabled(result.StateNamesEnabled());
}

void ResultBuilder::Alphabet(const std::vector<Idx>& events, const std::vector<const vGenerator*>& sources)
{
    // Attributes are copied only when the result's alphabet has a non-void attribute type;
    // otherwise each event is just inserted.
    const std::type_info& kind = typeid(mpResult->Alphabet().Attribute());
    const bool attributed = kind != typeid(AttributeVoid);
    for (Idx ev : events) {
        mpResult->InsEvent(ev);
        for (const vGenerator* source : sources) {
            if (!attributed || !source->ExistsEvent(ev))
                continue;
            const AttributeVoid& attr = source->Alphabet().Attribute(ev);
            if (typeid(attr) == kind && !attr.IsDefault())
                mpResult->EventAttribute(ev, attr);
            // A source whose attribute has the result's type ends the search even when that
            // attribute is default, so later sources are not consulted for the event.
            if (typeid(attr) == kind)
                break;
        }
    }
}

void ResultBuilder::Name(Idx x, const std::string& name)
{
    // Each state is named once, in a new generator. A name taken by another state, or one
    // that is no symbol, stays off.
    mpResult->InjectStateName(x, name);
}

namespace {

// The elements that next(element) gives one by one until it returns false, as an input
// range: a set takes them as they come, with no copy of all of them in between.
template <class T, class Next>
class GeneratedRange {
public:
    class Iterator {
    public:
        Iterator() = default;
        // Constructing fetches the first element at once, so an empty sequence gives an iterator
        // equal to end straight away.
        explicit Iterator(Next* next) : mpNext(next) { ++*this; }
        const T& operator*() const { return mValue; }
        Iterator& operator++()
        {
            if (!(*mpNext)(mValue))
                mpNext = nullptr;
            return *this;
        }
        // Iterators compare by generator pointer alone: a live iterator differs from end and an
        // exhausted one equals it, which suffices for a single input pass.
        bool operator==(const Iterator& other) const { return mpNext == other.mpNext; }
        bool operator!=(const Iterator& other) const { return mpNext != other.mpNext; }

    private:
        Next* mpNext = nullptr;
        T mValue{};
    };

    explicit GeneratedRange(Next next) : mNext(std::move(next)) {}
    Iterator begin() { return Iterator(&mNext); }
    Iterator end() { return Iterator(); }

private:
    Next mNext;
};

template <class T, class Next>
GeneratedRange<T, Next> Generated(Next next)
{
    return GeneratedRange<T, Next>(std::move(next));
}

} // namespace

void ResultBuilder::Write(const Automaton& a, const std::vector<Idx>& events, const std::vector<char>* keep,
                          const std::function<std::string(std::uint32_t)>& name)
{
    const std::uint32_t n = a.Size();
    // New indices 1, 2, ... in order; without keep they are q + 1 and need no table.
    std::vector<Idx> renumbered;
    if (keep) {
        // Kept positions get consecutive indices and dropped ones 0, so keep {1,0,1,1} gives
        // {1,0,2,3}.
        renumbered.assign(n, 0);
        Idx next = 0;
        for (std::uint32_t q = 0; q < n; ++q) {
            if ((*keep)[q])
                renumbered[q] = ++next;
        }
    }
    auto index = [&](std::uint32_t q) { return keep ? renumbered[q] : Idx(q) + 1; };
    LoopTicker ticker;
    // Every run ascends, so that each set is built in linear time.
    std::uint32_t q = 0;
    // Each range resumes from the shared cursor q, so q must be reset to 0 before the next range
    // is read.
    auto states = Generated<Idx>([&](Idx& x) {
        for (; q < n; ++q) {
            ticker.Tick();
            if ((x = index(q))) {
                ++q;
                return true;
            }
        }
        return false;
    });
    mpResult->InjectStates(states.begin(), states.end());
    q = 0;
    auto marked = Generated<Idx>([&](Idx& x) {
        for (; q < n; ++q) {
            if (a.Marked(q) && (x = index(q))) {
                ++q;
                return true;
            }
        }
        return false;
    });
    mpResult->InjectMarkedStates(marked.begin(), marked.end());
    // Within one event, ascending targets keep ascending new indices.
    q = 0;
    const Automaton::Edge* edge = nullptr;
    auto transitions = Generated<Transition>([&](Transition& t) {
        // The edge pointer holds the place within state q between calls, and the loop's increment
        // clears it so that the next state starts at its first edge; edges to dropped states are
        // skipped.
        for (; q < n; ++q, edge = nullptr) {
            const Idx x1 = index(q);
            if (!x1)
                continue;
            if (!edge)
                edge = a.Begin(q);
            while (edge != a.End(q)) {
                const Automaton::Edge& e = *edge++;
                if (const Idx x2 = index(e.mTo)) {
                    // e.mEv is a position in events, mapped here to the event index.
                    t = Transition(x1, events[e.mEv], x2);
                    return true;
                }
            }
            ticker.Tick();
        }
        return false;
    });
    mpResult->InjectTransitions(transitions.begin(), transitions.end());
    for (std::uint32_t init : a.InitStates()) {
        if (index(init))
            mpResult->SetInitState(index(init));
    }
    if (!name)
        return;
    // Every state kept: states 1 .. n, named as any complete result is.
    if (!keep) {
        Names(n, name);
        return;
    }
    // With keep, only kept states are named, each under its new index.
    if (NamesOn()) {
        for (q = 0; q < n; ++q) {
            if (index(q))
                Name(index(q), name(q));
            ticker.Tick();
        }
    }
}

void ResultBuilder::Names(std::uint32_t n, const std::function<std::string(std::uint32_t)>& name)
{
    if (!NamesOn())
        return;
    mpResult->ReserveStateNames(n);
    // Each name is made and its place in the name table fetched some names before it is
    // entered, so that the cache misses of a large table overlap.
    constexpr std::uint32_t kAhead = 8;
    std::array<std::string, kAhead> names;
    std::array<std::uint64_t, kAhead> hashes;
    LoopTicker ticker;
    // Slots form a ring of kAhead: step q makes and prefetches name q and enters name q - kAhead,
    // so with n = 20, name 5 is made at step 5 and entered as state 6 at step 13. Entering must
    // come first in a step, because both parts use slot q % kAhead.
    for (std::uint32_t q = 0; q < n + kAhead; ++q) {
        if (q >= kAhead) {
            const std::uint32_t p = q - kAhead;
            mpResult->InjectStateName(Idx(p) + 1, names[p % kAhead], hashes[p % kAhead]);
            ticker.Tick();
        }
        if (q < n) {
            std::string& next = names[q % kAhead];
            next = name(q);
            hashes[q % kAhead] = NameHash(next);
            mpResult->PrefetchStateName(hashes[q % kAhead]);
        }
    }
}

void ResultBuilder::WriteRestricted(const vGenerator& g, const CompactGenerator& c, const std::vector<char>& keep)
{
    // State attributes are copied only when g's attribute type is non-void and equals the
    // result's, and default ones are skipped.
    const bool stateAttributes = typeid(g.States().Attribute()) != typeid(AttributeVoid)
                                 && typeid(g.States().Attribute()) == typeid(mpResult->States().Attribute());
    LoopTicker ticker;
    for (std::uint32_t q = 0; q < c.Size(); ++q) {
        if (!keep[q])
            continue;
        const Idx x = c.StateIndex(q);
        mpResult->InjectState(x);
        if (c.Marked(q))
            mpResult->InjectMarkedState(x);
        if (stateAttributes && !g.StateAttribute(x).IsDefault())
            mpResult->StateAttribute(x, g.StateAttribute(x));
        ticker.Tick();
    }
    const bool transAttributes = typeid(g.TransRel().Attribute()) != typeid(AttributeVoid)
                                 && typeid(g.TransRel().Attribute()) == typeid(mpResult->TransRel().Attribute());
    // Transitions go in after all kept states, and only those whose target is kept too.
    for (std::uint32_t q = 0; q < c.Size(); ++q) {
        if (!keep[q])
            continue;
        for (const CompactGenerator::Edge* edge = c.Begin(q); edge != c.End(q); ++edge) {
            if (!keep[edge->mTo])
                continue;
            Transition t(c.StateIndex(q), c.Event(edge->mEv), c.StateIndex(edge->mTo));
            mpResult->InjectTransition(t);
            if (transAttributes && !g.TransAttribute(t).IsDefault())
                mpResult->TransAttribute(t, g.TransAttribute(t));
        }
        ticker.Tick();
    }
    for (std::uint32_t q : c.InitStates()) {
        if (keep[q])
            mpResult->SetInitState(c.StateIndex(q));
    }
    if (NamesOn()) {
        for (std::uint32_t q = 0; q < c.Size(); ++q) {
            if (keep[q])
                Name(c.StateIndex(q), g.StateName(c.StateIndex(q)));
        }
    }
    // The global attribute is assigned only when both dynamic types are equal.
    if (typeid(g.GlobalAttribute()) == typeid(mpResult->GlobalAttribute()))
        mpResult->GlobalAttributep()->Assign(g.GlobalAttribute());
}

void ResultBuilder::Commit(vGenerator& result)
{
    // The private generator takes the parameter's name before replacing it, so the caller's name
    // is kept.
    mpResult->Name(result.Name());
    result.Move(*mpResult);
}

std::uint32_t ResultStream::AddState(bool marked)
{
    // States are numbered from 1 in the order added; the zero-based position returned here is what
    // AddEdge and AddInitState take, each mapping q to q + 1.
    mStates.push_back(++mSize);
    if (marked)
        mMarked.push_back(mSize);
    if (mStates.size() == kBatch)
        Finish();
    return std::uint32_t(mSize - 1);
}

void ResultStream::EndState()
{
    // Sorting makes this state's transitions an ascending run; x1 counts ended states, so states
    // must end in the order they were added.
    SortEdges(mEdges, 0);
    const Idx x1 = ++mEnded;
    for (const Automaton::Edge& edge : mEdges)
        mTransitions.emplace_back(x1, mEvents[edge.mEv], Idx(edge.mTo) + 1);
    mEdges.clear();
    if (mTransitions.size() >= kBatch)
        Finish();
}

void ResultStream::Finish()
{
    // Writes the pending states, marks, transitions and initial states, then empties every pending
    // vector for the next batch.
    mG.InjectStates(mStates.begin(), mStates.end());
    mG.InjectMarkedStates(mMarked.begin(), mMarked.end());
    mG.InjectTransitions(mTransitions.begin(), mTransitions.end());
    for (Idx x : mInit)
        mG.SetInitState(x);
    mStates.clear();
    mMarked.clear();
    mTransitions.clear();
    mInit.clear();
}

std::vector<Idx> UnionAlphabet(const std::vector<const vGenerator*>& generators)
{
    std::vector<Idx> events;
    for (const vGenerator* g : generators) {
        std::vector<Idx> merged;
        // Each step merges the sorted events so far with one more alphabet; an empty list of
        // generators gives no events.
        merged.reserve(events.size() + g->Alphabet().Size());
        std::set_union(events.begin(), events.end(), g->Alphabet().Elements().begin(),
                       g->Alphabet().Elements().end(), std::back_inserter(merged));
        events.swap(merged);
    }
    return events;
}

void CheckSymbolTables(const std::string& whoami, const std::vector<const vGenerator*>& generators)
{
    for (const vGenerator* g : generators) {
        // Each generator is compared with the first, and a mismatch throws code 67 naming both
        // generators.
        if (g->EventSymbolTablep() != generators.front()->EventSymbolTablep())
            throw Exception(whoami, "generators " + generators.front()->Name() + " and " + g->Name() +
                                        " use different event symbol tables", 67);
    }
}

void RunGuarded(const std::string& whoami, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw Exception(whoami, "out of memory", 2);
    }
}

} // namespace orvane
