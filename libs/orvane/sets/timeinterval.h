#pragma once

#include "tptime.h"

#include "orvane/base/type.h"

namespace orvane {

// An interval of simulation time with closed or open bounds. tpTime::Min and tpTime::Max
// stand for unbounded sides, which are always open. The full interval is (-inf, inf).
// Text and token form: "[2, 5)", "(-inf, 3]", "[4, inf)"; an empty interval reads "{}".
class TimeInterval : public Type {
public:
    TimeInterval() = default;
    TimeInterval(tpTime::Type lb, bool lbIncl, tpTime::Type ub, bool ubIncl);
    TimeInterval(const TimeInterval& other) : Type(other) { Set(other); }
    // Copies the bounds; Type's own assignment would go through Assign.
    TimeInterval& operator=(const TimeInterval& other)
    {
        Set(other);
        return *this;
    }

    Type* New() const override { return new TimeInterval; }
    Type* Copy() const override { return new TimeInterval(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TimeInterval*>(other); }
    void Clear() override { SetFull(); }

    tpTime::Type LB() const { return mLB; }
    tpTime::Type UB() const { return mUB; }
    bool LBincl() const { return mLBincl; }
    bool UBincl() const { return mUBincl; }
    void LB(tpTime::Type time, bool incl = true);
    void UB(tpTime::Type time, bool incl = true);
    void Set(const TimeInterval& other);
    void SetFull();
    void SetEmpty();

    bool Full() const;
    bool Empty() const;
    bool In(tpTime::Type time) const;
    // This interval cut down to the part it shares with other.
    void Intersect(const TimeInterval& other);

    std::string Str() const;
    // Parses the text form; throws orvane::Exception on anything else.
    static TimeInterval FromStr(const std::string& text);

    bool operator==(const TimeInterval& other) const;
    bool operator!=(const TimeInterval& other) const { return !(*this == other); }

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    tpTime::Type mLB = tpTime::Min;
    tpTime::Type mUB = tpTime::Max;
    bool mLBincl = false;
    bool mUBincl = false;
};

} // namespace orvane
