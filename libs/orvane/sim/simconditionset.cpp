/*
 * Implements the simulation condition attribute (matching component states, copying, comparing,
 * reading and writing its token form) and the named set that holds such conditions. The copy
 * constructor and operator= both go through DoAssign, so copying a condition also copies its
 * Duration and Period densities. DoRead parses into a local attribute and assigns it only after
 * the closing tag, so a thrown exception leaves the target unchanged. All SimConditionSet
 * instances share one symbol table, created on first use.
 */
#include "simconditionset.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

namespace orvane {

namespace {
// Registration object for the name "SimConditionSet", constructed during static initialization.
AutoRegisterType<SimConditionSet> gRegisterConditions("SimConditionSet");

// Looks at the next token without consuming it; returns false when nothing can be peeked or the
// token is not a begin tag with this label, which makes each of the two event sections optional.
bool NextIsBegin(TokenReader& tr, const std::string& label)
{
    Token token;
    return tr.Peek(token) && token.IsBegin(label);
}
} // namespace

// Starts with no flags set, so a new condition is neither enabled nor a breakpoint; the two
// densities are given their names here.
SimConditionAttribute::SimConditionAttribute() : AttributeFlags(0x0)
{
    mDurationDensity.Name("Duration");
    mPeriodDensity.Name("Period");
}

// Delegates to the default constructor first, so the densities are named before DoAssign copies
// the other condition over them.
SimConditionAttribute::SimConditionAttribute(const SimConditionAttribute& other) : SimConditionAttribute()
{
    DoAssign(other);
}

// Returns to the same defaults as a new condition: a state condition in conjunction mode with no
// state sets and no events.
void SimConditionAttribute::Clear()
{
    AttributeFlags::Clear();
    mEventCondition = false;
    mConjunction = true;
    mStates.clear();
    mStartEvents.Clear();
    mStopEvents.Clear();
    mDurationDensity.Clear();
    mPeriodDensity.Clear();
}

// A list made only of empty sets counts as no states. The densities are not considered, because
// they are results.
bool SimConditionAttribute::IsDefault() const
{
    bool noStates = true;
    for (const IndexSet& s : mStates)
        noStates = noStates && s.Empty();
    return AttributeFlags::IsDefault() && !mEventCondition && mConjunction && noStates && mStartEvents.Empty()
           && mStopEvents.Empty();
}

// A negative index is ignored. Example: with two sets, i = 3 grows the list to four; the new set
// at position 2 is empty and does not constrain its component.
void SimConditionAttribute::StateSet(int i, const IndexSet& states)
{
    if (i < 0)
        return;
    if (mStates.size() <= std::size_t(i))
        mStates.resize(std::size_t(i) + 1);
    mStates[std::size_t(i)].Assign(states);
}

// Example: sets {{1,2},{}} and states {2,5}: position 1 is empty and skipped, position 0 matches,
// so the condition holds in both modes. A constrained position beyond the given states counts as a
// mismatch, and without any constraining set the result is false even in conjunction mode.
bool SimConditionAttribute::Holds(const std::vector<Idx>& states) const
{
    bool any = false;
    bool all = true;
    bool constrained = false;
    for (std::size_t i = 0; i < mStates.size(); ++i) {
        if (mStates[i].Empty())
            continue;
        constrained = true;
        bool match = i < states.size() && mStates[i].Exists(states[i]);
        any = any || match;
        all = all && match;
    }
    return constrained && (mConjunction ? all : any);
}

// The flags are copied before the type check, so a source of another attribute type contributes
// only its flags; self-assignment also stops after the flags.
void SimConditionAttribute::DoAssign(const Type& src)
{
    AttributeFlags::DoAssign(src);
    auto* o = dynamic_cast<const SimConditionAttribute*>(&src);
    if (!o || o == this)
        return;
    mEventCondition = o->mEventCondition;
    mConjunction = o->mConjunction;
    mStates.assign(o->mStates.size(), IndexSet());
    for (std::size_t i = 0; i < mStates.size(); ++i)
        mStates[i].Assign(o->mStates[i]);
    mStartEvents.Assign(o->mStartEvents);
    mStopEvents.Assign(o->mStopEvents);
    mDurationDensity = o->mDurationDensity;
    mPeriodDensity = o->mPeriodDensity;
}

// An event condition compares only its start and stop events; a state condition compares its mode
// and sets, with missing trailing sets taken as empty, so {{1},{}} equals {{1}}. The densities are
// never compared.
bool SimConditionAttribute::DoEqual(const Type& other) const
{
    auto* o = dynamic_cast<const SimConditionAttribute*>(&other);
    if (!o || !AttributeFlags::DoEqual(other) || mEventCondition != o->mEventCondition)
        return false;
    if (mEventCondition)
        return mStartEvents == o->mStartEvents && mStopEvents == o->mStopEvents;
    if (mConjunction != o->mConjunction)
        return false;
    std::size_t n = std::max(mStates.size(), o->mStates.size());
    for (std::size_t i = 0; i < n; ++i) {
        static const IndexSet none;
        const IndexSet& a = i < mStates.size() ? mStates[i] : none;
        const IndexSet& b = i < o->mStates.size() ? o->mStates[i] : none;
        if (!(a == b))
            return false;
    }
    return true;
}

void SimConditionAttribute::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "Condition" : label;
    SimConditionAttribute read;
    tr.ReadBegin(tag);
    while (!tr.Eos(tag)) {
        Token token;
        tr.Peek(token);
        if (token.IsOption()) {
            std::string option = tr.ReadOption();
            if (option == "Enabled")
                read.Enabled(true);
            else if (option == "Break")
                read.Breakpoint(true);
        } else if (token.IsBegin("StateCondition")) {
            tr.ReadBegin("StateCondition");
            read.mEventCondition = false;
            while (!tr.Eos("StateCondition")) {
                tr.Peek(token);
                if (token.IsOption()) {
                    // Any option other than "Disjunction" selects conjunction.
                    read.mConjunction = tr.ReadOption() != "Disjunction";
                } else if (token.IsBegin("StateSet")) {
                    // Each StateSet section is appended, so the order of the sections gives the
                    // component positions.
                    read.mStates.emplace_back();
                    read.mStates.back().Read(tr, "StateSet");
                } else {
                    throw Exception("SimConditionAttribute::DoRead", "state set expected " + tr.FileLine(), 50);
                }
            }
            tr.ReadEnd("StateCondition");
        } else if (token.IsBegin("EventCondition")) {
            tr.ReadBegin("EventCondition");
            // A later section of the other kind switches the kind back; data read by both kinds
            // stays in the local attribute.
            read.mEventCondition = true;
            if (NextIsBegin(tr, "StartEvents"))
                read.mStartEvents.Read(tr, "StartEvents");
            if (NextIsBegin(tr, "StopEvents"))
                read.mStopEvents.Read(tr, "StopEvents");
            tr.ReadEnd("EventCondition");
        } else if (token.IsBegin()) {
            tr.ReadBegin(token.StringValue());
            tr.ReadEnd(token.StringValue());
        } else {
            throw Exception("SimConditionAttribute::DoRead", "unexpected token " + tr.FileLine(), 50);
        }
    }
    tr.ReadEnd(tag);
    DoAssign(read);
}

void SimConditionAttribute::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "Condition" : label;
    tw.WriteBegin(tag);
    if (Enabled())
        tw.WriteOption("Enabled");
    if (Breakpoint())
        tw.WriteOption("Break");
    // Only the data of the current kind is written, so after reading back, the other kind's sets
    // or events are empty.
    if (mEventCondition) {
        tw.WriteBegin("EventCondition");
        mStartEvents.Write(tw, "StartEvents");
        mStopEvents.Write(tw, "StopEvents");
        tw.WriteEnd("EventCondition");
    } else {
        tw.WriteBegin("StateCondition");
        tw.WriteOption(mConjunction ? "Conjunction" : "Disjunction");
        for (const IndexSet& s : mStates)
            s.Write(tw, "StateSet");
        tw.WriteEnd("StateCondition");
    }
    tw.WriteEnd(tag);
}

SimConditionSet::SimConditionSet()
{
    // Condition names are kept in the shared table and not in the global event table.
    mpSymbolTable = StaticSymbolTablep();
    Name("Conditions");
}

SimConditionSet::SimConditionSet(const SimConditionSet& other)
    : TBaseSet<Idx>(), NameSet(), TaBaseSet<Idx, SimConditionAttribute>(), TaNameSet<SimConditionAttribute>()
{
    DoAssign(static_cast<const TaNameSet<SimConditionAttribute>&>(other));
}

SimConditionSet& SimConditionSet::operator=(const SimConditionSet& other)
{
    TaNameSet<SimConditionAttribute>::operator=(other);
    return *this;
}

// The element sets must match first; then each condition is compared through its attribute's
// Equal, so equal names with different attributes are unequal.
bool SimConditionSet::Equal(const Type& other) const
{
    auto* o = dynamic_cast<const SimConditionSet*>(&other);
    if (!o || !(Elements() == o->Elements()))
        return false;
    for (Idx c : Elements()) {
        if (!Attribute(c).Equal(o->Attribute(c)))
            return false;
    }
    return true;
}

SymbolTable* SimConditionSet::StaticSymbolTablep()
{
    // Allocated once on the first call and never deleted, so the pointer stays valid for the whole
    // run.
    static SymbolTable* pstatic = new SymbolTable;
    return pstatic;
}

} // namespace orvane
