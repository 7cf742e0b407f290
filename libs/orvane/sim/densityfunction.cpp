/*
 * Builds a histogram and summary statistics from integer samples. SampledDensityFunction keeps a
 * count per value in mCounts, and Compile turns those counts into the base class's count, mean,
 * sigma, 5% and 95% quantiles and equal-width bins. Unsample changes only the counts, so the
 * statistics stay stale until Compile runs again. Str prints the compiled result, and DoWrite
 * writes the name, count and bins to a token section.
 */
#include "densityfunction.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/tokenwriter.h"

#include <cmath>
#include <sstream>

namespace orvane {

void DiscreteDensityFunction::Clear()
{
    mEntries.clear();
    mCount = 0;
    mMaxValue = 0;
    mMinSample = mMaxSample = 0;
    mAverage = mVariance = mSigma = 0;
    mQuantile05 = mQuantile95 = 0;
}

std::string DiscreteDensityFunction::Str() const
{
    std::ostringstream text;
    text << "% " << mName << ": count " << mCount << ", range [" << mMinSample << ", " << mMaxSample << "], mean "
         << mAverage << ", sigma " << mSigma << ", 90% in [" << mQuantile05 << ", " << mQuantile95 << "]\n";
    // Each bin appears as a half-open range [lower, upper) with its density.
    for (const Entry& e : mEntries)
        text << "% [" << e.mLower << ", " << e.mUpper << ") " << e.mDensity << "\n";
    return text.str();
}

void DiscreteDensityFunction::DoAssign(const Type& src)
{
    auto* o = dynamic_cast<const DiscreteDensityFunction*>(&src);
    if (!o || o == this)
        return;
    mName = o->mName;
    mEntries = o->mEntries;
    mCount = o->mCount;
    mMaxValue = o->mMaxValue;
    mMinSample = o->mMinSample;
    mMaxSample = o->mMaxSample;
    mAverage = o->mAverage;
    mVariance = o->mVariance;
    mSigma = o->mSigma;
    mQuantile05 = o->mQuantile05;
    mQuantile95 = o->mQuantile95;
}

void DiscreteDensityFunction::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "Density" : label;
    tw.WriteBegin(tag);
    tw.WriteString(mName);
    tw.WriteInteger(mCount);
    // Each bin is written as lower, upper and density, after the name and the total count.
    for (const Entry& e : mEntries) {
        tw.WriteInteger(e.mLower);
        tw.WriteInteger(e.mUpper);
        tw.WriteFloat(e.mDensity);
    }
    tw.WriteEnd(tag);
}

void SampledDensityFunction::Clear()
{
    DiscreteDensityFunction::Clear();
    mCounts.clear();
}

void SampledDensityFunction::Unsample(long long value)
{
    // A value without a count is ignored. A count that reaches zero is removed, so mCounts never
    // holds zero entries.
    auto count = mCounts.find(value);
    if (count != mCounts.end() && --count->second == 0)
        mCounts.erase(count);
}

long long SampledDensityFunction::Samples() const
{
    long long n = 0;
    for (const auto& c : mCounts)
        n += c.second;
    return n;
}

void SampledDensityFunction::Compile()
{
    // Every compiled field is reset first, so an empty sample set leaves zeros and no bins.
    DiscreteDensityFunction::Clear();
    mCount = Samples();
    if (mCount == 0)
        return;
    mMinSample = mCounts.begin()->first;
    mMaxSample = mCounts.rbegin()->first;
    double n = double(mCount);
    double sum = 0;
    for (const auto& c : mCounts)
        sum += double(c.first) * double(c.second);
    mAverage = sum / n;
    double squares = 0;
    for (const auto& c : mCounts)
        squares += (double(c.first) - mAverage) * (double(c.first) - mAverage) * double(c.second);
    // This is the population variance, divided by n rather than n - 1.
    mVariance = squares / n;
    mSigma = std::sqrt(mVariance);

    // The quantiles: the smallest samples with at least 5% and 95% of all at or below them.
    long long below = 0;
    bool low = false;
    for (const auto& c : mCounts) {
        below += c.second;
        // With 20 samples, the 5% quantile is the first value at which 1 sample has been counted
        // and the 95% quantile the first at which 19 have.
        if (!low && double(below) >= 0.05 * n) {
            mQuantile05 = double(c.first);
            low = true;
        }
        if (double(below) >= 0.95 * n) {
            mQuantile95 = double(c.first);
            break;
        }
    }

    long long span = mMaxSample - mMinSample + 1;
    // The width is the span divided by mDimension and rounded up, which requires mDimension > 0.
    // For example, samples from 3 to 12 with mDimension 4 give span 10 and width 3, so the bins
    // are [3,6), [6,9), [9,12) and [12,15).
    long long width = (span + mDimension - 1) / mDimension;
    auto c = mCounts.begin();
    for (long long lower = mMinSample; lower <= mMaxSample; lower += width) {
        long long inside = 0;
        // The count iterator continues from the previous bin, since the map and the bins both
        // ascend.
        for (; c != mCounts.end() && c->first < lower + width; ++c)
            inside += c->second;
        // Dividing by n times the width makes the densities times the width sum to 1.
        Entry e{lower, lower + width, double(inside) / (n * double(width))};
        if (e.mDensity > mMaxValue)
            mMaxValue = e.mDensity;
        mEntries.push_back(e);
    }
}

void SampledDensityFunction::DoAssign(const Type& src)
{
    // The base copies the compiled statistics. The counts and dimension are copied only when the
    // source is also sampled.
    DiscreteDensityFunction::DoAssign(src);
    if (auto* o = dynamic_cast<const SampledDensityFunction*>(&src)) {
        mCounts = o->mCounts;
        mDimension = o->mDimension;
    }
}

} // namespace orvane
