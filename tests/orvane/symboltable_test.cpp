/*
 * Tests the symbol table, which maps names to nonzero indices in both directions. The tests cover
 * automatic and explicit indices, name validation, removal, identity comparison, copies, the text
 * round trip, bulk entry through Batch, and concurrent use. The random test replays every
 * operation on a pair of std::map and then checks both the table and a copy against them,
 * including the pointer vector from Symbols. The thread tests check that a reader keeps finding an
 * existing entry while names are entered elsewhere.
 */
#include "orvane/sets/symboltable.h"

#include "orvane/base/exception.h"
#include "orvane/base/namehash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace orvane;

TEST(SetsSymbolTable, NamesAndIndicesBothWays)
{
    SymbolTable table;
    Idx a = table.InsEntry("a");
    Idx b = table.InsEntry("b");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // Entering a name that already exists returns its index and adds nothing.
    EXPECT_EQ(table.InsEntry("a"), a);
    EXPECT_EQ(table.Index("b"), b);
    EXPECT_EQ(table.Symbol(a), "a");
    EXPECT_EQ(table.Index("zz"), 0u);
    // Lookups of an unknown name give index 0, and those of an unknown index give an empty symbol.
    EXPECT_EQ(table.Symbol(999), "");
    EXPECT_EQ(table.InsEntry(10, "ten"), 10u);
    // Automatic indices continue above the largest index in use: after the explicit 10 comes 11.
    EXPECT_EQ(table.InsEntry("next"), 11u);
    table.ClrEntry("a");
    EXPECT_FALSE(table.Exists("a"));
    EXPECT_FALSE(table.Exists(a));
    // b, ten and next remain after a is removed.
    EXPECT_EQ(table.Size(), 3u);
}

TEST(SetsSymbolTable, RejectsInvalidSymbolsAndConflicts)
{
    SymbolTable table;
    table.InsEntry(1, "a");
    // The empty name is rejected, as are names containing a blank, tab, double quote or newline.
    for (const char* bad : {"", "a b", "tab\t", "quo\"te", "line\n"})
        EXPECT_THROW(table.InsEntry(bad), Exception) << bad;
    // The pairing must be consistent: a name already under another index, an index already under
    // another name, and index 0 all throw. Repeating the existing pair returns its index.
    EXPECT_THROW(table.InsEntry(2, "a"), Exception);
    EXPECT_THROW(table.InsEntry(1, "b"), Exception);
    EXPECT_THROW(table.InsEntry(0, "c"), Exception);
    EXPECT_EQ(table.InsEntry(1, "a"), 1u);
    // The quiet form takes a free name only and leaves the table as it was otherwise.
    for (const char* bad : {"", "a b", "a"})
        EXPECT_FALSE(table.InsEntryIfFree(3, bad)) << bad;
    // An invalid or taken name only yields false, but an index held by a different name still
    // throws.
    EXPECT_THROW(table.InsEntryIfFree(1, "b"), Exception);
    EXPECT_TRUE(table.InsEntryIfFree(3, "c"));
    // Only a and c are present, since the refused calls added nothing.
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(table.Index("c"), 3u);
    EXPECT_EQ(table.Symbol(3), "c");
    // Dots, underscores, hyphens and all-digit names are accepted.
    EXPECT_TRUE(SymbolTable::ValidSymbol("alpha.beta_1-x"));
    EXPECT_TRUE(SymbolTable::ValidSymbol("12"));
}

// The bytes of a symbol are looked at in steps of eight: a forbidden byte anywhere in a
// name of any length is found, and bytes beyond ASCII (UTF-8) are allowed.
TEST(SetsSymbolTable, ValidSymbolLooksAtEveryByte)
{
    // Lengths up to 20 put the bad byte inside the first, second and third group of eight and in
    // the partial tail. The bad bytes include control characters and DEL as well as blanks and
    // quotes.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char bad : {' ', '\t', '\n', '\x01', '"', '\x7f'}) {
                std::string name(length, 'a');
                name[at] = bad;
                EXPECT_FALSE(SymbolTable::ValidSymbol(name)) << length << " " << at << " " << int(bad);
            }
        }
    }
    for (const char* good : {"!", "~~~~~~~~~", "\xc3\xa4nderung_der_zust\xc3\xa4nde", "a!b~c#d$e%f&g'h(i)j*"})
        EXPECT_TRUE(SymbolTable::ValidSymbol(good)) << good;
}

TEST(SetsSymbolTable, ComparedByIdentityAndReadBack)
{
    SymbolTable table;
    table.InsEntry("x");
    table.InsEntry(7, "12");
    SymbolTable copy(table);
    // Equal compares identity, so a copy with the same entries is not Equal to its source.
    EXPECT_FALSE(copy.Equal(table));
    EXPECT_TRUE(table.Equal(table));
    EXPECT_EQ(copy.Index("x"), table.Index("x"));

    SymbolTable read;
    // FromString skips a line starting with "%".
    read.FromString("% comment\n" + table.ToString());
    EXPECT_EQ(read.Index("x"), table.Index("x"));
    EXPECT_EQ(read.Index("12"), 7u);
    // Reading rejects an index used twice and a name without an index.
    EXPECT_THROW(read.FromString("<SymbolTable> x 1 y 1 </SymbolTable>"), Exception);
    EXPECT_THROW(read.FromString("<SymbolTable> x </SymbolTable>"), Exception);
    // GlobalEventSymbolTablep returns the same table pointer on every call.
    EXPECT_EQ(SymbolTable::GlobalEventSymbolTablep(), SymbolTable::GlobalEventSymbolTablep());
}

// Random entries, removals and lookups against a plain pair of maps: names that collide in
// the hash table, removals in the middle of probe runs, indices far beyond the others that
// later fall within the dense range, and copies, which must keep all of it.
TEST(SetsSymbolTable, RandomOperationsAgreeWithPlainMaps)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SymbolTable table;
        std::map<std::string, Idx> indices;
        std::map<Idx, std::string> symbols;
        for (int step = 0; step < 3000; ++step) {
            // With only 400 possible names, insertions, duplicates and removals of the same names
            // are frequent.
            const std::string name = "n" + std::to_string(rng() % 400);
            // Two in five steps insert with an automatic index, one inserts with an explicit
            // index, one removes by name and one removes by index.
            switch (rng() % 5) {
            case 0:
            case 1:
                if (!indices.count(name)) {
                    const Idx index = table.InsEntry(name);
                    EXPECT_EQ(symbols.count(index), 0u);
                    indices[name] = index;
                    symbols[index] = name;
                }
                break;
            case 2: {
                // A quarter of the explicit indices reach up to 100000, far beyond the range of 1
                // to 600 used otherwise.
                const Idx index = rng() % 4 == 0 ? Idx(1 + rng() % 100000) : Idx(1 + rng() % 600);
                if (!indices.count(name) && !symbols.count(index)) {
                    EXPECT_EQ(table.InsEntry(index, name), index);
                    indices[name] = index;
                    symbols[index] = name;
                }
                break;
            }
            case 3:
                if (indices.count(name)) {
                    table.ClrEntry(name);
                    symbols.erase(indices[name]);
                    indices.erase(name);
                }
                break;
            default: {
                const Idx index = Idx(1 + rng() % 600);
                // Removing an index that has no entry is called too and is expected to pass
                // without error, leaving the reference maps as they are.
                table.ClrEntry(index);
                if (symbols.count(index)) {
                    indices.erase(symbols[index]);
                    symbols.erase(index);
                }
            }
            }
        }
        // Names entered in bulk, as a load enters its states, among the others.
        {
            SymbolTable::Batch batch(table);
            for (int k = 0; k < 300; ++k) {
                const std::string name = "b" + std::to_string(k);
                const Idx index = rng() % 4 == 0 ? Idx(1 + rng() % 100000) : Idx(1 + rng() % 1200);
                if (symbols.count(index))
                    continue;
                // Batch entries take a precomputed NameHash, return the stored name, and are
                // visible through the table right away.
                EXPECT_EQ(batch.InsEntry(index, name, NameHash(name)), name);
                EXPECT_EQ(table.Symbol(index), name);
                indices[name] = index;
                symbols[index] = name;
            }
            // Inside a batch, a taken index and an invalid name still throw.
            EXPECT_THROW(batch.InsEntry(symbols.begin()->first, "taken", NameHash("taken")), Exception);
            EXPECT_THROW(batch.InsEntry(1000000, "no good", NameHash("no good")), Exception);
        }
        const SymbolTable copy(table);
        for (const SymbolTable* t : {static_cast<const SymbolTable*>(&table), &copy}) {
            ASSERT_EQ(t->Size(), indices.size());
            for (const auto& [name, index] : indices)
                EXPECT_EQ(t->Index(name), index) << name;
            for (int k = 0; k < 400; ++k) {
                const std::string name = "n" + std::to_string(k);
                const auto pos = indices.find(name);
                EXPECT_EQ(t->Index(name), pos == indices.end() ? 0 : pos->second) << name;
            }
            for (const auto& entry : symbols)
                EXPECT_EQ(t->Symbol(entry.first), entry.second);
            // Symbols returns one pointer per index from 0 up to the given index, null where no
            // name is entered. Position 0 is therefore always expected to be "-".
            const std::vector<const std::string*> all = t->Symbols(t->MaxIndex());
            for (std::size_t index = 0; index < all.size(); ++index) {
                const auto pos = symbols.find(Idx(index));
                EXPECT_EQ(all[index] ? *all[index] : "-", pos == symbols.end() ? "-" : pos->second) << index;
            }
        }
        SymbolTable read;
        read.FromString(table.ToString());
        // Reading the text back and writing it again gives the same text.
        EXPECT_EQ(read.ToString(), table.ToString());
    }
}

// A load enters its names a few at a time under one lock while another thread looks a
// name up: the reader waits for each group, and every name is found once the batch ends.
TEST(SetsSymbolTable, BatchGroupsUnderOneLockWhileAnotherThreadReads)
{
    SymbolTable table;
    table.InsEntry(1, "first");
    std::atomic<bool> done{false};
    // The reader checks the old entry without pause until the batch has ended.
    std::thread reader([&] {
        while (!done)
            ASSERT_EQ(table.Index("first"), 1u);
    });
    {
        SymbolTable::Batch batch(table);
        for (Idx group = 0; group < 100; ++group) {
            // Each Hold groups eight entries under one lock. Entries go to indices 2 to 801, just
            // above the existing index 1.
            SymbolTable::Batch::Hold hold(batch);
            for (Idx k = 0; k < 8; ++k) {
                const std::string name = "s" + std::to_string(8 * group + k);
                batch.InsEntry(2 + 8 * group + k, name, NameHash(name));
            }
        }
    }
    done = true;
    reader.join();
    // 800 batch entries plus "first".
    ASSERT_EQ(table.Size(), 801u);
    for (Idx k = 0; k < 800; ++k)
        EXPECT_EQ(table.Index("s" + std::to_string(k)), 2 + k);
}

// A worker enters names while another thread looks names up.
TEST(SetsSymbolTable, EntersAndLooksUpFromTwoThreads)
{
    SymbolTable table;
    const Idx first = table.InsEntry("first");
    auto enter = [&table](const std::string& prefix) {
        for (int k = 0; k < 2000; ++k) {
            const std::string name = prefix + std::to_string(k);
            // Each thread reads back its own new name and the old entry after every insertion.
            const Idx index = table.InsEntry(name);
            ASSERT_EQ(table.Symbol(index), name);
            ASSERT_EQ(table.Index("first"), 1u);
        }
    };
    std::thread worker(enter, "w");
    enter("g");
    worker.join();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(table.Size(), 4001u);
    // With 4001 entries and MaxIndex 4001, automatic indices from both threads fill 1 to 4001
    // without gaps or duplicates.
    EXPECT_EQ(table.MaxIndex(), 4001u);
    SymbolTable copy(table);
    EXPECT_EQ(copy.Index("w1999"), table.Index("w1999"));
}
