/*
 * Checks TransSet, a set of transitions kept sorted by source, event and target. The tests cover
 * its text form and sort order, the view sorted by target first, and ranges picked by leading
 * components. They also cover token writing and reading, rejection of malformed rows, and
 * assignment and equality. Rows copies the elements in iteration order, so a vector comparison
 * checks the order as well as the contents.
 */
#include "orvane/containers/transset.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace {
std::vector<Transition> Rows(const TransSet& set)
{
    // Iteration order is kept, so the caller's expected vector must list rows in the set's own
    // order.
    return std::vector<Transition>(set.Elements().begin(), set.Elements().end());
}
} // namespace

TEST(TransSet, TextAndOrder)
{
    TransSet set;
    EXPECT_EQ(set.Str(Transition(1, 2, 3)), "1--(2)->3");
    set.Insert(2, 1, 1);
    set.Insert(1, 3, 1);
    set.Insert(1, 2, 5);
    set.Insert(1, 2, 4);
    // The set sorts by X1, then Ev, then X2, whatever the insertion order: (1,2,4) comes before
    // (1,2,5), then (1,3,1), then (2,1,1).
    EXPECT_EQ(Rows(set), (std::vector<Transition>{{1, 2, 4}, {1, 2, 5}, {1, 3, 1}, {2, 1, 1}}));

    TransSetX2EvX1 byTarget(set);
    std::vector<Transition> targets(byTarget.Elements().begin(), byTarget.Elements().end());
    // Target comes first, then event, then source: the two rows into 1 come first, ordered by
    // event 1 then 3, followed by the rows into 4 and 5.
    EXPECT_EQ(targets, (std::vector<Transition>{{2, 1, 1}, {1, 3, 1}, {1, 2, 4}, {1, 2, 5}}));
    int into1 = 0;
    // On the target-sorted view, Begin(1)..End(1) spans the transitions whose target is 1.
    for (auto it = byTarget.Begin(1); it != byTarget.End(1); ++it)
        ++into1;
    EXPECT_EQ(into1, 2);
}

TEST(TransSet, RangesByLeadingComponents)
{
    TransSet set;
    for (Idx x1 = 1; x1 <= 4; ++x1)
        for (Idx ev = 1; ev <= 3; ++ev)
            set.Insert(x1, ev, x1 + ev);
    int fromTwo = 0;
    // Begin(2)..End(2) covers every row with source 2, one per event 1 to 3.
    for (auto it = set.Begin(2); it != set.End(2); ++it, ++fromTwo)
        EXPECT_EQ(it->X1, 2u);
    EXPECT_EQ(fromTwo, 3);
    // Fixing source 3 and event 2 leaves one row, with target 3 + 2 = 5, so one step reaches
    // End(3, 2).
    auto it = set.Begin(3, 2);
    EXPECT_EQ(*it, Transition(3, 2, 5));
    EXPECT_EQ(++it, set.End(3, 2));
    // A source with no transitions gives an empty range, even for the largest unsigned 32-bit
    // value.
    EXPECT_EQ(set.Begin(9), set.End(9));
    EXPECT_EQ(set.Begin(4294967295u), set.End(4294967295u));
    EXPECT_TRUE(set.ExistsFirst(4));
    EXPECT_FALSE(set.ExistsFirst(5));
    // Source 4 with event 3 was inserted with target 4 + 3 = 7.
    EXPECT_TRUE(set.Exists(4, 3, 7));
}

TEST(TransSet, WritesRowsOfThreeAndKeepsTheWriterColumns)
{
    TransSet set;
    {
        TokenWriter tw(TokenWriter::String);
        // Writing must leave the caller's column setting as it was.
        tw.Columns(7);
        set.Write(tw);
        EXPECT_EQ(tw.Columns(), 7);
        tw.Close();
        // An empty set without a name writes its default label BaseSet.
        EXPECT_EQ(tw.Str(), "<BaseSet>\n</BaseSet>\n");
    }
    set.Insert(2, 1, 3);
    set.Insert(1, 5, 2);
    // Rows come out indented, one transition of three numbers per line, in sort order.
    EXPECT_EQ(set.ToString("TransRel"), "<TransRel>\n  1 5 2\n  2 1 3\n</TransRel>\n");
    // Without a name the section still gets a label that reads back.
    set.Name("");
    TransSet read;
    read.Name("");
    read.FromString(set.ToString());
    EXPECT_EQ(read.Size(), 2u);
}

TEST(TransSet, ReadsBackWhatItWrites)
{
    TransSet set;
    set.Name("TransRel");
    for (Idx i = 1; i <= 50; ++i)
        set.Insert(i, i % 3 + 1, 51 - i);
    std::string text = set.ToString();
    // Comments and statistics between the rows are skipped.
    text.insert(text.find('\n') + 1, set.ToSText());
    TransSet read;
    // The explicit label selects the section, and the read set takes that name.
    read.FromString(text, "TransRel");
    EXPECT_EQ(read.Name(), "TransRel");
    EXPECT_TRUE(read == set);
    EXPECT_EQ(read.Size(), 50u);

    // Without a label the set's own name labels the section.
    TransSet again;
    again.Name("TransRel");
    again.FromString(set.ToString());
    EXPECT_TRUE(again == set);
}

TEST(TransSet, MalformedRowsAreReported)
{
    for (const char* text : {"<T> 1 2 </T>", "<T> 1 2 x </T>", "<T> 1 -2 3 </T>", "<T> 1 2 3 4 </T>",
                             "<T> 1 2 4294967296 </T>", "<T> 1 2 3"}) {
        TransSet set;
        try {
            set.FromString(text, "T");
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Id() == 50u || e.Id() == 51u) << text << ": " << e.Id();
        }
    }
}

TEST(TransSet, AssignmentAndEquality)
{
    TransSet a;
    a.Insert(1, 2, 3);
    TransSet b;
    b = a;
    EXPECT_TRUE(b == a);
    // After assignment b shares a's data, and a is reported as its owner.
    EXPECT_EQ(b.DataOwner(), &a);
    TransSet& self = a;
    a = self;
    // Self-assignment through both operator= and Assign must keep the single element.
    a.Assign(static_cast<const Type&>(self));
    EXPECT_EQ(a.Size(), 1u);
    TBaseSet<Transition, TransSort::X1EvX2> plain;
    plain.Insert(Transition(1, 2, 3));
    // As the test expects, Equal tells this plain TBaseSet apart from the TransSet, while ==
    // compares the elements alone.
    EXPECT_FALSE(a.Equal(plain));
    EXPECT_TRUE(a == plain);
    std::unique_ptr<TransSet> copy(a.Copy());
    EXPECT_TRUE(copy->Equal(a));
    std::unique_ptr<TransSet> fresh(a.New());
    // New gives a set with the default name rather than a's name.
    EXPECT_EQ(fresh->Name(), "BaseSet");
}
