/*
 * Stores delays as a sorted list of disjoint closed ranges. Its queries walk the list in order and
 * stop early, which relies on that sorting, and Intersect and Unite keep the list sorted and
 * disjoint.
 */
#include "delayset.h"

#include <algorithm>

namespace orvane {

DelaySet::DelaySet(long long lo, long long hi)
{
    lo = std::max(lo, 0LL);
    hi = std::min(hi, kUnbounded);
    if (lo <= hi)
        mRanges.emplace_back(lo, hi);
}

bool DelaySet::Contains(long long d) const
{
    for (const Range& r : mRanges) {
        if (d < r.first)
            return false;
        if (d <= r.second)
            return true;
    }
    return false;
}

// For ranges [2, 4] and [7, 9], d = 3 gives 3, d = 5 gives 7 and d = 10 gives -1.
long long DelaySet::EarliestFrom(long long d) const
{
    for (const Range& r : mRanges) {
        if (d <= r.second)
            return std::max(d, r.first);
    }
    return -1;
}

// With [2, 4] and [7, 9], d = 8 gives 2 + 1 = 3.
long long DelaySet::MeasureUpTo(long long d) const
{
    long long sum = 0;
    for (const Range& r : mRanges) {
        if (r.first >= d)
            break;
        sum += std::min(r.second, d) - r.first;
    }
    return sum;
}

// This is the inverse of MeasureUpTo: with [2, 4] and [7, 9], an amount of 3 uses 2 units of the
// first range and returns 8. An unbounded range absorbs any remaining amount.
long long DelaySet::DelayAfterMeasure(long long amount) const
{
    for (const Range& r : mRanges) {
        if (r.second == kUnbounded || r.second - r.first >= amount)
            return r.first + amount < kUnbounded ? r.first + amount : -1;
        amount -= r.second - r.first;
    }
    return -1;
}

TimeInterval DelaySet::FromZero() const
{
    TimeInterval interval;
    if (!Contains(0)) {
        interval.SetEmpty();
        return interval;
    }
    long long hi = mRanges.front().second;
    // The upper bound is closed unless the first range has no end.
    return TimeInterval(0, true, tpTime::Type(hi), hi != kUnbounded);
}

void DelaySet::Intersect(const DelaySet& other)
{
    std::vector<Range> out;
    auto a = mRanges.begin();
    auto b = other.mRanges.begin();
    // The pointer whose range ends first advances, since it can no longer overlap later ranges of
    // the other set.
    while (a != mRanges.end() && b != other.mRanges.end()) {
        long long lo = std::max(a->first, b->first);
        long long hi = std::min(a->second, b->second);
        if (lo <= hi)
            out.emplace_back(lo, hi);
        if (a->second < b->second)
            ++a;
        else
            ++b;
    }
    mRanges.swap(out);
}

void DelaySet::Unite(const DelaySet& other)
{
    if (other.mRanges.empty())
        return;
    std::vector<Range> all;
    all.reserve(mRanges.size() + other.mRanges.size());
    // std::merge orders pairs by start and then end, so each range meets the current last range in
    // order.
    std::merge(mRanges.begin(), mRanges.end(), other.mRanges.begin(), other.mRanges.end(), std::back_inserter(all));
    mRanges.clear();
    for (const Range& r : all) {
        // Whole time units: [1, 3] and [4, 6] are one range.
        if (!mRanges.empty() && r.first <= mRanges.back().second + 1)
            mRanges.back().second = std::max(mRanges.back().second, r.second);
        else
            mRanges.push_back(r);
    }
}

} // namespace orvane
