/*
 * Determinises a generator, or projects it onto part of its alphabet and then determinises it, by
 * subset construction. Determinise marks which compact events are observed and builds the
 * automaton of accessible subsets. It then writes that automaton through a ResultBuilder, which
 * names each state after its subset and replaces result only at the end. Deterministic observes
 * g's whole alphabet, while Project first intersects that alphabet with projAlph.
 */
#include "projection.h"

#include "automaton.h"
#include "reachability.h"
#include "resultbuilder.h"
#include "statemin.h"
#include "subsetconstruction.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <algorithm>

namespace orvane {

namespace {

void Determinise(const vGenerator& g, const std::vector<Idx>& events, vGenerator& result, const std::string& whoami)
{
    RunGuarded(whoami, [&] {
        CompactGenerator c(g);
        std::vector<char> observed(c.Events().size(), 0);
        for (std::size_t e = 0; e < observed.size(); ++e)
            observed[e] = std::binary_search(events.begin(), events.end(), c.Event(std::uint32_t(e)));
        TupleTable subsets;
        Automaton a = Subsets(c, observed, subsets);
        ResultBuilder builder(result);
        builder.Alphabet(events, {&g});
        builder.Write(a, c.Events(), nullptr, [&](std::uint32_t s) {
            std::string name;
            for (std::size_t i = 0; i < subsets.Length(s); ++i)
                name += (i ? "," : "") + g.SStr(c.StateIndex(subsets.Tuple(s)[i]));
            return name;
        });
        builder.Commit(result);
    });
}

} // namespace

void Deterministic(const vGenerator& g, vGenerator& result)
{
    Determinise(g, std::vector<Idx>(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end()), result,
                "Deterministic");
}

void Project(const vGenerator& g, const NameSet& projAlph, vGenerator& result)
{
    // Event indices from another symbol table would name other events, so such an alphabet is
    // refused with code 67 before any work.
    if (projAlph.SymbolTablep() != g.EventSymbolTablep())
        throw Exception("Project", "argument ProjAlph uses another symbol table than " + g.Mention(), 67);
    std::vector<Idx> events;
    // Keeps the events in both sets, ascending; an empty intersection observes no event at all.
    std::set_intersection(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end(),
                          projAlph.Elements().begin(), projAlph.Elements().end(), std::back_inserter(events));
    Determinise(g, events, result, "Project");
}

namespace {

class DeterministicFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override { Deterministic(*Param<vGenerator>(0), *Param<vGenerator>(1)); }
};

class ProjectFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override { Project(*Param<vGenerator>(0), *Param<NameSet>(1), *Param<vGenerator>(2)); }
};

// Any generator has a minimal realisation: a non-deterministic one is determinised first.
class StateMinFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        const vGenerator& g = *Param<vGenerator>(0);
        vGenerator& result = *Param<vGenerator>(1);
        if (IsDeterministic(g)) {
            StateMin(g, result);
            return;
        }
        // A scratch generator of result's class takes the determinised g and is freed on return or
        // on a throw, so result changes only inside StateMin.
        std::unique_ptr<vGenerator> deterministic(static_cast<vGenerator*>(result.New()));
        Deterministic(g, *deterministic);
        StateMin(*deterministic, result);
    }
};

AutoRegisterFunction<DeterministicFunction> gRegisterDeterministic("Deterministic");
AutoRegisterFunction<ProjectFunction> gRegisterProject("Project");
AutoRegisterFunction<StateMinFunction> gRegisterStateMin("StateMin");

} // namespace

} // namespace orvane
