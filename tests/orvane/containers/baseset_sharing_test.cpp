/*
 * Checks the copy-on-write sharing of TBaseSet<Idx>: a copy reads another set's element set
 * through its data owner, the owner counts the sets reading it, and a change to a member of such a
 * group gives that member an element set of its own. Each test builds small sets with Make and
 * compares contents through Values. Most tests end with ExpectConsistent, which checks the group
 * bookkeeping over the sets still alive. A parameterized suite destroys an owner and two copies in
 * all six orders, locked or not, with or without an earlier change, and checks the survivors'
 * contents and tracked iterators. A last test hands the data down a chain of fifty-one copies.
 */
#include "orvane/containers/baseset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace orvane;
using Set = TBaseSet<Idx>;
using Std = std::set<Idx>;

namespace {

// Copies the elements into a std::set so tests compare contents with == and gtest prints both
// sides on failure.
Std Values(const Set& s)
{
    return Std(s.Elements().begin(), s.Elements().end());
}

// Inserts the values one by one into a fresh set; a value given twice is simply present once.
Set Make(std::initializer_list<Idx> values)
{
    Set s;
    for (Idx v : values)
        s.Insert(v);
    return s;
}

// The bookkeeping every live set must satisfy: it reads its owner's element set, and the
// owner's client count is the number of other live sets that read it.
void ExpectConsistent(const std::vector<const Set*>& live)
{
    for (const Set* s : live) {
        // The owner must itself be one of the live sets, otherwise the set would be reading data
        // of a destroyed one; the ASSERT ends this helper at the first such set.
        const Set* owner = s->DataOwner();
        ASSERT_NE(std::find(live.begin(), live.end(), owner), live.end());
        // Sharing means one and the same element set, so addresses are compared, not contents.
        EXPECT_EQ(&s->Elements(), &owner->Elements());
        // Counts the live sets other than the owner that read it; for owner a with copies b and d
        // this is 2. Every member, owner or client, must report that same count through
        // ClientsSize.
        std::size_t sharing = std::count_if(live.begin(), live.end(), [&](const Set* o) {
            return o != owner && o->DataOwner() == owner;
        });
        EXPECT_EQ(s->ClientsSize(), sharing);
        // A detached set shares its data with nobody, so its count must be zero.
        if (s->Detached()) {
            EXPECT_EQ(s->ClientsSize(), 0u);
        }
        // A locked set is its own owner and never reads another set's data.
        if (s->Locked()) {
            EXPECT_EQ(owner, s);
        }
    }
}

} // namespace

TEST(BaseSetSharing, CopyJoinsOwnerAndFirstChangeDetaches)
{
    Set a = Make({1, 2});
    Set b(a), d(a);
    EXPECT_EQ(b.DataOwner(), &a);
    // Two copies were made from a, so a has two clients and is not detached.
    EXPECT_EQ(a.ClientsSize(), 2u);
    EXPECT_FALSE(a.Detached());

    // A change to the owner leaves the old contents with its first client b, which now serves d,
    // while a gets {1, 2, 3}.
    a.Insert(3);
    EXPECT_EQ(Values(a), (Std{1, 2, 3}));
    EXPECT_TRUE(a.Detached());
    // The owner left its data to the first client, which now serves the other.
    EXPECT_EQ(b.DataOwner(), &b);
    EXPECT_EQ(d.DataOwner(), &b);
    EXPECT_EQ(&b.Elements(), &d.Elements());
    EXPECT_EQ(Values(d), (Std{1, 2}));
    ExpectConsistent({&a, &b, &d});
}

TEST(BaseSetSharing, ClientChangeLeavesOwnerPrivateAgain)
{
    Set a = Make({1});
    Set b(a);
    // A change by the only client detaches it, which leaves the owner a with nobody reading it, so
    // a counts as detached too.
    b.Insert(2);
    EXPECT_TRUE(a.Detached());
    EXPECT_TRUE(b.Detached());
    EXPECT_EQ(Values(a), (Std{1}));
    EXPECT_EQ(Values(b), (Std{1, 2}));
}

TEST(BaseSetSharing, FreshSetsShareTheStaticEmptySet)
{
    // A fresh set and a cleared set read one shared empty element set, although neither was copied
    // from the other.
    Set a, cleared = Make({4});
    cleared.Clear();
    Set b(a);
    EXPECT_EQ(&a.Elements(), &b.Elements());
    EXPECT_EQ(&a.Elements(), &cleared.Elements());
    // Inserting into b must not touch that shared empty set, which later default-constructed sets
    // also read.
    b.Insert(1);
    EXPECT_TRUE(a.Empty());
    EXPECT_TRUE(cleared.Empty());
    EXPECT_TRUE(Set().Empty());
}

TEST(BaseSetSharing, InsertOfPresentElementStillDetaches)
{
    Set a = Make({1});
    Set b(a);
    // Insert returns false for an element already present, yet b still detaches and stops reading
    // a's element set.
    EXPECT_FALSE(b.Insert(1));
    EXPECT_TRUE(b.Detached());
    EXPECT_NE(&a.Elements(), &b.Elements());
}

TEST(BaseSetSharing, LockedOwnerKeepsItsElementSetAndSendsClientsToACopy)
{
    Set a = Make({1, 2, 3});
    a.Lock();
    const Set::ElementSet* kept = &a.Elements();
    // Taken from the locked owner; the test checks it still reads 2 after a changes, which holds
    // because a keeps its element set in place.
    auto untracked = a.Find(2);
    Set b(a);
    // b's iterator must follow b onto its own copy, with b as its owner and pointing at 3 in b's
    // new element set.
    auto bit = b.Find(3);
    // Changing the locked owner does not hand its data away; the client b is moved to a copy
    // holding {1, 2, 3}.
    a.Insert(9);
    EXPECT_EQ(&a.Elements(), kept);
    EXPECT_EQ(*untracked, 2u);
    EXPECT_EQ(Values(b), (Std{1, 2, 3}));
    EXPECT_NE(&b.Elements(), kept);
    EXPECT_EQ(bit.Owner(), &b);
    EXPECT_EQ(bit.StlIterator(), b.Elements().find(3));
    EXPECT_TRUE(a.Locked());
    ExpectConsistent({&a, &b});
}

TEST(BaseSetSharing, ClearOfEmptyChangesNothingAndClearUnlocks)
{
    Set a;
    Set b(a);
    // Clearing an already empty set is no change, so b stays a client of a.
    b.Clear();
    EXPECT_EQ(b.DataOwner(), &a);

    Set c = Make({1});
    c.Lock();
    Set d(c);
    // Clear on a locked owner removes the lock; d keeps {1} in an element set c no longer uses.
    c.Clear();
    EXPECT_FALSE(c.Locked());
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(Values(d), (Std{1}));
    ExpectConsistent({&a, &b});
    ExpectConsistent({&c, &d});
}

TEST(BaseSetSharing, SelfAssignmentLeavesTheSetUnchanged)
{
    Set a = Make({1, 2});
    Set b(a);
    Set& alias = a;
    // Self-assignment through a reference must keep the contents and the group, so b still reads
    // a.
    a = alias;
    EXPECT_EQ(Values(a), (Std{1, 2}));
    // The same check through Assign, with the set passed as its Type base.
    a.Assign(static_cast<const Type&>(alias));
    EXPECT_EQ(Values(a), (Std{1, 2}));
    EXPECT_EQ(b.DataOwner(), &a);
    ExpectConsistent({&a, &b});
}

TEST(BaseSetSharing, AssignWithinOneGroupCopiesOnlyTheName)
{
    Set a = Make({1});
    Set b(a);
    a.Name("A");
    const Set::ElementSet* data = &a.Elements();
    // b already reads a's element set, so the assignment only copies the name and the sharing
    // stays.
    b = a;
    EXPECT_EQ(b.Name(), "A");
    EXPECT_EQ(&b.Elements(), data);
    ExpectConsistent({&a, &b});
}

TEST(BaseSetSharing, AssignmentFromAnotherGroupJoinsIt)
{
    Set a = Make({1});
    Set b = Make({2});
    Set c(b);
    // b leaves its own group to read a; its former client c keeps {2} and becomes its own owner.
    b = a;
    EXPECT_EQ(b.DataOwner(), &a);
    EXPECT_EQ(Values(c), (Std{2}));
    EXPECT_EQ(c.DataOwner(), &c);
    ExpectConsistent({&a, &b, &c});
}

// Every order of destroying an owner and two clients, with the owner locked or not and with
// one member changed first: the survivors keep their elements, their iterators and a
// consistent group.
struct DestroyCase {
    // Whether the first set, the owner, is locked before the copies are taken.
    bool locked;
    int changed; // -1 none, else the member that inserts 100 before the destruction
    // The indices 0, 1 and 2 in the order their sets are destroyed.
    std::vector<int> order;
};

// gtest uses this to print the parameter in failure messages, e.g. "locked, changed 1, order 2 0
// 1".
void PrintTo(const DestroyCase& c, std::ostream* os)
{
    *os << (c.locked ? "locked" : "unlocked") << ", changed " << c.changed << ", order";
    for (int i : c.order)
        *os << ' ' << i;
}

class BaseSetDestroyOrder : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(BaseSetDestroyOrder, SurvivorsKeepElementsAndIterators)
{
    const DestroyCase& c = GetParam();
    std::vector<std::unique_ptr<Set>> sets;
    sets.push_back(std::make_unique<Set>(Make({1, 2, 3})));
    if (c.locked)
        sets[0]->Lock();
    sets.push_back(std::make_unique<Set>(*sets[0]));
    // The third set is a copy of the second, which is itself a copy.
    sets.push_back(std::make_unique<Set>(*sets[1]));
    std::vector<Std> expected(3, Std{1, 2, 3});
    // One iterator per set at element 2, taken before any change, so it must follow its set
    // through any detach.
    std::vector<Set::Iterator> at2;
    for (auto& s : sets)
        at2.push_back(s->Find(2));
    if (c.changed >= 0) {
        // Only that member gets 100; the others keep {1, 2, 3}.
        sets[c.changed]->Insert(100);
        expected[c.changed].insert(100);
    }
    for (int victim : c.order) {
        sets[victim].reset();
        // Destroying a set leaves its iterator detached and without an owner.
        EXPECT_FALSE(at2[victim].Attached());
        EXPECT_EQ(at2[victim].Owner(), nullptr);
        std::vector<const Set*> live;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            if (!sets[i])
                continue;
            live.push_back(sets[i].get());
            EXPECT_EQ(Values(*sets[i]), expected[i]);
            EXPECT_EQ(at2[i].Owner(), sets[i].get());
            // Each survivor's iterator must point into that survivor's current element set,
            // whichever data it ended up holding.
            EXPECT_EQ(at2[i].StlIterator(), sets[i]->Elements().find(2));
        }
        ExpectConsistent(live);
    }
}

// Two lock states, four change choices (none, or member 0, 1 or 2) and six orders from
// next_permutation over sorted {0, 1, 2}: 48 cases.
static std::vector<DestroyCase> DestroyCases()
{
    std::vector<DestroyCase> cases;
    for (bool locked : {false, true})
        for (int changed = -1; changed < 3; ++changed) {
            std::vector<int> order{0, 1, 2};
            do
                cases.push_back({locked, changed, order});
            while (std::next_permutation(order.begin(), order.end()));
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllOrders, BaseSetDestroyOrder, ::testing::ValuesIn(DestroyCases()),
                         [](const ::testing::TestParamInfo<DestroyCase>& info) {
                             // Builds unique alphanumeric test names such as
                             // UnlockedChanged1Order021, as gtest requires.
                             std::string name = info.param.locked ? "Locked" : "Unlocked";
                             name += info.param.changed < 0 ? "Unchanged" : "Changed" + std::to_string(info.param.changed);
                             name += "Order";
                             for (int i : info.param.order)
                                 name += std::to_string(i);
                             return name;
                         });

TEST(BaseSetSharing, ManyCopiesOfOneSetDestroyedOwnerFirst)
{
    // Every destruction hands the data on; the group stays consistent throughout.
    std::vector<std::unique_ptr<Set>> copies;
    copies.push_back(std::make_unique<Set>(Make({5, 6})));
    // Each copy is taken from the one before it.
    for (int i = 0; i < 50; ++i)
        copies.push_back(std::make_unique<Set>(*copies.back()));
    // copies[0] counts all 50 later sets, so copying a client joins its owner's group.
    EXPECT_EQ(copies[0]->ClientsSize(), 50u);
    for (std::size_t i = 0; i + 1 < copies.size(); ++i) {
        copies[i].reset();
        EXPECT_EQ(copies[i + 1]->DataOwner(), copies[i + 1].get());
        // After set i is gone, copies.size() - i - 1 sets remain, one owner and the rest clients;
        // after the first reset that is 50 sets, 49 of them clients.
        EXPECT_EQ(copies[i + 1]->ClientsSize(), copies.size() - i - 2);
        EXPECT_EQ(Values(*copies.back()), (Std{5, 6}));
    }
}
