/*
 * Feeds samples to SampledDensityFunction and checks that Compile turns them into spans [mLower,
 * mUpper) with densities, alongside count, extremes, average, sigma and the 5% and 95% quantiles.
 */
#include "orvane/sim/densityfunction.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

TEST(DensityFunctionTest, CompileAgainstHandComputation)
{
    SampledDensityFunction f;
    // 10 samples: 0 x5, 1 x3, 2 x2.
    for (long long v : {0, 0, 0, 0, 0, 1, 1, 1, 2, 2})
        f.Sample(v);
    // Each distinct value gets a one-unit span, so density equals relative frequency: 5/10, 3/10
    // and 2/10.
    f.Compile();
    ASSERT_EQ(f.Entries().size(), 3u);
    EXPECT_EQ(f.Entries()[0].mLower, 0);
    EXPECT_EQ(f.Entries()[0].mUpper, 1);
    EXPECT_DOUBLE_EQ(f.Entries()[0].mDensity, 0.5);
    EXPECT_DOUBLE_EQ(f.Entries()[1].mDensity, 0.3);
    EXPECT_DOUBLE_EQ(f.Entries()[2].mDensity, 0.2);
    EXPECT_EQ(f.Count(), 10);
    EXPECT_DOUBLE_EQ(f.MaxValue(), 0.5);
    EXPECT_EQ(f.MinSample(), 0);
    EXPECT_EQ(f.MaxSample(), 2);
    // (5*0 + 3*1 + 2*2) / 10 = 0.7.
    EXPECT_DOUBLE_EQ(f.Average(), 0.7);
    // Variance: (5*0.49 + 3*0.09 + 2*1.69) / 10 = 0.61.
    EXPECT_NEAR(f.Sigma(), std::sqrt(0.61), 1e-12);
    EXPECT_DOUBLE_EQ(f.Quantile05(), 0);
    EXPECT_DOUBLE_EQ(f.Quantile95(), 2);
}

TEST(DensityFunctionTest, WideSpansShareOneWidthAndStayNormalised)
{
    SampledDensityFunction f;
    // Ten spans over 0..999 are each 100 wide, and each holds 100 of the 1000 samples, giving
    // density 0.1 / 100 = 0.001.
    f.Dimension(10);
    for (long long v = 0; v < 1000; ++v)
        f.Sample(v);
    f.Compile();
    ASSERT_EQ(f.Entries().size(), 10u);
    double sum = 0;
    for (const auto& e : f.Entries()) {
        EXPECT_EQ(e.mUpper - e.mLower, 100);
        sum += double(e.mUpper - e.mLower) * e.mDensity;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(f.Quantile05(), 49);
    EXPECT_DOUBLE_EQ(f.Quantile95(), 949);
    SampledDensityFunction copy;
    // Assignment carries entries and samples, so the copy keeps 1000 samples after f is cleared.
    copy = f;
    EXPECT_EQ(copy.Entries(), f.Entries());
    f.Clear();
    f.Compile();
    EXPECT_EQ(f.Count(), 0);
    EXPECT_TRUE(f.Entries().empty());
    EXPECT_EQ(copy.Samples(), 1000);
}
