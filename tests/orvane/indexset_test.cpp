/*
 * Exercises IndexSet, a set of positive indices: index 0 is refused, new indices are handed out,
 * and the set is written to and read from token text. Copies are compared with a plain TBaseSet.
 * The Weighted wrapper from weightedset.h adds per-element Weight attributes, which are written as
 * nested sections.
 */
#include "orvane/sets/indexset.h"
#include "weightedset.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(SetsIndexSet, IndexZeroIsInvalid)
{
    IndexSet states;
    EXPECT_EQ(states.Name(), "IndexSet");
    try {
        // Index 0 throws IdInvalidElement from BaseSet::Insert and leaves the set empty.
        states.Insert(0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Id(), IdInvalidElement);
        EXPECT_EQ(e.Whoami(), "BaseSet::Insert");
    }
    EXPECT_TRUE(states.Empty());
    // Insert without an argument hands out a fresh index: 1 on an empty set, then 8 once 7 is
    // present.
    EXPECT_EQ(states.Insert(), 1u);
    states.Insert(7);
    EXPECT_EQ(states.Insert(), 8u);
    EXPECT_EQ(states.Str(7), "7");
    EXPECT_EQ(states.MaxIndex(), 8u);
}

TEST(SetsIndexSet, TokenRoundTrip)
{
    IndexSet states;
    states.Name("MarkedStates");
    for (Idx i : {3, 1, 20, 4})
        states.Insert(i);
    std::string text = states.ToString("States");
    // Elements come out ascending whatever the insertion order (3, 1, 20, 4), and the set's name
    // becomes the name attribute.
    EXPECT_EQ(text, "<States name=\"MarkedStates\">\n  1 3 4 20\n</States>\n");

    IndexSet read;
    read.FromString("% saved\n" + text);
    EXPECT_TRUE(read == states);
    EXPECT_EQ(read.Name(), "MarkedStates");

    // Comments and statistics inside the section are skipped; without a name attribute the
    // label names the set.
    IndexSet other;
    other.FromString("<InitStates>\n" + states.ToSText() + " 5 6 % six\n 9 </InitStates>", "InitStates");
    EXPECT_EQ(other.Size(), 3u);
    EXPECT_EQ(other.Name(), "InitStates");
    EXPECT_TRUE(other.Exists(9));

    // Each string is malformed: index 0, a negative or non-numeric token, a missing end tag, or an
    // end tag without its start.
    for (const char* bad : {"<S> 0 </S>", "<S> -1 </S>", "<S> a </S>", "<S> 1", "5 </S>"})
        EXPECT_THROW(other.FromString(bad), Exception) << bad;
}

TEST(SetsIndexSet, AssignmentAndEquality)
{
    IndexSet a;
    a.Insert(1);
    IndexSet b;
    b = a;
    // Assignment shares a's data instead of copying, so b reports a as its data owner.
    EXPECT_EQ(b.DataOwner(), &a);
    IndexSet& self = a;
    a = self;
    a.Assign(static_cast<const Type&>(self));
    EXPECT_EQ(a.Size(), 1u);
    TBaseSet<Idx> plain;
    plain.Insert(1);
    EXPECT_TRUE(a == plain);
    // == compares elements only, while Equal also needs the same type, so an IndexSet equals a
    // TBaseSet<Idx> by == but not by Equal.
    EXPECT_FALSE(a.Equal(plain));
    EXPECT_TRUE(a.Equal(b));
    std::unique_ptr<IndexSet> copy(a.Copy());
    EXPECT_TRUE(copy->Equal(a));
}

TEST(SetsIndexSet, ElementAttributesAsNestedSections)
{
    Weighted<IndexSet> states;
    states.Insert(1);
    states.Insert(2);
    states.Attribute(2, Weight(9));
    std::string text = states.ToString("States");
    // Only element 2 has a non-default weight, so only it is followed by a Weight section.
    EXPECT_EQ(text, "<States name=\"IndexSet\">\n  1 2\n  <Weight>\n    9\n  </Weight>\n</States>\n");

    Weighted<IndexSet> read;
    read.FromString(text);
    EXPECT_TRUE(read == states);
    EXPECT_EQ(read.WeightOf(2), 9);
    EXPECT_EQ(read.WeightOf(1), 0);

    IndexSet plain;
    plain.FromString(text);
    EXPECT_EQ(plain.Size(), 2u);
    // A plain IndexSet skips attribute sections that follow an element, but one before any element
    // is an error.
    EXPECT_THROW(plain.FromString("<States> <Weight> 1 </Weight> 1 </States>"), Exception);
}
