/*
 * Checks BlockSet against std::set, then the core library's sets that use it. RunAgainstStdSet
 * applies the same random operations to a BlockSet and a std::set, with several element types,
 * orderings and values of the third template argument, and compares them through ExpectSame and
 * ExpectAt. Further tests walk empty and one-element sets, follow tracked iterators of TBaseSet
 * through inserts, erasures, runs, set algebra, locks and shared copies, and check that the set
 * algebra of TaBaseSet keeps each remaining element's attribute. Each random test uses a fixed
 * seed, so a failure repeats on every run.
 */
#include "orvane/containers/blockset.h"
#include "orvane/containers/transset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/attrset.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace orvane;

namespace {

// Elements of the two kinds the sets hold, drawn from a range of keys.
Idx MakeElement(Idx key, Idx) { return key; }
// Splits the key into digits of mixed radix: key 23 gives (23 % 7, 23 / 7 % 3, 23 / 21) = (2, 0,
// 1), so distinct keys give distinct transitions. The second parameter of both overloads only
// selects the element type.
Transition MakeElement(Idx key, Transition)
{
    return Transition(key % 7, key / 7 % 3, key / 21);
}

template <class Set, class Std>
void ExpectSame(const Set& set, const Std& model)
{
    // Compares size, emptiness, both directions of iteration and back(); a failed ASSERT returns
    // only from this helper, not from its caller.
    ASSERT_EQ(set.size(), model.size());
    ASSERT_EQ(set.empty(), model.empty());
    ASSERT_TRUE(std::equal(set.begin(), set.end(), model.begin(), model.end()));
    ASSERT_TRUE(std::equal(set.rbegin(), set.rend(), model.rbegin(), model.rend()));
    if (!model.empty()) {
        ASSERT_TRUE(set.back() == *model.rbegin());
    }
}

template <class Set, class Std, class It>
void ExpectAt(const Set& set, It pos, const Std& model, typename Std::const_iterator expected)
{
    // The BlockSet iterator must be at end exactly when the model's is, and otherwise at an equal
    // element.
    if (expected == model.end()) {
        ASSERT_TRUE(pos == set.end());
    } else {
        ASSERT_TRUE(pos != set.end());
        ASSERT_TRUE(*pos == *expected);
    }
}

// Random operations on a BlockSet and a std::set side by side: first mostly insertions,
// which split blocks, then mostly erasures, which merge and empty them, so that every
// path between the blocks runs at sizes of many blocks.
template <class Set>
void RunAgainstStdSet(unsigned seed, Idx range, int steps)
{
    using T = typename Set::value_type;
    using Std = std::set<T, typename Set::key_compare>;
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    auto element = [&] { return MakeElement(Idx(pick(range)), T()); };
    Set set, other;
    Std model, otherModel;
    for (int step = 0; step < steps; ++step) {
        // In each block of 2000 steps the first 1200 grow the set and the last 800 shrink it,
        // because while shrinking the insert cases run only one time in three.
        const bool growing = step % 2000 < 1200;
        const T e = element();
        switch (pick(12)) {
        case 0:
        case 1: {
            if (!growing && pick(3))
                break;
            auto [pos, added] = set.insert(e);
            ASSERT_EQ(added, model.insert(e).second);
            ASSERT_TRUE(*pos == e);
            break;
        }
        case 2: {
            if (!growing && pick(3))
                break;
            // A hint at the element's place, or anywhere.
            auto hint = pick(2) ? set.lower_bound(e) : set.lower_bound(element());
            // Whether the hint is right or arbitrary, both calls must return the element's
            // position; the element may already be present.
            auto pos = pick(2) ? set.insert(hint, e) : set.emplace_hint(hint, e);
            model.insert(e);
            ASSERT_TRUE(*pos == e);
            break;
        }
        case 3: {
            // A run of elements taken out and put back ascending into the gap they left,
            // each with the successor of the one before as hint.
            std::vector<T> run;
            for (auto at = model.lower_bound(e); at != model.end() && run.size() < 2 + pick(12); ++at)
                run.push_back(*at);
            for (const T& gone : run) {
                set.erase(gone);
                model.erase(gone);
            }
            auto hint = set.lower_bound(e);
            for (const T& back : run) {
                // Each insert returns the new element's position, so its successor is the exact
                // hint for the next, larger element of the run.
                hint = std::next(set.insert(hint, back));
                model.insert(back);
            }
            break;
        }
        case 4:
        case 5:
            ASSERT_EQ(set.erase(e), model.erase(e));
            break;
        case 6:
        case 7: {
            auto at = model.lower_bound(e);
            if (at == model.end())
                break;
            // Erasing by iterator must return the successor, which is what model.erase returns for
            // the same element.
            auto pos = set.erase(set.find(*at));
            ExpectAt(set, pos, model, model.erase(at));
            break;
        }
        case 8:
            ExpectAt(set, set.find(e), model, model.find(e));
            ExpectAt(set, set.lower_bound(e), model, model.lower_bound(e));
            ExpectAt(set, set.upper_bound(e), model, model.upper_bound(e));
            break;
        case 9: {
            // Runs at most a quarter of the time this case comes up, and only while the set is
            // below half the key range.
            if (!model.empty() && model.size() < range / 2 && pick(4) == 0) {
                // Appends beyond the largest element.
                std::vector<T> more;
                for (Idx key = 0; key < range; ++key) {
                    const T candidate = MakeElement(key, T());
                    // Keeps candidates strictly after the largest element under the set's
                    // ordering, each with chance one third; for Transition that order differs from
                    // key order, hence the sort before they are appended after the last element.
                    if (typename Set::key_compare()(*model.rbegin(), candidate) && pick(3) == 0)
                        more.push_back(candidate);
                }
                std::sort(more.begin(), more.end(), typename Set::key_compare());
                if (!more.empty()) {
                    set.push_back(more.front());
                    set.append(more.begin() + 1, more.end());
                    model.insert(more.begin(), more.end());
                }
            }
            break;
        }
        case 10:
            switch (pick(5)) {
            // Copy, swap, copy construction, move and construction from a range, each mirrored on
            // the models; after the move both moved-from objects are reset explicitly so nothing
            // depends on their state.
            case 0: other = set; otherModel = model; break;
            case 1: other.swap(set); std::swap(otherModel, model); break;
            case 2: set = Set(other); model = otherModel; break;
            case 3: other = std::move(set); otherModel = std::move(model); model.clear(); set = Set(); break;
            case 4: set = Set(model.begin(), model.end()); break;
            }
            // Equality of the two sets must agree with equality of the models.
            ASSERT_EQ(set == other, model == otherModel);
            break;
        case 11:
            // Clears only one time in fifty, so most runs reach sizes of many blocks.
            if (pick(50) == 0) {
                set.clear();
                model.clear();
            }
            break;
        }
        // Compares in full every 97 steps, and at every step while the set holds fewer than 12
        // elements.
        if (step % 97 == 0 || set.size() < 12) {
            ExpectSame(set, model);
            ExpectSame(other, otherModel);
        }
    }
    ExpectSame(set, model);
}

TEST(BlockSet, AgreesWithStdSetAcrossBlockBoundaries)
{
    // Different seeds, key ranges and template arguments; the fourth run uses Transition under
    // TransSort::X2EvX1 and the last one the default third argument over a large range.
    RunAgainstStdSet<BlockSet<Idx, std::less<Idx>, 4>>(1, 300, 12000);
    RunAgainstStdSet<BlockSet<Idx, std::less<Idx>, 5>>(2, 120, 8000);
    RunAgainstStdSet<BlockSet<Idx, std::less<Idx>, 16>>(3, 2000, 12000);
    RunAgainstStdSet<BlockSet<Transition, TransSort::X2EvX1, 6>>(4, 400, 12000);
    RunAgainstStdSet<BlockSet<Idx>>(5, 20000, 8000);
}

TEST(BlockSet, WalksBothWaysOverEmptyAndSingleElementSets)
{
    BlockSet<Idx, std::less<Idx>, 4> set;
    EXPECT_TRUE(set.begin() == set.end());
    EXPECT_TRUE(set.find(1) == set.end());
    EXPECT_EQ(set.erase(1), 0u);
    // Inserts 7 into the empty set with end() as hint; it must then be both begin and the
    // predecessor of end.
    auto only = set.insert(set.end(), 7);
    EXPECT_TRUE(only == set.begin());
    EXPECT_TRUE(std::next(only) == set.end());
    EXPECT_TRUE(std::prev(set.end()) == only);
    // Erasing the only element returns end and leaves the set empty.
    EXPECT_TRUE(set.erase(only) == set.end());
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.begin() == set.end());
}

// The sets of the core library on blocks: tracked iterators stay at their elements, or go
// to the successors of the elements removed, across every kind of change, at sizes of
// several blocks, while copies share and detach.
TEST(BlockSet, TrackedIteratorsOfTheSetsFollowTheirElements)
{
    using Set = TBaseSet<Idx>;
    using Std = std::set<Idx>;
    std::mt19937 random(11);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    const Idx range = 12000;
    Set set;
    Std model;
    // The odd values 1 to 11999, 6000 elements with gaps between them.
    for (Idx v = 1; v < range; v += 2) {
        set.Inject(v);
        model.insert(v);
    }
    std::vector<Set::Iterator> tracked;
    std::vector<Std::const_iterator> expected;
    // Records an iterator of the set and the model's iterator at the same lower bound.
    auto track = [&](Idx key) {
        tracked.push_back(set.LowerBound(key));
        expected.push_back(model.lower_bound(key));
    };
    for (int i = 0; i < 6; ++i)
        track(Idx(pick(range)));
    // No value reaches range, so this iterator starts at End and must stay there.
    track(range);
    Set witness;
    Std witnessModel;
    for (int step = 0; step < 600; ++step) {
        // What each tracked iterator must show after the change: its element, else the
        // successor of it in the new elements.
        std::vector<Idx> at;
        for (auto pos : expected)
            at.push_back(pos == model.end() ? 0 : *pos);
        if (pick(10) == 0) {
            // A copy taken now and then, so later changes must detach set from witness, whose
            // contents are checked against witnessModel.
            witness = set;
            witnessModel = model;
        }
        if (pick(40) == 0)
            set.Lock();
        const Idx e = Idx(1 + pick(range));
        switch (pick(9)) {
        case 0: set.Insert(e); model.insert(e); break;
        case 1: set.Erase(e); model.erase(e); break;
        case 2: {
            const std::size_t i = pick(tracked.size());
            if (tracked[i] == set.End())
                break;
            model.erase(*tracked[i]);
            auto next = set.Erase(tracked[i]);
            // The returned iterator must show the smallest remaining element not below the erased
            // one, or end.
            ASSERT_EQ(next == set.End() ? 0 : *next, model.lower_bound(at[i]) == model.end() ? 0 : *model.lower_bound(at[i]));
            break;
        }
        case 3: {
            // Injects with a LowerBound hint; e may already be present, which the model's insert
            // also allows.
            auto pos = set.Inject(set.LowerBound(e), e);
            ASSERT_EQ(*pos, e);
            model.insert(e);
            break;
        }
        case 4: {
            std::vector<Idx> run;
            // An ascending run from e in steps of 1 to 3, spanning less than 3000 and never above
            // range.
            for (Idx v = e; v < e + 3000 && v <= range; v += Idx(1 + pick(3)))
                run.push_back(v);
            set.InjectRun(run.begin(), run.end());
            model.insert(run.begin(), run.end());
            break;
        }
        case 5:
        case 6:
        case 7: {
            Set operand;
            Std values;
            // A sparse or a dense operand, so the set algebra runs at both ratios of sizes.
            const std::size_t n = pick(2) ? 50 : 5000;
            for (std::size_t i = 0; i < n; ++i)
                values.insert(Idx(1 + pick(range)));
            operand.InjectRun(values.begin(), values.end());
            Std result;
            auto out = std::inserter(result, result.end());
            if (pick(3) == 0) {
                set.EraseSet(operand);
                std::set_difference(model.begin(), model.end(), values.begin(), values.end(), out);
            } else if (pick(2)) {
                set.RestrictSet(operand);
                std::set_intersection(model.begin(), model.end(), values.begin(), values.end(), out);
            } else {
                set.InsertSet(operand);
                std::set_union(model.begin(), model.end(), values.begin(), values.end(), out);
            }
            model.swap(result);
            break;
        }
        case 8:
            if (model.size() < 500) {
                for (Idx v = 1; v <= range; v += 3) {
                    set.Insert(v);
                    model.insert(v);
                }
            }
            break;
        }
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            // A tracked iterator must show its old element if that survived, else its successor;
            // at[i] == 0 (it was at end) becomes range + 1, above every value, so it must stay at
            // end.
            expected[i] = model.lower_bound(at[i] ? at[i] : range + 1);
            ASSERT_EQ(tracked[i] == set.End(), expected[i] == model.end()) << step;
            if (expected[i] != model.end()) {
                ASSERT_EQ(*tracked[i], *expected[i]) << step;
            }
        }
        if (!model.empty()) {
            // Decrementing End must reach the largest element.
            ASSERT_EQ(*--set.End(), *model.rbegin());
        }
        if (step % 25 == 0) {
            ASSERT_TRUE(std::equal(set.Begin(), set.End(), model.begin(), model.end()));
            ASSERT_TRUE(std::equal(witness.Begin(), witness.End(), witnessModel.begin(), witnessModel.end()));
        }
        // Now and then one iterator is re-aimed, so freshly taken iterators are followed too.
        if (pick(20) == 0) {
            const std::size_t i = pick(tracked.size());
            tracked[i] = set.LowerBound(Idx(pick(range)));
            expected[i] = tracked[i] == set.End() ? model.end() : model.find(*tracked[i]);
        }
    }
}

// The set algebra of an attributed set keeps each remaining element's attribute, at
// sizes of several blocks.
TEST(BlockSet, AttributedSetAlgebraKeepsAttributesAcrossBlocks)
{
    using FlagSet = TaBaseSet<Idx, AttributeCFlags>;
    using Model = std::map<Idx, AttributeFlags::FlagWord>;
    std::mt19937 random(5);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    auto make = [&](std::size_t n, Idx range, Model& model) {
        FlagSet set;
        for (std::size_t i = 0; i < n; ++i) {
            const Idx e = Idx(1 + pick(range));
            // Three elements in four get the word 0x0a; the checks below count only other words as
            // stored attributes.
            const AttributeFlags::FlagWord word = pick(4) ? 0x0a : AttributeFlags::FlagWord(pick(16));
            AttributeCFlags attr;
            attr.Flags(word);
            set.Insert(e, attr);
            // The model keeps the last word given to each element, as the set is expected to.
            model[e] = word;
        }
        return set;
    };
    for (int round = 0; round < 12; ++round) {
        Model mine, theirs;
        FlagSet a = make(4000, 6000, mine);
        // Odd rounds use a large operand and even rounds a small one; round % 3 picks the
        // operation, so over the 12 rounds each operation meets both sizes.
        FlagSet b = make(round % 2 ? 3000 : 40, 6000, theirs);
        auto tracked = a.LowerBound(Idx(1 + pick(6000)));
        const Idx at = tracked == a.End() ? 0 : *tracked;
        switch (round % 3) {
        case 0:
            a.EraseSet(b);
            for (const auto& entry : theirs)
                mine.erase(entry.first);
            break;
        case 1:
            a.RestrictSet(b);
            for (auto it = mine.begin(); it != mine.end();)
                it = theirs.count(it->first) ? std::next(it) : mine.erase(it);
            break;
        case 2:
            a.InsertSet(b);
            for (const auto& entry : theirs)
                mine.emplace(entry);
            break;
        }
        ASSERT_EQ(a.Size(), mine.size());
        int stored = 0;
        for (const auto& [elem, word] : mine) {
            ASSERT_EQ(a.Attribute(elem).Flags(), word) << elem;
            stored += word != 0x0a;
        }
        // Only elements with a word other than 0x0a may hold a stored attribute.
        ASSERT_EQ(a.AttributesSize(), stored);
        // If the iterator started at an element, it must now show that element or its successor.
        if (at) {
            auto expected = mine.lower_bound(at);
            ASSERT_EQ(tracked == a.End(), expected == mine.end());
            if (expected != mine.end()) {
                ASSERT_EQ(*tracked, expected->first);
            }
        }
    }
}

} // namespace
