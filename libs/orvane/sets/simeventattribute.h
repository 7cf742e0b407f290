#pragma once

#include "attributeflags.h"
#include "tptime.h"

#include <vector>

namespace orvane {

// The simulation attribute of one event: either a priority event (with a priority level)
// or a stochastic one (with a stochastic type, a density type and its parameters).
//
// A default attribute is a priority event of level 0 with the event flag word 0x0a.
// Its stochastic type is Extern and its density type Exponential: the stochastic and
// density types mean something only while the stochastic flag is set, and these are
// the choices a user makes first (an outside event at exponentially distributed times).
//
// The two time values and flags are run-time state of the executor: when the event is
// next scheduled (inf: not scheduled) and the reference time of its last sample (-inf:
// none), with whether each is valid. They are neither written nor compared.
//
// Token form: <SimEvent> [<Flags> 0x... </Flags>] <Priority> level </Priority> </SimEvent>
// or with <Stochastic> +Extern|Trigger|Delay+ +Exponential|Uniform|Gauss+
// <Parameter> reals </Parameter> </Stochastic> in place of the priority.
class SimEventAttribute : public AttributeFlags {
public:
    enum StochasticType { Extern = 0, Trigger = 1, Delay = 2 };
    enum DensityType { Exponential = 0, Uniform = 1, Gauss = 2 };

    SimEventAttribute() : AttributeFlags(0x0a) {}

    Type* New() const override { return new SimEventAttribute; }
    Type* Copy() const override { return new SimEventAttribute(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SimEventAttribute*>(other); }
    void Clear() override;
    bool IsDefault() const override;

    bool Priority() const { return mPriority; }
    bool Stochastic() const { return mStochastic; }
    int PriorityLevel() const { return mPriorityLevel; }
    StochasticType Stochastics() const { return mStochasticType; }
    DensityType Density() const { return mDensityType; }
    const std::vector<double>& Parameter() const { return mParameter; }

    // A priority event of the given level; the stochastic flag is cleared.
    void SetPriority(int level);
    // A stochastic event; the priority flag is cleared.
    void SetStochastic(StochasticType type, DensityType density, const std::vector<double>& parameter);

    tpTime::Type mScheduledFor = tpTime::Max;
    tpTime::Type mReferenceTime = tpTime::Min;
    bool mScheduled = false;
    bool mReferenced = false;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    bool mStochastic = false;
    bool mPriority = true;
    int mPriorityLevel = 0;
    StochasticType mStochasticType = Extern;
    DensityType mDensityType = Exponential;
    std::vector<double> mParameter;
};

} // namespace orvane
