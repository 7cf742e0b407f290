/*
 * Checks the set algebra of TBaseSet against the std::set algorithms. Operands are built from
 * std::set values. Apply runs each operation, and Expected computes the same result with
 * set_difference, set_intersection or set_union. Further tests cover operands that share data with
 * the target, empty operands, equality, and the results of Insert and Erase.
 */
#include "orvane/containers/baseset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

using namespace orvane;
using Set = TBaseSet<Idx>;
using Std = std::set<Idx>;

namespace {

// Copies a set's elements into a std::set so results compare directly with ==.
Std Values(const Set& s)
{
    return Std(s.Elements().begin(), s.Elements().end());
}

Set FromStd(const Std& values)
{
    Set s;
    for (Idx v : values)
        s.Inject(v);
    return s;
}

// Draws n values from 1 to range; duplicates collapse, so the result may hold fewer than n.
Std RandomStd(std::mt19937& rng, std::size_t n, Idx range)
{
    std::uniform_int_distribution<Idx> pick(1, range);
    Std s;
    for (std::size_t i = 0; i < n; ++i)
        s.insert(pick(rng));
    return s;
}

enum class Op { EraseSet, RestrictSet, SetIntersection, InsertSet, SetUnion };

// RestrictSet and SetIntersection share the intersection model, while InsertSet and SetUnion share
// the union model.
Std Expected(Op op, const Std& a, const Std& b)
{
    Std out;
    auto ins = std::inserter(out, out.end());
    switch (op) {
    case Op::EraseSet: std::set_difference(a.begin(), a.end(), b.begin(), b.end(), ins); break;
    case Op::RestrictSet:
    case Op::SetIntersection: std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), ins); break;
    case Op::InsertSet:
    case Op::SetUnion: std::set_union(a.begin(), a.end(), b.begin(), b.end(), ins); break;
    }
    return out;
}

void Apply(Op op, Set& a, const Set& b)
{
    switch (op) {
    case Op::EraseSet: a.EraseSet(b); break;
    case Op::RestrictSet: a.RestrictSet(b); break;
    case Op::SetIntersection: a.SetIntersection(b); break;
    case Op::InsertSet: a.InsertSet(b); break;
    case Op::SetUnion: a.SetUnion(b); break;
    }
}

} // namespace

// Random operands of all size ratios, applied to private, shared and locked sets: the result
// matches the standard algorithms and no other member of the group changes.
TEST(BaseSetAlgebra, MatchesStandardAlgorithmsOnRandomInput)
{
    std::mt19937 rng(4711);
    const Op ops[] = {Op::EraseSet, Op::RestrictSet, Op::SetIntersection, Op::InsertSet, Op::SetUnion};
    const std::size_t sizes[] = {0, 1, 5, 40, 300};
    for (int round = 0; round < 6; ++round)
        for (std::size_t na : sizes)
            for (std::size_t nb : sizes)
                for (Op op : ops)
                    for (int sharing = 0; sharing < 3; ++sharing) {
                        // The value range grows with both sizes, so the operands overlap only in
                        // part at every size ratio.
                        Std sa = RandomStd(rng, na, Idx(na + nb + 5));
                        Std sb = RandomStd(rng, nb, Idx(na + nb + 5));
                        Set a = FromStd(sa), b = FromStd(sb);
                        Set witness;
                        // With sharing 1, a gets a client before the operation; with sharing 2, a
                        // is locked first. In both cases witness must keep the old values.
                        if (sharing == 1)
                            witness = a;
                        if (sharing == 2) {
                            a.Lock();
                            witness = a;
                        }
                        Apply(op, a, b);
                        ASSERT_EQ(Values(a), Expected(op, sa, sb)) << "op " << int(op) << " sharing " << sharing;
                        ASSERT_EQ(Values(b), sb);
                        if (sharing) {
                            ASSERT_EQ(Values(witness), sa);
                        }
                        Std result = Values(a);
                        // a <= b must agree with inclusion of the result in b, and == with equal
                        // elements.
                        ASSERT_EQ(a <= b, std::includes(sb.begin(), sb.end(), result.begin(), result.end()));
                        ASSERT_EQ(a == b, result == sb);
                    }
}

TEST(BaseSetAlgebra, OperandsSharingTheirData)
{
    const Op ops[] = {Op::EraseSet, Op::RestrictSet, Op::SetIntersection, Op::InsertSet, Op::SetUnion};
    for (Op op : ops) {
        Set a = FromStd({1, 2, 3});
        Set& self = a;
        // When the operand is the target itself, erasing empties the set and every other operation
        // leaves it unchanged.
        Apply(op, a, self);
        EXPECT_EQ(Values(a), op == Op::EraseSet ? Std{} : (Std{1, 2, 3}));

        Set c = FromStd({1, 2, 3});
        Set client(c);
        // The same holds for a distinct set sharing c's data, and the client keeps its elements
        // even when c empties itself.
        Apply(op, c, client);
        EXPECT_EQ(Values(c), op == Op::EraseSet ? Std{} : (Std{1, 2, 3}));
        EXPECT_EQ(Values(client), (Std{1, 2, 3}));
    }
}

TEST(BaseSetAlgebra, EmptyOperands)
{
    Set a = FromStd({1, 2});
    a.RestrictSet(Set());
    EXPECT_TRUE(a.Empty());
    Set b = FromStd({1, 2});
    b.SetIntersection(Set());
    EXPECT_TRUE(b.Empty());
    Set c = FromStd({1, 2});
    Set client(c);
    // Erasing an empty set changes no element, yet c reports Detached afterwards.
    c.EraseSet(Set());
    EXPECT_EQ(Values(c), (Std{1, 2}));
    EXPECT_TRUE(c.Detached());
}

TEST(BaseSetAlgebra, EqualityIgnoresNamesAndSharedSetsNeedNoComparison)
{
    Set a = FromStd({1, 2});
    Set b = FromStd({1, 2});
    b.Name("other");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    Set c(a);
    // A copy shares the very element container, and Equal holds for it.
    EXPECT_EQ(&c.Elements(), &a.Elements());
    EXPECT_TRUE(a.Equal(c));
    b.Insert(3);
    EXPECT_TRUE(a != b);
}

TEST(BaseSetAlgebra, InsertAndEraseReportMembership)
{
    Set a;
    EXPECT_TRUE(a.Insert(3));
    EXPECT_FALSE(a.Insert(3));
    EXPECT_FALSE(a.Erase(4));
    EXPECT_TRUE(a.Erase(3));
    EXPECT_TRUE(a.Empty());
    for (Idx i = 1; i <= 100; ++i)
        a.Inject(i);
    EXPECT_EQ(a.Size(), 100u);
    EXPECT_TRUE(a.Exists(100));
    // LowerBound finds 50 itself, while UpperBound finds the next element, 51.
    EXPECT_EQ(*a.LowerBound(50), 50u);
    EXPECT_EQ(*a.UpperBound(50), 51u);
}
