/*
 * Tests state minimisation by checking StateMin's result against a plain signature refinement on
 * random and hand-built generators. Build makes a generator from named states and transition rows.
 * Words lists the words up to a length, marking each word that ends in a marked state, so equal
 * word sets mean the same generated and marked behaviour up to that length. NaiveClasses counts
 * the classes of accessible states by repeated refinement. ExpectMinimal ties these together for
 * the random tests, while the fixed tests check exact sizes, names, attributes, idempotence and
 * the error on a nondeterministic input.
 */
#include "orvane/base/exception.h"
#include "orvane/gen/statemin.h"
#include "orvane/gen/system.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// One transition of Build's input, given by state and event names.
struct Row {
    const char* mFrom;
    const char* mEvent;
    const char* mTo;
};

Generator Build(const std::vector<std::string>& states, const std::string& init,
                const std::vector<std::string>& marked, const std::vector<Row>& rows)
{
    Generator g;
    for (const std::string& x : states)
        g.InsState(x);
    g.SetInitState(init);
    for (const std::string& x : marked)
        g.SetMarkedState(x);
    for (const Row& r : rows) {
        g.InsEvent(r.mEvent);
        g.SetTransition(r.mFrom, r.mEvent, r.mTo);
    }
    return g;
}

// The words that g generates up to length n, with their marking, as text.
std::set<std::string> Words(const vGenerator& g, int n)
{
    // Each word is the event names along a path, each followed by "." and then by "!" if the path
    // ends in a marked state. In "six to three", a then 1 reaches the marked c and gives "1.!".
    std::set<std::string> words;
    std::vector<std::pair<Idx, std::string>> level;
    // An InitState of zero leaves both the level and the result empty.
    if (g.InitState())
        level.emplace_back(g.InitState(), "");
    // Level k holds every path of length k with its end state, so words of lengths 0 through n are
    // collected.
    for (int k = 0; k <= n; ++k) {
        std::vector<std::pair<Idx, std::string>> next;
        for (const auto& [x, w] : level) {
            words.insert(w + (g.ExistsMarkedState(x) ? "!" : ""));
            for (auto it = g.TransRelBegin(x); it != g.TransRelEnd(x); ++it)
                next.emplace_back(it->X2, w + g.EventName(it->Ev) + ".");
        }
        level.swap(next);
    }
    return words;
}

// The number of classes of the accessible states by plain signature refinement, to check
// the minimisation against.
std::size_t NaiveClasses(const vGenerator& g)
{
    StateSet accessible = g.AccessibleSet();
    // The first partition splits the accessible states by marking alone, into class 0 and class 1.
    std::map<Idx, std::size_t> cls;
    for (Idx x : accessible.Elements())
        cls[x] = g.ExistsMarkedState(x);
    std::size_t count = 0;
    for (;;) {
        std::map<std::vector<std::size_t>, std::size_t> ids;
        std::map<Idx, std::size_t> refined;
        for (Idx x : accessible.Elements()) {
            // The signature is the state's own class followed by an event and target-class pair
            // for each outgoing transition. Because the own class is included, a round can only
            // split classes and never merge them.
            std::vector<std::size_t> signature{cls[x]};
            for (auto it = g.TransRelBegin(x); it != g.TransRelEnd(x); ++it) {
                signature.push_back(it->Ev);
                signature.push_back(cls[it->X2]);
            }
            // emplace keeps the id of a signature already seen, so new class ids are numbered in
            // order of first appearance.
            refined[x] = ids.emplace(signature, ids.size()).first->second;
        }
        cls.swap(refined);
        // An unchanged class count means the last round split nothing, so the partition is stable.
        // With no accessible states, the first round finds zero classes and returns zero.
        if (ids.size() == count)
            return count;
        count = ids.size();
    }
}

// States 1..n, each marked with probability 1/3, the first initial.
void InsRandomStates(Generator& g, std::mt19937& random, Idx n)
{
    for (Idx x = 1; x <= n; ++x) {
        g.InsState(x);
        if (random() % 3 == 0)
            g.SetMarkedState(x);
    }
    g.SetInitState(1);
}

// The minimal realisation has as many states as the plain refinement finds classes, and
// the words up to length depth with their marking.
void ExpectMinimal(const Generator& g, int depth)
{
    Generator minimal;
    StateMin(g, minimal);
    // Fatal assertions inside a helper only return from it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their loop.
    ASSERT_EQ(minimal.Size(), NaiveClasses(g)) << g.ToString();
    ASSERT_EQ(Words(minimal, depth), Words(g, depth)) << g.ToString();
}

} // namespace

TEST(StateMinTest, RandomGeneratorsAgreeWithPlainRefinement)
{
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        Generator g;
        Idx events[] = {g.InsEvent("a"), g.InsEvent("b"), g.InsEvent("c")};
        // Between 1 and 12 states. Each state gets at most one transition per event, each with
        // probability 3/4, so the generator stays deterministic.
        Idx n = 1 + random() % 12;
        InsRandomStates(g, random, n);
        for (Idx x = 1; x <= n; ++x) {
            for (Idx ev : events) {
                if (random() % 4 != 0)
                    g.SetTransition(x, ev, 1 + random() % n);
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMinimal(g, 6));
    }
}

TEST(StateMinTest, LargerRandomGeneratorsAgreeWithPlainRefinement)
{
    // Many states on few classes: long runs of splits, sparse and dense event sets.
    std::mt19937 random(29);
    for (int round = 0; round < 60; ++round) {
        Generator g;
        std::vector<Idx> events;
        const int k = 1 + int(random() % 5);
        for (int e = 0; e < k; ++e)
            events.push_back(g.InsEvent("e" + std::to_string(e)));
        // Between 20 and 99 states, from 1 to 5 events, and a transition probability of density/5
        // for each state and event.
        const Idx n = 20 + random() % 80;
        const Idx targets = 1 + random() % n;
        const unsigned density = 1 + random() % 4;
        InsRandomStates(g, random, n);
        for (Idx x = 1; x <= n; ++x) {
            for (Idx ev : events) {
                if (random() % 5 < density)
                    g.SetTransition(x, ev, 1 + (x + random() % targets) % n);
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMinimal(g, 5));
    }
}

TEST(StateMinTest, LongChainsAndCounters)
{
    Generator chain;
    Idx a = chain.InsEvent("a");
    const Idx n = 3000;
    for (Idx x = 1; x <= n; ++x)
        chain.InsState(x);
    chain.SetInitState(1);
    chain.SetMarkedState(n);
    // In the chain, every state has a different distance to the only marked state n, so no two
    // states merge.
    for (Idx x = 1; x < n; ++x)
        chain.SetTransition(x, a, x + 1);
    Generator counter(chain);
    // The counter closes the cycle, and with n = 3000 a multiple of 3, the marks fall exactly on
    // the multiples of 3 around it. States therefore fall into three classes by position modulo 3.
    counter.SetTransition(n, a, 1);
    for (Idx x = 3; x < n; x += 3)
        counter.SetMarkedState(x);
    Generator minimal;
    StateMin(chain, minimal);
    EXPECT_EQ(minimal.Size(), n);
    StateMin(counter, minimal);
    EXPECT_EQ(minimal.Size(), 3u);
}

TEST(StateMinTest, TextbookExamples)
{
    struct Case {
        const char* mName;
        Generator mG;
        Idx mSize;
    };
    const Case cases[] = {
        // a,b go to each other on 0 and to the accepting c,d,e on 1; f is a dead sink.
        {"six to three",
         Build({"a", "b", "c", "d", "e", "f"}, "a", {"c", "d", "e"},
               {{"a", "0", "b"}, {"a", "1", "c"}, {"b", "0", "a"}, {"b", "1", "d"}, {"c", "0", "e"},
                {"c", "1", "f"}, {"d", "0", "e"}, {"d", "1", "f"}, {"e", "0", "e"}, {"e", "1", "f"},
                {"f", "0", "f"}, {"f", "1", "f"}}),
         3},
        // A counter modulo 6 marked at multiples of 3 counts modulo 3.
        {"modulo",
         Build({"n0", "n1", "n2", "n3", "n4", "n5"}, "n0", {"n0", "n3"},
               {{"n0", "a", "n1"}, {"n1", "a", "n2"}, {"n2", "a", "n3"}, {"n3", "a", "n4"},
                {"n4", "a", "n5"}, {"n5", "a", "n0"}}),
         3},
        // Same marking, but only one of the two enables b: nothing merges.
        {"partial",
         Build({"x", "y", "z"}, "x", {}, {{"x", "a", "y"}, {"y", "a", "z"}, {"y", "b", "x"}, {"z", "a", "z"}}),
         3},
        // Unreachable states go.
        {"unreachable", Build({"x", "y", "u"}, "x", {"y"}, {{"x", "a", "y"}, {"u", "a", "x"}}), 2},
        // The classic example whose 8 states reduce to 5.
        {"eight to five",
         Build({"A", "B", "C", "D", "E", "F", "G", "H"}, "A", {"C"},
               {{"A", "0", "B"}, {"A", "1", "F"}, {"B", "0", "G"}, {"B", "1", "C"}, {"C", "0", "A"},
                {"C", "1", "C"}, {"D", "0", "C"}, {"D", "1", "G"}, {"E", "0", "H"}, {"E", "1", "F"},
                {"F", "0", "C"}, {"F", "1", "G"}, {"G", "0", "G"}, {"G", "1", "E"}, {"H", "0", "G"},
                {"H", "1", "C"}}),
         5},
    };
    // Each case must shrink to its size, stay valid and deterministic, keep its words up to length
    // 8, and stay the same size when minimised again.
    for (const Case& c : cases) {
        Generator minimal;
        StateMin(c.mG, minimal);
        EXPECT_EQ(minimal.Size(), c.mSize) << c.mName;
        EXPECT_TRUE(minimal.Valid()) << c.mName;
        EXPECT_TRUE(minimal.IsDeterministic()) << c.mName;
        EXPECT_EQ(Words(minimal, 8), Words(c.mG, 8)) << c.mName;
        Generator twice;
        StateMin(minimal, twice);
        EXPECT_EQ(twice.Size(), c.mSize) << c.mName;
    }
}

TEST(StateMinTest, KeepsClassAlphabetAndNames)
{
    System s;
    s.Assign(static_cast<const vGenerator&>(
        Build({"p", "q", "r"}, "p", {"q", "r"}, {{"p", "a", "q"}, {"q", "a", "r"}, {"r", "a", "r"}})));
    s.SetControllable("a");
    s.InsEvent("unused");
    // Source and result are the same object here. The marked states q and r both loop on a into a
    // marked state and merge into the state named "q,r".
    StateMin(s, s);
    EXPECT_EQ(s.Size(), 2u);
    EXPECT_TRUE(s.Controllable("a"));
    EXPECT_TRUE(s.ExistsEvent("unused"));
    EXPECT_EQ(s.StateName(1), "p");
    EXPECT_EQ(s.StateName(2), "q,r");
    // The initial class p keeps index 1.
    EXPECT_EQ(s.InitState(), 1u);

    Generator empty;
    StateMin(Generator(), empty);
    EXPECT_TRUE(empty.Empty());

    Generator nd = Build({"x", "y"}, "x", {}, {{"x", "a", "x"}, {"x", "a", "y"}});
    Generator out;
    // Minimisation rejects a generator with two a-successors of x.
    EXPECT_THROW(StateMin(nd, out), Exception);
}
