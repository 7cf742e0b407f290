#pragma once

#include "orvane/base/type.h"

#include <map>
#include <string>
#include <vector>

namespace orvane {

// A density function over whole time units, given as entries: intervals [lower, upper) of
// integers with a density each, normalised so that the sum of width times density is 1.
// Beside the entries it keeps its statistics: the sample count, the largest density, the
// smallest and largest sample, mean, standard deviation and the bounds of the range that
// holds the middle 90% of the samples (the 5% and 95% quantiles).
class DiscreteDensityFunction : public Type {
public:
    struct Entry {
        long long mLower = 0;
        long long mUpper = 0;
        double mDensity = 0;
        bool operator==(const Entry& other) const
        {
            return mLower == other.mLower && mUpper == other.mUpper && mDensity == other.mDensity;
        }
    };

    DiscreteDensityFunction() = default;
    DiscreteDensityFunction(const DiscreteDensityFunction& other) = default;
    // Copies every value; Type's own assignment would go through Assign.
    DiscreteDensityFunction& operator=(const DiscreteDensityFunction& other)
    {
        DoAssign(other);
        return *this;
    }

    Type* New() const override { return new DiscreteDensityFunction; }
    Type* Copy() const override { return new DiscreteDensityFunction(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const DiscreteDensityFunction*>(other); }
    void Clear() override;
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }

    const std::vector<Entry>& Entries() const { return mEntries; }
    long long Count() const { return mCount; }
    double MaxValue() const { return mMaxValue; }
    long long MinSample() const { return mMinSample; }
    long long MaxSample() const { return mMaxSample; }
    double Average() const { return mAverage; }
    double Variance() const { return mVariance; }
    double Sigma() const { return mSigma; }
    double Quantile05() const { return mQuantile05; }
    double Quantile95() const { return mQuantile95; }

    // A text of the statistics and one line per entry.
    std::string Str() const;

protected:
    void DoAssign(const Type& src) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

    std::string mName = "Density";
    std::vector<Entry> mEntries;
    long long mCount = 0;
    double mMaxValue = 0;
    long long mMinSample = 0;
    long long mMaxSample = 0;
    double mAverage = 0;
    double mVariance = 0;
    double mSigma = 0;
    double mQuantile05 = 0;
    double mQuantile95 = 0;
};

// A density function gathered from samples. Sample() only counts the value (memory grows
// with the number of distinct values, not of samples); Compile() turns the counts into
// entries and statistics: one entry per value while they span at most Dimension() units,
// else entries of one common width that cover the span in at most Dimension() steps.
class SampledDensityFunction : public DiscreteDensityFunction {
public:
    SampledDensityFunction() = default;
    SampledDensityFunction(const SampledDensityFunction& other) = default;
    SampledDensityFunction& operator=(const SampledDensityFunction& other)
    {
        DoAssign(other);
        return *this;
    }

    Type* New() const override { return new SampledDensityFunction; }
    Type* Copy() const override { return new SampledDensityFunction(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SampledDensityFunction*>(other); }
    // Forgets the samples, the entries and the statistics.
    void Clear() override;

    void Sample(long long value) { ++mCounts[value]; }
    // Takes back one sample of the value (nothing when there is none).
    void Unsample(long long value);
    long long Samples() const;
    int Dimension() const { return mDimension; }
    void Dimension(int dim) { mDimension = dim < 1 ? 1 : dim; }
    void Compile();

protected:
    void DoAssign(const Type& src) override;

private:
    std::map<long long, long long> mCounts;
    int mDimension = 50;
};

} // namespace orvane
