/*
 * Tests TimedGenerator on the automaton of TimedFixture: its default and converted forms, the
 * exceptions raised by wrongly typed or unknown attribute access, copies that share data and
 * assignments, the consistency checks of Valid and ActiveClocks, the blocking flags set by
 * UpdateAttributes, a refused core rebuild, a round trip through a token file, and a generator
 * with a clock table of its own. ErrorId runs a call and returns the id of the library Exception
 * it throws, optionally with the thrower's name and message, so the tests compare error kinds and
 * texts without try blocks of their own.
 */
#include "coretest.h"
#include "timedfixture.h"

#include "orvane/gen/timedgenerator.h"
#include "orvane/sets/nameset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvane;

namespace {

// Builds the fixture's automaton into its own generator on construction, so each test and each
// validity case starts from a fresh, valid generator.
struct Fixture : TimedFixture {
    TimedGenerator g;

    Fixture() { Build(g); }
};

// Returns 0 if f throws nothing; exceptions of other types pass on to the test.
unsigned ErrorId(const std::function<void()>& f, std::string* whoami = nullptr, std::string* message = nullptr)
{
    try {
        f();
    } catch (const Exception& e) {
        if (whoami)
            *whoami = e.Whoami();
        if (message)
            *message = e.Message();
        return e.Id();
    }
    return 0;
}

} // namespace

TEST(TimedGeneratorTest, DefaultAndConvertedGenerators)
{
    TimedGenerator empty;
    EXPECT_TRUE(empty.Valid());
    EXPECT_EQ(empty.Clocks().Name(), "Clocks");
    EXPECT_TRUE(empty.Clocks().Empty());
    // A default generator uses ClockSet's static symbol table for its clocks.
    EXPECT_EQ(empty.ClockSymbolTablep(), ClockSet::StaticSymbolTablep());

    vGenerator plain;
    Idx a = plain.InsEvent("a");
    Idx x = plain.InsInitState("x");
    plain.SetTransition(x, a, x);
    // The conversion keeps the transition and gives the generator, its states and its transitions
    // the timed attributes with the names checked below.
    TimedGenerator timed(plain);
    EXPECT_TRUE(timed.Valid());
    EXPECT_EQ(timed.TransRelSize(), 1u);
    EXPECT_EQ(timed.EventAttribute(a).Flags(), 0x0au);
    EXPECT_EQ(timed.Invariant(x).Name(), "Invariant");
    EXPECT_TRUE(timed.Invariant(x).Empty());
    EXPECT_EQ(timed.Guard(Transition(x, a, x)).Name(), "Guard");
    EXPECT_EQ(timed.Resets(Transition(x, a, x)).Name(), "Resets");
    EXPECT_EQ(timed.Clocks().Name(), "Clocks");
    // Lookup by event name and by index must reach the same attribute object.
    EXPECT_EQ(&timed.EventAttribute("a"), &timed.EventAttribute(a));
}

TEST(TimedGeneratorTest, AttributesAreTyped)
{
    Fixture f;
    // Kept so the test can show afterwards that the refused calls left the generator unchanged.
    TimedGenerator before(f.g);
    std::string whoami, message;
    AttributeTimedState state;
    // A state attribute for an event is refused with IdWrongType; the message begins with a fixed
    // phrase and ends with the generator's name.
    EXPECT_EQ(ErrorId([&] { f.g.EventAttribute(f.a, state); }, &whoami, &message), IdWrongType);
    EXPECT_EQ(whoami, "TaGenerator::EventAttribute");
    EXPECT_EQ(message.rfind("cannot cast event attribute ", 0), 0u);
    // The last 20 characters are exactly " for generator timed".
    EXPECT_EQ(message.substr(message.size() - 20), " for generator timed");
    EXPECT_EQ(ErrorId([&] { f.g.StateAttribute(f.p, AttributeCFlags()); }, &whoami), IdWrongType);
    EXPECT_EQ(whoami, "TaGenerator::StateAttribute");
    EXPECT_EQ(ErrorId([&] { f.g.TransAttribute(f.pa, state); }, &whoami), IdWrongType);
    EXPECT_EQ(whoami, "TaGenerator::TransAttribute");
    // Here the attribute has the right type but state 99 does not exist, so the error is
    // IdNotMember, raised in TaBaseSet.
    EXPECT_EQ(ErrorId([&] { f.g.StateAttribute(99, state); }, &whoami), IdNotMember);
    EXPECT_EQ(whoami, "TaBaseSet::Attribute(elem,attr)");
    EXPECT_EQ(ErrorId([&] { f.g.EventAttribute(f.g.EventIndex("nosuch"), AttributeCFlags()); }, &whoami), IdNotMember);
    EXPECT_EQ(whoami, "TaBaseSet::Attribute(elem)");
    EXPECT_EQ(ErrorId([&] { (void)f.g.EventAttribute("nosuch"); }), IdNotMember);
    EXPECT_TRUE(f.g == before);

    std::string text;
    // Lookups of a missing state or transition give IdUnknownLookup with a message naming it;
    // p--(b)->q does not exist because b leads from q.
    EXPECT_EQ(ErrorId([&] { f.g.Invariant(7); }, &whoami, &text), IdUnknownLookup);
    EXPECT_EQ(whoami, "TimedGenerator::Invariant");
    EXPECT_EQ(text, "state index 7 not found in StateSet\n");
    EXPECT_EQ(ErrorId([&] { f.g.Guard(Transition(f.p, f.b, f.q)); }, &whoami, &text), IdUnknownLookup);
    EXPECT_EQ(whoami, "TimedGenerator::Guard(trans)");
    EXPECT_EQ(text, "transition p--(b)->q not found \n");
    EXPECT_EQ(ErrorId([&] { f.g.Resets(Transition(f.p, f.b, f.q)); }, &whoami), IdUnknownLookup);
    EXPECT_EQ(whoami, "TimedGenerator::Resets(trans)");
}

TEST(TimedGeneratorTest, CopiesAndAssignments)
{
    Fixture f;
    TimedGenerator shared(f.g);
    // A copy shares the element set of the transition relation and even the attribute objects with
    // its source.
    EXPECT_EQ(&shared.TransRel().Elements(), &f.g.TransRel().Elements());
    EXPECT_EQ(&shared.Guard(f.pa), &f.g.Guard(f.pa)); // the very attribute objects
    EXPECT_EQ(&shared.Invariant(f.p), &f.g.Invariant(f.p));

    TimedGenerator copy;
    // Assigning through the TaGen view must bring the timed attributes too.
    copy.Assign(static_cast<const TimedGenerator::TaGen&>(f.g));
    EXPECT_TRUE(copy == f.g);
    EXPECT_EQ(copy.Guard(f.pa).Str(), "c1 > 2");
    TimeConstraint guard;
    guard.Insert("c1", ElemConstraint::GreaterEqual, 1);
    // Changing the copy's guard leaves f.g's guard as it was.
    copy.Guard(f.pa, guard);
    EXPECT_EQ(f.g.Guard(f.pa).Str(), "c1 > 2");
    EXPECT_FALSE(copy == f.g);

    f.g = f.g;
    EXPECT_EQ(f.g.Guard(f.pa).Str(), "c1 > 2");
    // Assigning an empty NameSet through Type empties the generator, alphabet included.
    copy.Assign(static_cast<const Type&>(NameSet()));
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.AlphabetSize(), 0u);

    std::unique_ptr<Type> duplicate(f.g.Copy());
    auto* timed = dynamic_cast<TimedGenerator*>(duplicate.get());
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(*timed == f.g);
    // Cast of a TaGen accepts the timed duplicate, while the timed generator's Cast returns null
    // for a plain TaGen.
    EXPECT_NE(TimedGenerator::TaGen().Cast(duplicate.get()), nullptr);
    TimedGenerator::TaGen attributed;
    EXPECT_EQ(f.g.Cast(&attributed), nullptr);

    SymbolTable clocks;
    // New must hand the prototype's clock table to the new, empty generator.
    f.g.ClockSymbolTablep(&clocks);
    std::unique_ptr<Type> fresh(f.g.New());
    auto* made = dynamic_cast<TimedGenerator*>(fresh.get());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Empty());
    EXPECT_EQ(made->ClockSymbolTablep(), &clocks);
}

// Each case breaks one consistency check of a valid generator.
TEST(TimedGeneratorTest, ValidityChecks)
{
    SymbolTable other;
    other.InsEntry("c1");
    struct Case {
        const char* mName;
        std::function<void(Fixture&)> mBreak;
    };
    // Each case breaks one thing: the name of an invariant, guard, resets or clock set, a guard on
    // a clock never declared, or a constraint or reset set that uses another symbol table than the
    // generator's clocks.
    const Case cases[] = {
        {"invariant name", [](Fixture& f) {
             AttributeTimedState attr;
             attr.Assign(f.g.StateAttribute(f.p));
             attr.mInvariant.Name("Other");
             f.g.StateAttribute(f.p, attr);
         }},
        {"guard name", [](Fixture& f) {
             AttributeTimedTrans attr;
             attr.Assign(f.g.TransAttribute(f.pa));
             attr.mGuard.Name("Other");
             f.g.TransAttribute(f.pa, attr);
         }},
        {"resets name", [](Fixture& f) {
             AttributeTimedTrans attr;
             attr.Assign(f.g.TransAttribute(f.pa));
             attr.mResets.Name("Other");
             f.g.TransAttribute(f.pa, attr);
         }},
        {"clock set name", [](Fixture& f) { f.g.GlobalAttributep()->mClocks.Name("Other"); }},
        {"undeclared clock", [](Fixture& f) {
             TimeConstraint guard;
             guard.Insert("c2", ElemConstraint::LessThan, 3);
             f.g.Guard(f.qb, guard);
         }},
        {"invariant table", [&other](Fixture& f) {
             AttributeTimedState attr;
             // The clock is named c1 but belongs to the other table.
             attr.mInvariant.ClockSymbolTablep(&other);
             attr.mInvariant.Insert(other.Index("c1"), ElemConstraint::LessThan, 9);
             f.g.StateAttribute(f.q, attr);
         }},
        {"guard table", [&other](Fixture& f) {
             AttributeTimedTrans attr;
             attr.mGuard.ClockSymbolTablep(&other);
             attr.mGuard.Insert(other.Index("c1"), ElemConstraint::LessThan, 9);
             f.g.TransAttribute(f.qb, attr);
         }},
        {"resets table", [&other](Fixture& f) {
             AttributeTimedTrans attr;
             attr.mResets.SymbolTablep(&other);
             attr.mResets.Insert("c1");
             f.g.TransAttribute(f.qb, attr);
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Every case starts valid, so the failure comes from the change alone.
        ASSERT_TRUE(f.g.Valid()) << c.mName;
        c.mBreak(f);
        EXPECT_FALSE(f.g.Valid()) << c.mName;
    }

    Fixture declared;
    TimeConstraint guard;
    guard.Insert("c2", ElemConstraint::LessThan, 3);
    declared.g.Guard(declared.qb, guard);
    // Declaring c2 after the guard uses it makes the generator valid, so Valid judges the state at
    // the time of the call.
    declared.g.InsClock("c2");
    EXPECT_TRUE(declared.g.Valid());
    EXPECT_EQ(declared.g.ActiveClocks().Name(), "AcitiveClocks");
    // c1 and c2 both appear in constraints, so both are active.
    EXPECT_EQ(declared.g.ActiveClocks().Size(), 2u);

    TimedGenerator empty;
    // Only the table pointer is changed directly, and already this makes an otherwise empty
    // generator invalid.
    empty.GlobalAttributep()->mpClockSymbolTable = &other;
    EXPECT_FALSE(empty.Valid());
}

TEST(TimedGeneratorTest, UpdateAttributesMarksBlockingStates)
{
    Fixture f;
    Idx dead = f.g.InsState("dead");
    // dead has no outgoing transition and is not marked, so UpdateAttributes flags it as blocking.
    f.g.SetTransition(f.q, f.a, dead);
    EXPECT_TRUE(f.g.UpdateAttributes());
    EXPECT_TRUE(f.g.StateAttribute(dead).Test(AttributeTimedState::BlockingFlag));
    EXPECT_FALSE(f.g.StateAttribute(f.p).Test(AttributeTimedState::BlockingFlag));
    // The update keeps p's invariant.
    EXPECT_EQ(f.g.Invariant(f.p).Str(), "c1 <= 5");

    f.g.SetMarkedState(dead);
    EXPECT_TRUE(f.g.UpdateAttributes());
    // Once marked, dead is no longer blocking.
    EXPECT_FALSE(f.g.StateAttribute(dead).Test(AttributeTimedState::BlockingFlag));
    EXPECT_EQ(f.g.States().AttributesSize(), 1); // only p keeps a stored attribute
    EXPECT_TRUE(TimedGenerator().UpdateAttributes());
}

namespace {
// A generator whose core is rebuilt from prototypes its views cannot take.
class Misconfigured : public TimedGenerator {
public:
    void RebuildWithPlainCore()
    {
        static const NameSet alphabet;
        static const IndexSet states;
        static const TransSet transRel;
        static const AttributeVoid global;
        // Plain set types as prototypes, which the timed views refuse; they are static, so they
        // live beyond this call.
        ConfigureAttributeTypes(&global, &states, &alphabet, &transRel);
        NewCore();
    }
};
} // namespace

TEST(TimedGeneratorTest, RefusedCoreLeavesTheViewsInPlace)
{
    Misconfigured g;
    Idx a = g.InsEvent("a");
    Idx x = g.InsInitState("x");
    g.SetTransition(x, a, x);
    std::string whoami;
    // The rebuild is refused with IdWrongType from Generator::UpdateCore, and the checks below
    // show the generator left as it was.
    EXPECT_EQ(ErrorId([&] { g.RebuildWithPlainCore(); }, &whoami), IdWrongType);
    EXPECT_EQ(whoami, "Generator::UpdateCore");
    EXPECT_TRUE(g.Valid());
    EXPECT_EQ(g.EventAttribute(a).Flags(), 0x0au);
    EXPECT_TRUE(g.Guard(Transition(x, a, x)).Empty());
    EXPECT_EQ(g.Clocks().Name(), "Clocks");
}

TEST(TimedGeneratorTest, TokenRoundTrip)
{
    Fixture f;
    AttributeCFlags controllable;
    controllable.Controllable(true);
    // A non-default event flag, so the round trip covers event attributes too.
    f.g.EventAttribute(f.a, controllable);
    std::string file = TestTempPath() + "/timed.gen";
    f.g.Write(file);
    TimedGenerator back;
    back.Read(file);
    // On failure both generators are printed as text for comparison.
    EXPECT_TRUE(back == f.g) << f.g.ToString() << back.ToString();
    EXPECT_TRUE(back.Valid());
    EXPECT_EQ(back.Guard(f.pa).Str(), "c1 > 2");
    EXPECT_EQ(back.Resets(f.pa).Size(), 1u);
    EXPECT_EQ(back.Invariant(f.p).Str(), "c1 <= 5");
    EXPECT_TRUE(back.EventAttribute(f.a).Controllable());
}

// A generator with a clock table of its own is valid when its constraints use its declared
// clocks: with the defaults, with constraints set through its interface, after it was given
// the table, and when it is read from a file.
TEST(TimedGeneratorTest, OwnClockTable)
{
    SymbolTable table;
    TimedGenerator prototype;
    prototype.ClockSymbolTablep(&table);
    // New on a prototype with its own clock table gives a generator that uses that table.
    std::unique_ptr<Type> made(prototype.New());
    auto& g = dynamic_cast<TimedGenerator&>(*made);
    Idx a = g.InsEvent("a");
    Idx p = g.InsInitState("p");
    Transition t(p, a, g.InsState("q"));
    g.SetTransition(t);
    EXPECT_TRUE(g.Valid());

    g.InsClock("c1");
    TimeConstraint guard;
    guard.Insert("c1", ElemConstraint::GreaterThan, 2);
    g.Guard(t, guard);
    g.Invariant(p, guard);
    ClockSet resets;
    resets.Insert("c1");
    g.Resets(t, resets);
    EXPECT_TRUE(g.Valid());
    // The constraints set through the interface were built without the table, yet afterwards they
    // refer to the generator's own.
    EXPECT_EQ(g.Guard(t).ClockSymbolTablep(), &table);
    EXPECT_EQ(g.Invariant(p).ClockSymbolTablep(), &table);
    EXPECT_EQ(g.Resets(t).SymbolTablep(), &table);
    TimeConstraint undeclared;
    undeclared.Insert("c2", ElemConstraint::LessThan, 3);
    // c2 is not declared in this generator, so it is invalid until InsClock adds it.
    g.Guard(t, undeclared);
    EXPECT_FALSE(g.Valid());
    g.InsClock("c2");
    EXPECT_TRUE(g.Valid());

    Fixture f;
    // Given the table afterwards, the fixture's invariant, guard and resets move to it and keep
    // their text.
    f.g.ClockSymbolTablep(&table);
    EXPECT_TRUE(f.g.Valid());
    EXPECT_EQ(f.g.Invariant(f.p).ClockSymbolTablep(), &table);
    EXPECT_EQ(f.g.Guard(f.pa).Str(), "c1 > 2");
    EXPECT_EQ(f.g.Resets(f.pa).SymbolTablep(), &table);
    std::string file = TestTempPath() + "/own.gen";
    f.g.Write(file);
    std::unique_ptr<Type> back(prototype.New());
    // Reading into a generator made by the prototype keeps the prototype's table.
    back->Read(file);
    auto& read = dynamic_cast<TimedGenerator&>(*back);
    EXPECT_TRUE(read.Valid());
    EXPECT_TRUE(read == f.g);
    EXPECT_EQ(read.Guard(f.pa).ClockSymbolTablep(), &table);
}

// Valid() and ActiveClocks() are queries: a clock named in another table is not entered
// into the generator's.
TEST(TimedGeneratorTest, ChecksEnterNoClockNames)
{
    Fixture f;
    SymbolTable other;
    AttributeTimedTrans attr;
    attr.mGuard.ClockSymbolTablep(&other);
    // A guard on a clock known only to the other table.
    attr.mGuard.Insert("elsewhere", ElemConstraint::LessThan, 9);
    f.g.TransAttribute(f.qb, attr);
    const SymbolTable& clocks = *f.g.ClockSymbolTablep();
    std::size_t before = clocks.Size();
    EXPECT_FALSE(f.g.Valid());
    // Only c1 counts as active, and neither check adds the foreign name to the generator's table.
    EXPECT_EQ(f.g.ActiveClocks().Size(), 1u);
    EXPECT_EQ(clocks.Size(), before);
    EXPECT_FALSE(clocks.Exists("elsewhere"));
}
