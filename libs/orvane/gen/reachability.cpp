/*
 * Restricts a generator to its accessible, coaccessible or trim states, and tests trimness and
 * determinism. Keep turns a compact view of g into one flag per state. Restrict copies the flagged
 * states, with g's indices, names, attributes and alphabet, into a ResultBuilder that replaces
 * result only when complete. The function classes bind these under registered names, and the
 * reachability ones write either to a separate result or in place.
 */
#include "reachability.h"

#include "compactgenerator.h"
#include "resultbuilder.h"

#include "orvane/base/registry.h"

namespace orvane {

namespace {

enum class Part { Accessible, Coaccessible, Trim };

std::vector<char> Keep(const CompactGenerator& c, Part part)
{
    if (part == Part::Accessible)
        return c.Accessible();
    if (part == Part::Coaccessible)
        return c.Coaccessible();
    std::vector<char> keep = c.Accessible();
    const std::vector<char> co = c.Coaccessible();
    // Trim is the state-wise AND: accessible {1,1,0} with coaccessible {1,0,1} keeps only {1,0,0}.
    for (std::size_t q = 0; q < keep.size(); ++q)
        keep[q] = keep[q] && co[q];
    return keep;
}

void Restrict(const vGenerator& g, vGenerator& result, Part part, const std::string& whoami)
{
    RunGuarded(whoami, [&] {
        CompactGenerator c(g);
        ResultBuilder builder(result);
        builder.Alphabet(c.Events(), {&g});
        builder.WriteRestricted(g, c, Keep(c, part));
        builder.Commit(result);
    });
}

} // namespace

void Accessible(const vGenerator& g, vGenerator& result)
{
    Restrict(g, result, Part::Accessible, "Accessible");
}

void Coaccessible(const vGenerator& g, vGenerator& result)
{
    Restrict(g, result, Part::Coaccessible, "Coaccessible");
}

void Trim(const vGenerator& g, vGenerator& result)
{
    Restrict(g, result, Part::Trim, "Trim");
}

bool IsTrim(const vGenerator& g)
{
    bool trim = true;
    RunGuarded("IsTrim", [&] {
        CompactGenerator c(g);
        // A generator without states stays trim, because the loop never runs.
        for (char kept : Keep(c, Part::Trim))
            trim = trim && kept;
    });
    return trim;
}

bool IsDeterministic(const vGenerator& g)
{
    bool deterministic = false;
    // An exception from the body leaves this function, so the false default is never returned in
    // place of an error.
    RunGuarded("IsDeterministic", [&] { deterministic = CompactGenerator(g).Deterministic(); });
    return deterministic;
}

namespace {

// "Result" (GArg; GRes) and "InPlace" (G InOut).
template <Part P>
class ReachabilityFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        // Variant 0 writes parameter 1, and the other variant writes parameter 0 in place; that
        // works because Restrict reads g completely before Commit replaces it.
        vGenerator& result = *Param<vGenerator>(VariantIndex() == 0 ? 1 : 0);
        Restrict(*Param<vGenerator>(0), result, P, Definition()->Name());
    }
};

template <bool (*Test)(const vGenerator&)>
class PropertyFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override { Param<Boolean>(1)->CValue(Test(*Param<vGenerator>(0))); }
};

AutoRegisterFunction<ReachabilityFunction<Part::Accessible>> gRegisterAccessible("Accessible");
AutoRegisterFunction<ReachabilityFunction<Part::Coaccessible>> gRegisterCoaccessible("Coaccessible");
AutoRegisterFunction<ReachabilityFunction<Part::Trim>> gRegisterTrim("Trim");
AutoRegisterFunction<PropertyFunction<IsTrim>> gRegisterIsTrim("IsTrim");
AutoRegisterFunction<PropertyFunction<IsDeterministic>> gRegisterIsDeterministic("IsDeterministic");

} // namespace

} // namespace orvane
