#include "coretest.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/gen/system.h"
#include "orvane/gen/vectors.h"
#include "orvane/gen/vgenerator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace orvane;

namespace {

// A machine: idle -start-> busy -done-> idle, busy -break-> down -repair-> idle; idle is
// initial and marked.
Generator Machine()
{
    Generator g;
    g.Name("machine");
    g.InsEvent("start");
    g.InsEvent("done");
    g.InsEvent("break");
    g.InsEvent("repair");
    Idx idle = g.InsInitState("idle");
    g.InsState("busy");
    g.InsState("down");
    g.SetMarkedState(idle);
    g.SetTransition("idle", "start", "busy");
    g.SetTransition("busy", "done", "idle");
    g.SetTransition("busy", "break", "down");
    g.SetTransition("down", "repair", "idle");
    return g;
}

// A file in the running test's temporary directory (made once per test).
std::string TempFile(const std::string& name)
{
    static std::string dir;
    static const void* test = nullptr;
    const void* current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test != current) {
        dir = TestTempPath();
        test = current;
    }
    return dir + "/" + name;
}

template <class G>
void ExpectRoundTrip(const G& g, const std::string& file)
{
    g.Write(TempFile(file));
    G back;
    back.Read(TempFile(file));
    EXPECT_TRUE(back == g) << g.ToString() << "\nread back as\n" << back.ToString();
    EXPECT_EQ(back.Name(), g.Name());
}

} // namespace

TEST(GeneratorTest, BuiltThroughTheApi)
{
    Generator g = Machine();
    EXPECT_TRUE(g.Valid());
    EXPECT_EQ(g.Size(), 3u);
    EXPECT_EQ(g.AlphabetSize(), 4u);
    EXPECT_EQ(g.TransRelSize(), 4u);
    Idx busy = g.StateIndex("busy");
    EXPECT_EQ(g.TStr(Transition(busy, g.EventIndex("done"), g.StateIndex("idle"))), "busy--(done)->idle");
    EXPECT_EQ(g.SuccessorStates(busy).Size(), 2u);
    EXPECT_EQ(g.ActiveEventSet(busy).Size(), 2u);
    int leaving = 0;
    for (auto it = g.TransRelBegin(busy); it != g.TransRelEnd(busy); ++it)
        ++leaving;
    EXPECT_EQ(leaving, 2);
    EXPECT_TRUE(g.ExistsTransition(busy, g.EventIndex("break")));
    EXPECT_TRUE(g.IsDeterministic());
    EXPECT_TRUE(g.BlockingStates().Empty());

    g.DelState(g.StateIndex("down"));
    EXPECT_EQ(g.TransRelSize(), 2u);

    EXPECT_FALSE(g.ExistsState("down"));
    EXPECT_TRUE(g.Valid());
    g.DelEvent("done");
    EXPECT_EQ(g.TransRelSize(), 1u);
    EXPECT_EQ(g.BlockingStates().Size(), 1u); // busy can no longer return to idle

    std::string summary = g.ToSText();
    EXPECT_NE(summary.find("States:        2"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Events:        3"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Transitions:   1"), std::string::npos) << summary;
}

TEST(GeneratorTest, DeletedStateTakesItsFlagsAlong)
{
    Generator g = Machine();
    const Idx idle = g.StateIndex("idle");
    g.DelState(idle);
    EXPECT_FALSE(g.ExistsMarkedState(idle));
    EXPECT_FALSE(g.ExistsInitState(idle));
    EXPECT_TRUE(g.Valid());
    EXPECT_EQ(g.TransRelSize(), 1u);
}

TEST(GeneratorTest, TwoInitialStatesAreNotDeterministic)
{
    Generator g = Machine();
    ASSERT_TRUE(g.IsDeterministic());
    g.SetInitState("busy");
    EXPECT_FALSE(g.IsDeterministic());
}

TEST(GeneratorTest, ErrorsLeaveTheGeneratorAsItWas)
{
    Generator g = Machine();
    Generator before = g;
    EXPECT_THROW(g.SetTransition("idle", "nosuchevent", "busy"), Exception);
    EXPECT_THROW(g.SetTransition(1, g.EventIndex("start"), 99), Exception);
    EXPECT_THROW(g.StateName(2, "idle"), Exception);
    EXPECT_THROW(g.SetInitState(42), Exception);
    EXPECT_THROW(g.InsState("two words"), Exception);
    EXPECT_TRUE(g == before);
}

TEST(GeneratorTest, CopiesShareTheirSetsUntilOneChanges)
{
    Generator g = Machine();
    Generator copy(g);
    EXPECT_EQ(&copy.TransRel().Elements(), &g.TransRel().Elements());
    EXPECT_EQ(&copy.States().Elements(), &g.States().Elements());
    copy.SetTransition("idle", "break", "down");
    EXPECT_EQ(g.TransRelSize(), 4u);
    EXPECT_EQ(copy.TransRelSize(), 5u);
    EXPECT_FALSE(copy == g);

    Generator moved;
    moved.Move(copy);
    EXPECT_EQ(moved.TransRelSize(), 5u);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(moved.StateName(1), "idle");
}

TEST(GeneratorTest, TokenRoundTrips)
{
    ExpectRoundTrip(Machine(), "machine.gen");
    ExpectRoundTrip(Generator(), "empty.gen");

    // Unnamed states, gaps in the indices, a named state after a gap.
    Generator sparse;
    sparse.InsEvent("a");
    sparse.InsState(2);
    sparse.InsState(5);
    sparse.InsState(6);
    sparse.StateName(5, "five");
    sparse.InsState(9);
    sparse.StateName(9, "nine");
    sparse.SetInitState(2);
    sparse.SetMarkedState(9);
    sparse.SetTransition(2, sparse.EventIndex("a"), 5);
    sparse.SetTransition(5, sparse.EventIndex("a"), 9);
    ExpectRoundTrip(sparse, "sparse.gen");

    sparse.ReindexOnWrite(true);
    Generator compact;
    compact.FromString(sparse.ToString());
    EXPECT_EQ(compact.MaxStateIndex(), 4u);
    EXPECT_EQ(compact.StateName(2), "five");
    EXPECT_EQ(compact.StateName(4), "nine");
    EXPECT_TRUE(compact.ExistsTransition(1, sparse.EventIndex("a"), 2));
    EXPECT_TRUE(compact.ExistsMarkedState(4));

    Generator off = Machine();
    off.StateNamesEnabled(false);
    off.Write(TempFile("off.gen"));
    Generator back;
    back.Read(TempFile("off.gen"));
    EXPECT_EQ(back.Size(), 3u);
    EXPECT_EQ(back.StateName(1), "");
    EXPECT_TRUE(back.TransRel() == off.TransRel());
}

TEST(GeneratorTest, FileFormat)
{
    Generator g = Machine();
    g.Write(TempFile("format.gen"));
    std::ifstream in(TempFile("format.gen"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* part : {"<Generator ", "ftype=\"Generator\"", "name=\"machine\"", "<Alphabet>",
                             "<States>", "<TransRel>", "idle start busy", "<InitStates>", "<MarkedStates>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

TEST(GeneratorTest, MalformedFilesThrow)
{
    const char* broken[] = {
        "<Generator> <Alphabet> a </Alphabet> <States> x </States> <TransRel> x b x </TransRel> "
        "<InitStates> </InitStates> <MarkedStates> </MarkedStates> </Generator>",
        "<Generator> <Alphabet> a </Alphabet> <States> x x </States> <TransRel> </TransRel> "
        "<InitStates> </InitStates> <MarkedStates> </MarkedStates> </Generator>",
        "<Generator> <Alphabet> a </Alphabet> <States> x </States> <TransRel> </TransRel> "
        "<InitStates> y </InitStates> <MarkedStates> </MarkedStates> </Generator>",
        "<Generator> <Alphabet> a </Alphabet> <States> x </States>",
        "<Generator> <Alphabet> a </Alphabet> <States> 1 1 </States> <TransRel> </TransRel> "
        "<InitStates> </InitStates> <MarkedStates> </MarkedStates> </Generator>",
    };
    for (const char* text : broken) {
        Generator g = Machine();
        EXPECT_THROW(g.FromString(text), Exception) << text;
        EXPECT_TRUE(g.Valid()) << text;
    }
}

TEST(GeneratorTest, SystemsCarryEventFlags)
{
    System s;
    s.Assign(static_cast<const vGenerator&>(Machine()));
    EXPECT_FALSE(s.Controllable("start"));
    EXPECT_TRUE(s.Observable(s.EventIndex("start")));
    s.SetControllable("start");
    s.SetControllable("repair");
    s.ClrObservable(s.EventIndex("break"));
    s.SetForcible(s.EventIndex("done"));
    EXPECT_EQ(s.ControllableEvents().Size(), 2u);
    EXPECT_EQ(s.ObservableEvents().Size(), 3u);
    EXPECT_EQ(s.ForcibleEvents().Size(), 1u);
    EXPECT_TRUE(s.Valid());
    ExpectRoundTrip(s, "plant.gen");

    // The same file read as a plain generator passes over the flags.
    Generator plain;
    plain.Read(TempFile("plant.gen"));
    EXPECT_EQ(plain.TransRelSize(), 4u);
    EXPECT_TRUE(plain.Alphabet() == s.Alphabet());

    // Flags take part in comparison, and copies are independent.
    System other(s);
    other.ClrControllable(other.EventIndex("start"));
    EXPECT_FALSE(other == s);
    EXPECT_TRUE(s.Controllable("start"));
}

TEST(GeneratorTest, TypesAreRegistered)
{
    std::unique_ptr<Type> system(NewOrvaneObject("System"));
    ASSERT_NE(dynamic_cast<System*>(system.get()), nullptr);
    std::unique_ptr<Type> generator(NewOrvaneObject("Generator"));
    ASSERT_NE(dynamic_cast<vGenerator*>(generator.get()), nullptr);
    EXPECT_EQ(dynamic_cast<System*>(generator.get()), nullptr);
    EXPECT_EQ(OrvaneTypeName(System()), "System");
    EXPECT_EQ(OrvaneTypeName(Generator()), "Generator");
    std::unique_ptr<Type> copy(System().Copy());
    EXPECT_NE(dynamic_cast<System*>(copy.get()), nullptr);

    LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
    for (const char* name : {"Generator", "System"}) {
        const TypeDefinition* definition = TypeRegistry::G()->Definitionp(name);
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->Section(), "CoreOrvane");
        EXPECT_FALSE(definition->TextDoc().empty()) << name;
        EXPECT_NE(definition->Prototype(), nullptr) << name;
    }
}

TEST(GeneratorVector, RegisteredAndRoundTrips)
{
    std::unique_ptr<orvane::Type> obj(orvane::NewOrvaneObject("GeneratorVector"));
    auto* vector = dynamic_cast<orvane::GeneratorVector*>(obj.get());
    ASSERT_TRUE(vector);
    orvane::Generator g;
    g.InsState("s1");
    vector->PushBack(g);
    EXPECT_THROW(vector->PushBack(orvane::EventSet()), orvane::Exception);
    orvane::GeneratorVector back;
    back.FromString(vector->ToString());
    ASSERT_EQ(back.Size(), 1u);
    EXPECT_TRUE(back.At(0).ExistsState("s1"));
    std::unique_ptr<orvane::Type> alphabets(orvane::NewOrvaneObject("EventSetVector"));
    EXPECT_TRUE(dynamic_cast<orvane::EventSetVector*>(alphabets.get()));
}
