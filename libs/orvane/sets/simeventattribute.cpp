/*
 * Keeps an event's simulation attribute on top of the AttributeFlags word and moves it between
 * memory and tokens. SetPriority and SetStochastic each set their own kind and clear the other's
 * flag, so after either, and after Clear, which calls SetPriority, just one kind is active. DoRead
 * applies each section through these setters, and DoWrite writes the flags only when they are not
 * default, then the active kind alone. DoAssign copies the executor's schedule and reference
 * fields, which DoEqual, DoRead and DoWrite leave out.
 */
#include "simeventattribute.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <limits>

namespace orvane {

namespace {
// Indexed by enum value, so each array's order must follow the numbering of StochasticType and
// DensityType: DoRead maps a name to its position, DoWrite a value back to its name.
const char* const kStochasticNames[] = {"Extern", "Trigger", "Delay"};
const char* const kDensityNames[] = {"Exponential", "Uniform", "Gauss"};

// The position of option in names, -1 when it is none of them; the test is exact, so case counts.
template <std::size_t N>
int OptionIndex(const char* const (&names)[N], const std::string& option)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (option == names[i])
            return int(i);
    }
    return -1;
}
} // namespace

void SimEventAttribute::Clear()
{
    AttributeFlags::Clear();
    // Sets level 0 and clears the stochastic flag; the stochastic fields below are reset too, so a
    // cleared attribute matches a new one.
    SetPriority(0);
    mStochasticType = Extern;
    mDensityType = Exponential;
    mParameter.clear();
    mScheduledFor = tpTime::Max;
    mReferenceTime = tpTime::Min;
    mScheduled = false;
    mReferenced = false;
}

bool SimEventAttribute::IsDefault() const
{
    return AttributeFlags::IsDefault() && mPriority && !mStochastic && mPriorityLevel == 0;
}

void SimEventAttribute::SetPriority(int level)
{
    mPriority = true;
    mStochastic = false;
    mPriorityLevel = level;
}

void SimEventAttribute::SetStochastic(StochasticType type, DensityType density,
                                      const std::vector<double>& parameter)
{
    mPriority = false;
    mStochastic = true;
    mStochasticType = type;
    mDensityType = density;
    mParameter = parameter;
}

void SimEventAttribute::DoAssign(const Type& src)
{
    AttributeFlags::DoAssign(src);
    if (auto* sim = dynamic_cast<const SimEventAttribute*>(&src)) {
        mStochastic = sim->mStochastic;
        mPriority = sim->mPriority;
        mPriorityLevel = sim->mPriorityLevel;
        mStochasticType = sim->mStochasticType;
        mDensityType = sim->mDensityType;
        mParameter = sim->mParameter;
        mScheduledFor = sim->mScheduledFor;
        mReferenceTime = sim->mReferenceTime;
        mScheduled = sim->mScheduled;
        mReferenced = sim->mReferenced;
    }
}

bool SimEventAttribute::DoEqual(const Type& other) const
{
    auto* sim = dynamic_cast<const SimEventAttribute*>(&other);
    if (!sim || !AttributeFlags::DoEqual(other))
        return false;
    // Only the fields of the active kind take part: two priority events of equal level are equal
    // whatever stochastic settings they kept.
    if (mPriority != sim->mPriority || mStochastic != sim->mStochastic)
        return false;
    if (mPriority && mPriorityLevel != sim->mPriorityLevel)
        return false;
    if (mStochastic && (mStochasticType != sim->mStochasticType || mDensityType != sim->mDensityType
                        || mParameter != sim->mParameter))
        return false;
    return true;
}

void SimEventAttribute::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "SimEvent" : label;
    tr.ReadBegin(tag);
    Token token;
    // Sections apply in the order read, so with both a Priority and a Stochastic section the later
    // one decides the kind.
    while (tr.Peek(token) && token.IsBegin()) {
        if (token.IsBegin("Flags")) {
            tr.ReadBegin("Flags");
            ReadFlagWord(tr);
            tr.ReadEnd("Flags");
        } else if (token.IsBegin("Priority")) {
            tr.ReadBegin("Priority");
            tr.Peek();
            const std::string line = tr.FileLine();
            // Read wide so that the range test can see values an int cannot hold; 3000000000, for
            // example, throws rather than wrapping.
            const long long priority = tr.ReadInteger();
            // Cut to an int, a priority would be another one than the file's.
            if (priority < std::numeric_limits<int>::min() || priority > std::numeric_limits<int>::max())
                throw Exception("SimEventAttribute::DoRead",
                                "priority " + std::string(tr.Text()) + " out of range " + line, 50);
            SetPriority(int(priority));
            tr.ReadEnd("Priority");
        } else if (token.IsBegin("Stochastic")) {
            tr.ReadBegin("Stochastic");
            std::string line = tr.FileLine();
            // Both names are read before the test, so either unknown one throws with the line
            // where the section began.
            int type = OptionIndex(kStochasticNames, tr.ReadOption());
            int density = OptionIndex(kDensityNames, tr.ReadOption());
            if (type < 0 || density < 0)
                throw Exception("SimEventAttribute::DoRead", "unknown stochastic or density type " + line, 50);
            std::vector<double> parameter;
            tr.ReadBegin("Parameter");
            while (!tr.Eos("Parameter"))
                parameter.push_back(tr.ReadFloat());
            tr.ReadEnd("Parameter");
            tr.ReadEnd("Stochastic");
            // Applied only after the whole section is read, so a throw inside it leaves the
            // attribute as it was.
            SetStochastic(StochasticType(type), DensityType(density), parameter);
        } else {
            // A section of any other name is consumed by its begin and end and ignored.
            tr.ReadBegin(token.StringValue());
            tr.ReadEnd(token.StringValue());
        }
    }
    tr.ReadEnd(tag);
}

void SimEventAttribute::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "SimEvent" : label;
    tw.WriteBegin(tag);
    if (!AttributeFlags::IsDefault()) {
        tw.WriteBegin("Flags");
        WriteFlagWord(tw);
        tw.WriteEnd("Flags");
    }
    if (mStochastic) {
        tw.WriteBegin("Stochastic");
        tw.WriteOption(kStochasticNames[mStochasticType]);
        tw.WriteOption(kDensityNames[mDensityType]);
        tw.WriteBegin("Parameter");
        for (double p : mParameter)
            tw.WriteFloat(p);
        tw.WriteEnd("Parameter");
        tw.WriteEnd("Stochastic");
    } else {
        // A priority event writes its level even when it is 0, so the output always holds one of
        // the two kinds.
        tw.WriteBegin("Priority");
        tw.WriteInteger(mPriorityLevel);
        tw.WriteEnd("Priority");
    }
    tw.WriteEnd(tag);
}

} // namespace orvane
