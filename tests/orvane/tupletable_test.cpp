#include "orvane/gen/tupletable.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvane;

// The plain array over a small space, the hashed table over a large one and the table of
// any lengths number the same stream of tuples alike, through several growths.
TEST(TupleTableTest, AllFormsNumberAlike)
{
    for (std::size_t width : {1u, 2u, 3u}) {
        std::mt19937 random{unsigned(width)};
        const std::uint32_t range = width == 1 ? 50000 : width == 2 ? 300 : 40;
        TupleTable dense(std::vector<std::uint32_t>(width, range));
        TupleTable hashed(std::vector<std::uint32_t>(width, 1u << 30));
        TupleTable any;
        std::vector<std::uint32_t> key(width);
        for (int i = 0; i < 60000; ++i) {
            for (auto& k : key)
                k = random() % range;
            const auto expected = any.Insert(key.data(), width);
            ASSERT_EQ(dense.Insert(key.data(), width), expected);
            ASSERT_EQ(hashed.Insert(key.data(), width), expected);
            ASSERT_EQ(std::vector<std::uint32_t>(hashed.Tuple(expected.first), hashed.Tuple(expected.first) + width), key);
            ASSERT_EQ(std::vector<std::uint32_t>(dense.Tuple(expected.first), dense.Tuple(expected.first) + width), key);
        }
        EXPECT_EQ(dense.Size(), any.Size());
        EXPECT_EQ(hashed.Size(), any.Size());
        EXPECT_EQ(hashed.Length(0), width);
    }
}
