#pragma once

#include "densityfunction.h"

#include "orvane/sets/attrnameset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/indexset.h"

#include <vector>

namespace orvane {

// One condition of a simulation, evaluated by the logging executor after every step.
//
// A state condition holds while the components' states lie in the given sets: one state
// set per component, by position; an empty set does not constrain its component. With
// conjunction every constraining component must match, otherwise one suffices; a
// condition without any state never holds. An event condition becomes active when one of
// its start events occurs and inactive when one of its stop events occurs.
//
// Flags: bit 0 enabled (only enabled conditions are evaluated), bit 1 break (becoming
// active raises the executor's stop flag 1). While evaluated, each condition gathers two
// sampled density functions: how long it held each time ("Duration") and the time from
// one activation to the next ("Period").
//
// Token form, after the condition's name in the set:
//   <Condition> +Enabled+ +Break+
//     <StateCondition> +Conjunction+ <StateSet> 1 2 </StateSet> <StateSet> </StateSet> </StateCondition>
//   </Condition>
// or <EventCondition> <StartEvents> a </StartEvents> <StopEvents> b </StopEvents> </EventCondition>
// in place of the state condition; +Disjunction+ for "one suffices". The densities are
// results and not written.
class SimConditionAttribute : public AttributeFlags {
public:
    static constexpr FlagWord EnabledFlag = 0x01;
    static constexpr FlagWord BreakFlag = 0x02;

    SimConditionAttribute();
    SimConditionAttribute(const SimConditionAttribute& other);
    SimConditionAttribute& operator=(const SimConditionAttribute& other)
    {
        DoAssign(other);
        return *this;
    }

    Type* New() const override { return new SimConditionAttribute; }
    Type* Copy() const override { return new SimConditionAttribute(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SimConditionAttribute*>(other); }
    void Clear() override;
    bool IsDefault() const override;

    bool Enabled() const { return Test(EnabledFlag); }
    void Enabled(bool on) { on ? Set(EnabledFlag) : Clr(EnabledFlag); }
    bool Breakpoint() const { return Test(BreakFlag); }
    void Breakpoint(bool on) { on ? Set(BreakFlag) : Clr(BreakFlag); }

    bool IsEventCondition() const { return mEventCondition; }
    void IsEventCondition(bool on) { mEventCondition = on; }
    bool StateConjunction() const { return mConjunction; }
    void StateConjunction(bool on) { mConjunction = on; }
    const std::vector<IndexSet>& StateSets() const { return mStates; }
    // The state set of component i; the list grows as needed.
    void StateSet(int i, const IndexSet& states);
    const EventSet& StartEvents() const { return mStartEvents; }
    const EventSet& StopEvents() const { return mStopEvents; }
    void StartEvents(const EventSet& events) { mStartEvents = events; }
    void StopEvents(const EventSet& events) { mStopEvents = events; }

    // Whether the state condition holds for the components' states.
    bool Holds(const std::vector<Idx>& states) const;

    SampledDensityFunction mDurationDensity;
    SampledDensityFunction mPeriodDensity;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    bool mEventCondition = false;
    bool mConjunction = true;
    std::vector<IndexSet> mStates;
    EventSet mStartEvents;
    EventSet mStopEvents;
};

// The conditions of a simulation by name, registered as "SimConditionSet"; its token
// section is "Conditions". Names live in one symbol table of their own.
class SimConditionSet : public TaNameSet<SimConditionAttribute> {
public:
    SimConditionSet();
    SimConditionSet(const SimConditionSet& other);
    SimConditionSet& operator=(const SimConditionSet& other);

    SimConditionSet* New() const override { return new SimConditionSet; }
    SimConditionSet* Copy() const override { return new SimConditionSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SimConditionSet*>(other); }
    // Names and attributes alike.
    bool Equal(const Type& other) const override;

    static SymbolTable* StaticSymbolTablep();
};

} // namespace orvane
