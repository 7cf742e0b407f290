/*
 * A copy reports its source as data owner and keeps size 1 after the source grows.
 */
#include "containers/baseset.h"

#include <gtest/gtest.h>

using namespace orvane;
using Set = TBaseSet<Idx>;

TEST(BaseSetSharing, Smoke)
{
    Set a;
    a.Insert(1);
    Set b(a);
    EXPECT_EQ(b.DataOwner(), &a);
    a.Insert(2);
    EXPECT_EQ(b.Size(), 1u);
}
