#include "orvane/containers/baseset.h"
#include "orvane/containers/transset.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace orvane;

namespace {

// The node-based containers that take their nodes from arenas (the sets' attribute maps).
using Tree = std::set<Idx, std::less<Idx>, NodeAllocator<Idx>>;
using TransTree = std::set<Transition, TransSort::X1EvX2, NodeAllocator<Transition>>;

// Sizes around the arena's first blocks, its doubling chunks and its full-sized chunks,
// which freed arenas hand on to the next.
const std::vector<std::size_t> kSizes = {0, 1, 2, 3, 7, 100, 5000, 20000};

// Trees copied, assigned, swapped and moved hold what a plain set holds, and erased nodes
// are reused without harm.
TEST(NodeArena, TreesBehaveAsPlainSets)
{
    std::mt19937 rng(7);
    for (std::size_t n : kSizes) {
        Tree tree;
        std::set<Idx> plain;
        for (std::size_t i = 0; i < n; ++i) {
            const Idx v = Idx(rng() % (3 * n + 1));
            tree.insert(v);
            plain.insert(v);
            if (rng() % 3 == 0) {
                const Idx gone = Idx(rng() % (3 * n + 1));
                tree.erase(gone);
                plain.erase(gone);
            }
        }
        ASSERT_TRUE(std::equal(tree.begin(), tree.end(), plain.begin(), plain.end())) << n;
        Tree copy(tree);
        Tree assigned;
        assigned.insert(99999);
        assigned = copy;
        tree.clear();
        Tree swapped;
        swapped.swap(copy);
        Tree moved(std::move(swapped));
        swapped.insert(1);
        for (const Tree* t : {&assigned, &moved})
            EXPECT_TRUE(std::equal(t->begin(), t->end(), plain.begin(), plain.end())) << n;
        EXPECT_EQ(swapped.size(), 1u);
        EXPECT_TRUE(copy.empty());
    }
}

// Sets built in one thread are changed and destroyed in another while the first builds
// more: each arena belongs to its set, and freed chunks go through the shared cache.
TEST(NodeArena, SetsMadeInOneThreadDieInAnother)
{
    std::vector<TransTree*> made(16);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < made.size(); ++k) {
            made[k] = new TransTree;
            for (Idx x = 1; x <= Idx(k * 1000); ++x)
                made[k]->insert(Transition(x, 1, x + 1));
        }
        std::thread other([&made] {
            for (TransTree* set : made) {
                set->erase(Transition(1, 1, 2));
                delete set;
            }
        });
        std::vector<TransTree> local(8);
        for (std::size_t k = 0; k < local.size(); ++k)
            for (Idx x = 1; x <= Idx(k * 3000); ++x)
                local[k].insert(Transition(x, 2, x));
        other.join();
        for (std::size_t k = 0; k < local.size(); ++k)
            EXPECT_EQ(local[k].size(), k * 3000);
    }
}

} // namespace
