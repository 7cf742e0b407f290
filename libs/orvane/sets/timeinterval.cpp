/*
 * Represents an interval of discrete time whose bounds may be open or closed, with tpTime::Min and
 * tpTime::Max as unbounded sides. LB and UB normalise the bounds so that infinite sides are always
 * open, and Intersect, the constructor and FromStr all set bounds through them. Emptiness is
 * judged on whole time units, and all empty intervals compare equal. Str and FromStr give the text
 * form that DoRead and DoWrite put into a labelled token section.
 */
#include "timeinterval.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>

namespace orvane {

TimeInterval::TimeInterval(tpTime::Type lb, bool lbIncl, tpTime::Type ub, bool ubIncl)
{
    LB(lb, lbIncl);
    UB(ub, ubIncl);
}

void TimeInterval::LB(tpTime::Type time, bool incl)
{
    // Anything at or below Min, UnDef included, becomes an open -inf bound.
    mLB = time <= tpTime::Min ? tpTime::Min : time;
    mLBincl = incl && mLB != tpTime::Min;
}

void TimeInterval::UB(tpTime::Type time, bool incl)
{
    mUB = time;
    // A Max upper bound is forced open. A lower time is stored as given.
    mUBincl = incl && mUB != tpTime::Max;
}

void TimeInterval::Set(const TimeInterval& other)
{
    mLB = other.mLB;
    mUB = other.mUB;
    mLBincl = other.mLBincl;
    mUBincl = other.mUBincl;
}

void TimeInterval::SetFull()
{
    mLB = tpTime::Min;
    mUB = tpTime::Max;
    mLBincl = mUBincl = false;
}

void TimeInterval::SetEmpty()
{
    // Any lower bound above the upper bound works; 1 and 0 make the interval empty in every test.
    mLB = 1;
    mUB = 0;
    mLBincl = mUBincl = false;
}

bool TimeInterval::Full() const
{
    return mLB == tpTime::Min && mUB == tpTime::Max;
}

bool TimeInterval::Empty() const
{
    // Time is discrete: an interval is empty when no whole number lies in it.
    long long lo = mLBincl || mLB == tpTime::Min ? mLB : (long long)mLB + 1;
    long long hi = mUBincl || mUB == tpTime::Max ? mUB : (long long)mUB - 1;
    return lo > hi;
}

bool TimeInterval::In(tpTime::Type time) const
{
    bool aboveLB = mLBincl ? time >= mLB : time > mLB;
    bool belowUB = mUBincl ? time <= mUB : time < mUB;
    return aboveLB && belowUB;
}

void TimeInterval::Intersect(const TimeInterval& other)
{
    // Keeps the tighter bound on each side. On equal values, an open bound wins, so [2, 5] with
    // (2, 6) gives (2, 5].
    if (other.mLB > mLB || (other.mLB == mLB && !other.mLBincl))
        LB(other.mLB, other.mLBincl);
    if (other.mUB < mUB || (other.mUB == mUB && !other.mUBincl))
        UB(other.mUB, other.mUBincl);
}

std::string TimeInterval::Str() const
{
    if (Empty())
        return "{}";
    return std::string(mLBincl ? "[" : "(") + tpTime::Str(mLB) + ", " + tpTime::Str(mUB) + (mUBincl ? "]" : ")");
}

TimeInterval TimeInterval::FromStr(const std::string& text)
{
    TimeInterval result;
    if (text == "{}") {
        result.SetEmpty();
        return result;
    }
    std::size_t comma = text.find(',');
    // Five characters is the shortest valid form, such as "[1,2]".
    if (text.size() < 5 || comma == std::string::npos || (text.front() != '[' && text.front() != '(')
        || (text.back() != ']' && text.back() != ')'))
        throw Exception("TimeInterval::FromStr", "invalid time interval \"" + text + "\"", 50);
    auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    // For example, "[2, 5)" gives the texts "2" and "5" after trimming, with a closed lower and an
    // open upper bound. A side made only of spaces trims to an empty string, which tpTime::FromStr
    // rejects.
    result.LB(tpTime::FromStr(trimmed(text.substr(1, comma - 1))), text.front() == '[');
    result.UB(tpTime::FromStr(trimmed(text.substr(comma + 1, text.size() - comma - 2))), text.back() == ']');
    return result;
}

bool TimeInterval::operator==(const TimeInterval& other) const
{
    // Empty intervals match each other whatever their stored bounds are, so "{}" equals (2, 3).
    if (Empty() || other.Empty())
        return Empty() == other.Empty();
    return mLB == other.mLB && mUB == other.mUB && mLBincl == other.mLBincl && mUBincl == other.mUBincl;
}

void TimeInterval::DoAssign(const Type& src)
{
    if (auto* interval = dynamic_cast<const TimeInterval*>(&src))
        Set(*interval);
}

bool TimeInterval::DoEqual(const Type& other) const
{
    auto* interval = dynamic_cast<const TimeInterval*>(&other);
    return interval && *this == *interval;
}

void TimeInterval::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "TimeInterval" : label;
    tr.ReadBegin(tag);
    std::string line = tr.FileLine();
    try {
        // The line is recorded before reading so the error can name where the interval started.
        Set(FromStr(tr.ReadString()));
    } catch (const Exception& e) {
        throw Exception("TimeInterval::DoRead", e.Message() + " " + line, 50);
    }
    tr.ReadEnd(tag);
}

void TimeInterval::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "TimeInterval" : label;
    tw.WriteBegin(tag);
    tw.WriteString(Str());
    tw.WriteEnd(tag);
}

} // namespace orvane
