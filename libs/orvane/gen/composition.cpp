/*
 * Builds the reachable composition of several generators by a breadth-first walk over tuples of
 * component states. Compose turns each vGenerator into a CompactGenerator over one shared event
 * list, then ComposeInto uses the TupleTable both as the state numbering and as the work queue.
 * For each product state, Successors merges the components' edge lists event by event, and
 * Combinations spells out every target tuple. New tuples are announced to the sink as they are
 * found. Parallel and Product differ only in synchronousOnly, and both registered function
 * variants lead to the same Compose.
 */
#include "composition.h"

#include "resultbuilder.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <algorithm>
#include <memory>

namespace orvane {

namespace {

using Edge = CompactGenerator::Edge;

// Every combination of one edge from each range, as target tuples.
class Combinations {
public:
    // Every vector is sized to width; a part with null first and last is held at its fixed target
    // by Stay.
    explicit Combinations(std::size_t width) : mFirst(width), mLast(width), mAt(width), mTuple(width) {}
    void Range(std::size_t i, const Edge* first, const Edge* last)
    {
        mFirst[i] = first;
        mLast[i] = last;
    }
    // A null range marks the part for ForEach to skip while advancing, so its tuple entry keeps q.
    void Stay(std::size_t i, std::uint32_t q)
    {
        mFirst[i] = mLast[i] = nullptr;
        mTuple[i] = q;
    }
    // An odometer over the ranges; the parts that stay keep their state.
    template <class Visit>
    void ForEach(Visit visit)
    {
        // Each range given must be non-empty, since a range is dereferenced at its first edge.
        // Example: ranges of sizes 2 and 3 give six tuples in the order
        // (a0,b0),(a0,b1),(a0,b2),(a1,b0),(a1,b1),(a1,b2). If every part stays, the single tuple
        // is visited once.
        const std::size_t width = mTuple.size();
        for (std::size_t i = 0; i < width; ++i) {
            mAt[i] = mFirst[i];
            if (mAt[i])
                mTuple[i] = mAt[i]->mTo;
        }
        for (;;) {
            visit(mTuple.data());
            std::size_t i = width;
            // The carry moves from the last index leftward: a range that runs out resets to its
            // first edge, and the walk ends when the carry passes index 0.
            for (;;) {
                if (i == 0)
                    return;
                --i;
                if (!mAt[i])
                    continue;
                if (++mAt[i] != mLast[i]) {
                    mTuple[i] = mAt[i]->mTo;
                    break;
                }
                mAt[i] = mFirst[i];
                mTuple[i] = mAt[i]->mTo;
            }
        }
    }

private:
    std::vector<const Edge*> mFirst, mLast, mAt;
    std::vector<std::uint32_t> mTuple;
};

// The successors of a product state, event by event in ascending order: visit(e, key) for
// each target tuple key under event e.
class Successors {
public:
    // mParts is held by reference, so the vector must outlive this object.
    Successors(const std::vector<const CompactGenerator*>& parts, bool synchronousOnly)
        : mParts(parts), mSynchronousOnly(synchronousOnly), mTargets(parts.size()), mCursor(parts.size()),
          mEnd(parts.size()), mTuple(parts.size())
    {
    }
    // A visit may add tuples, which moves the table's tuples: state is copied first.
    template <class Visit>
    void ForEach(const std::uint32_t* state, Visit visit)
    {
        const std::size_t width = mParts.size();
        std::copy(state, state + width, mTuple.begin());
        const std::uint32_t* tuple = mTuple.data();
        for (std::size_t i = 0; i < width; ++i) {
            mCursor[i] = mParts[i]->Begin(tuple[i]);
            mEnd[i] = mParts[i]->End(tuple[i]);
        }
        for (;;) {
            // Edges of one state must be grouped by ascending event in each part. The smallest
            // event under any cursor is the next one taken, and the largest value marks that none
            // is left.
            std::uint32_t e = std::uint32_t(-1);
            for (std::size_t i = 0; i < width; ++i) {
                if (mCursor[i] != mEnd[i] && mCursor[i]->mEv < e)
                    e = mCursor[i]->mEv;
            }
            if (e == std::uint32_t(-1))
                return;
            // A part with edges under e gives a range. A part without them blocks e in the
            // product, or in the parallel composition when e is in its alphabet. Otherwise the
            // part keeps its state, which is the interleaving case.
            bool enabled = true;
            for (std::size_t i = 0; i < width; ++i) {
                const Edge* first = mCursor[i];
                while (mCursor[i] != mEnd[i] && mCursor[i]->mEv == e)
                    ++mCursor[i];
                if (first != mCursor[i])
                    mTargets.Range(i, first, mCursor[i]);
                else if (mSynchronousOnly || mParts[i]->InAlphabet(e))
                    enabled = false;
                else
                    mTargets.Stay(i, tuple[i]);
            }
            if (enabled)
                mTargets.ForEach([&](const std::uint32_t* key) { visit(e, key); });
        }
    }

private:
    const std::vector<const CompactGenerator*>& mParts;
    const bool mSynchronousOnly;
    Combinations mTargets;
    std::vector<const Edge*> mCursor, mEnd;
    std::vector<std::uint32_t> mTuple;
};

// About the size of the caches of one core: tuple arrays beyond it are fetched ahead.
constexpr std::size_t kCachedBytes = std::size_t(2) << 20;

std::vector<const vGenerator*> Members(const GeneratorVector& generators, const std::string& whoami)
{
    // An empty vector throws with id 80 before any composition starts.
    if (generators.Size() == 0)
        throw Exception(whoami, "argument GVector: the vector of generators is empty", 80);
    std::vector<const vGenerator*> members;
    for (std::size_t i = 0; i < generators.Size(); ++i)
        members.push_back(&generators.At(i));
    return members;
}

// The breadth-first walk of the reachable composition, told to a: an Automaton or a
// ResultStream.
template <class Sink>
void ComposeInto(const std::vector<const CompactGenerator*>& parts, bool synchronousOnly, TupleTable& tuples,
                 Sink& a)
{
    const std::size_t width = parts.size();
    // Insert reports whether the tuple is new, and AddState is called only then, so the sink's
    // states follow the table's numbering. Marking stops at the first unmarked component.
    auto discover = [&](const std::uint32_t* key) {
        auto [id, added] = tuples.Insert(key, width);
        if (added) {
            bool marked = true;
            for (std::size_t i = 0; i < width && marked; ++i)
                marked = parts[i]->Marked(key[i]);
            a.AddState(marked);
        }
        return id;
    };

    // The initial states: every combination of initial states.
    {
        Combinations init(width);
        // Initial states are wrapped as edges with event 0 so that Combinations can range over
        // them; starts must live until ForEach returns.
        std::vector<std::vector<Edge>> starts(width);
        bool none = false;
        for (std::size_t i = 0; i < width; ++i) {
            for (std::uint32_t q : parts[i]->InitStates())
                starts[i].push_back({0, q});
            none = none || starts[i].empty();
            init.Range(i, starts[i].data(), starts[i].data() + starts[i].size());
        }
        // A component without initial states leaves the result with no states at all.
        if (!none && width > 0)
            init.ForEach([&](const std::uint32_t* key) { a.AddInitState(discover(key)); });
    }

    Successors successors(parts, synchronousOnly), ahead(parts, synchronousOnly);
    // A plain array larger than the caches misses on nearly every lookup: the places of the
    // successors of a state some states ahead are fetched first, so that the misses overlap.
    const bool prefetch = tuples.DenseBytes() > kCachedBytes;
    constexpr std::uint32_t kAhead = 4;
    LoopTicker ticker;
    // tuples.Size() grows while the loop runs, so the table serves as the breadth-first queue. The
    // loop ends once every state found has been expanded.
    for (std::uint32_t q = 0; q < tuples.Size(); ++q) {
        ticker.Tick();
        // The ahead walk only prefetches and inserts nothing, so the tuple of q stays in place.
        // Example: while state 10 is expanded, the targets of state 14 are fetched.
        if (prefetch && q + kAhead < tuples.Size())
            ahead.ForEach(tuples.Tuple(q + kAhead),
                          [&](std::uint32_t, const std::uint32_t* key) { tuples.Prefetch(key, width); });
        successors.ForEach(tuples.Tuple(q),
                           [&](std::uint32_t e, const std::uint32_t* key) { a.AddEdge(e, discover(key)); });
        // Each state's edges are given between its turn starting and EndState, in ascending state
        // order.
        a.EndState();
    }
}

void Compose(const std::vector<const vGenerator*>& generators, bool synchronousOnly, vGenerator& result,
             const std::string& whoami)
{
    RunGuarded(whoami, [&] {
        CheckSymbolTables(whoami, generators);
        // Every part is compacted over this one list, so an event number e means the same event in
        // all of them.
        const std::vector<Idx> events = UnionAlphabet(generators);
        // compact owns the compacted parts, and parts are plain views that stay valid while it
        // lives.
        std::vector<std::unique_ptr<CompactGenerator>> compact;
        std::vector<const CompactGenerator*> parts;
        std::vector<std::uint32_t> sizes;
        for (const vGenerator* g : generators) {
            compact.push_back(std::make_unique<CompactGenerator>(*g, events));
            parts.push_back(compact.back().get());
            sizes.push_back(parts.back()->Size());
        }
        TupleTable tuples(sizes);
        ResultBuilder builder(result);
        builder.Alphabet(events, generators);
        ResultStream stream(builder.Generator(), events);
        ComposeInto(parts, synchronousOnly, tuples, stream);
        stream.Finish();
        // Each component state's text once, not once for every product state it is in.
        std::vector<std::vector<std::string>> texts(parts.size());
        if (builder.NamesOn()) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                for (std::uint32_t q = 0; q < parts[i]->Size(); ++q)
                    texts[i].push_back(generators[i]->SStr(parts[i]->StateIndex(q)));
            }
        }
        // A name joins the component texts with '|'; for example, tuple (2,0) with texts "busy"
        // and "idle" gives "busy|idle".
        builder.Names(tuples.Size(), [&](std::uint32_t q) {
            std::string name;
            const std::uint32_t* tuple = tuples.Tuple(q);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i)
                    name += '|';
                name += texts[i][tuple[i]];
            }
            return name;
        });
        builder.Commit(result);
    });
}

} // namespace

// The caller supplies parts over one event list and an empty or partly filled table; states
// already in the table are expanded as well.
Automaton Compose(const std::vector<const CompactGenerator*>& parts, bool synchronousOnly, TupleTable& tuples)
{
    Automaton a;
    ComposeInto(parts, synchronousOnly, tuples, a);
    return a;
}

void Parallel(const vGenerator& g1, const vGenerator& g2, vGenerator& result)
{
    // false selects the parallel composition: unshared events interleave.
    Compose({&g1, &g2}, false, result, "Parallel");
}

void Parallel(const GeneratorVector& generators, vGenerator& result)
{
    Compose(Members(generators, "Parallel"), false, result, "Parallel");
}

void Product(const vGenerator& g1, const vGenerator& g2, vGenerator& result)
{
    // true selects the product: only events enabled in every part occur.
    Compose({&g1, &g2}, true, result, "Product");
}

void Product(const GeneratorVector& generators, vGenerator& result)
{
    Compose(Members(generators, "Product"), true, result, "Product");
}

namespace {

// "Pair" (G1, G2; GRes) and "Vector" (GVector; GRes).
template <bool SynchronousOnly>
class CompositionFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        // The definition's name becomes the function name in exception messages.
        const std::string whoami = Definition()->Name();
        // Variant 0 takes two generators and the result as parameters 0 to 2; the other takes a
        // generator vector and the result.
        if (VariantIndex() == 0)
            Compose({Param<vGenerator>(0), Param<vGenerator>(1)}, SynchronousOnly, *Param<vGenerator>(2), whoami);
        else
            Compose(Members(*Param<GeneratorVector>(0), whoami), SynchronousOnly, *Param<vGenerator>(1), whoami);
    }
};

// Each object registers its function under the given name during static initialisation.
AutoRegisterFunction<CompositionFunction<false>> gRegisterParallel("Parallel");
AutoRegisterFunction<CompositionFunction<true>> gRegisterProduct("Product");

} // namespace

} // namespace orvane
