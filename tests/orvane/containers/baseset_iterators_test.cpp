/*
 * Tests the iterators of TBaseSet, which the set they come from keeps track of. They stay on their
 * element when the set detaches from shared data, and they move to the successor when their
 * element is erased. When the set is cleared, reassigned or destroyed, they become unattached with
 * a null Owner. Make builds a set from a list of values.
 */
#include "orvane/containers/baseset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using Set = TBaseSet<Idx>;

namespace {
Set Make(std::initializer_list<Idx> values)
{
    Set s;
    for (Idx v : values)
        s.Insert(v);
    return s;
}
} // namespace

TEST(BaseSetIterators, KeepTheirElementAcrossDetach)
{
    Set a = Make({1, 2, 3});
    Set b(a);
    auto mid = a.Find(2);
    auto end = a.End();
    auto copied = mid;
    // Insert detaches a from b; mid then refers into a's new container, and the saved End still
    // equals the new End.
    a.Insert(4);
    EXPECT_EQ(*mid, 2u);
    EXPECT_EQ(mid.StlIterator(), a.Elements().find(2));
    EXPECT_EQ(end, a.End());
    EXPECT_EQ(copied, mid);
    EXPECT_EQ(copied.Owner(), &a);
    int n = 0;
    // Starting at 2, the loop visits 2, 3 and 4, so n is 3.
    for (auto it = mid; it != a.End(); ++it)
        ++n;
    EXPECT_EQ(n, 3);
}

TEST(BaseSetIterators, ClientIteratorsSurviveOwnerDetachAndDestruction)
{
    auto a = std::make_unique<Set>(Make({1, 2}));
    Set b(*a);
    auto it = b.Find(1);
    // b's iterator stays valid when the owner detaches and again when the owner is destroyed.
    a->Insert(7);
    EXPECT_EQ(*it, 1u);
    a.reset();
    EXPECT_EQ(*it, 1u);
    EXPECT_EQ(++it, b.Find(2));
}

TEST(BaseSetIterators, UnattachedByClearAssignAndDestruction)
{
    Set a = Make({1});
    Set other = Make({2});
    auto c = a.Begin();
    a.Clear();
    EXPECT_FALSE(c.Attached());
    EXPECT_EQ(c.Owner(), nullptr);

    a.Insert(1);
    auto d = a.Begin();
    // Assigning another set unattaches d as well.
    a = other;
    EXPECT_FALSE(d.Attached());

    Set::Iterator e;
    {
        Set gone = Make({3});
        e = gone.Begin();
        EXPECT_EQ(e.Owner(), &gone);
    }
    // Destroying gone resets e's owner to null.
    EXPECT_EQ(e.Owner(), nullptr);
    EXPECT_EQ(a.IteratorsSize(), 0u);
}

TEST(BaseSetIterators, MadeWhileLockedNeverTouchTheDestroyedSet)
{
    Set::Iterator made, assigned, copied;
    {
        auto locked = std::make_unique<Set>(Make({1, 2}));
        locked->Lock();
        made = locked->Begin();
        Set::Iterator temp = locked->End();
        assigned = temp;
        copied = Set::Iterator(made);
        EXPECT_EQ(*made, 1u);
    }
    // The set is gone: none of them may reach it, neither now nor when they are destroyed.
    EXPECT_EQ(made.Owner(), nullptr);
    EXPECT_EQ(assigned.Owner(), nullptr);
    EXPECT_EQ(copied.Owner(), nullptr);
    // Assigning one orphaned iterator to another leaves it unattached.
    made = assigned;
    EXPECT_FALSE(made.Attached());
}

TEST(BaseSetIterators, IteratorAtErasedElementMovesToItsSuccessor)
{
    Set a = Make({1, 2, 3});
    auto first = a.Find(2);
    auto second = first;
    // Erase moves every iterator on the erased element, so second also lands on 3.
    auto next = a.Erase(first);
    EXPECT_EQ(*next, 3u);
    EXPECT_EQ(*second, 3u);
    a.Erase(3);
    // Erasing 3 moves second on to End.
    EXPECT_EQ(second, a.End());
    // A later detach moves it without reading a freed element.
    Set b(a);
    a.Insert(10);
    EXPECT_EQ(second, a.End());
    EXPECT_EQ(*--second, 10u);
    EXPECT_EQ(*--a.End(), 10u);
}

TEST(BaseSetIterators, SetAlgebraKeepsIteratorsOnLiveElements)
{
    Set a = Make({1, 2, 3, 4, 5, 6});
    Set b(a);
    auto at3 = a.Find(3);
    auto at4 = a.Find(4);
    a.EraseSet(Make({3}));
    // at3's element was erased, so at3 moved to 4; the later steps keep both iterators on
    // surviving elements, and b keeps all six.
    EXPECT_EQ(*at3, 4u);
    a.RestrictSet(Make({1, 4, 6}));
    EXPECT_EQ(*at4, 4u);
    EXPECT_EQ(*at3, 4u);
    a.SetIntersection(Make({6}));
    EXPECT_EQ(*at4, 6u);
    EXPECT_EQ(b.Size(), 6u);
}

TEST(BaseSetIterators, InjectAndEraseReturnTrackedIterators)
{
    Set a = Make({2});
    Set b(a);
    // Inject returns an iterator owned by a, and the detach it causes leaves b holding only 2.
    auto it = a.Inject(a.End(), 5);
    EXPECT_EQ(it.Owner(), &a);
    EXPECT_EQ(*it, 5u);
    auto after = a.Erase(a.Find(2));
    EXPECT_EQ(*after, 5u);
    EXPECT_EQ(b.Size(), 1u);
}
