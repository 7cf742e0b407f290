#pragma once

#include "orvane/sets/timeinterval.h"

#include <utility>
#include <vector>

namespace orvane {

// The delays after which something holds: a sorted list of disjoint closed ranges of whole
// time units, each [lo, hi] with 0 <= lo <= hi; hi is tpTime::Max for a range without end.
// The executors describe with it when an event can occur from the current state, which is
// a union of intervals once several transitions or components take part.
class DelaySet {
public:
    using Range = std::pair<long long, long long>;
    static constexpr long long kUnbounded = tpTime::Max;

    DelaySet() = default;
    // [lo, hi] cut to non-negative delays; nothing when it is empty.
    DelaySet(long long lo, long long hi);
    static DelaySet All() { return DelaySet(0, kUnbounded); }

    bool Empty() const { return mRanges.empty(); }
    bool Contains(long long d) const;
    const std::vector<Range>& Ranges() const { return mRanges; }
    // The smallest delay in the set; only for a set that is not empty.
    long long Earliest() const { return mRanges.front().first; }
    // The smallest delay of the set that is at least d, or -1.
    long long EarliestFrom(long long d) const;
    // How long the delays from 0 up to d lie inside the set (time passes through [lo, hi]
    // for hi - lo units).
    long long MeasureUpTo(long long d) const;
    // The delay at which the set has been passed through for `amount` units, or -1.
    long long DelayAfterMeasure(long long amount) const;

    // The delays from 0 up to the end of the first range, as a time interval: the time that
    // may pass without a gap. Empty when the set does not hold 0.
    TimeInterval FromZero() const;

    void Intersect(const DelaySet& other);
    void Unite(const DelaySet& other);

    bool operator==(const DelaySet& other) const { return mRanges == other.mRanges; }

private:
    std::vector<Range> mRanges;
};

} // namespace orvane
