/*
 * Checks the attribute classes for flags, simulation events and timed automata, plus the time
 * constraints and intervals they hold. ExpectRoundTrip writes an attribute with ToString and reads
 * the text back through FromString into a fresh object made by New. It then compares the copy with
 * Equal and prints both texts on a mismatch. Malformed sections must raise Exception, and
 * TimeConstraint and TimeInterval are also checked for their printed form, interval membership and
 * the clock table they index into.
 */
#include "orvane/base/exception.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/attributetimed.h"
#include "orvane/sets/simeventattribute.h"
#include "orvane/sets/timeconstraint.h"
#include "orvane/sets/timeinterval.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// Writes attr, reads the text into a fresh object of its class and compares.
void ExpectRoundTrip(const AttributeVoid& attr)
{
    std::string text = attr.ToString();
    // New gives an object of attr's own dynamic class, so the text is read back by the same class
    // that wrote it; the unique_ptr owns the object.
    std::unique_ptr<Type> back(attr.New());
    back->FromString(text);
    EXPECT_TRUE(back->Equal(attr)) << text << "\nread back as\n" << back->ToString();
}

} // namespace

TEST(AttributeTest, Defaults)
{
    // The default flag word and the three accessors are checked together, so a change to the
    // default word must keep these three accessor results; IsDefault holds for the freshly built
    // object.
    EXPECT_EQ(AttributeCFlags().Flags(), 0x0au);
    EXPECT_TRUE(AttributeCFlags().Observable());
    EXPECT_FALSE(AttributeCFlags().Controllable());
    EXPECT_FALSE(AttributeCFlags().Forcible());
    EXPECT_TRUE(AttributeCFlags().IsDefault());

    // SimEventAttribute starts with the same flag word as AttributeCFlags, priority enabled at
    // level 0, no parameters, and Extern stochastics with an Exponential density.
    SimEventAttribute sim;
    EXPECT_EQ(sim.Flags(), 0x0au);
    EXPECT_FALSE(sim.Stochastic());
    EXPECT_TRUE(sim.Priority());
    EXPECT_EQ(sim.PriorityLevel(), 0);
    EXPECT_TRUE(sim.Parameter().empty());
    EXPECT_EQ(sim.Stochastics(), SimEventAttribute::Extern);
    EXPECT_EQ(sim.Density(), SimEventAttribute::Exponential);
    // 2147483647 is the largest 32-bit int; the reference time starts at its negation, which is
    // one above the int minimum.
    EXPECT_EQ(sim.mScheduledFor, 2147483647);
    EXPECT_EQ(sim.mReferenceTime, -2147483647);
    EXPECT_TRUE(sim.IsDefault());

    // Timed states start with an empty flag word, unlike the flag attributes, and each constraint
    // member carries its own section name.
    AttributeTimedState state;
    EXPECT_EQ(state.Flags(), 0u);
    EXPECT_EQ(state.mInvariant.Name(), "Invariant");
    AttributeTimedTrans trans;
    EXPECT_EQ(trans.mGuard.Name(), "Guard");
    EXPECT_EQ(trans.mResets.Name(), "Resets");
    AttributeTimedGlobal global;
    // A global timed attribute shares one clock symbol table between its pointer and its clock
    // set, and by default that is the ClockSet static table.
    EXPECT_EQ(global.mpClockSymbolTable, global.mClocks.SymbolTablep());
    EXPECT_EQ(global.mpClockSymbolTable, ClockSet::StaticSymbolTablep());
}

TEST(AttributeTest, TokenRoundTrips)
{
    AttributeCFlags flags;
    // Controllable and Forcible set with Observable cleared must round-trip, and the written text
    // must contain the token +CoF+ for this combination.
    flags.Controllable(true);
    flags.Observable(false);
    flags.Forcible(true);
    ExpectRoundTrip(flags);
    EXPECT_NE(flags.ToString().find("+CoF+"), std::string::npos) << flags.ToString();
    AttributeCFlags extra;
    // Arbitrary flag words, on AttributeCFlags and on the plain AttributeFlags, must survive
    // writing and reading as well.
    extra.Flags(0x1234);
    ExpectRoundTrip(extra);
    AttributeFlags word;
    word.Flags(0x20000000);
    ExpectRoundTrip(word);

    SimEventAttribute priority;
    priority.SetPriority(5);
    ExpectRoundTrip(priority);
    SimEventAttribute stochastic;
    // Delay stochastics with a Gauss density and four parameters, on a flag word that differs from
    // the default, exercise the full stochastic part of the section.
    stochastic.SetStochastic(SimEventAttribute::Delay, SimEventAttribute::Gauss, {1, 10, 4.5, 0.25});
    stochastic.Flags(0x0b);
    ExpectRoundTrip(stochastic);

    AttributeTimedState state;
    // A set flag together with an invariant on clock c1 covers both the flag word and the nested
    // Invariant section.
    state.Set(AttributeTimedState::BlockingFlag);
    state.mInvariant.Insert("c1", ElemConstraint::LessEqual, 7);
    ExpectRoundTrip(state);

    AttributeTimedTrans trans;
    trans.mGuard.Insert("c1", ElemConstraint::GreaterThan, 2);
    // tpTime::Max as a bound checks that the unbounded value writes and reads back.
    trans.mGuard.Insert("c2", ElemConstraint::LessThan, tpTime::Max);
    trans.mResets.Insert("c2");
    ExpectRoundTrip(trans);

    AttributeTimedGlobal global;
    global.mClocks.Insert("c1");
    global.mClocks.Insert("c2");
    ExpectRoundTrip(global);
}

TEST(AttributeTest, MalformedSectionsThrow)
{
    // Each text is a section with one malformed token, which its reader must reject with
    // Exception.
    for (const char* text : {"<Flags> +Cx+ </Flags>", "<Flags> 0xzz </Flags>",
                             "<SimEvent> <Stochastic> +Sometimes+ +Gauss+ <Parameter> </Parameter> </Stochastic> </SimEvent>",
                             "<TimedState> <Invariant> c1 ~ 5 </Invariant> </TimedState>"}) {
        // The section name picks the class to read with: SimEvent texts go to SimEventAttribute,
        // Timed texts to AttributeTimedState, and the rest to AttributeCFlags.
        std::unique_ptr<Type> attr(std::string(text).find("SimEvent") != std::string::npos
                                       ? static_cast<Type*>(new SimEventAttribute)
                                   : std::string(text).find("Timed") != std::string::npos
                                       ? static_cast<Type*>(new AttributeTimedState)
                                       : static_cast<Type*>(new AttributeCFlags));
        EXPECT_THROW(attr->FromString(text), Exception) << text;
    }
}

TEST(TimeConstraintTest, TextIntervalsAndClocks)
{
    TimeConstraint guard("Guard");
    // An empty constraint prints as true.
    EXPECT_EQ(guard.Str(), "true");
    guard.Insert("c1", ElemConstraint::LessThan, 5);
    guard.Insert("c1", ElemConstraint::GreaterEqual, 2);
    guard.Insert("c2", ElemConstraint::GreaterThan, 0);
    // Str joins the elementary constraints with &&, here in the order they were inserted.
    EXPECT_EQ(guard.Str(), "c1 < 5 && c1 >= 2 && c2 > 0");
    // Interval folds the constraints on one clock into one interval: c1 < 5 and c1 >= 2 give [2,
    // 5), and a lone lower bound leaves the upper end at inf.
    EXPECT_EQ(guard.Interval("c1").Str(), "[2, 5)");
    EXPECT_EQ(guard.Interval("c2").Str(), "(0, inf)");
    EXPECT_EQ(guard.ActiveClocks().Size(), 2u);
    EXPECT_EQ(guard.ActiveClocks().SymbolTablep(), guard.ClockSymbolTablep());

    // Setting an interval by clock index replaces the constraints of that clock.
    guard.Interval(guard.ClockIndex("c1"), TimeInterval(3, false, 9, true));
    EXPECT_EQ(guard.Interval("c1").Str(), "(3, 9]");
    // EraseByClock drops every constraint on c2, so only c1 stays active.
    guard.EraseByClock(guard.ClockIndex("c2"));
    EXPECT_EQ(guard.ActiveClocks().Size(), 1u);

    // Another clock table carries the constraints over by name.
    SymbolTable other;
    // The copy is moved to a fresh clock table, yet its text and == still match the original, and
    // c1 gets a nonzero index in the new table.
    TimeConstraint moved(guard);
    moved.ClockSymbolTablep(&other);
    EXPECT_EQ(moved.Str(), guard.Str());
    EXPECT_TRUE(moved == guard);
    EXPECT_NE(moved.ClockIndex("c1"), 0u);

    // A default TimeConstraint takes its name from the token text it reads.
    TimeConstraint back;
    back.FromString(guard.ToString());
    EXPECT_EQ(back.Name(), "Guard");
    EXPECT_TRUE(back == guard);
}

TEST(TimeIntervalTest, BoundsAndText)
{
    // Each case gives the text, whether it is empty, a time inside it and a time outside it.
    struct Case {
        const char* mText;
        bool mEmpty;
        tpTime::Type mIn;
        tpTime::Type mOut;
    };
    const Case cases[] = {
        {"[2, 5)", false, 2, 5},
        {"(2, 5]", false, 5, 2},
        {"(-inf, 3]", false, -100, 4},
        {"[4, inf)", false, 1000000, 3},
        {"(2, 3)", true, 0, 2},
        {"[3, 3]", false, 3, 4},
    };
    for (const Case& c : cases) {
        TimeInterval interval = TimeInterval::FromStr(c.mText);
        EXPECT_EQ(interval.Empty(), c.mEmpty) << c.mText;
        if (!c.mEmpty) {
            EXPECT_EQ(interval.Str(), c.mText);
            EXPECT_TRUE(interval.In(c.mIn)) << c.mText;
        }
        EXPECT_FALSE(interval.In(c.mOut)) << c.mText;
        TimeInterval back;
        back.FromString(interval.ToString());
        // Every interval, empty or not, must read back equal from its token text.
        EXPECT_TRUE(back == interval) << c.mText;
    }
    TimeInterval cut = TimeInterval::FromStr("[0, 10]");
    // Intersecting [0, 10] with (5, inf) keeps the tighter end on each side: the open 5 from the
    // second and the closed 10 from the first.
    cut.Intersect(TimeInterval::FromStr("(5, inf)"));
    EXPECT_EQ(cut.Str(), "(5, 10]");
    // A default interval is full.
    EXPECT_TRUE(TimeInterval().Full());
    // A semicolon separator or a non-numeric bound makes FromStr throw.
    EXPECT_THROW(TimeInterval::FromStr("[1; 2]"), Exception);
    EXPECT_THROW(TimeInterval::FromStr("[x, 2]"), Exception);
    EXPECT_EQ(tpTime::Str(tpTime::UnDef), "undef");
    EXPECT_EQ(tpTime::FromStr("-inf"), tpTime::Min);
}
