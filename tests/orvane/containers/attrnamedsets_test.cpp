/*
 * Checks the sets that carry one attribute per element: name sets, index sets and transition sets.
 * The tests cover insertion and erasure with attributes, and the exceptions for unknown names,
 * invalid elements and symbol table mismatches, which Catch reads as id, origin and message. They
 * also cover merging that keeps attributes already present, token round trips, and comparison by
 * ==, which ignores attributes, and by EqualAttributes. Several tests copy or assign a set, then
 * change or destroy the source, and check that each set reads and writes only its own attributes.
 */
#include "orvane/sets/attrindexset.h"
#include "orvane/sets/attrnameset.h"
#include "orvane/sets/attrtransset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/attributetimed.h"
#include "orvane/sets/simeventattribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

using namespace orvane;

namespace {

using Alphabet = TaNameSet<AttributeCFlags>;
using SimEvents = TaNameSet<SimEventAttribute>;
using States = TaIndexSet<AttributeTimedState>;
using TransRel = TaTransSet<AttributeTimedTrans>;

// Builds a controllable flag attribute for tests that need a non-default one.
AttributeCFlags Controllable()
{
    AttributeCFlags attr;
    attr.Controllable(true);
    return attr;
}

// An Error with id 0 and empty texts means the call threw nothing.
struct Error {
    unsigned mId = 0;
    std::string mWhoami;
    std::string mMessage;
};

// Only Exception is caught; anything else thrown propagates to the test.
Error Catch(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return {e.Id(), e.Whoami(), e.Message()};
    }
    return {};
}

} // namespace

TEST(AttrNameSetTest, InsertAndEraseByName)
{
    Alphabet set;
    EXPECT_EQ(set.Name(), "NameSet");
    Idx a = set.Insert("a");
    set.Insert("b");
    // Inserting an index already present returns false, and a new element reads a default
    // attribute.
    EXPECT_FALSE(set.Insert(a));
    EXPECT_TRUE(set.Attribute(a).IsDefault());
    // An index that the symbol table has no name for is rejected.
    Error unknown = Catch([&] { set.Insert(Idx(987654)); });
    EXPECT_EQ(unknown.mId, IdNoSymbolicName);
    EXPECT_EQ(unknown.mWhoami, "TaNameSet::Insert");
    EXPECT_EQ(unknown.mMessage, "index 987654 has no symbolic name\n");

    set.Attribute(a, Controllable());
    // A name known to the table but absent from the set erases nothing and returns false, while a
    // name the table does not know throws IdNotMember.
    SymbolTable::GlobalEventSymbolTablep()->InsEntry("known_but_absent");
    EXPECT_FALSE(set.Erase("known_but_absent"));
    Error missing = Catch([&] { set.Erase("zz_never_named"); });
    EXPECT_EQ(missing.mId, IdNotMember);
    EXPECT_EQ(missing.mMessage, "name \"zz_never_named\" not found in TaNameSet\n");
    // Erasing a removes its stored attribute; b's attribute was never set, so none remain.
    EXPECT_TRUE(set.Erase("a"));
    EXPECT_EQ(set.AttributesSize(), 0);
    EXPECT_EQ(set.Size(), 1u);
}

TEST(AttrNameSetTest, SymbolTableGuards)
{
    // mine uses the global event table, while theirs and plain use a local table.
    SymbolTable local;
    Alphabet mine;
    mine.Insert("a");
    Alphabet theirs;
    theirs.SymbolTablep(&local);
    theirs.Insert("a");
    NameSet plain;
    plain.SymbolTablep(&local);
    plain.Insert("b");

    // Each call mixes the two tables; all of them throw and neither set changes size.
    const Error cases[] = {
        Catch([&] { mine.InsertSet(static_cast<const NameSet&>(theirs)); }),
        Catch([&] { mine.InsertSet(theirs); }),
        Catch([&] { mine.Attributes(plain); }),
        Catch([&] { mine.Attributes(theirs); }),
    };
    EXPECT_EQ(cases[0].mId, IdSymbolTableMismatch);
    EXPECT_EQ(cases[0].mMessage, "symboltable mismach aka not implemented\n");
    EXPECT_EQ(cases[1].mId, IdUnknownLookup);
    EXPECT_EQ(cases[1].mWhoami, "TaNameSet::InsertSet");
    EXPECT_EQ(cases[1].mMessage, "symboltable mismach aka not implemented\n");
    EXPECT_EQ(cases[2].mId, IdSymbolTableMismatch);
    EXPECT_EQ(cases[2].mWhoami, "TaNameSet::Attributes");
    EXPECT_EQ(cases[2].mMessage, "symboltable mismatch aka not implemented\n");
    EXPECT_EQ(cases[3].mId, IdSymbolTableMismatch);
    EXPECT_EQ(mine.Size(), 1u);
    EXPECT_EQ(theirs.Size(), 1u);

    // Equal indices over different tables are different events.
    Alphabet same;
    same.SymbolTablep(&local);
    same.Insert(mine.Index("a") == theirs.Index("a") ? "x" : "a");
    EXPECT_FALSE(mine == theirs);
    Alphabet assigned;
    // Assigning from a plain NameSet view also takes over the source's symbol table.
    assigned.Assign(static_cast<const NameSet&>(theirs));
    EXPECT_EQ(assigned.SymbolTablep(), &local);
}

TEST(AttrNameSetTest, MergeKeepsPresentAttributes)
{
    SimEvents mine;
    Idx a = mine.Insert("a");
    SimEventAttribute p;
    p.SetPriority(3);
    mine.Attribute(a, p);
    SimEvents other;
    other.Insert("a");
    Idx b = other.Insert("b");
    SimEventAttribute q;
    q.SetPriority(7);
    other.Attribute(a, q);
    SimEventAttribute r;
    r.SetStochastic(SimEventAttribute::Trigger, SimEventAttribute::Gauss, {1, 10, 5, 2});
    other.Attribute(b, r);
    // InsertSet keeps the attribute mine already holds for a and copies other's attribute for b,
    // which mine lacked.
    mine.InsertSet(other);
    EXPECT_EQ(mine.Attribute(a).PriorityLevel(), 3);
    EXPECT_TRUE(mine.Attribute(b).Stochastic());
    // The copied attribute is independent, so a later change to other's b does not reach mine.
    other.Attributep(b)->SetPriority(1);
    EXPECT_TRUE(mine.Attribute(b).Stochastic());

    SimEvents copy(mine);
    EXPECT_TRUE(copy == mine);
    EXPECT_TRUE(copy.EqualAttributes(mine));
    // The copy's attributes are its own, so changing them leaves mine unchanged.
    copy.Attributep(a)->SetPriority(9);
    EXPECT_EQ(mine.Attribute(a).PriorityLevel(), 3);
    EXPECT_TRUE(copy == mine); // attributes take no part
    // New gives an empty set on the same symbol table.
    std::unique_ptr<SimEvents> fresh(mine.New());
    EXPECT_TRUE(fresh->Empty());
    EXPECT_EQ(fresh->SymbolTablep(), mine.SymbolTablep());

    // Self-assignment in either form must keep the attributes.
    mine = mine;
    mine.Assign(static_cast<const Type&>(mine));
    EXPECT_EQ(mine.Attribute(a).PriorityLevel(), 3);
}

TEST(AttrNameSetTest, TokenSectionCarriesTheAttributes)
{
    SimEvents events;
    events.Name("SimEvents");
    Idx a = events.Insert("a");
    Idx b = events.Insert("b");
    // c keeps a default attribute, so only the two non-default ones are stored and must survive
    // the token text along with the set name.
    events.Insert("c");
    SimEventAttribute p;
    p.SetPriority(4);
    events.Attribute(a, p);
    SimEventAttribute s;
    s.SetStochastic(SimEventAttribute::Delay, SimEventAttribute::Uniform, {2, 8});
    events.Attribute(b, s);
    SimEvents back;
    back.FromString(events.ToString());
    EXPECT_EQ(back.Name(), "SimEvents");
    EXPECT_TRUE(back == events);
    EXPECT_TRUE(back.EqualAttributes(events)) << events.ToString();
    EXPECT_EQ(back.AttributesSize(), 2);
    EXPECT_EQ(back.Attribute(b).Parameter(), (std::vector<double>{2, 8}));
}

TEST(AttrIndexSetTest, AttributesFollowElements)
{
    States set;
    set.Insert(1);
    set.Insert(2);
    AttributeTimedState invariant;
    invariant.mInvariant.Insert("c1", ElemConstraint::LessThan, 4);
    set.Attribute(1, invariant);
    // Element 2 has no stored attribute, yet Attribute returns a default one that carries the
    // Invariant name.
    EXPECT_EQ(set.Attribute(2).mInvariant.Name(), "Invariant");
    // Str prints the index as a number, even for 7, which is not in the set.
    EXPECT_EQ(set.Str(7), "7");

    IndexSet plain;
    plain.Insert(1);
    plain.Insert(3);
    States merged(set);
    // InsertSet from a plain IndexSet adds 3 with a default attribute and keeps the attribute of
    // 1.
    merged.InsertSet(plain);
    EXPECT_EQ(merged.Attribute(1).mInvariant.Size(), 1u);
    EXPECT_TRUE(merged.Attribute(3).IsDefault());

    States other;
    other.Insert(5);
    other.Attribute(5, invariant);
    // Attributes from another attributed set are copied, so clearing the source's afterwards
    // leaves merged unchanged.
    merged.InsertSet(other);
    other.Attributep(5)->mInvariant.Clear();
    EXPECT_EQ(merged.Attribute(5).mInvariant.Size(), 1u);

    States different(set);
    // After ClrAttribute drops the attribute of 1, the set still compares equal to the original by
    // == and by Equal.
    different.ClrAttribute(1);
    EXPECT_TRUE(different == set);
    EXPECT_TRUE(different.Equal(set));
    set = set;
    set.Assign(static_cast<const Type&>(set));
    EXPECT_EQ(set.AttributesSize(), 1);
    // Index 0 is rejected as an element.
    EXPECT_EQ(Catch([&] { set.Insert(0); }).mId, IdInvalidElement);
}

// A set that takes the elements of a set with attributes of another class must never
// read those attributes, whatever the other set does afterwards.
TEST(AttrIndexSetTest, ElementsWithoutForeignAttributes)
{
    // how picks what happens to the source after the copies: it grows, it is locked and then
    // grows, or it is destroyed.
    for (int how = 0; how < 3; ++how) {
        auto timed = std::make_unique<States>();
        timed->Insert(1);
        AttributeTimedState state;
        state.Flags(0x20000000);
        timed->Attribute(1, state);
        // client has the same attribute class and keeps the attribute; flags has another class, so
        // it gets only the elements and reads the default word.
        States client(*timed);
        TaIndexSet<AttributeCFlags> flags;
        flags.Assign(static_cast<const Type&>(*timed));
        if (how == 0)
            timed->Insert(2);
        else if (how == 1)
            timed->Lock(), timed->Insert(2);
        else
            timed.reset();
        EXPECT_EQ(flags.AttributesSize(), 0) << how;
        EXPECT_EQ(flags.Attribute(1).Flags(), 0x0au) << how;
        EXPECT_EQ(client.Attribute(1).Flags(), 0x20000000u) << how;
    }
}

TEST(AttrTransSetTest, OperationsAndErrors)
{
    TransRel rel;
    rel.Insert(1, 2, 3);
    rel.Insert(1, 3, 4);
    AttributeTimedTrans attr;
    attr.mResets.Insert("c1");
    // Transition attributes are keyed by the full transition.
    rel.Attribute(Transition(1, 2, 3), attr);
    // Erasing at End throws IdTransOutOfRange.
    Error end = Catch([&] { rel.Erase(rel.End()); });
    EXPECT_EQ(end.mId, IdTransOutOfRange);
    EXPECT_EQ(end.mWhoami, "TTransSet::Erase");
    EXPECT_EQ(end.mMessage, "iterator out of range \n");

    TransSet plain;
    plain.Insert(1, 2, 3);
    plain.Insert(1, 3, 4);
    // Equal sees the attribute that plain lacks, while == compares the transitions only.
    EXPECT_FALSE(rel.Equal(plain));
    EXPECT_TRUE(rel == plain);
    TransRel other;
    other.Insert(1, 2, 3);
    other.Insert(1, 3, 4);
    EXPECT_TRUE(other == rel);
    EXPECT_TRUE(other.EqualAttributes(rel)); // an entry on one side only is passed over
    AttributeTimedTrans guarded;
    guarded.mGuard.Insert("c1", ElemConstraint::LessThan, 1);
    // A differing attribute on a transition held by both sides does make EqualAttributes fail.
    other.Attribute(Transition(1, 2, 3), guarded);
    EXPECT_FALSE(other.EqualAttributes(rel));

    TransRel fromPlain;
    // Assigning from a plain TransSet takes elements only, while assigning from rel through its
    // TransSet view brings rel's attribute along.
    fromPlain.Assign(static_cast<const Type&>(plain));
    EXPECT_EQ(fromPlain.Size(), 2u);
    EXPECT_EQ(fromPlain.AttributesSize(), 0);
    fromPlain = static_cast<const TransSet&>(rel);
    EXPECT_EQ(fromPlain.AttributesSize(), 1);

    TransRel copy(rel);
    EXPECT_EQ(copy.Attribute(Transition(1, 2, 3)).mResets.Size(), 1u);
    auto it = copy.Begin();
    // Erase returns the iterator to the next transition and drops the erased one's attribute from
    // copy only.
    it = copy.Erase(it);
    EXPECT_EQ(*it, Transition(1, 3, 4));
    EXPECT_EQ(copy.AttributesSize(), 0);
    EXPECT_EQ(rel.AttributesSize(), 1);
    int leaving = 0;
    // Begin(1) and End(1) span the transitions leaving state 1.
    for (auto t = rel.Begin(1); t != rel.End(1); ++t)
        ++leaving;
    EXPECT_EQ(leaving, 2);
}

namespace {
// Builds an attribute of class Attr carrying the given flag word.
template <class Attr>
Attr Flagged(AttributeFlags::FlagWord word)
{
    Attr attr;
    attr.Flags(word);
    return attr;
}

// A set that joins a group through a plain copy, without attributes, and is then left
// alone with the group's data (its owner changes or goes away) writes its attributes
// where it reads them, and still reads none of the former owner's.
template <class Set, class Plain, class Elem>
void ExpectWritesAfterHandOver(const Elem& e1, const Elem& e2)
{
    using Attr = std::decay_t<decltype(Set().Attribute())>;
    // After joined takes the elements, the owner either changes its attribute for e1 or is
    // destroyed.
    for (bool destroyOwner : {false, true}) {
        SCOPED_TRACE(destroyOwner);
        auto owner = std::make_unique<Set>();
        owner->Insert(e1);
        owner->Insert(e2);
        owner->Attribute(e1, Flagged<Attr>(1));
        Set joined;
        {
            // The plain copy carries elements only and is destroyed at the end of the block,
            // before joined is used.
            Plain plain(*owner);
            joined.Assign(static_cast<const Type&>(plain));
        }
        if (destroyOwner)
            owner.reset();
        else
            owner->Attribute(e1, Flagged<Attr>(3));
        // joined starts with no attributes and stores its own as it writes them, through Attribute
        // or through Attributep.
        EXPECT_EQ(joined.AttributesSize(), 0);
        EXPECT_TRUE(joined.Attribute(e1).IsDefault());
        joined.Attribute(e2, Flagged<Attr>(5));
        EXPECT_EQ(joined.Attribute(e2).Flags(), 5u);
        EXPECT_EQ(joined.AttributesSize(), 1);
        joined.Attributep(e1)->Flags(7);
        EXPECT_EQ(joined.Attribute(e1).Flags(), 7u);
        EXPECT_EQ(joined.AttributesSize(), 2);
        // When the owner still exists, its attributes stay as it set them, untouched by the writes
        // to joined.
        if (owner) {
            EXPECT_EQ(owner->Attribute(e1).Flags(), 3u);
            EXPECT_TRUE(owner->Attribute(e2).IsDefault());
        }
    }
}
} // namespace

// Insert with an attribute reports a new element, and replaces the attribute of a present
// one; a locked set that erases itself is empty and still locked, as a plain set is.
TEST(AttrNamedSets, InsertWithAttributeAndEraseOfItself)
{
    Alphabet events;
    Idx a = events.Insert("a");
    // Insert with an attribute returns true for a new element, and false for a present one, whose
    // attribute it replaces.
    EXPECT_TRUE(events.Insert(SymbolTable::GlobalEventSymbolTablep()->InsEntry("b"), Controllable()));
    EXPECT_FALSE(events.Insert(a, Controllable()));
    EXPECT_TRUE(events.Attribute(a).Controllable());
    States states;
    EXPECT_TRUE(states.Insert(4, Flagged<AttributeTimedState>(1)));
    EXPECT_FALSE(states.Insert(4, Flagged<AttributeTimedState>(2)));
    EXPECT_EQ(states.Attribute(4).Flags(), 2u);

    TBaseSet<Idx> plain;
    plain.Insert(1);
    // The plain set and both attributed sets go through the same steps via the base class pointer.
    for (TBaseSet<Idx>* set : {&plain, static_cast<TBaseSet<Idx>*>(&events), static_cast<TBaseSet<Idx>*>(&states)}) {
        std::size_t size = set->Size();
        int attributes = set->AttributesSize();
        set->Lock();
        // The copy is taken from the locked set before it erases itself, and must keep the size
        // and attribute count the set had.
        std::unique_ptr<TBaseSet<Idx>> client(set->Copy());
        // Erasing a set from itself empties it and drops all attributes, while it stays locked.
        set->EraseSet(*set);
        EXPECT_TRUE(set->Empty());
        EXPECT_EQ(set->AttributesSize(), 0);
        EXPECT_TRUE(set->Locked());
        EXPECT_EQ(client->Size(), size);
        EXPECT_EQ(client->AttributesSize(), attributes);
    }
}

TEST(AttrSetHandOver, WritesGoWhereTheSetReads)
{
    // Each set class is paired with its plain counterpart and two elements of its kind.
    ExpectWritesAfterHandOver<TaBaseSet<Idx, AttributeCFlags>, TBaseSet<Idx>>(Idx(1), Idx(2));
    ExpectWritesAfterHandOver<States, IndexSet>(Idx(1), Idx(2));
    ExpectWritesAfterHandOver<TransRel, TransSet>(Transition(1, 2, 3), Transition(1, 3, 4));
}
