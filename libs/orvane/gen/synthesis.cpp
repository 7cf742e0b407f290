/*
 * Computes supervisors and checks controllability over compact forms of a plant and a
 * specification. Problem validates the arguments and fixes one event numbering with controllable
 * and observable flags. Synthesise composes both into the closed loop, then either prunes it
 * backward in GoodStates or, for the normal variants, builds its observer, prunes that in
 * NormalLoop and steps the loop along it. ResultBuilder writes the kept states under plant|spec
 * names into sup. Controllable walks plant and sup pairs forward instead, and the classes at the
 * end register these operations as functions.
 */
#include "synthesis.h"

#include "composition.h"
#include "resultbuilder.h"
#include "subsetconstruction.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace orvane {

namespace {

using Edge = CompactGenerator::Edge;

// mComplete asks that no kept state be left without a successor, mNormal selects the
// observer-based pruning; both false give plain controllability.
struct Options {
    bool mComplete = false;
    bool mNormal = false;
};

// Where the controllable and observable events come from: the plant's flags, or
// alphabets given.
struct EventFlags {
    // When mpPlant is set its flags decide and the sets are ignored; otherwise a null mpContr
    // makes no event controllable and a null mpObs makes every event observable.
    const System* mpPlant = nullptr;
    const NameSet* mpContr = nullptr;
    const NameSet* mpObs = nullptr;
};

// The checked arguments in compact form, with the flags as event positions.
class Problem {
public:
    Problem(const std::string& whoami, const vGenerator& plant, const vGenerator& spec, const EventFlags& flags,
            const std::string& specArgument)
        : mPlant(plant), mSpec(spec)
    {
        CheckSymbolTables(whoami, {&plant, &spec});
        for (const NameSet* set : {flags.mpContr, flags.mpObs}) {
            if (set && set->SymbolTablep() != plant.EventSymbolTablep())
                throw Exception(whoami, "alphabet " + set->Name() + " uses another symbol table than the plant", 67);
        }
        std::string outside;
        for (Idx ev : spec.Alphabet().Elements()) {
            if (!plant.Alphabet().Exists(ev))
                outside += (outside.empty() ? "" : ", ") + spec.EventName(ev);
        }
        if (!outside.empty())
            throw Exception(whoami, "argument " + specArgument + ": events outside the plant's alphabet: " + outside,
                            100);
        // Both compact forms are built over the plant's event list, so one event position names
        // the same event in both generators and in mContr and mObs; this is why spec events
        // outside the plant's alphabet are rejected first.
        mEvents.assign(plant.Alphabet().Elements().begin(), plant.Alphabet().Elements().end());
        mpP = std::make_unique<CompactGenerator>(plant, mEvents);
        mpS = std::make_unique<CompactGenerator>(spec, mEvents);
        if (!mpP->Deterministic())
            throw Exception(whoami, "argument Plant: " + plant.Mention() + " is not deterministic", 101);
        if (!mpS->Deterministic())
            throw Exception(whoami, "argument " + specArgument + ": " + spec.Mention() +
                                        " is not deterministic", 101);
        mContr.assign(mEvents.size(), 0);
        mObs.assign(mEvents.size(), 1);
        for (std::size_t e = 0; e < mEvents.size(); ++e) {
            const Idx ev = mEvents[e];
            if (flags.mpPlant) {
                mContr[e] = flags.mpPlant->Controllable(ev);
                mObs[e] = flags.mpPlant->Observable(ev);
            } else {
                mContr[e] = flags.mpContr && flags.mpContr->Exists(ev);
                mObs[e] = !flags.mpObs || flags.mpObs->Exists(ev);
            }
        }
    }

    // Held by reference only, so a Problem must not outlive the generators it was built from.
    const vGenerator& mPlant;
    const vGenerator& mSpec;
    std::vector<Idx> mEvents;
    std::unique_ptr<CompactGenerator> mpP, mpS;
    std::vector<char> mContr, mObs;
};

// The events the plant enables at closed-loop state c that the closed loop does not.
template <class Visit>
void ForDisabled(const Problem& problem, const Automaton& loop, const TupleTable& tuples, std::uint32_t c,
                 Visit visit)
{
    // A merge walk over two edge lists taken as sorted by event: for each plant edge, mine skips
    // smaller events, and a plant event with no match in the loop is disabled at c. Tuple(c)[0] is
    // the plant component of the closed-loop state.
    const Edge* mine = loop.Begin(c);
    const Edge* last = loop.End(c);
    const std::uint32_t p = tuples.Tuple(c)[0];
    for (const Edge* edge = problem.mpP->Begin(p); edge != problem.mpP->End(p); ++edge) {
        while (mine != last && mine->mEv < edge->mEv)
            ++mine;
        if (mine == last || mine->mEv != edge->mEv)
            visit(edge->mEv);
    }
}

// The states of the closed loop that survive: no uncontrollable event disabled on any
// path of uncontrollable events, with complete also a live successor. One backward
// worklist over the reverse edges.
std::vector<char> GoodStates(const Problem& problem, const Automaton& loop, const TupleTable& tuples, bool complete)
{
    const std::uint32_t n = loop.Size();
    std::vector<char> bad(n, 0);
    std::vector<std::uint32_t> live(n, 0), todo;
    auto remove = [&](std::uint32_t c) {
        if (!bad[c]) {
            bad[c] = 1;
            todo.push_back(c);
        }
    };
    LoopTicker ticker;
    for (std::uint32_t c = 0; c < n; ++c) {
        // live counts the outgoing edges of c; under complete, c goes once every one of them leads
        // to a removed state.
        live[c] = std::uint32_t(loop.End(c) - loop.Begin(c));
        ForDisabled(problem, loop, tuples, c, [&](std::uint32_t e) {
            if (!problem.mContr[e])
                remove(c);
        });
        if (complete && live[c] == 0)
            remove(c);
        ticker.Tick();
    }
    std::vector<std::size_t> rbegin;
    std::vector<Edge> reverse;
    loop.Reverse(rbegin, reverse);
    while (!todo.empty()) {
        const std::uint32_t c = todo.back();
        todo.pop_back();
        ticker.Tick();
        // reverse[i].mTo is a predecessor of c. An uncontrollable edge into a removed state makes
        // its source bad, since it cannot be disabled; a controllable one is only cut, and under
        // complete costs the source one live successor. Example: a source with two controllable
        // edges into removed states counts 2, 1, 0 and is removed.
        for (std::size_t i = rbegin[c]; i < rbegin[c + 1]; ++i) {
            const std::uint32_t from = reverse[i].mTo;
            if (bad[from])
                continue;
            if (!problem.mContr[reverse[i].mEv] || (complete && --live[from] == 0))
                remove(from);
        }
    }
    // Inverted so the flags mark kept states before Accessible restricts them.
    for (char& b : bad)
        b = !b;
    return loop.Accessible(bad);
}

// The closed loop times the observer of its states over the observable events, after a
// worklist removed the observer states and edges that a normal supervisor cannot keep.
Automaton NormalLoop(const Problem& problem, const Automaton& loop, const TupleTable& tuples, bool complete,
                     TupleTable& pairs)
{
    // Observer states are sets of closed-loop states closed under unobservable events; a normal
    // supervisor must treat all members of one set alike, so cutting an edge or removing a state
    // acts on the whole set.
    TupleTable subsets;
    const Automaton observer = Subsets(loop, problem.mObs, subsets);
    const std::uint32_t ny = observer.Size();
    std::vector<char> alive(ny, 1), edgeAlive(observer.EdgesSize(), 1);
    const Edge* const edges0 = ny ? observer.Begin(0) : nullptr;
    // Per member of each observer state: its live successors (complete only).
    std::vector<std::size_t> liveBegin(std::size_t(ny) + 1, 0);
    for (std::uint32_t y = 0; y < ny; ++y)
        liveBegin[y + 1] = liveBegin[y] + subsets.Length(y);
    std::vector<std::uint32_t> live(liveBegin.back(), 0);
    std::vector<std::uint32_t> todo;
    auto removeState = [&](std::uint32_t y) {
        if (alive[y]) {
            alive[y] = 0;
            todo.push_back(y);
        }
    };
    // An uncontrollable observer edge cannot be cut, so its state goes instead. Under complete,
    // every member with an edge by that event loses one live successor, and a member left with
    // none removes the whole observer state.
    auto killEdge = [&](std::uint32_t y, const Edge* edge) {
        std::size_t index = std::size_t(edge - edges0);
        if (!alive[y] || !edgeAlive[index])
            return;
        edgeAlive[index] = 0;
        if (!problem.mContr[edge->mEv]) {
            removeState(y);
            return;
        }
        if (!complete)
            return;
        for (std::size_t i = 0; i < subsets.Length(y); ++i) {
            const std::uint32_t m = subsets.Tuple(y)[i];
            for (const Edge* own = loop.Begin(m); own != loop.End(m); ++own) {
                if (own->mEv == edge->mEv && --live[liveBegin[y] + i] == 0)
                    removeState(y);
            }
        }
    };
    auto observerEdge = [&](std::uint32_t y, std::uint32_t e) -> const Edge* {
        for (const Edge* edge = observer.Begin(y); edge != observer.End(y); ++edge) {
            if (edge->mEv == e)
                return edge;
        }
        return nullptr;
    };

    // Every count is set before the first edge is removed.
    for (std::uint32_t y = 0; y < ny; ++y) {
        for (std::size_t i = 0; i < subsets.Length(y); ++i) {
            const std::uint32_t m = subsets.Tuple(y)[i];
            // killEdge decrements counts of members in observer states this pass has not reached
            // yet, so setting counts in the same pass would overwrite those decrements.
            live[liveBegin[y] + i] = std::uint32_t(loop.End(m) - loop.Begin(m));
        }
    }
    LoopTicker ticker;
    for (std::uint32_t y = 0; y < ny; ++y) {
        for (std::size_t i = 0; i < subsets.Length(y); ++i) {
            const std::uint32_t m = subsets.Tuple(y)[i];
            if (complete && live[liveBegin[y] + i] == 0)
                removeState(y);
            // A disabled event that is unobservable or uncontrollable cannot be disabled by a
            // normal supervisor, so the state goes; an observable controllable one is cut from the
            // observer for all members at once.
            ForDisabled(problem, loop, tuples, m, [&](std::uint32_t e) {
                if (!problem.mObs[e] || !problem.mContr[e])
                    removeState(y);
                else if (const Edge* edge = observerEdge(y, e))
                    killEdge(y, edge);
            });
            ticker.Tick();
        }
    }
    std::vector<std::size_t> rbegin;
    std::vector<Edge> reverse;
    observer.Reverse(rbegin, reverse);
    while (!todo.empty()) {
        const std::uint32_t y = todo.back();
        todo.pop_back();
        ticker.Tick();
        for (std::size_t i = rbegin[y]; i < rbegin[y + 1]; ++i) {
            // Each edge into a removed observer state is cut at its source; the lookup finds the
            // source's edge by that event and checks that it still leads to y.
            if (const Edge* edge = observerEdge(reverse[i].mTo, reverse[i].mEv); edge && edge->mTo == y)
                killEdge(reverse[i].mTo, edge);
        }
    }

    // The closed loop in step with the live observer.
    Automaton result;
    std::uint32_t key[2];
    auto discover = [&](std::uint32_t c, std::uint32_t y) {
        key[0] = c;
        key[1] = y;
        auto [id, added] = pairs.Insert(key, 2);
        if (added)
            result.AddState(loop.Marked(c));
        return id;
    };
    // Observer state 0 is the initial set, since Subsets discovers it first.
    if (ny > 0 && alive[0] && !loop.InitStates().empty())
        result.AddInitState(discover(loop.InitStates().front(), 0));
    for (std::uint32_t r = 0; r < pairs.Size(); ++r) {
        ticker.Tick();
        const std::uint32_t c = pairs.Tuple(r)[0];
        const std::uint32_t y = pairs.Tuple(r)[1];
        // Unobservable edges keep the observer state; observable ones follow a live observer edge
        // to a live state, and any other edge is dropped. pairs grows as discover adds, so the
        // walk is breadth first.
        for (const Edge* edge = loop.Begin(c); edge != loop.End(c); ++edge) {
            if (!problem.mObs[edge->mEv]) {
                result.AddEdge(edge->mEv, discover(edge->mTo, y));
            } else if (const Edge* move = observerEdge(y, edge->mEv);
                       move && edgeAlive[std::size_t(move - edges0)] && alive[move->mTo]) {
                result.AddEdge(edge->mEv, discover(edge->mTo, move->mTo));
            }
        }
        result.EndState();
    }
    return result;
}

void Synthesise(const std::string& whoami, const vGenerator& plant, const vGenerator& spec, const EventFlags& flags,
                const Options& options, vGenerator& sup)
{
    RunGuarded(whoami, [&] {
        Problem problem(whoami, plant, spec, flags, "Specification");
        TupleTable tuples({problem.mpP->Size(), problem.mpS->Size()});
        // Compose records each closed-loop state's (plant, spec) pair in tuples, which ForDisabled
        // and loopName read back.
        const Automaton loop = Compose({problem.mpP.get(), problem.mpS.get()}, false, tuples);
        auto loopName = [&](std::uint32_t c) {
            const std::uint32_t* t = tuples.Tuple(c);
            return plant.SStr(problem.mpP->StateIndex(t[0])) + "|" + spec.SStr(problem.mpS->StateIndex(t[1]));
        };
        ResultBuilder builder(sup);
        if (flags.mpPlant) {
            builder.Alphabet(problem.mEvents, {&plant, &spec});
        } else {
            builder.Alphabet(problem.mEvents, {});
            for (std::size_t e = 0; e < problem.mEvents.size(); ++e) {
                // Without a System the flags come from the alphabets given; dynamic_cast skips
                // event attributes that are not AttributeCFlags.
                if (auto* attr = dynamic_cast<AttributeCFlags*>(builder.Generator().EventAttributep(problem.mEvents[e]))) {
                    attr->Controllable(problem.mContr[e]);
                    attr->Observable(problem.mObs[e]);
                }
            }
        }
        if (options.mNormal) {
            TupleTable pairs;
            const Automaton result = NormalLoop(problem, loop, tuples, options.mComplete, pairs);
            // Normal result states are named by their closed-loop component alone, so states that
            // differ only in observer state share a name.
            builder.Write(result, problem.mEvents, nullptr, [&](std::uint32_t r) { return loopName(pairs.Tuple(r)[0]); });
        } else {
            const std::vector<char> keep = GoodStates(problem, loop, tuples, options.mComplete);
            builder.Write(loop, problem.mEvents, &keep, loopName);
        }
        builder.Commit(sup);
    });
}

// Expands reachable pairs of plant and sup states breadth first, with sup following only events of
// its alphabet; the flag is captured by reference and stays true unless a violation clears it.
bool Controllable(const std::string& whoami, const vGenerator& plant, const vGenerator& sup, const EventFlags& flags)
{
    bool controllable = true;
    RunGuarded(whoami, [&] {
        Problem problem(whoami, plant, sup, flags, "Sup");
        const CompactGenerator& p = *problem.mpP;
        const CompactGenerator& s = *problem.mpS;
        // With no initial state on either side nothing is reachable, so the answer stays true.
        if (p.InitStates().empty() || s.InitStates().empty())
            return;
        TupleTable pairs({p.Size(), s.Size()});
        std::uint32_t key[2] = {p.InitStates().front(), s.InitStates().front()};
        pairs.Insert(key, 2);
        LoopTicker ticker;
        for (std::uint32_t r = 0; r < pairs.Size(); ++r) {
            ticker.Tick();
            const std::uint32_t x = pairs.Tuple(r)[0];
            const std::uint32_t y = pairs.Tuple(r)[1];
            for (const Edge* edge = p.Begin(x); edge != p.End(x); ++edge) {
                key[0] = edge->mTo;
                key[1] = y;
                // Events outside sup's alphabet leave sup where it is. An event in it that sup
                // does not enable is a violation only if uncontrollable, and a controllable one
                // ends that branch; returning from the lambda stops the whole search.
                if (s.InAlphabet(edge->mEv)) {
                    auto [first, last] = s.Range(y, edge->mEv);
                    if (first == last) {
                        if (!problem.mContr[edge->mEv]) {
                            controllable = false;
                            return;
                        }
                        continue;
                    }
                    key[1] = first->mTo;
                }
                pairs.Insert(key, 2);
            }
        }
    });
    return controllable;
}

} // namespace

void SupConClosed(const System& plant, const vGenerator& spec, vGenerator& sup)
{
    // {} leaves both options false; the System's flags supply controllability.
    Synthesise("SupConClosed", plant, spec, {&plant, nullptr, nullptr}, {}, sup);
}

void SupConClosed(const vGenerator& plant, const NameSet& contr, const vGenerator& spec, vGenerator& sup)
{
    // mpObs stays null, which makes every event observable; only the normal variants read it.
    Synthesise("SupConClosed", plant, spec, {nullptr, &contr, nullptr}, {}, sup);
}

void SupConCmplClosed(const System& plant, const vGenerator& spec, vGenerator& sup)
{
    Synthesise("SupConCmplClosed", plant, spec, {&plant, nullptr, nullptr}, {true, false}, sup);
}

void SupConCmplClosed(const vGenerator& plant, const NameSet& contr, const vGenerator& spec, vGenerator& sup)
{
    Synthesise("SupConCmplClosed", plant, spec, {nullptr, &contr, nullptr}, {true, false}, sup);
}

void SupConNormClosed(const System& plant, const vGenerator& spec, vGenerator& sup)
{
    Synthesise("SupConNormClosed", plant, spec, {&plant, nullptr, nullptr}, {false, true}, sup);
}

void SupConNormClosed(const vGenerator& plant, const NameSet& contr, const NameSet& obs, const vGenerator& spec,
                      vGenerator& sup)
{
    Synthesise("SupConNormClosed", plant, spec, {nullptr, &contr, &obs}, {false, true}, sup);
}

void SupConNormCmplClosed(const System& plant, const vGenerator& spec, vGenerator& sup)
{
    Synthesise("SupConNormCmplClosed", plant, spec, {&plant, nullptr, nullptr}, {true, true}, sup);
}

void SupConNormCmplClosed(const vGenerator& plant, const NameSet& contr, const NameSet& obs,
                          const vGenerator& spec, vGenerator& sup)
{
    Synthesise("SupConNormCmplClosed", plant, spec, {nullptr, &contr, &obs}, {true, true}, sup);
}

bool IsControllable(const System& plant, const vGenerator& sup)
{
    return Controllable("IsControllable", plant, sup, {&plant, nullptr, nullptr});
}

bool IsControllable(const vGenerator& plant, const NameSet& contr, const vGenerator& sup)
{
    return Controllable("IsControllable", plant, sup, {nullptr, &contr, nullptr});
}

namespace {

// "System" (Plant S, Specification; Sup) and "Alphabet" (Plant G, ContrEvents[, ObsEvents],
// Specification; Sup).
template <bool Complete, bool Normal>
class SynthesisFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        // Variant 0 takes System, Specification, Sup. The others take Plant, ContrEvents,
        // ObsEvents (only when Normal), then Specification and Sup, so the specification sits at 3
        // or 2 and the result right after it.
        const std::string whoami = Definition()->Name();
        if (VariantIndex() == 0) {
            const System& plant = *Param<System>(0);
            Synthesise(whoami, plant, *Param<vGenerator>(1), {&plant, nullptr, nullptr}, {Complete, Normal},
                       *Param<vGenerator>(2));
            return;
        }
        const int spec = Normal ? 3 : 2;
        Synthesise(whoami, *Param<vGenerator>(0), *Param<vGenerator>(spec),
                   {nullptr, Param<NameSet>(1), Normal ? Param<NameSet>(2) : nullptr}, {Complete, Normal},
                   *Param<vGenerator>(spec + 1));
    }
};

class IsControllableFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        // The Boolean result follows the last generator: position 2 for the System variant, 3 for
        // the alphabet one.
        if (VariantIndex() == 0) {
            const System& plant = *Param<System>(0);
            Param<Boolean>(2)->CValue(Controllable("IsControllable", plant, *Param<vGenerator>(1), {&plant, nullptr, nullptr}));
        } else {
            Param<Boolean>(3)->CValue(Controllable("IsControllable", *Param<vGenerator>(0), *Param<vGenerator>(2),
                                                   {nullptr, Param<NameSet>(1), nullptr}));
        }
    }
};

// Each global object pairs a registered name with the template arguments that pick the Complete
// and Normal options.
AutoRegisterFunction<SynthesisFunction<false, false>> gRegisterSupConClosed("SupConClosed");
AutoRegisterFunction<SynthesisFunction<true, false>> gRegisterSupConCmplClosed("SupConCmplClosed");
AutoRegisterFunction<SynthesisFunction<false, true>> gRegisterSupConNormClosed("SupConNormClosed");
AutoRegisterFunction<SynthesisFunction<true, true>> gRegisterSupConNormCmplClosed("SupConNormCmplClosed");
AutoRegisterFunction<IsControllableFunction> gRegisterIsControllable("IsControllable");

} // namespace

} // namespace orvane
