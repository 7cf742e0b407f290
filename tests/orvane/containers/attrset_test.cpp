/*
 * Tests the attributed set TaBaseSet with a flags attribute. Each element may carry an attribute,
 * and elements without an entry read the set's default attribute. Copies share elements and
 * attributes in a group until one member writes. Fixture builds a three-element set with one
 * stored attribute, and ErrorId turns a thrown Exception into its id. The tests follow reads,
 * copies, detaches, owner destruction, assignments from plain, differently attributed and generic
 * sets, set operations and equality. A randomised test then compares long operation sequences
 * against a std::map model.
 */
#include "orvane/sets/attrset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/attributetimed.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace orvane;

namespace {

using FlagSet = TaBaseSet<Idx, AttributeCFlags>;
using PlainSet = TBaseSet<Idx>;

// Returns a flags attribute whose word is set to the given value; the fixture and the model test
// store attributes made this way.
AttributeCFlags Flags(AttributeFlags::FlagWord word)
{
    AttributeCFlags attr;
    attr.Flags(word);
    return attr;
}

// Set named S with elements 1, 2 and 3, where only element 2 holds an entry (word 0x01). So
// AttributesSize starts at 1, and elements 1 and 3 read the default.
FlagSet Fixture()
{
    FlagSet set;
    set.Name("S");
    set.Insert(1);
    set.Insert(2);
    set.Insert(3);
    set.Attribute(2, Flags(0x01));
    return set;
}

// Runs the callable and returns the Id of a thrown Exception, or 0 when the call returns normally;
// other exception types are not caught here.
template <class F>
unsigned ErrorId(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Id();
    }
    return 0;
}

} // namespace

TEST(AttrSetTest, DefaultAttributeIsReadWithoutEntries)
{
    FlagSet set = Fixture();
    // With no entry, the set's default attribute answers: it reads 0x0a, and element 1 yields that
    // very object rather than a copy.
    EXPECT_EQ(set.Attribute().Flags(), 0x0au);
    EXPECT_EQ(set.AttributesSize(), 1);
    EXPECT_EQ(&set.Attribute(1), &set.Attribute());
    EXPECT_EQ(set.Attribute(2).Flags(), 0x01u);

    // Assigning a default-valued attribute removes element 2's entry instead of storing it, so the
    // count drops to 0.
    set.Attribute(2, AttributeCFlags());
    EXPECT_EQ(set.AttributesSize(), 0);
    // Attributep, by contrast, creates an entry for element 3 holding a default value; a second
    // call returns that same entry rather than making another.
    AttributeCFlags* made = set.Attributep(3);
    EXPECT_EQ(set.AttributesSize(), 1);
    EXPECT_EQ(set.Attributep(3), made);
    EXPECT_TRUE(made->IsDefault());
}

TEST(AttrSetTest, ReadingDoesNotDetach)
{
    FlagSet a = Fixture();
    FlagSet b(a);
    (void)b.Attribute(2);
    // Reading through the copy keeps it in a's group, so a still counts one client.
    EXPECT_EQ(a.ClientsSize(), 1u);
    EXPECT_NE(&b.Attribute(), &a.Attribute()); // every set has its own default object
}

TEST(AttrSetTest, ErrorsComeBeforeAnyChange)
{
    FlagSet set = Fixture();
    // The copy makes the set a shared owner; the closing checks show that no failed call detached
    // it or changed its entries.
    FlagSet shared(set);
    try {
        set.Attribute(7, Flags(0x01));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Id(), IdNotMember);
        EXPECT_EQ(e.Whoami(), "TaBaseSet::Attribute(elem)");
        EXPECT_EQ(e.Message(), "element \"\" not member of set S\n");
    }
    AttributeTimedState wrong;
    // A value of the wrong attribute type raises IdWrongType on a member, but on a non-member the
    // membership error comes first. AttributeTry with the same arguments throws nothing.
    EXPECT_EQ(ErrorId([&] { set.Attribute(1, static_cast<const Type&>(wrong)); }), IdWrongType);
    EXPECT_EQ(ErrorId([&] { set.Attribute(9, static_cast<const Type&>(wrong)); }), IdNotMember);
    EXPECT_EQ(ErrorId([&] { set.AttributeTry(9, wrong); }), 0u);
    EXPECT_EQ(ErrorId([&] { (void)set.Attributep(9); }), IdNotMember);
    // Erasing at End is reported as a non-member.
    EXPECT_EQ(ErrorId([&] { set.Erase(set.End()); }), IdNotMember);
    // Taking attributes from a plain set raises IdWrongType.
    EXPECT_EQ(ErrorId([&] { set.Attributes(PlainSet()); }), IdWrongType);
    // One client and one entry remain, so every failure left both the group and the attributes as
    // they were.
    EXPECT_EQ(set.ClientsSize(), 1u);
    EXPECT_EQ(set.AttributesSize(), 1);
}

TEST(AttrSetTest, CopiesShareUntilOneChanges)
{
    FlagSet a = Fixture();
    FlagSet b(a);
    // Writing through b gives b its own elements and attributes: a keeps the default on 1, and b
    // still sees the 0x01 on 2.
    b.Attribute(1, Flags(0x07));
    EXPECT_EQ(a.Attribute(1).Flags(), 0x0au);
    EXPECT_EQ(b.Attribute(1).Flags(), 0x07u);
    EXPECT_EQ(b.Attribute(2).Flags(), 0x01u);
}

TEST(AttrSetTest, OwnerThatChangesLeavesItsAttributeObjectsToTheGroup)
{
    FlagSet a = Fixture();
    const AttributeVoid* before = &a.Attribute(2);
    FlagSet b(a);
    // When the owner a writes, the existing attribute objects stay with the group b now holds, and
    // a gets copies. So b's element 2 is still the original object, while a's is a new one with
    // the same value. a's new entry for 3 is not seen by b.
    a.Attribute(3, Flags(0x04));
    EXPECT_EQ(&b.Attribute(2), before);
    EXPECT_NE(&a.Attribute(2), before);
    EXPECT_EQ(a.Attribute(2).Flags(), 0x01u);
    EXPECT_TRUE(b.Attribute(3).IsDefault());
}

TEST(AttrSetTest, DestroyedOwnerLeavesItsAttributesToTheClients)
{
    auto a = std::make_unique<FlagSet>(Fixture());
    const AttributeVoid* before = &a->Attribute(2);
    FlagSet b(*a);
    FlagSet c(*a);
    // Destroying the owner hands its attribute objects to the remaining clients b and c, which
    // keep pointing at the very same object.
    a.reset();
    EXPECT_EQ(&b.Attribute(2), before);
    EXPECT_EQ(&c.Attribute(2), before);
    // A later write by c detaches only c, so b still reads 0x01.
    c.Attribute(2, Flags(0x02));
    EXPECT_EQ(b.Attribute(2).Flags(), 0x01u);
}

// A set that joined a group without attributes (the generic assignment) keeps reading
// none, however the group's owner changes, detaches or goes away.
TEST(AttrSetTest, SetWithoutAttributesNeverReadsTheOwners)
{
    // In round 0 the owner detaches by inserting, in round 1 it is locked before inserting, and in
    // round 2 it is destroyed.
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto a = std::make_unique<FlagSet>(Fixture());
        FlagSet x;
        // The generic assignment through the Type base joins x to a's group without attributes, so
        // x holds no entry although a stores one.
        x.Assign(static_cast<const Type&>(*a));
        ASSERT_EQ(x.AttributesSize(), 0);
        // y is an ordinary copy and serves as the contrast: it reads 0x01 in every round.
        FlagSet y(*a);
        if (how == 0)
            a->Insert(9);
        else if (how == 1)
            a->Lock(), a->Insert(9);
        else
            a.reset();
        EXPECT_EQ(x.AttributesSize(), 0);
        EXPECT_TRUE(x.Attribute(2).IsDefault());
        EXPECT_EQ(y.Attribute(2).Flags(), 0x01u);
    }
}

TEST(AttrSetTest, AssigningWithinTheGroupKeepsEveryAttribute)
{
    FlagSet a = Fixture();
    // Self-assignment and assigning from the same group through the plain base must not drop the
    // entry on 2.
    a = a;
    a.Assign(static_cast<const PlainSet&>(a));
    EXPECT_EQ(a.Attribute(2).Flags(), 0x01u);
    FlagSet b(a);
    FlagSet c(a);
    // Members of one group assign one another in both directions; every one ends with three
    // elements and the single entry.
    a = b;
    b = a;
    c.Assign(static_cast<const PlainSet&>(b));
    b.Assign(static_cast<const PlainSet&>(a));
    for (const FlagSet* s : {&a, &b, &c}) {
        EXPECT_EQ(s->Size(), 3u);
        EXPECT_EQ(s->AttributesSize(), 1);
        EXPECT_EQ(s->Attribute(2).Flags(), 0x01u);
    }
}

TEST(AttrSetTest, AssignmentsFromOtherKinds)
{
    FlagSet a = Fixture();
    a.Attributep(1); // an entry with the default value travels as it is
    FlagSet copy;
    // Assigning through the plain base from a set of the same attribute type copies both entries,
    // including element 1's default-valued one, and copy then reports Detached.
    copy.Assign(static_cast<const PlainSet&>(a));
    EXPECT_EQ(copy.AttributesSize(), 2);
    EXPECT_TRUE(copy.Detached());

    PlainSet plain;
    plain.Insert(4);
    // A plain source has no attributes, so the old entries go along with the old elements.
    copy.Assign(plain);
    EXPECT_EQ(copy.Size(), 1u);
    EXPECT_EQ(copy.AttributesSize(), 0);

    TaBaseSet<Idx, AttributeTimedState> timed;
    timed.Insert(5);
    AttributeTimedState state;
    state.Flags(1);
    timed.Attribute(5, state);
    // A source with another attribute type contributes its elements but none of its attributes.
    copy.Assign(static_cast<const PlainSet&>(timed));
    EXPECT_TRUE(copy.Exists(5));
    EXPECT_EQ(copy.AttributesSize(), 0);

    FlagSet generic;
    // The generic assignment through Type copies elements only, even from a set of the same
    // attribute type.
    generic.Assign(static_cast<const Type&>(a));
    EXPECT_TRUE(generic.Exists(2));
    EXPECT_EQ(generic.AttributesSize(), 0);
}

TEST(AttrSetTest, SetOperationsKeepAttributesOfRemainingElements)
{
    FlagSet a = Fixture();
    FlagSet other;
    other.Insert(2);
    other.Insert(4);
    other.Attribute(2, Flags(0x03));
    other.Attribute(4, Flags(0x05));

    FlagSet u(a);
    // InsertSet keeps a's own attribute on 2 and takes other's 0x05 for the new element 4. That
    // value is copied, since changing other afterwards leaves u as it was.
    u.InsertSet(other);
    EXPECT_EQ(u.Attribute(2).Flags(), 0x01u);
    EXPECT_EQ(u.Attribute(4).Flags(), 0x05u);
    other.Attribute(4, Flags(0x06));
    EXPECT_EQ(u.Attribute(4).Flags(), 0x05u);

    FlagSet plainUnion(a);
    PlainSet plain;
    plain.Insert(4);
    // An element inserted from a plain set gets the default attribute.
    plainUnion.InsertSet(plain);
    EXPECT_TRUE(plainUnion.Attribute(4).IsDefault());

    FlagSet attrs(a);
    // Attributes copies values only for elements attrs already has: 2 gets 0x03, and 4 is not
    // added.
    attrs.Attributes(other);
    EXPECT_EQ(attrs.Attribute(2).Flags(), 0x03u);
    EXPECT_FALSE(attrs.Exists(4));

    FlagSet erased(a);
    // Erasing {2, 4} removes element 2 and with it the only entry.
    erased.EraseSet(other);
    EXPECT_EQ(erased.AttributesSize(), 0);
    FlagSet restricted(a);
    // Restricting to {2, 4} keeps only 2, with a's attribute rather than other's.
    restricted.RestrictSet(other);
    EXPECT_EQ(restricted.Size(), 1u);
    EXPECT_EQ(restricted.Attribute(2).Flags(), 0x01u);

    FlagSet sunion(a);
    // SetUnion, unlike InsertSet, leaves the result with no entries at all, although sunion shared
    // a's; a itself keeps its entry.
    sunion.SetUnion(FlagSet());
    EXPECT_EQ(sunion.AttributesSize(), 0);
    EXPECT_EQ(a.Attribute(2).Flags(), 0x01u);

    FlagSet withEntry(a);
    // Insert with an attribute on an existing member returns false yet overwrites the attribute;
    // erasing a non-member also returns false.
    EXPECT_FALSE(withEntry.Insert(2, Flags(0x07)));
    EXPECT_EQ(withEntry.Attribute(2).Flags(), 0x07u);
    EXPECT_FALSE(withEntry.Erase(9));
}

TEST(AttrSetTest, EqualityLooksAtElementsAndEqualAttributesAtAttributes)
{
    FlagSet a = Fixture();
    FlagSet b = Fixture();
    b.Attribute(2, Flags(0x03));
    // operator== compares elements only, so the differing attribute on 2 does not matter, while
    // EqualAttributes does see it.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.EqualAttributes(b));
    b.ClrAttribute(2);
    EXPECT_TRUE(a.EqualAttributes(b)); // an entry on one side only is passed over
    // Two empty sets compare equal across the two types; the non-empty a does not.
    EXPECT_TRUE(FlagSet().EqualAttributes(PlainSet()));
    EXPECT_FALSE(a.EqualAttributes(PlainSet()));
}

// Randomised model test: every operation keeps the elements and attributes as a plain
// map computes them, and no entry holds a default value. Sets also join groups without
// attributes (the generic assignment, and through plain sets that come and go), so that
// a group's attribute map changes hands between members that do and do not read it.
TEST(AttrSetTest, RandomOperationsAgreeWithAMap)
{
    using Model = std::map<Idx, AttributeFlags::FlagWord>;
    // The fixed seed makes every run take the same steps, so a failing step can be repeated.
    std::mt19937 random(4711);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // At least one word in three is the default 0x0a, so writes that must remove an entry happen
    // often.
    auto word = [&] { return AttributeFlags::FlagWord(pick(3) == 0 ? 0x0a : pick(16)); };
    // Model of a set joined without attributes: every element reads the default 0x0a.
    auto withoutAttributes = [](Model m) {
        for (auto& entry : m)
            entry.second = 0x0a;
        return m;
    };

    // Four attributed sets with their models, plus two plain sets that are created, changed and
    // dropped so groups change hands.
    std::vector<FlagSet> sets(4);
    std::vector<Model> models(4);
    std::vector<std::unique_ptr<PlainSet>> plains(2);
    std::vector<Model> plainModels(2);
    // check compares the size and each element's flags. Model values other than 0x0a must match
    // AttributesSize, since no entry may hold the default.
    auto check = [&](std::size_t i) {
        const FlagSet& s = sets[i];
        const Model& m = models[i];
        ASSERT_EQ(s.Size(), m.size());
        int stored = 0;
        for (const auto& [elem, flags] : m) {
            ASSERT_TRUE(s.Exists(elem));
            ASSERT_EQ(s.Attribute(elem).Flags(), flags) << elem;
            stored += flags != 0x0a;
        }
        ASSERT_EQ(s.AttributesSize(), stored);
    };
    // Offsets 1 to 3 modulo 4 mean the chosen partner is never i itself.
    auto other = [&](std::size_t i) { return (i + 1 + std::size_t(pick(3))) % sets.size(); };
    for (int step = 0; step < 4000; ++step) {
        std::size_t i = std::size_t(pick(4));
        FlagSet& s = sets[i];
        Model& m = models[i];
        Idx e = Idx(1 + pick(24));
        switch (pick(15)) {
        // emplace keeps an existing model value, as a plain Insert leaves an existing attribute
        // alone.
        case 0: s.Insert(e); m.emplace(e, 0x0a); break;
        // Insert with an attribute overwrites a member's value, so the model assigns.
        case 1: { auto w = word(); s.Insert(e, Flags(w)); m[e] = w; break; }
        case 2: s.Erase(e); m.erase(e); break;
        case 3:
            // Attribute on a non-member throws, so only members are written.
            if (m.count(e)) {
                auto w = word();
                s.Attribute(e, Flags(w));
                m[e] = w;
            }
            break;
        case 4: s.ClrAttribute(e); if (m.count(e)) m[e] = 0x0a; break;
        // Copy assignment moves set j into i's group, along with its attributes.
        case 5: { std::size_t j = other(i); sets[j] = s; models[j] = m; break; }
        case 6: {
            std::size_t j = other(i);
            // emplace keeps i's values for common elements, as InsertSet keeps existing
            // attributes.
            for (const auto& entry : models[j])
                m.emplace(entry);
            s.InsertSet(sets[j]);
            break;
        }
        case 7: {
            std::size_t j = other(i);
            for (const auto& entry : models[j])
                m.erase(entry.first);
            s.EraseSet(sets[j]);
            break;
        }
        case 8: {
            std::size_t j = other(i);
            for (auto it = m.begin(); it != m.end();)
                it = models[j].count(it->first) ? std::next(it) : m.erase(it);
            s.RestrictSet(sets[j]);
            break;
        }
        case 9: {
            std::size_t j = other(i);
            // Model of Attributes: other's values are copied only for elements both sets hold.
            for (auto& entry : m)
                if (models[j].count(entry.first))
                    entry.second = models[j][entry.first];
            s.Attributes(sets[j]);
            break;
        }
        case 10: {
            std::size_t j = other(i);
            // Assigning through the plain base from a set of the same type carries every
            // attribute.
            s.Assign(static_cast<const PlainSet&>(sets[j]));
            m = models[j];
            break;
        }
        case 11: {
            std::size_t j = other(i);
            if (pick(2)) {
                s.SetUnion(sets[j]);
                for (const auto& entry : models[j])
                    m.emplace(entry);
            } else {
                s.SetIntersection(sets[j]);
                for (auto it = m.begin(); it != m.end();)
                    it = models[j].count(it->first) ? std::next(it) : m.erase(it);
            }
            // Both SetUnion and SetIntersection leave no entries, so every model value goes back
            // to the default.
            for (auto& entry : m)
                entry.second = 0x0a;
            break;
        }
        case 12:
            // Rarely clears; otherwise it locks s or lets a temporary copy join s's group and
            // detach on insert, leaving s's model unchanged.
            if (pick(8) == 0) {
                s.Clear();
                m.clear();
            } else if (pick(2)) {
                s.Lock();
            } else {
                FlagSet(s).Insert(e); // a short-lived member of the group
            }
            break;
        case 13: {
            std::size_t j = other(i);
            // The generic assignment joins j's group without attributes.
            s.Assign(static_cast<const Type&>(sets[j]));
            m = withoutAttributes(models[j]);
            break;
        }
        case 14: {
            std::size_t k = std::size_t(pick(2));
            std::unique_ptr<PlainSet>& plain = plains[k];
            switch (pick(4)) {
            // A plain copy joins s's group; its model is s's elements with default values, since a
            // plain set holds no attributes.
            case 0: plain = std::make_unique<PlainSet>(s); plainModels[k] = withoutAttributes(m); break;
            case 1: plain.reset(); break;
            case 2:
                if (plain) {
                    plain->Insert(e);
                    plainModels[k].emplace(e, 0x0a);
                }
                break;
            case 3:
                if (plain) {
                    // Assigning from a plain set yields its elements, each with the default
                    // attribute.
                    s.Assign(static_cast<const Type&>(*plain));
                    m = plainModels[k];
                }
                break;
            }
            break;
        }
        }
        // Every set is checked after every step, so a change that leaks into another group member
        // shows up at once.
        for (std::size_t k = 0; k < sets.size(); ++k) {
            SCOPED_TRACE(step);
            check(k);
        }
    }
}
