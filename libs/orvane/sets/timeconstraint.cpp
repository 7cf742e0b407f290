/*
 * Holds clock constraints as a sorted set of (clock index, operator, constant) triples, with
 * clocks named in a shared symbol table that the object points to. Clocks are resolved through
 * that table: inserting by name adds missing names, while inserting by index requires a name to
 * exist. Constraints from another table are carried over by clock name. Interval turns the
 * constraints on one clock into a TimeInterval and back, and DoRead and DoWrite move the set
 * through a labelled token section.
 */
#include "timeconstraint.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <tuple>

namespace orvane {

namespace {
// The order matches the Operator enum, so an enum value indexes both arrays directly.
const char* const kOperatorNames[] = {"<", ">", "<=", ">="};
const char* const kOperatorTokens[] = {"LT", "GT", "LE", "GE"};
} // namespace

std::string ElemConstraint::OperatorName(Operator op)
{
    return kOperatorNames[op];
}

std::string ElemConstraint::OperatorToken(Operator op)
{
    return kOperatorTokens[op];
}

// The first table entry equal to the text, in symbol or token form, decides the operator, so "<="
// gives LessEqual.
bool ElemConstraint::OperatorFromText(const std::string& text, Operator& op)
{
    for (int i = 0; i < 4; ++i) {
        if (text == kOperatorNames[i] || text == kOperatorTokens[i]) {
            op = Operator(i);
            return true;
        }
    }
    return false;
}

// Orders by clock first, then operator, then constant, so all constraints on one clock form a
// contiguous run in the set; EraseByClock depends on this.
bool ElemConstraint::operator<(const ElemConstraint& other) const
{
    return std::tie(mClock, mCompOperator, mTimeConstant)
           < std::tie(other.mClock, other.mCompOperator, other.mTimeConstant);
}

bool ElemConstraint::operator==(const ElemConstraint& other) const
{
    return mClock == other.mClock && mCompOperator == other.mCompOperator && mTimeConstant == other.mTimeConstant;
}

TimeConstraint::TimeConstraint() : TimeConstraint("TimeConstraint")
{
}

// The table pointer is only stored, and every copy made through Set refers to the same table.
TimeConstraint::TimeConstraint(const std::string& name)
    : mName(name), mpClockSymbolTable(ClockSet::StaticSymbolTablep())
{
}

TimeConstraint::TimeConstraint(const TimeConstraint& other) : Type(other)
{
    Set(other);
}

TimeConstraint& TimeConstraint::operator=(const TimeConstraint& other)
{
    if (&other != this)
        Set(other);
    return *this;
}

// Copies the table pointer, so clock indices stay valid in the copy without renaming.
void TimeConstraint::Set(const TimeConstraint& other)
{
    mName = other.mName;
    mpClockSymbolTable = other.mpClockSymbolTable;
    mConstraints = other.mConstraints;
}

// Every name is looked up in the old table before the pointer moves, which is why
// mpClockSymbolTable changes only after the loop. Names the new table lacks are inserted there.
void TimeConstraint::ClockSymbolTablep(SymbolTable* table)
{
    if (table == mpClockSymbolTable)
        return;
    std::set<ElemConstraint> renamed;
    for (const ElemConstraint& c : mConstraints) {
        std::string name = ClockName(c.Clock());
        Idx clock = table->Index(name);
        if (!clock)
            clock = table->InsEntry(name);
        renamed.insert(ElemConstraint(clock, c.CompOperator(), c.TimeConstant()));
    }
    mpClockSymbolTable = table;
    mConstraints.swap(renamed);
}

// Index 0 counts as "not found" here. The table changes even though this method is const, because
// only the pointer is const.
Idx TimeConstraint::InsClock(const std::string& clock) const
{
    Idx index = mpClockSymbolTable->Index(clock);
    return index ? index : mpClockSymbolTable->InsEntry(clock);
}

std::string TimeConstraint::ClockName(Idx clock) const
{
    return mpClockSymbolTable->Symbol(clock);
}

Idx TimeConstraint::ClockIndex(const std::string& clock) const
{
    return mpClockSymbolTable->Index(clock);
}

void TimeConstraint::Insert(Idx clock, ElemConstraint::Operator op, tpTime::Type timeConstant)
{
    // Index-based insertion does not create names, so an unnamed index throws instead of storing a
    // clock that ClockName could not print.
    if (!mpClockSymbolTable->Exists(clock))
        throw Exception("TimeConstraint::Insert", "clock " + ToStringInteger(clock) + " has no name", IdNoSymbolicName);
    mConstraints.insert(ElemConstraint(clock, op, timeConstant));
}

void TimeConstraint::Insert(const std::string& clock, ElemConstraint::Operator op, tpTime::Type timeConstant)
{
    mConstraints.insert(ElemConstraint(InsClock(clock), op, timeConstant));
}

void TimeConstraint::Insert(const TimeConstraint& other)
{
    for (const ElemConstraint& c : other.mConstraints) {
        // With the same table the index is reused; otherwise the clock is matched by name and
        // added to this table if missing.
        Idx clock = other.mpClockSymbolTable == mpClockSymbolTable ? c.Clock() : InsClock(other.ClockName(c.Clock()));
        mConstraints.insert(ElemConstraint(clock, c.CompOperator(), c.TimeConstant()));
    }
}

// LessThan is the lowest operator and UnDef the lowest time, so the two lower_bounds mark the
// first constraint on clock and the first on clock + 1. For example, for clock 3 the range covers
// (3, <, 7) and (3, >=, 2) but not (4, <, 1).
void TimeConstraint::EraseByClock(Idx clock)
{
    auto first = mConstraints.lower_bound(ElemConstraint(clock, ElemConstraint::LessThan, tpTime::UnDef));
    auto last = mConstraints.lower_bound(ElemConstraint(clock + 1, ElemConstraint::LessThan, tpTime::UnDef));
    mConstraints.erase(first, last);
}

ClockSet TimeConstraint::ActiveClocks() const
{
    ClockSet clocks(mpClockSymbolTable);
    for (const ElemConstraint& c : mConstraints)
        clocks.Insert(c.Clock());
    return clocks;
}

// Starts from the full interval and narrows it by each bound on the clock. For example, c >= 2 and
// c < 5 give [2, 5); a clock without constraints gives (-inf, inf).
TimeInterval TimeConstraint::Interval(Idx clock) const
{
    TimeInterval result;
    for (const ElemConstraint& c : mConstraints) {
        if (c.Clock() != clock)
            continue;
        TimeInterval bound;
        switch (c.CompOperator()) {
        case ElemConstraint::LessThan: bound.UB(c.TimeConstant(), false); break;
        case ElemConstraint::LessEqual: bound.UB(c.TimeConstant(), true); break;
        case ElemConstraint::GreaterThan: bound.LB(c.TimeConstant(), false); break;
        case ElemConstraint::GreaterEqual: bound.LB(c.TimeConstant(), true); break;
        }
        result.Intersect(bound);
    }
    return result;
}

void TimeConstraint::Interval(Idx clock, const TimeInterval& interval)
{
    // Unbounded sides produce no constraint, so [2, inf) becomes only c >= 2 and the full interval
    // removes the clock entirely. Insert by index throws if the clock has no name.
    EraseByClock(clock);
    if (interval.LB() != tpTime::Min)
        Insert(clock, interval.LBincl() ? ElemConstraint::GreaterEqual : ElemConstraint::GreaterThan, interval.LB());
    if (interval.UB() != tpTime::Max)
        Insert(clock, interval.UBincl() ? ElemConstraint::LessEqual : ElemConstraint::LessThan, interval.UB());
}

std::string TimeConstraint::EStr(const ElemConstraint& c) const
{
    return ClockName(c.Clock()) + " " + ElemConstraint::OperatorName(c.CompOperator()) + " "
           + tpTime::Str(c.TimeConstant());
}

std::string TimeConstraint::Str() const
{
    if (mConstraints.empty())
        return "true";
    std::string text;
    // Constraints appear in set order, grouped by clock index, for example "c1 < 5 && c2 >= 3".
    for (const ElemConstraint& c : mConstraints) {
        if (!text.empty())
            text += " && ";
        text += EStr(c);
    }
    return text;
}

// With different tables, the constraints are compared by clock name. Equal sizes plus every one of
// other's constraints being found here counts as equal, and a name unknown in this table means not
// equal.
bool TimeConstraint::operator==(const TimeConstraint& other) const
{
    if (mpClockSymbolTable == other.mpClockSymbolTable)
        return mConstraints == other.mConstraints;
    if (mConstraints.size() != other.mConstraints.size())
        return false;
    for (const ElemConstraint& c : other.mConstraints) {
        Idx clock = ClockIndex(other.ClockName(c.Clock()));
        if (!clock || !Exists(ElemConstraint(clock, c.CompOperator(), c.TimeConstant())))
            return false;
    }
    return true;
}

void TimeConstraint::DoAssign(const Type& src)
{
    // A source of any other type is ignored, as is self-assignment.
    auto* constraint = dynamic_cast<const TimeConstraint*>(&src);
    if (constraint && constraint != this)
        Set(*constraint);
}

bool TimeConstraint::DoEqual(const Type& other) const
{
    auto* constraint = dynamic_cast<const TimeConstraint*>(&other);
    return constraint && *this == *constraint;
}

void TimeConstraint::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // Without a label the section's own label names the constraint.
    std::string tag = label;
    Token begin;
    if (tag.empty())
        tag = tr.Peek(begin) && begin.IsBegin() ? begin.StringValue() : mName;
    tr.ReadBegin(tag);
    std::set<ElemConstraint> read;
    while (!tr.Eos(tag)) {
        std::string line = tr.FileLine();
        std::string clock = tr.ReadString();
        ElemConstraint::Operator op;
        // Both "<" and "LT" are accepted, so hand-written files may use either form.
        if (!ElemConstraint::OperatorFromText(tr.ReadString(), op))
            throw Exception("TimeConstraint::DoRead", "comparison operator expected " + line, 50);
        Token token;
        tr.Peek(token);
        tpTime::Type time;
        // Integers must lie above UnDef and at most Max. Words such as "inf" go through
        // tpTime::FromStr, and its error message is rethrown with the file position.
        if (token.IsInteger()) {
            long long value = tr.ReadInteger();
            if (value <= tpTime::UnDef || value > tpTime::Max)
                throw Exception("TimeConstraint::DoRead", "time constant out of range " + line, 50);
            time = tpTime::Type(value);
        } else {
            try {
                time = tpTime::FromStr(tr.ReadString());
            } catch (const Exception& e) {
                throw Exception("TimeConstraint::DoRead", e.Message() + " " + line, 50);
            }
        }
        // Clock names unknown to the table are added to it as they are read.
        read.insert(ElemConstraint(InsClock(clock), op, time));
    }
    tr.ReadEnd(tag);
    // The new constraints replace the old ones only after the whole section has been read, so a
    // throw leaves the previous set in place.
    mConstraints.swap(read);
    mName = tag;
}

void TimeConstraint::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? mName : label;
    tw.WriteBegin(tag);
    for (const ElemConstraint& c : mConstraints) {
        tw.WriteString(ClockName(c.Clock()));
        tw.WriteString(ElemConstraint::OperatorToken(c.CompOperator()));
        // Reserved times are written as the words "inf", "-inf" or "undef", which DoRead accepts
        // through tpTime::FromStr.
        if (c.TimeConstant() == tpTime::Max || c.TimeConstant() == tpTime::Min || c.TimeConstant() == tpTime::UnDef)
            tw.WriteString(tpTime::Str(c.TimeConstant()));
        else
            tw.WriteInteger(c.TimeConstant());
        tw.WriteString("\n");
    }
    tw.WriteEnd(tag);
}

} // namespace orvane
