/*
 * Checks generators end to end: building and editing through the API, and errors that leave a
 * generator unchanged. It also covers copies that share sets until written, token files, and error
 * messages that name file and line. Randomly built generators and files are compared against a
 * reference writer and a list of planted faults. TempFile hands each test its own directory, and
 * ExpectRoundTrip writes a generator there and reads it back into a fresh one. Systems with event
 * flags, timed generators with guards and invariants, the type registry, generator vectors and
 * private copies are tested too.
 */
#include "coretest.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/gen/timedgenerator.h"
#include "orvane/gen/system.h"
#include "orvane/gen/vectors.h"
#include "orvane/gen/vgenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <type_traits>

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
    // InsInitState returns the new index, which is used to mark idle.
    Idx idle = g.InsInitState("idle");
    g.InsState("busy");
    g.InsState("down");
    g.SetMarkedState(idle);
    // Transitions are set by name, so all states and events must already exist.
    g.SetTransition("idle", "start", "busy");
    g.SetTransition("busy", "done", "idle");
    g.SetTransition("busy", "break", "down");
    g.SetTransition("down", "repair", "idle");
    return g;
}

// A file in the running test's temporary directory (made once per test).
std::string TempFile(const std::string& name)
{
    // The directory is cached in statics and keyed by the current test's info pointer, so
    // TestTempPath is called once per test and every call within a test returns paths in the same
    // directory.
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
    // The file is written and then read into a default-constructed G, which must equal the
    // original and carry its name; on failure both texts are printed.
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
    // Size counts states: idle, busy and down.
    EXPECT_EQ(g.Size(), 3u);
    EXPECT_EQ(g.AlphabetSize(), 4u);
    EXPECT_EQ(g.TransRelSize(), 4u);
    Idx busy = g.StateIndex("busy");
    // TStr renders the transition with state and event names instead of indices.
    EXPECT_EQ(g.TStr(Transition(busy, g.EventIndex("done"), g.StateIndex("idle"))), "busy--(done)->idle");
    // From busy, done leads to idle and break leads to down: two successors and two active events.
    EXPECT_EQ(g.SuccessorStates(busy).Size(), 2u);
    EXPECT_EQ(g.ActiveEventSet(busy).Size(), 2u);
    int leaving = 0;
    // TransRelBegin(busy)..TransRelEnd(busy) ranges over the transitions leaving busy.
    for (auto it = g.TransRelBegin(busy); it != g.TransRelEnd(busy); ++it)
        ++leaving;
    EXPECT_EQ(leaving, 2);
    EXPECT_TRUE(g.ExistsTransition(busy, g.EventIndex("break")));
    EXPECT_TRUE(g.IsDeterministic());
    // Idle is marked and reachable from every state, and the test expects no blocking states.
    EXPECT_TRUE(g.BlockingStates().Empty());

    // Deleting down also drops the break and repair transitions: 4 - 2 = 2 remain.
    g.DelState(g.StateIndex("down"));
    EXPECT_EQ(g.TransRelSize(), 2u);

    EXPECT_FALSE(g.ExistsState("down"));
    EXPECT_TRUE(g.Valid());
    // Deleting the event removes busy--(done)->idle, leaving only idle--(start)->busy.
    g.DelEvent("done");
    EXPECT_EQ(g.TransRelSize(), 1u);
    EXPECT_EQ(g.BlockingStates().Size(), 1u); // busy can no longer return to idle

    std::string summary = g.ToSText();
    // The summary pads its counts to a fixed column, so the search strings include the spaces.
    EXPECT_NE(summary.find("States:        2"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Events:        3"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Transitions:   1"), std::string::npos) << summary;
}

TEST(GeneratorTest, DeletedStateTakesItsFlagsAlong)
{
    Generator g = Machine();
    const Idx idle = g.StateIndex("idle");
    // Start, done and repair all touch idle, so only busy--(break)->down survives, and idle's
    // initial and marked flags go with it.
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
    // A second initial state makes the generator nondeterministic, even though no state has two
    // transitions on one event.
    g.SetInitState("busy");
    EXPECT_FALSE(g.IsDeterministic());
}

TEST(GeneratorTest, ErrorsLeaveTheGeneratorAsItWas)
{
    Generator g = Machine();
    // The copy is the reference for checking that no failed call changed g.
    Generator before = g;
    // The event name is not in the alphabet.
    EXPECT_THROW(g.SetTransition("idle", "nosuchevent", "busy"), Exception);
    // No state has index 99.
    EXPECT_THROW(g.SetTransition(1, g.EventIndex("start"), 99), Exception);
    // Renaming a state to a name another state already has must be refused.
    EXPECT_THROW(g.StateName(2, "idle"), Exception);
    EXPECT_THROW(g.SetInitState(42), Exception);
    // A state name containing a space is refused.
    EXPECT_THROW(g.InsState("two words"), Exception);
    EXPECT_TRUE(g == before);
}

TEST(GeneratorTest, CopiesShareTheirSetsUntilOneChanges)
{
    Generator g = Machine();
    Generator copy(g);
    // The copy constructor shares the element containers, so their addresses match.
    EXPECT_EQ(&copy.TransRel().Elements(), &g.TransRel().Elements());
    EXPECT_EQ(&copy.States().Elements(), &g.States().Elements());
    // Writing to the copy gives it its own relation, and g keeps its four transitions.
    copy.SetTransition("idle", "break", "down");
    EXPECT_EQ(g.TransRelSize(), 4u);
    EXPECT_EQ(copy.TransRelSize(), 5u);
    EXPECT_FALSE(copy == g);

    Generator moved;
    // Move takes over copy's contents, state names included, and leaves copy empty.
    moved.Move(copy);
    EXPECT_EQ(moved.TransRelSize(), 5u);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(moved.StateName(1), "idle");
}

TEST(GeneratorTest, TokenRoundTrips)
{
    // The empty generator must survive a round trip as well.
    ExpectRoundTrip(Machine(), "machine.gen");
    ExpectRoundTrip(Generator(), "empty.gen");

    // Unnamed states, gaps in the indices, a named state after a gap.
    Generator sparse;
    sparse.InsEvent("a");
    // InsState with an index creates that state directly, so 3, 4, 7 and 8 stay unused.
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

    // With reindexing, states are written as 1 to 4 in index order: 2 becomes 1, 5 becomes 2, 6
    // becomes 3 and 9 becomes 4.
    sparse.ReindexOnWrite(true);
    Generator compact;
    compact.FromString(sparse.ToString());
    EXPECT_EQ(compact.MaxStateIndex(), 4u);
    EXPECT_EQ(compact.StateName(2), "five");
    EXPECT_EQ(compact.StateName(4), "nine");
    // The row 2--(a)->5 is read back as 1--(a)->2; the event index stays the same.
    EXPECT_TRUE(compact.ExistsTransition(1, sparse.EventIndex("a"), 2));
    EXPECT_TRUE(compact.ExistsMarkedState(4));

    Generator off = Machine();
    // Without state names in the file, states read back unnamed but keep their indices, so the
    // relations compare equal.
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
    // Reads the whole file into one string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each fragment must appear somewhere: tags, the name and type attributes, and a row written
    // with names.
    for (const char* part : {"<Generator ", "ftype=\"Generator\"", "name=\"machine\"", "<Alphabet>",
                             "<States>", "<TransRel>", "idle start busy", "<InitStates>", "<MarkedStates>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

TEST(GeneratorTest, MalformedFilesThrow)
{
    // In order: a row with the unknown event b, the state x given twice, the unknown initial state
    // y, a file ending after States, and the numbered state 1 given twice.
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
        // Each failed load starts from the machine and must leave a generator that is still valid.
        EXPECT_TRUE(g.Valid()) << text;
    }
}

namespace {

// A timed generator file written by hand: states on line 3, transitions on line 4.
std::string TimedFile(const std::string& states, const std::string& transRel)
{
    return "<Generator>\n<Alphabet> a </Alphabet>\n<States> " + states + " </States>\n<TransRel> " + transRel
           + " </TransRel>\n<InitStates> </InitStates> <MarkedStates> </MarkedStates>\n<Clocks> c1 </Clocks>\n"
           + "</Generator>\n";
}

} // namespace

// Files written by hand read what they say, in whatever order, or are refused with the
// file and line; nothing is dropped or read as something else.
TEST(GeneratorTest, HandWrittenFiles)
{
    // A case with a check must load and pass it; a case without one must be refused with mError in
    // the message and mLine as its line.
    struct Case {
        const char* mWhat;
        std::string mText;
        std::function<void(const TimedGenerator&)> mCheck; // null: refused
        std::string mError = "";
        int mLine = 0;
    };
    // The loop 1--(a)->1 uses the event index that Insert returns for a.
    const Transition loop(1, EventSet().Insert("a"), 1);
    // The flag words are written in decimal.
    const Case cases[] = {
        {"guard after resets", TimedFile("1", "1 a 1 <TimedTrans> <Resets> c1 </Resets> <Guard> c1 GT 2 </Guard> </TimedTrans>"),
         [&](const TimedGenerator& g) {
             EXPECT_EQ(g.Guard(loop).Str(), "c1 > 2");
             EXPECT_EQ(g.Resets(loop).Size(), 1u);
             EXPECT_TRUE(g.Valid());
         }},
        {"flags after guard", TimedFile("1", "1 a 1 <TimedTrans> <Guard> c1 GT 2 </Guard> <Flags> 5 </Flags> </TimedTrans>"),
         [&](const TimedGenerator& g) {
             EXPECT_EQ(g.TransAttribute(loop).Flags(), 5u);
             EXPECT_EQ(g.Guard(loop).Str(), "c1 > 2");
         }},
        {"flags after invariant",
         TimedFile("1 <TimedState> <Invariant> c1 LE 5 </Invariant> <Flags> 536870912 </Flags> </TimedState>", ""),
         [](const TimedGenerator& g) {
             // The flag word written in decimal must read back as BlockingFlag.
             EXPECT_EQ(g.StateAttribute(1).Flags(), AttributeTimedState::BlockingFlag);
             EXPECT_EQ(g.Invariant(1).Str(), "c1 <= 5");
         }},
        {"guard given twice", TimedFile("1", "1 a 1 <TimedTrans> <Guard> c1 GT 2 </Guard> <Guard> c1 LT 9 </Guard> </TimedTrans>"),
         nullptr, "<Guard> given twice in <TimedTrans>", 4},
        {"unknown sub-section", TimedFile("1 <TimedState> <Colour> red </Colour> </TimedState>", ""), nullptr,
         "unexpected <Colour> in <TimedState>", 3},
        {"named state after numbered ones", TimedFile("2 1 x", "x a 2"),
         [](const TimedGenerator& g) {
             // x is listed after 2 and 1 and gets index 3; the row gives its source by name and
             // its target by number.
             EXPECT_EQ(g.Size(), 3u);
             EXPECT_EQ(g.StateIndex("x"), 3u);
             EXPECT_TRUE(g.ExistsTransition(3, g.EventIndex("a"), 2));
         }},
        {"named states keep the index after the previous one", TimedFile("4 x y", ""),
         [](const TimedGenerator& g) {
             EXPECT_EQ(g.StateIndex("x"), 5u);
             EXPECT_EQ(g.StateIndex("y"), 6u);
         }},
        {"state index beyond the range", TimedFile("4294967297", ""), nullptr, "invalid state index 4294967297", 3},
        {"named state's index beyond the range", TimedFile("x <Index> 4294967296 </Index>", ""), nullptr,
         "invalid state index 4294967296", 3},
        {"transition target beyond the range", TimedFile("1 2", "1 a 4294967298"), nullptr,
         "invalid state index 4294967298", 4},
        // The first fault of the file is reported, whatever follows it closely.
        {"unknown target before an unknown event", TimedFile("1", "1 a 1\n1 a zz\n1 b 1"), nullptr,
         "unknown state \"zz\"", 5},
        {"unknown target before the section ends early", TimedFile("1", "1 a zz\n1 a"), nullptr,
         "unknown state \"zz\"", 4},
        {"unknown target in the last row", TimedFile("1", "1 a 1\n1 a 1\n1 a \"z z\""), nullptr,
         "unknown state \"\"z z\"\"", 6},
        {"unknown target with a guard", TimedFile("1", "1 a zz <TimedTrans> <Guard> c1 GT 2 </Guard> </TimedTrans>"),
         nullptr, "unknown state \"zz\"", 4},
        {"unknown source after an unknown target", TimedFile("x", "x a x\nx a zz\nyy a x"), nullptr,
         "unknown state \"zz\"", 5},
    };
    // Numbering gives each case its own file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::string file = TempFile("hand" + std::to_string(++n) + ".gen");
        // The temporary stream writes and closes at the end of this statement, before Read opens
        // the file.
        std::ofstream(file) << c.mText;
        TimedGenerator g;
        try {
            g.Read(file);
        } catch (const Exception& e) {
            // Only cases without a check may be refused.
            EXPECT_FALSE(c.mCheck) << e.Message();
            EXPECT_NE(e.Message().find(c.mError), std::string::npos) << e.Message();
            // The message must carry the file path and line in parentheses.
            EXPECT_NE(e.Message().find("(" + file + ", line " + std::to_string(c.mLine) + ")"), std::string::npos)
                << e.Message();
            continue;
        }
        if (c.mCheck)
            c.mCheck(g);
        else
            ADD_FAILURE() << "read without error";
    }
}

// Files with faults at random places: a load reports the first one in the file with its
// line, whichever way each state is found (names looked up some rows or states after they
// were read, indices at once, names quoted or bare).
TEST(GeneratorTest, RandomFilesFailAtTheirFirstFault)
{
    // A fixed seed makes the files and their faults the same on every run.
    std::mt19937 rng(33);
    auto below = [&](std::size_t n) { return std::size_t(rng() % n); };
    // Event names are similar, so the unknown aqxb differs from axxb and ayxb only in one letter.
    const std::vector<std::string> events = {"a", "axxb", "ayxb", "a_very_long_event_name_x"};
    struct Fault {
        std::size_t line;
        std::string what;
    };
    for (int round = 0; round < 400; ++round) {
        // There are 1 to 60 states. Two in three get the name q<x>, and the rest are written as
        // the numeral of their own index.
        const std::size_t states = 1 + below(60);
        std::vector<std::string> state(states + 1);
        for (std::size_t x = 1; x <= states; ++x)
            state[x] = below(3) ? "q" + std::to_string(x) : std::to_string(x);
        std::vector<std::string> lines = {"<Generator>", "<Alphabet>"};
        for (const std::string& ev : events)
            lines.push_back(ev);
        lines.push_back("</Alphabet>");
        lines.push_back("<States>");
        std::vector<Fault> faults;
        auto fault = [&](const std::string& what) {
            // lines.size() + 1 is the one-based line that the next pushed line will occupy.
            faults.push_back({lines.size() + 1, what});
        };
        // No more faults are planted once two are recorded; a second fault only checks that the
        // first one is the one reported.
        auto hit = [&] { return faults.size() < 2 && below(30) == 0; };
        auto shown = [&](const std::string& name) {
            // One in four q-names is written quoted; numerals are always written bare.
            return name[0] == 'q' && below(4) == 0 ? "\"" + name + "\"" : name;
        };
        for (std::size_t x = 1; x <= states; ++x) {
            std::string token = state[x];
            if (x > 1 && hit()) {
                // Repeats one of the earlier states.
                token = state[1 + below(x - 1)];
                fault("state \"" + token + "\" given twice");
            } else if (hit()) {
                // The symbol table refuses it, and names no line.
                faults.push_back({0, "invalid symbol \"q x\""});
                lines.push_back("\"q x\"");
                // The state itself is left out, but this fault comes first, so later references to
                // the state don't change what is reported.
                continue;
            }
            lines.push_back(shown(token));
        }
        lines.push_back("</States>");
        lines.push_back("<TransRel>");
        std::vector<std::size_t> sources;
        // Up to 149 rows, sorted by source so the relation is listed in source order.
        for (std::size_t n = below(150); n > 0; --n)
            sources.push_back(1 + below(states));
        std::sort(sources.begin(), sources.end());
        // Rows are collected as text, so duplicate rows count once, as they do in the relation.
        std::set<std::string> rows;
        for (std::size_t x1 : sources) {
            std::string source = state[x1], ev = events[below(events.size())], target = state[1 + below(states)];
            if (hit()) {
                switch (below(5)) {
                case 0: source = "yy"; fault("unknown state \"yy\""); break;
                case 1: ev = below(2) ? "nope" : "aqxb"; fault("unknown event \"" + ev + "\""); break;
                case 2: target = "zz"; fault("unknown state \"zz\""); break;
                // A numeral just past the last state names no state and is reported as unknown.
                case 3: target = std::to_string(states + 1 + below(5)); fault("unknown state \"" + target + "\""); break;
                // Index 0 is refused as invalid, not as unknown.
                default: target = "0"; fault("invalid state index 0");
                }
            }
            rows.insert(source + " " + ev + " " + target);
            lines.push_back(shown(source) + " " + ev + " " + shown(target));
        }
        lines.push_back("</TransRel>");
        lines.push_back("<InitStates> " + state[1] + " </InitStates>");
        lines.push_back("<MarkedStates>");
        // Marks every first, second or third state, chosen at random.
        for (std::size_t x = 1; x <= states; x += 1 + below(3)) {
            std::string token = state[x];
            if (hit()) {
                token = "ww";
                fault("unknown state \"ww\"");
            }
            lines.push_back(shown(token));
        }
        lines.push_back("</MarkedStates>");
        lines.push_back("</Generator>");
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        Generator g;
        try {
            g.FromString(text);
        } catch (const Exception& e) {
            ASSERT_FALSE(faults.empty()) << e.Message() << "\n" << text;
            // A fault without a line (the symbol table one) is matched without the line suffix.
            const std::string line = faults[0].line ? " (string, line " + std::to_string(faults[0].line) + ")" : "";
            EXPECT_NE(e.Message().find(faults[0].what + line), std::string::npos)
                << e.Message() << "\nexpected " << faults[0].what << " in line " << faults[0].line << "\n" << text;
            continue;
        }
        // A clean load is only allowed when no fault was planted.
        EXPECT_TRUE(faults.empty()) << text;
        EXPECT_EQ(g.Size(), states);
        // The count of distinct row texts must match the relation size, since every state has its
        // own name.
        EXPECT_EQ(g.TransRelSize(), rows.size());
    }
}

TEST(GeneratorTest, SystemsCarryEventFlags)
{
    System s;
    // Assigning from a vGenerator copies states, events and transitions; the events start
    // uncontrollable and observable.
    s.Assign(static_cast<const vGenerator&>(Machine()));
    EXPECT_FALSE(s.Controllable("start"));
    EXPECT_TRUE(s.Observable(s.EventIndex("start")));
    s.SetControllable("start");
    s.SetControllable("repair");
    s.ClrObservable(s.EventIndex("break"));
    s.SetForcible(s.EventIndex("done"));
    EXPECT_EQ(s.ControllableEvents().Size(), 2u);
    // Clearing the flag on break leaves three of the four events observable.
    EXPECT_EQ(s.ObservableEvents().Size(), 3u);
    EXPECT_EQ(s.ForcibleEvents().Size(), 1u);
    EXPECT_TRUE(s.Valid());
    // The round trip must keep the flags, which == compares.
    ExpectRoundTrip(s, "plant.gen");

    // The same file read as a plain generator passes over the flags.
    Generator plain;
    // The plain generator reads the same file and must still get all four transitions and the
    // alphabet.
    plain.Read(TempFile("plant.gen"));
    EXPECT_EQ(plain.TransRelSize(), 4u);
    EXPECT_TRUE(plain.Alphabet() == s.Alphabet());

    // Flags take part in comparison, and copies are independent.
    System other(s);
    // Clearing the flag on the copy must not reach s.
    other.ClrControllable(other.EventIndex("start"));
    EXPECT_FALSE(other == s);
    EXPECT_TRUE(s.Controllable("start"));
}

TEST(GeneratorTest, TypesAreRegistered)
{
    // NewOrvaneObject builds an object from its registered type name.
    std::unique_ptr<Type> system(NewOrvaneObject("System"));
    ASSERT_NE(dynamic_cast<System*>(system.get()), nullptr);
    std::unique_ptr<Type> generator(NewOrvaneObject("Generator"));
    ASSERT_NE(dynamic_cast<vGenerator*>(generator.get()), nullptr);
    // The object created as Generator is a vGenerator but not a System.
    EXPECT_EQ(dynamic_cast<System*>(generator.get()), nullptr);
    EXPECT_EQ(OrvaneTypeName(System()), "System");
    EXPECT_EQ(OrvaneTypeName(Generator()), "Generator");
    // Copy keeps the dynamic type.
    std::unique_ptr<Type> copy(System().Copy());
    EXPECT_NE(dynamic_cast<System*>(copy.get()), nullptr);

    // Once the registry file is loaded, each type has a definition in the CoreOrvane section with
    // documentation and a prototype.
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
    // The vector holds generators, so pushing an EventSet throws.
    EXPECT_THROW(vector->PushBack(orvane::EventSet()), orvane::Exception);
    orvane::GeneratorVector back;
    // The vector reads back from its own text with its one generator and the state name.
    back.FromString(vector->ToString());
    ASSERT_EQ(back.Size(), 1u);
    EXPECT_TRUE(back.At(0).ExistsState("s1"));
    std::unique_ptr<orvane::Type> alphabets(orvane::NewOrvaneObject("EventSetVector"));
    EXPECT_TRUE(dynamic_cast<orvane::EventSetVector*>(alphabets.get()));
}

namespace {

// A random generator: states with gaps in their indices, named or not (some names read
// as numbers and are written quoted), transitions, initial and marked states; a system
// also flags some events.
template <class G>
G RandomGenerator(std::mt19937& rng)
{
    // Draws uniformly from 0 to n - 1; n must be positive.
    auto below = [&](Idx n) { return std::uniform_int_distribution<Idx>(0, n - 1)(rng); };
    G g;
    // Names are on in two of three generators, and reindexing in one of four.
    g.StateNamesEnabled(below(3) != 0);
    g.ReindexOnWrite(below(4) == 0);
    const Idx events = 1 + below(5);
    for (Idx e = 0; e < events; ++e)
        g.InsEvent("e" + std::to_string(below(8)));
    std::vector<Idx> states;
    Idx x = 0;
    for (Idx n = below(40); n > 0; --n) {
        // Indices rise by 1, or in one step of four by up to 999 more, which leaves gaps.
        x += 1 + (below(4) == 0 ? below(1000) : 0);
        g.InsState(x);
        if (g.StateNamesEnabled() && below(3) != 0)
            g.StateName(x, below(4) == 0 ? std::to_string(x * 7) : "q" + std::to_string(below(100000)) + "_" + std::to_string(x));
        states.push_back(x);
    }
    std::vector<Idx> alphabet(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end());
    // Transitions are drawn only when there are states; the alphabet always has at least one
    // event.
    for (Idx n = states.empty() ? 0 : below(120); n > 0; --n)
        g.SetTransition(states[below(Idx(states.size()))], alphabet[below(Idx(alphabet.size()))],
                        states[below(Idx(states.size()))]);
    for (Idx s : states) {
        if (below(5) == 0)
            g.SetInitState(s);
        if (below(3) == 0)
            g.SetMarkedState(s);
    }
    // Only systems get controllable events, and only timed generators get the clock and
    // constraints below.
    if constexpr (std::is_same_v<G, System>) {
        for (Idx ev : alphabet)
            if (below(2) == 0)
                g.SetControllable(ev);
    }
    if constexpr (std::is_same_v<G, TimedGenerator>) {
        // Attributes on states and transitions between plain ones.
        g.InsClock("c");
        TimeConstraint constraint;
        constraint.Insert("c", ElemConstraint::LessEqual, 5);
        for (Idx s : states)
            if (below(4) == 0)
                g.Invariant(s, constraint);
        // The rows are copied into a vector first, and guards are then set on every fourth one on
        // average.
        std::vector<Transition> transitions(g.TransRel().Elements().begin(), g.TransRel().Elements().end());
        for (const Transition& t : transitions)
            if (below(4) == 0)
                g.Guard(t, constraint);
    }
    return g;
}

void WriteReferenceAttribute(TokenWriter& tw, const AttributeVoid& attr)
{
    // Attributes at their default write nothing.
    if (!attr.IsDefault())
        attr.Write(tw);
}

// The sections of a generator token by token through its public interface: the plain
// reference for the writer, which makes each state's text once and copies it.
std::string ReferenceSections(const vGenerator& g)
{
    TokenWriter tw(TokenWriter::String);
    tw.WriteBegin("Generator");
    tw.WriteBegin("Alphabet");
    for (Idx ev : g.Alphabet().Elements()) {
        tw.WriteString(g.EventName(ev));
        WriteReferenceAttribute(tw, g.EventAttribute(ev));
    }
    tw.WriteEnd("Alphabet");
    std::map<Idx, Idx> written;
    for (Idx x : g.States().Elements())
        written[x] = g.ReindexOnWrite() ? Idx(written.size()) + 1 : x;
    auto name = [&](Idx x) { return g.StateNamesEnabled() ? g.StateName(x) : std::string(); };
    auto state = [&](Idx x) {
        // A state without a name, or any state when names are off, is written as its written
        // index.
        if (name(x).empty())
            tw.WriteInteger(written.at(x));
        else
            tw.WriteString(name(x));
    };
    tw.WriteBegin("States");
    Idx previous = 0;
    for (Idx x : g.States().Elements()) {
        state(x);
        // A named state gets an Index subsection only when its index doesn't follow the previous
        // one. For states 1 and 2 (named) none is written; for 5 (named) after 2, <Index> 5 is
        // written.
        if (!name(x).empty() && written[x] != previous + 1) {
            tw.WriteBegin("Index");
            tw.WriteInteger(written[x]);
            tw.WriteEnd("Index");
        }
        WriteReferenceAttribute(tw, g.StateAttribute(x));
        previous = written[x];
    }
    tw.WriteEnd("States");
    tw.WriteBegin("TransRel");
    for (const Transition& t : g.TransRel().Elements()) {
        state(t.X1);
        tw.WriteString(g.EventName(t.Ev));
        state(t.X2);
        WriteReferenceAttribute(tw, g.TransAttribute(t));
        // Each row ends with a line break.
        tw.WriteString("\n");
    }
    tw.WriteEnd("TransRel");
    // Initial and marked states are written the same way, by one loop.
    for (const auto& [label, states] : {std::pair{"InitStates", &g.InitStates()}, {"MarkedStates", &g.MarkedStates()}}) {
        tw.WriteBegin(label);
        for (Idx x : states->Elements())
            state(x);
        tw.WriteEnd(label);
    }
    WriteReferenceAttribute(tw, g.GlobalAttribute());
    tw.WriteEnd("Generator");
    tw.Close();
    return tw.Str();
}

// A text without its first and last line: the generator's own begin and end markers.
std::string Inner(const std::string& text)
{
    const std::size_t first = text.find('\n') + 1;
    // Searching back from size() - 2 skips the final newline and finds the one before the last
    // line; the text must end in a newline.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    return text.substr(first, last - first);
}

template <class G>
void ExpectRandomRoundTrips(unsigned seed)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        G g = RandomGenerator<G>(rng);
        const std::string text = g.ToString();
        // Only the inner sections are compared, since the reference writes no attributes on the
        // begin line.
        EXPECT_EQ(Inner(text), Inner(ReferenceSections(g)));
        G back;
        back.FromString(text);
        // These settings are not in the file, so they are copied over for the rewrite to match.
        back.StateNamesEnabled(g.StateNamesEnabled());
        back.ReindexOnWrite(g.ReindexOnWrite());
        EXPECT_EQ(back.ToString(), text);
        // With reindexing the indices change, so equality is checked only without it.
        if (!g.ReindexOnWrite()) {
            EXPECT_TRUE(back == g) << text;
        }
    }
}

} // namespace

TEST(GeneratorTest, RandomGeneratorsReadBackAsWritten)
{
    ExpectRandomRoundTrips<Generator>(26);
}

TEST(GeneratorTest, RandomSystemsReadBackAsWritten)
{
    ExpectRandomRoundTrips<System>(62);
    // Timed generators share this test, with their own seed.
    ExpectRandomRoundTrips<TimedGenerator>(91);
}

// Sections far longer than the runs in which a load hands elements to its sets, with
// attributes between them and states whose written order is not their index order.
TEST(GeneratorTest, LongSectionsReadBackAsWritten)
{
    std::mt19937 rng(5);
    TimedGenerator g;
    g.InsClock("c");
    const Idx a = g.InsEvent("a"), b = g.InsEvent("b");
    TimeConstraint constraint;
    constraint.Insert("c", ElemConstraint::LessEqual, 5);
    for (Idx x = 1; x <= 3000; ++x) {
        // Every fifth state gets index 3000 + x, so it sorts after all the others in index order.
        g.InsState(x % 5 == 0 ? 3000 + x : x);
        // Two states in three are named.
        if (x % 3 != 0)
            g.StateName(x % 5 == 0 ? 3000 + x : x, "q" + std::to_string(x));
    }
    std::vector<Idx> states(g.States().Elements().begin(), g.States().Elements().end());
    for (int k = 0; k < 8000; ++k) {
        // 8000 draws over two events; repeated rows collapse in the set.
        const Transition t(states[rng() % states.size()], rng() % 2 ? a : b, states[rng() % states.size()]);
        g.SetTransition(t);
        // About one row in 50 gets a guard.
        if (rng() % 50 == 0)
            g.Guard(t, constraint);
    }
    for (Idx x : states) {
        if (rng() % 40 == 0)
            g.Invariant(x, constraint);
        if (rng() % 2)
            g.SetMarkedState(x);
    }
    g.SetInitState(states[0]);
    TimedGenerator back;
    back.FromString(g.ToString());
    EXPECT_TRUE(back == g);
    // Reading and writing again must reproduce the same text.
    EXPECT_EQ(back.ToString(), g.ToString());
}

// A file written by hand lists its states, rows and marked states in any order: a load
// that expects them in index order must still find each state by its name.
TEST(GeneratorTest, NamedStatesInAnyOrderReadBack)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        Generator g;
        const Idx a = g.InsEvent("a"), b = g.InsEvent("b");
        std::vector<Idx> states;
        for (Idx x = 1; x <= 60; ++x) {
            // One state in four gets an index above 10000, leaving a gap.
            const Idx index = rng() % 4 == 0 ? x + 10000 : x;
            g.InsState(index);
            // The index suffix keeps every name distinct.
            g.StateName(index, "s" + std::to_string(rng() % 2 ? x : 61 - x) + "_" + std::to_string(index));
            states.push_back(index);
        }
        for (int k = 0; k < 150; ++k)
            g.SetTransition(states[rng() % states.size()], rng() % 2 ? a : b, states[rng() % states.size()]);
        for (Idx x : states)
            if (rng() % 3 == 0)
                g.SetMarkedState(x);
        g.SetInitState(states[rng() % states.size()]);
        std::vector<Transition> rows(g.TransRel().Elements().begin(), g.TransRel().Elements().end());
        std::vector<Idx> marked(g.MarkedStates().Elements().begin(), g.MarkedStates().Elements().end());
        // States and marked states are written in shuffled order.
        for (auto* order : {&states, &marked})
            std::shuffle(order->begin(), order->end(), rng);
        // Sorted runs with a shuffled part, so that the guesses hit as well as miss.
        std::shuffle(rows.begin(), rows.begin() + long(rows.size() / 2), rng);

        TokenWriter tw(TokenWriter::String);
        tw.WriteBegin("Generator");
        tw.WriteBegin("Alphabet");
        tw.WriteString("a");
        tw.WriteString("b");
        tw.WriteEnd("Alphabet");
        tw.WriteBegin("States");
        // Every state is written by name with an explicit Index, so the index doesn't depend on
        // its place in the list.
        for (Idx x : states) {
            tw.WriteString(g.StateName(x));
            tw.WriteBegin("Index");
            tw.WriteInteger(x);
            tw.WriteEnd("Index");
        }
        tw.WriteEnd("States");
        tw.WriteBegin("TransRel");
        for (const Transition& t : rows) {
            tw.WriteString(g.StateName(t.X1));
            tw.WriteString(g.EventName(t.Ev));
            tw.WriteString(g.StateName(t.X2));
        }
        tw.WriteEnd("TransRel");
        tw.WriteBegin("InitStates");
        // The generator has exactly one initial state.
        tw.WriteString(g.StateName(g.InitState()));
        tw.WriteEnd("InitStates");
        tw.WriteBegin("MarkedStates");
        for (Idx x : marked)
            tw.WriteString(g.StateName(x));
        tw.WriteEnd("MarkedStates");
        tw.WriteEnd("Generator");
        tw.Close();
        Generator back;
        back.FromString(tw.Str());
        EXPECT_TRUE(back == g) << tw.Str();
    }
}

// State and event names of every length, from one byte to well beyond what a load keeps
// beside an index, alike but for one byte at either end: each row finds its own states and
// events, and a long name given twice or unknown is refused with its line.
TEST(GeneratorTest, NamesOfEveryLengthFindTheirOwnStates)
{
    std::set<std::string> alike;
    for (std::size_t n = 1; n <= 40; ++n)
        for (char c : {'a', 'b'}) {
            // For n from 1 to 40, each name is x repeated n - 1 times with a or b at one end; for
            // n = 1 the set drops the repeats.
            alike.insert(std::string(n - 1, 'x') + c);
            alike.insert(c + std::string(n - 1, 'x'));
        }
    const std::vector<std::string> names(alike.begin(), alike.end());
    Generator g;
    std::vector<Idx> events;
    // Every seventh name, with the prefix e, becomes an event.
    for (std::size_t k = 0; k < names.size(); k += 7)
        events.push_back(g.InsEvent("e" + names[k]));
    for (const std::string& name : names)
        g.InsState(name);
    const Idx states = Idx(names.size());
    for (Idx x = 1; x <= states; ++x)
        g.SetTransition(x, events[x % events.size()], 1 + (x * 7) % states);
    g.SetInitState(1);
    Generator back;
    back.FromString(g.ToString());
    EXPECT_TRUE(back == g);
    EXPECT_EQ(back.ToString(), g.ToString());

    const std::string longName(30, 'q');
    const std::string head = "<Generator>\n<Alphabet> a </Alphabet>\n<States>\n" + longName + "\n";
    const struct {
        std::string text;
        std::string error;
    } faults[] = {
        {head + longName.substr(1) + "r\n" + longName + "\n</States>\n</Generator>\n",
         "state \"" + longName + "\" given twice (string, line 6)"},
        {head + "</States>\n<TransRel>\n" + longName + " a " + longName.substr(1) + "r\n</TransRel>\n</Generator>\n",
         "unknown state \"" + longName.substr(1) + "r\" (string, line 7)"},
    };
    for (const auto& fault : faults) {
        Generator bad;
        try {
            bad.FromString(fault.text);
            ADD_FAILURE() << "read without error:\n" << fault.text;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(fault.error), std::string::npos) << e.Message();
        }
    }
}

// A private copy shares no set with the original: it may go to another thread.
TEST(Generator, PrivateCopySharesNoSet)
{
    System g;
    g.InsState("x");
    g.InsEvent("a");
    g.SetTransition("x", "a", "x");
    g.SetInitState("x");
    g.SetMarkedState("x");
    // Copy shares its sets with g, so they are not detached.
    std::unique_ptr<vGenerator> shared(static_cast<vGenerator*>(g.Copy()));
    EXPECT_FALSE(shared->States().Detached());
    // PrivateCopy keeps the dynamic type System; every one of its sets is detached and the
    // contents stay equal.
    std::unique_ptr<vGenerator> copy(static_cast<vGenerator*>(g.PrivateCopy()));
    ASSERT_TRUE(dynamic_cast<System*>(copy.get()));
    EXPECT_TRUE(copy->Alphabet().Detached());
    EXPECT_TRUE(copy->States().Detached());
    EXPECT_TRUE(copy->TransRel().Detached());
    EXPECT_TRUE(copy->InitStates().Detached());
    EXPECT_TRUE(copy->MarkedStates().Detached());
    EXPECT_TRUE(copy->Equal(g));
}
