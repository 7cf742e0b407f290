#pragma once

#include "attributeflags.h"
#include "clockset.h"
#include "timeconstraint.h"

namespace orvane {

// The flag word of the timed attributes, written as a nested <Flags> section when it is
// not the default.
class AttributeTimedFlags : public AttributeFlags {
protected:
    void ReadFlags(TokenReader& tr);
    void WriteFlags(TokenWriter& tw) const;
};

// The attribute of a state of a timed generator: a flag word (default 0) and the
// invariant, a time constraint named "Invariant" that must hold while the state is
// active. Bit 0x20000000 marks a blocking state. Token form:
//   <TimedState> [<Flags> 0x20000000 </Flags>] [<Invariant> c1 LE 5 </Invariant>] </TimedState>
class AttributeTimedState : public AttributeTimedFlags {
public:
    static constexpr FlagWord BlockingFlag = 0x20000000;

    AttributeTimedState() : mInvariant("Invariant") {}

    Type* New() const override { return new AttributeTimedState; }
    Type* Copy() const override { return new AttributeTimedState(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeTimedState*>(other); }
    void Clear() override;
    bool IsDefault() const override { return AttributeFlags::IsDefault() && mInvariant.Empty(); }

    TimeConstraint mInvariant;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

// The attribute of a transition of a timed generator: a flag word (default 0), the guard,
// a time constraint named "Guard" that must hold for the transition to occur, and the
// clocks it resets to zero, a clock set named "Resets". Token form:
//   <TimedTrans> [<Flags> ...] [<Guard> c1 GT 2 </Guard>] [<Resets> c1 </Resets>] </TimedTrans>
class AttributeTimedTrans : public AttributeTimedFlags {
public:
    AttributeTimedTrans() : mGuard("Guard") { mResets.Name("Resets"); }

    Type* New() const override { return new AttributeTimedTrans; }
    Type* Copy() const override { return new AttributeTimedTrans(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeTimedTrans*>(other); }
    void Clear() override;
    bool IsDefault() const override
    {
        return AttributeFlags::IsDefault() && mGuard.Empty() && mResets.Empty();
    }

    TimeConstraint mGuard;
    ClockSet mResets;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

// The global attribute of a timed generator: its clock set and the clock symbol table
// that every invariant, guard and reset set of the generator names its clocks in.
// Token form: <Clocks> c1 c2 </Clocks>.
class AttributeTimedGlobal : public AttributeVoid {
public:
    AttributeTimedGlobal() : mpClockSymbolTable(mClocks.SymbolTablep()) {}
    AttributeTimedGlobal(const AttributeTimedGlobal& other);

    Type* New() const override { return new AttributeTimedGlobal; }
    Type* Copy() const override { return new AttributeTimedGlobal(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeTimedGlobal*>(other); }
    void Clear() override { mClocks.Clear(); }
    bool IsDefault() const override { return mClocks.Empty(); }

    ClockSet mClocks;
    SymbolTable* mpClockSymbolTable;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

} // namespace orvane
