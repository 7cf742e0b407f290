#pragma once

#include "clockset.h"
#include "timeinterval.h"

#include <set>

namespace orvane {

// One comparison of a clock with a time constant, such as c1 < 5.
class ElemConstraint {
public:
    enum Operator { LessThan, GreaterThan, LessEqual, GreaterEqual };

    ElemConstraint() = default;
    ElemConstraint(Idx clock, Operator op, tpTime::Type timeConstant)
        : mClock(clock), mCompOperator(op), mTimeConstant(timeConstant)
    {
    }

    Idx Clock() const { return mClock; }
    Operator CompOperator() const { return mCompOperator; }
    tpTime::Type TimeConstant() const { return mTimeConstant; }

    // "<", ">", "<=", ">=" and their token names "LT", "GT", "LE", "GE".
    static std::string OperatorName(Operator op);
    static std::string OperatorToken(Operator op);
    // Accepts both forms; false for anything else.
    static bool OperatorFromText(const std::string& text, Operator& op);

    bool operator<(const ElemConstraint& other) const;
    bool operator==(const ElemConstraint& other) const;
    bool operator!=(const ElemConstraint& other) const { return !(*this == other); }

private:
    Idx mClock = 0;
    Operator mCompOperator = LessThan;
    tpTime::Type mTimeConstant = 0;
};

// A conjunction of clock constraints: a state's invariant or a transition's guard.
// Clocks are named in a clock symbol table (by default ClockSet's static one); the
// constraint's own name is the label of its token section.
//
// Text form: "c1 < 5 && c2 >= 3", "true" when empty. Token form:
//   <Guard> c1 LT 5 c2 GE 3 </Guard>   (the time constant "inf" as a word)
class TimeConstraint : public Type {
public:
    using Iterator = std::set<ElemConstraint>::const_iterator;

    TimeConstraint();
    explicit TimeConstraint(const std::string& name);
    TimeConstraint(const TimeConstraint& other);
    TimeConstraint& operator=(const TimeConstraint& other);

    Type* New() const override { return new TimeConstraint(mName); }
    Type* Copy() const override { return new TimeConstraint(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TimeConstraint*>(other); }
    void Clear() override { mConstraints.clear(); }

    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }

    SymbolTable* ClockSymbolTablep() const { return mpClockSymbolTable; }
    // Constraints over clocks of another table are carried over by clock name.
    void ClockSymbolTablep(SymbolTable* table);

    bool Empty() const { return mConstraints.empty(); }
    Idx Size() const { return Idx(mConstraints.size()); }
    Iterator Begin() const { return mConstraints.begin(); }
    Iterator End() const { return mConstraints.end(); }
    // The clock is named in the clock symbol table when it is new there.
    Idx InsClock(const std::string& clock) const;
    std::string ClockName(Idx clock) const;
    Idx ClockIndex(const std::string& clock) const;

    void Insert(const ElemConstraint& constraint) { mConstraints.insert(constraint); }
    void Insert(Idx clock, ElemConstraint::Operator op, tpTime::Type timeConstant);
    void Insert(const std::string& clock, ElemConstraint::Operator op, tpTime::Type timeConstant);
    void Insert(const TimeConstraint& other);
    bool Erase(const ElemConstraint& constraint) { return mConstraints.erase(constraint) != 0; }
    // Removes every constraint on the clock.
    void EraseByClock(Idx clock);
    bool Exists(const ElemConstraint& constraint) const { return mConstraints.count(constraint) != 0; }

    // The clocks the constraint refers to, over its clock symbol table.
    ClockSet ActiveClocks() const;
    // The values of the clock that satisfy every constraint on it.
    TimeInterval Interval(Idx clock) const;
    TimeInterval Interval(const std::string& clock) const { return Interval(ClockIndex(clock)); }
    // Replaces the constraints on the clock by those that describe the interval.
    void Interval(Idx clock, const TimeInterval& interval);

    std::string Str() const;
    std::string EStr(const ElemConstraint& constraint) const;

    bool operator==(const TimeConstraint& other) const;
    bool operator!=(const TimeConstraint& other) const { return !(*this == other); }

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    void Set(const TimeConstraint& other);

    std::string mName;
    SymbolTable* mpClockSymbolTable;
    std::set<ElemConstraint> mConstraints;
};

} // namespace orvane
