/*
 * Checks composition, projection, determinisation, minimisation, reachability, alphabet set
 * operations and supervisor synthesis against plain reference searches. The parameterised tests
 * draw random generators from the fixture, seeded 1 to 40. They compare each result's language
 * with Accepts on the inputs, for every word up to length four. MatchesPairSearch builds the
 * reachable state pairs itself and compares transitions through the result's state names. The
 * synthesis test recomputes the good states by rescanning, and the registry test runs StateMin
 * through a FunctionDefinition.
 */
#include "automatafixture.h"

#include "orvane/base/registry.h"
#include "orvane/gen/alphabets.h"
#include "orvane/gen/composition.h"
#include "orvane/gen/projection.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/statemin.h"
#include "orvane/gen/synthesis.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvane;
using namespace automata;

namespace {

// Whether the projection of some sequence of g onto observed is word: a plain search
// over (state, observed prefix) pairs.
Membership ProjectedAccepts(const vGenerator& g, const NameSet& observed, const std::vector<Idx>& word)
{
    // seen holds each (state, number of word events matched) pair once, which bounds the search
    // even when unobserved events form cycles.
    std::set<std::pair<Idx, std::size_t>> seen;
    std::vector<std::pair<Idx, std::size_t>> todo;
    for (Idx x : g.InitStates().Elements())
        if (seen.insert({x, 0}).second)
            todo.push_back({x, 0});
    Membership m;
    while (!todo.empty()) {
        // The pair taken last is expanded first; the order does not change the result because
        // every pair is visited once.
        auto [x, i] = todo.back();
        todo.pop_back();
        // A pair that has matched the whole word shows that some sequence projects onto the word;
        // it counts as marked if any such pair sits on a marked state.
        if (i == word.size()) {
            m.mGenerated = true;
            m.mMarked = m.mMarked || g.ExistsMarkedState(x);
        }
        for (const Transition& t : g.TransRel().Elements()) {
            if (t.X1 != x)
                continue;
            std::pair<Idx, std::size_t> next{t.X2, i};
            // Unobserved events move without consuming the word, while observed ones must equal
            // the next word event and advance i by one.
            if (observed.Exists(t.Ev)) {
                if (i == word.size() || word[i] != t.Ev)
                    continue;
                next.second = i + 1;
            }
            if (seen.insert(next).second)
                todo.push_back(next);
        }
    }
    return m;
}

// The reachable and coreachable states by fixpoint iteration.
std::set<Idx> Reach(const vGenerator& g, bool backward)
{
    // The seeds are the marked states when searching backwards and the initial states when
    // searching forwards.
    std::set<Idx> reached(backward ? g.MarkedStates().Elements().begin() : g.InitStates().Elements().begin(),
                          backward ? g.MarkedStates().Elements().end() : g.InitStates().Elements().end());
    for (bool changed = true; changed;) {
        changed = false;
        // changed becomes true only when insert adds a new state, so the loop ends after a full
        // sweep that adds nothing.
        for (const Transition& t : g.TransRel().Elements())
            if (reached.count(backward ? t.X2 : t.X1))
                changed = reached.insert(backward ? t.X1 : t.X2).second || changed;
    }
    return reached;
}

class RandomAutomata : public testing::TestWithParam<int> {
protected:
    // Each parameter value seeds its own generator, so every instance draws a reproducible set of
    // automata.
    std::mt19937 mRandom{unsigned(GetParam())};
};

TEST_P(RandomAutomata, CompositionMatchesLanguages)
{
    const std::vector<std::string> all = {"a", "b", "c", "d"};
    // e1 is a, b or a, b, c and e2 is b, c, d, so the two always share b, and a and d are private
    // to each side.
    std::vector<std::string> e1(all.begin(), all.begin() + 2 + mRandom() % 2), e2(all.begin() + 1, all.end());
    const System g1 = RandomGenerator(mRandom, e1, 5, false);
    const System g2 = RandomGenerator(mRandom, e2, 5, false);
    System parallel, product;
    Parallel(g1, g2, parallel);
    Product(g1, g2, product);
    GeneratorVector vector;
    vector.PushBack(g1);
    vector.PushBack(g2);
    System parallelVector;
    Parallel(vector, parallelVector);
    // The vector form of Parallel must give the same transition relation as the binary form.
    EXPECT_EQ(parallelVector.TransRel(), parallel.TransRel());
    // In parallel composition, a word is generated (or marked) exactly when its restriction to
    // each component's alphabet is generated (or marked) by that component.
    for (const auto& word : Words(Events(parallel), 4)) {
        const Membership m1 = Accepts(g1, Restrict(word, g1.Alphabet()));
        const Membership m2 = Accepts(g2, Restrict(word, g2.Alphabet()));
        const Membership got = Accepts(parallel, word);
        ASSERT_EQ(got.mGenerated, m1.mGenerated && m2.mGenerated);
        ASSERT_EQ(got.mMarked, m1.mMarked && m2.mMarked);
        // The product only synchronises, so a word counts only if every event is in both alphabets
        // and both components accept the whole word.
        bool shared = true;
        for (Idx ev : word)
            shared = shared && g1.ExistsEvent(ev) && g2.ExistsEvent(ev);
        const Membership both1 = Accepts(g1, word), both2 = Accepts(g2, word);
        const Membership gotProduct = Accepts(product, word);
        ASSERT_EQ(gotProduct.mGenerated, shared && both1.mGenerated && both2.mGenerated);
        ASSERT_EQ(gotProduct.mMarked, shared && both1.mMarked && both2.mMarked);
    }
    EXPECT_TRUE(parallel.Valid());
    // The union of e1 and e2 is always a, b, c, d.
    EXPECT_EQ(parallel.AlphabetSize(), 4u);
}

// Large components of which few states are reached (their pairs found by hashing, or in a
// plain array larger than the caches, which the walk fetches ahead) and small ones (by a
// plain array) against a search over pairs of states; the result's state names give its
// pairs.
TEST(Composition, MatchesPairSearch)
{
    // Each case gives the component size and how many low-index states the transitions may target:
    // 40 of 3000, 40 of 800, or all 80 of 80.
    for (auto [n, reached] : {std::pair<Idx, Idx>{3000, 40}, {800, 40}, {80, 80}}) {
        std::mt19937 random(n);
        System g1, g2;
        for (System* g : {&g1, &g2}) {
            // Both components get one private event and share s1 and s2.
            g->InsEvent(g == &g1 ? "own1" : "own2");
            g->InsEvent("s1");
            g->InsEvent("s2");
            for (Idx x = 1; x <= n; ++x)
                g->InsState();
            g->SetInitState(1);
            for (Idx x = 1; x <= n; ++x) {
                if (random() % 3 == 0)
                    g->SetMarkedState(x);
                for (Idx ev : g->Alphabet().Elements()) {
                    // Each state gets zero to two transitions per event, each to a state between 1
                    // and reached.
                    for (unsigned c = random() % 3; c > 0; --c)
                        g->SetTransition(x, ev, 1 + random() % reached);
                }
            }
        }
        // With product true the reference search uses shared events only; with false each side may
        // also move alone on its private events.
        for (bool product : {false, true}) {
            std::map<std::pair<Idx, Idx>, std::string> names;
            std::set<std::string> transitions;
            // The search starts at the pair of initial states (1, 1) and names each pair x1|x2,
            // which is the form expected as the result's state names.
            std::vector<std::pair<Idx, Idx>> todo{{1, 1}};
            auto name = [](Idx x1, Idx x2) { return std::to_string(x1) + "|" + std::to_string(x2); };
            names[todo.front()] = name(1, 1);
            while (!todo.empty()) {
                const auto [x1, x2] = todo.back();
                todo.pop_back();
                // step records the transition by names and queues the target pair only the first
                // time emplace adds it.
                auto step = [&](Idx ev, Idx y1, Idx y2) {
                    transitions.insert(name(x1, x2) + " " + g1.EventName(ev) + " " + name(y1, y2));
                    if (names.emplace(std::make_pair(y1, y2), name(y1, y2)).second)
                        todo.push_back({y1, y2});
                };
                // An event of g1 that is missing from g2 moves g1 alone in parallel; otherwise g1
                // and g2 move together through g2's transitions on the same event.
                for (auto t1 = g1.TransRelBegin(x1); t1 != g1.TransRelEnd(x1); ++t1) {
                    if (!g2.ExistsEvent(t1->Ev) && !product)
                        step(t1->Ev, t1->X2, x2);
                    for (auto it = g2.TransRelBegin(x2, t1->Ev); it != g2.TransRelEnd(x2, t1->Ev); ++it)
                        step(t1->Ev, t1->X2, it->X2);
                }
                // Private events of g2 move g2 alone; the loop condition skips this part for the
                // product.
                for (auto it = g2.TransRelBegin(x2); it != g2.TransRelEnd(x2) && !product; ++it) {
                    if (!g1.ExistsEvent(it->Ev))
                        step(it->Ev, x1, it->X2);
                }
            }
            System result;
            product ? Product(g1, g2, result) : Parallel(g1, g2, result);
            // The result must have exactly the pairs the search reached, so only reachable pairs
            // may be built.
            ASSERT_EQ(result.Size(), names.size());
            std::set<std::string> got;
            for (const Transition& t : result.TransRel().Elements())
                got.insert(result.StateName(t.X1) + " " + result.EventName(t.Ev) + " " + result.StateName(t.X2));
            EXPECT_EQ(got, transitions);
            for (const auto& [pair, text] : names) {
                // Each reached pair must be a state of the result under its x1|x2 name, and marked
                // exactly when both component states are marked.
                const Idx x = result.StateIndex(text);
                ASSERT_NE(x, 0u) << text;
                EXPECT_EQ(result.ExistsMarkedState(x), g1.ExistsMarkedState(pair.first) && g2.ExistsMarkedState(pair.second));
            }
        }
    }
}

TEST_P(RandomAutomata, ProjectionAndDeterminisation)
{
    const System g = RandomGenerator(mRandom, {"a", "b", "c"}, 5, false);
    EventSet observed;
    observed.Insert("a");
    // The observed alphabet is either a alone, or a and c, depending on the seed.
    if (mRandom() % 2)
        observed.Insert("c");
    System projected, deterministic, minimal;
    Project(g, observed, projected);
    // Deterministic and StateMin must keep the language of g, which the loop below checks on every
    // word up to length four.
    Deterministic(g, deterministic);
    EXPECT_TRUE(IsDeterministic(projected));
    EXPECT_TRUE(IsDeterministic(deterministic));
    StateMin(deterministic, minimal);
    EXPECT_LE(minimal.Size(), deterministic.Size());
    for (const auto& word : Words(Events(g), 4)) {
        const Membership expected = Accepts(g, word);
        for (const System* result : {&deterministic, &minimal}) {
            const Membership got = Accepts(*result, word);
            ASSERT_EQ(got.mGenerated, expected.mGenerated);
            ASSERT_EQ(got.mMarked, expected.mMarked);
        }
        // Projected words hold only observed events, so other words are skipped; the rest are
        // compared with the search over g's sequences.
        if (Restrict(word, observed) != word)
            continue;
        const Membership seen = ProjectedAccepts(g, observed, word);
        const Membership got = Accepts(projected, word);
        ASSERT_EQ(got.mGenerated, seen.mGenerated);
        ASSERT_EQ(got.mMarked, seen.mMarked);
    }
}

TEST_P(RandomAutomata, Reachability)
{
    System g = RandomGenerator(mRandom, {"a", "b"}, 5, false);
    // The extra state has no transitions and is neither initial nor marked, so it is neither
    // reachable nor coreachable and g is never trim.
    g.InsState("island");
    const std::set<Idx> forward = Reach(g, false), backward = Reach(g, true);
    System accessible, coaccessible, trim = g;
    Accessible(g, accessible);
    Coaccessible(g, coaccessible);
    // Trim runs in place, with its argument used as both input and result.
    Trim(trim, trim);
    // Trim must keep exactly the states that are both reachable from an initial state and able to
    // reach a marked state.
    std::set<Idx> both;
    for (Idx x : forward)
        if (backward.count(x))
            both.insert(x);
    EXPECT_EQ(std::set<Idx>(accessible.States().Elements().begin(), accessible.States().Elements().end()), forward);
    EXPECT_EQ(std::set<Idx>(coaccessible.States().Elements().begin(), coaccessible.States().Elements().end()),
              backward);
    EXPECT_EQ(std::set<Idx>(trim.States().Elements().begin(), trim.States().Elements().end()), both);
    EXPECT_TRUE(IsTrim(trim));
    EXPECT_FALSE(IsTrim(g));
    EXPECT_FALSE(accessible.ExistsState("island"));
    EXPECT_TRUE(coaccessible.Valid() && trim.Valid());
}

// The supervisor against a plain fixpoint over the closed loop's states that rescans
// until nothing changes.
TEST_P(RandomAutomata, SynthesisMatchesRescanningFixpoint)
{
    // The plant and specification are drawn deterministic; only a is controllable, so b and u are
    // not.
    System plant = RandomGenerator(mRandom, {"a", "b", "u"}, 5, true);
    plant.SetControllable(plant.EventIndex("a"));
    const System spec = RandomGenerator(mRandom, {"a", "u"}, 4, true);
    System loop;
    Parallel(plant, spec, loop);
    for (bool complete : {false, true}) {
        // good starts as all loop states and loses each state that fails, until a full pass
        // removes none.
        std::set<Idx> good(loop.States().Elements().begin(), loop.States().Elements().end());
        for (bool changed = true; changed;) {
            changed = false;
            for (Idx x : std::set<Idx>(good)) {
                // The plant's state is the first component of the name, its index here.
                const std::string name = loop.StateName(x);
                const Idx p = Idx(std::stoul(name.substr(0, name.find('|'))));
                bool keep = true;
                std::size_t successors = 0;
                // Each plant event defined at p is checked in the loop: a loop successor outside
                // good is allowed only for a controllable event.
                for (const Transition& t : plant.TransRel().Elements()) {
                    if (t.X1 != p)
                        continue;
                    bool enabled = false;
                    for (const Transition& l : loop.TransRel().Elements())
                        if (l.X1 == x && l.Ev == t.Ev) {
                            enabled = true;
                            if (!good.count(l.X2))
                                keep = keep && plant.Controllable(t.Ev);
                            else
                                ++successors;
                        }
                    // A plant event that the loop disables at x is acceptable only if it is
                    // controllable.
                    keep = keep && (enabled || plant.Controllable(t.Ev));
                }
                // In the complete variant a state also needs at least one successor inside good.
                if (complete && successors == 0)
                    keep = false;
                if (!keep) {
                    good.erase(x);
                    changed = true;
                }
            }
        }
        System sup;
        // SupConCmplClosed goes with the complete fixpoint and SupConClosed with the plain one.
        if (complete)
            SupConCmplClosed(plant, spec, sup);
        else
            SupConClosed(plant, spec, sup);
        // Compare by language: the supervisor against the loop restricted to good states.
        System expected = loop;
        // The expected supervisor is the loop restricted to the good states, then cut to the part
        // reachable from the initial state.
        StateSet keep;
        for (Idx x : good)
            keep.Insert(x);
        expected.RestrictStates(keep);
        Accessible(expected, expected);
        for (const auto& word : Words(Events(plant), 4)) {
            ASSERT_EQ(Accepts(sup, word).mGenerated, Accepts(expected, word).mGenerated) << complete;
            ASSERT_EQ(Accepts(sup, word).mMarked, Accepts(expected, word).mMarked) << complete;
        }
        // The supervisor must also pass the library's own controllability check.
        EXPECT_TRUE(IsControllable(plant, sup));
    }
}

// Range excludes its end, so the seeds are 1 through 40.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomAutomata, testing::Range(1, 41));

TEST(Alphabets, SetOperations)
{
    EventSet a, b, result;
    for (const char* ev : {"x", "y", "z"})
        a.Insert(ev);
    for (const char* ev : {"y", "w"})
        b.Insert(ev);
    // names sorts the symbolic names so the comparisons do not depend on index order.
    auto names = [](const EventSet& set) {
        std::vector<std::string> out;
        for (Idx ev : set.Elements())
            out.push_back(set.SymbolicName(ev));
        std::sort(out.begin(), out.end());
        return out;
    };
    SetUnion(a, b, result);
    EXPECT_EQ(names(result), (std::vector<std::string>{"w", "x", "y", "z"}));
    SetIntersection(a, b, result);
    EXPECT_EQ(names(result), (std::vector<std::string>{"y"}));
    SetDifference(a, b, result);
    EXPECT_EQ(names(result), (std::vector<std::string>{"x", "z"}));
    EventSetVector vector;
    vector.PushBack(a);
    vector.PushBack(b);
    vector.PushBack(a);
    // Intersection over a vector that holds a twice gives the same result as the pairwise form.
    SetIntersection(vector, result);
    EXPECT_EQ(names(result), (std::vector<std::string>{"y"}));
    SymbolTable table;
    EventSet foreign;
    foreign.SymbolTablep(&table);
    // Sets over different symbol tables throw, and so does the vector form on an empty vector; in
    // both cases result keeps the earlier y.
    EXPECT_THROW(SetUnion(a, foreign, result), Exception);
    EXPECT_THROW(SetUnion(EventSetVector(), result), Exception);
    EXPECT_EQ(names(result), (std::vector<std::string>{"y"}));
}

// Minimal realisation of a non-deterministic generator through the registered function.
TEST(Functions, StateMinDeterminisesFirst)
{
    // The definition has one variant, taking a Generator in and giving a System out, and is built
    // on the registered StateMin factory.
    FunctionDefinition definition("StateMin");
    Signature signature("StateMin");
    signature.Append("GArg", "Generator", Parameter::In);
    signature.Append("GRes", "System", Parameter::Out);
    definition.AppendVariant(signature);
    definition.SetFactory(*FunctionRegistry::G()->Factory("StateMin"));
    std::unique_ptr<Function> function(definition.NewFunction());
    System g;
    g.InsEvent("a");
    g.InsInitState("s");
    g.InsMarkedState("t");
    g.InsMarkedState("u");
    // s reaches both t and u on a, so g is non-deterministic; t and u are both marked and have no
    // transitions, so the minimal realisation has two states.
    g.SetTransition("s", "a", "t");
    g.SetTransition("s", "a", "u");
    // The input is passed by pointer; after AllocateValues and Execute, parameter 1 holds the
    // result as a System.
    function->ParamValue(0, &g);
    function->AllocateValues();
    function->Execute();
    const auto& result = dynamic_cast<const System&>(*function->ParamValue(1));
    EXPECT_EQ(result.Size(), 2u);
    EXPECT_TRUE(IsDeterministic(result));
}

} // namespace
