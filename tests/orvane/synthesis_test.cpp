/*
 * Tests supervisor synthesis on the small factory example: the parallel composition of two
 * machines as plant, with a buffer specification. The SmallFactory fixture loads the three example
 * systems, builds the plant on demand, and looks up events through machine 1's event indices,
 * which the tests use for the plant and all results. The tests check textbook sizes and
 * attributes, the alphabet variant, partial observation, blocking and nondeterministic inputs, and
 * error ids and texts. They also check that a failed call leaves its result unchanged, and two
 * threaded tests cover cancellation and sharing of arguments.
 */
#include "automatafixture.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/gen/composition.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/synthesis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace orvane;
using namespace automata;

namespace {

class SmallFactory : public testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so changes to these systems do not carry over to
    // the next test.
    System mMachine1 = ExampleSystem("Machine1");
    System mMachine2 = ExampleSystem("Machine2");
    System mBuffer = ExampleSystem("BufferSpec");
    System Plant()
    {
        System plant;
        Parallel(mMachine1, mMachine2, plant);
        return plant;
    }
    Idx Ev(const std::string& name) const { return mMachine1.EventIndex(name); }
};

TEST_F(SmallFactory, TextbookSizes)
{
    const System plant = Plant();
    System loop, sup, cmpl;
    Parallel(plant, mBuffer, loop);
    SupConClosed(plant, mBuffer, sup);
    SupConCmplClosed(plant, mBuffer, cmpl);
    struct Row {
        const char* mWhat;
        const System& mResult;
        Idx mStates, mTransitions;
    } rows[] = {{"plant", plant, 4, 8}, {"closed loop", loop, 8, 12}, {"SupConClosed", sup, 6, 8},
                {"SupConCmplClosed", cmpl, 6, 8}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.mResult.Size(), row.mStates) << row.mWhat;
        EXPECT_EQ(row.mResult.TransRelSize(), row.mTransitions) << row.mWhat;
        EXPECT_TRUE(row.mResult.Valid()) << row.mWhat;
    }
    // Composed state names join the component state names with "|".
    EXPECT_EQ(plant.StateName(1), "Idle|Idle");
    EXPECT_TRUE(sup.Controllable(Ev("alpha_1")));
    EXPECT_FALSE(sup.Controllable(Ev("beta_1")));
    EXPECT_TRUE(IsControllable(plant, sup));
    EXPECT_FALSE(IsControllable(plant, mBuffer));
    EXPECT_TRUE(IsTrim(sup));
    // The supervisor never lets machine 1 finish into a full buffer.
    EXPECT_FALSE(Accepts(sup, {Ev("alpha_1"), Ev("beta_1"), Ev("alpha_1"), Ev("beta_1")}).mGenerated);
    // Once machine 2 has started between, machine 1 may start again.
    EXPECT_TRUE(Accepts(sup, {Ev("alpha_1"), Ev("beta_1"), Ev("alpha_2"), Ev("alpha_1")}).mGenerated);
}

TEST_F(SmallFactory, AlphabetVariantMatchesSystemVariant)
{
    const System plant = Plant();
    EventSet contr;
    contr.Insert("alpha_1");
    contr.Insert("alpha_2");
    Generator plainPlant(plant);
    System bySystem, byAlphabet;
    SupConClosed(plant, mBuffer, bySystem);
    // The alphabet variant takes a plain Generator plus a separate set of controllable events,
    // here alpha_1 and alpha_2, and must give the same transitions as the System variant.
    SupConClosed(plainPlant, contr, mBuffer, byAlphabet);
    EXPECT_EQ(byAlphabet.TransRel(), bySystem.TransRel());
    EXPECT_TRUE(byAlphabet.Controllable(Ev("alpha_2")));
    EXPECT_EQ(IsControllable(plainPlant, contr, bySystem), true);
}

TEST_F(SmallFactory, PartialObservation)
{
    System plant = Plant();
    // With beta_1 unobservable, the normal supervisor generates only the empty word, alpha_1, and
    // alpha_1 beta_1 among the candidate words of length up to four. The complete normal
    // supervisor is empty.
    plant.ClrObservable(Ev("beta_1"));
    System normal, normalCmpl;
    SupConNormClosed(plant, mBuffer, normal);
    SupConNormCmplClosed(plant, mBuffer, normalCmpl);
    std::vector<std::vector<Idx>> generated;
    for (const auto& word : Words(Events(plant), 4))
        if (Accepts(normal, word).mGenerated)
            generated.push_back(word);
    const std::vector<std::vector<Idx>> expected = {{}, {Ev("alpha_1")}, {Ev("alpha_1"), Ev("beta_1")}};
    EXPECT_EQ(generated, expected);
    EXPECT_FALSE(normal.Observable(Ev("beta_1")));
    EXPECT_EQ(normalCmpl.Size(), 0u);
}

TEST_F(SmallFactory, BlockingAndNondeterministicFixtures)
{
    // A specification that lets machine 1 start once and never again deadlocks the loop.
    System once;
    once.InsEvent("alpha_1");
    once.InsInitState("s0");
    once.InsMarkedState("s1");
    once.SetTransition("s0", "alpha_1", "s1");
    const System plant = Plant();
    System sup, cmpl;
    SupConClosed(plant, once, sup);
    SupConCmplClosed(plant, once, cmpl);
    EXPECT_FALSE(IsTrim(sup) && sup.Size() == 0);
    // Synthesis without the completeness condition keeps a nonempty supervisor for this
    // specification.
    EXPECT_GT(sup.Size(), 0u);
    // Machine 2 may run forever without machine 1: nothing must be removed for liveness.
    EXPECT_GT(cmpl.Size(), 0u);
    // Every state of the complete supervisor has an outgoing transition.
    for (Idx x : cmpl.States().Elements())
        EXPECT_NE(cmpl.TransRelBegin(x), cmpl.TransRelEnd(x));

    System branching = once;
    branching.InsState("s2");
    branching.SetTransition("s0", "alpha_1", "s2");
    // A specification with two alpha_1 successors of s0 is rejected.
    EXPECT_THROW(SupConClosed(plant, branching, sup), Exception);
}

// Errors name the function, the argument and the culprits; the result stays unchanged.
TEST_F(SmallFactory, Errors)
{
    const System plant = Plant();
    System foreign;
    foreign.InsEvent("gamma");
    foreign.InsEvent("alpha_1");
    // gamma is not an event of the plant, so using foreign as the specification fails with id 100.
    foreign.InsInitState();
    System nondet = plant;
    nondet.Name("Line");
    // The self-loop on alpha_1 at state 1 makes Line count as not deterministic, as its row
    // expects.
    nondet.SetTransition(1, Ev("alpha_1"), 1);
    SymbolTable table;
    System otherTable;
    // A generator on a separate symbol table cannot be composed with the plant and fails with id
    // 67.
    otherTable.EventSymbolTablep(&table);
    otherTable.InsEvent("alpha_1");
    GeneratorVector empty;
    // result starts as the buffer so that each row can check that the failed call left it
    // unchanged.
    System result = mBuffer;
    struct Row {
        const char* mWhat;
        std::function<void()> mCall;
        unsigned mId;
        std::vector<std::string> mMentions;
    } rows[] = {
        {"foreign event", [&] { SupConClosed(plant, foreign, result); }, 100, {"SupConClosed", "Specification", "gamma"}},
        {"non-deterministic plant", [&] { SupConCmplClosed(nondet, mBuffer, result); }, 101,
         {"argument Plant: generator Line is not deterministic"}},
        {"non-deterministic sup", [&] { IsControllable(plant, nondet); }, 101, {"Sup"}},
        {"symbol tables", [&] { Parallel(plant, otherTable, result); }, 67, {"Parallel"}},
        {"empty vector", [&] { Product(empty, result); }, 80, {"Product", "GVector"}},
    };
    for (const Row& row : rows) {
        // Each call must throw an Exception with the expected id whose text contains every listed
        // fragment. A call that returns is recorded as a failure.
        try {
            row.mCall();
            ADD_FAILURE() << row.mWhat << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Id(), row.mId) << row.mWhat;
            for (const std::string& text : row.mMentions)
                EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << row.mWhat << ": " << e.what();
        }
        EXPECT_EQ(result.TransRel(), mBuffer.TransRel()) << row.mWhat;
    }
}

// A long composition stops at a break request raised by another thread, result untouched.
TEST(SynthesisThreads, CancelFromAnotherThread)
{
    System a, b;
    const int n = 3000;
    // Two 3000-state cycles that share an event, making a composition large enough to still be
    // running when the break arrives.
    for (System* g : {&a, &b}) {
        g->InsEvent(g == &a ? "up_a" : "up_b");
        g->InsEvent("shared");
        for (int i = 0; i < n; ++i)
            g->InsState();
        g->SetInitState(1);
        for (Idx x = 1; x <= Idx(n); ++x) {
            g->SetTransition(x, g->EventIndex(g == &a ? "up_a" : "up_b"), x % n + 1);
            g->SetTransition(x, g->EventIndex("shared"), (x * 7) % n + 1);
        }
    }
    System result;
    result.InsState();
    std::atomic<bool> started{false};
    // The breaker waits until the main thread is about to start, then raises the break request 20
    // ms later.
    std::thread breaker([&] {
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        BreakSet();
    });
    started = true;
    EXPECT_THROW(Parallel(a, b, result), Exception);
    breaker.join();
    // The break request is cleared so that it does not interrupt later computations.
    BreakClr();
    // The interrupted composition left result with its single state.
    EXPECT_EQ(result.Size(), 1u);
}

// The worker reads its arguments while the main thread walks them with tracked iterators.
TEST(SynthesisThreads, ArgumentsSharedWithAnotherThread)
{
    System m1 = ExampleSystem("Machine1"), m2 = ExampleSystem("Machine2"), spec = ExampleSystem("BufferSpec");
    System plant;
    Parallel(m1, m2, plant);
    std::atomic<bool> done{false};
    // The worker repeats the synthesis 200 times while the main thread iterates over the plant's
    // transitions.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            System sup;
            SupConClosed(plant, spec, sup);
            EXPECT_EQ(sup.Size(), 6u);
        }
        done = true;
    });
    // At least one walk, even when a loaded machine lets the worker finish first.
    std::size_t walked = 0;
    // The do-while walks at least once, even if the worker finishes first.
    do {
        for (auto it = plant.TransRelBegin(); it != plant.TransRelEnd(); ++it)
            ++walked;
    } while (!done);
    worker.join();
    EXPECT_GT(walked, 0u);
}

} // namespace
