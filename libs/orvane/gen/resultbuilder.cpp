#include "resultbuilder.h"

#include "orvane/base/exception.h"

#include <algorithm>
#include <new>
#include <typeinfo>

namespace orvane {

ResultBuilder::ResultBuilder(const vGenerator& result) : mpResult(static_cast<vGenerator*>(result.New()))
{
    mpResult->EventSymbolTablep(result.EventSymbolTablep());
    mpResult->StateNamesEnabled(result.StateNamesEnabled());
}

void ResultBuilder::Alphabet(const std::vector<Idx>& events, const std::vector<const vGenerator*>& sources)
{
    const std::type_info& kind = typeid(mpResult->Alphabet().Attribute());
    const bool attributed = kind != typeid(AttributeVoid);
    for (Idx ev : events) {
        mpResult->InsEvent(ev);
        for (const vGenerator* source : sources) {
            if (!attributed || !source->ExistsEvent(ev))
                continue;
            const AttributeVoid& attr = source->Alphabet().Attribute(ev);
            if (typeid(attr) == kind && !attr.IsDefault())
                mpResult->EventAttribute(ev, attr);
            if (typeid(attr) == kind)
                break;
        }
    }
}

void ResultBuilder::Name(Idx x, const std::string& name)
{
    // A name taken by another state, or one that is no symbol, stays off.
    if (!name.empty() && SymbolTable::ValidSymbol(name) && mpResult->StateIndex(name) == 0)
        mpResult->StateName(x, name);
}

void ResultBuilder::Write(const Automaton& a, const std::vector<Idx>& events, const std::vector<char>* keep,
                          const std::function<std::string(std::uint32_t)>& name)
{
    const std::uint32_t n = a.Size();
    std::vector<Idx> index(n, 0);
    Idx next = 0;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (!keep || (*keep)[q])
            index[q] = ++next;
    }
    // Ascending runs, each inserted at once.
    std::vector<Idx> states, marked;
    states.reserve(next);
    LoopTicker ticker;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (!index[q])
            continue;
        states.push_back(index[q]);
        if (a.Marked(q))
            marked.push_back(index[q]);
        ticker.Tick();
    }
    mpResult->InjectStates(states.begin(), states.end());
    mpResult->InjectMarkedStates(marked.begin(), marked.end());
    std::vector<Transition> transitions;
    transitions.reserve(a.EdgesSize());
    for (std::uint32_t q = 0; q < n; ++q) {
        if (!index[q])
            continue;
        // Within one event, ascending targets keep ascending new indices.
        for (const Automaton::Edge* edge = a.Begin(q); edge != a.End(q); ++edge) {
            if (index[edge->mTo])
                transitions.emplace_back(index[q], events[edge->mEv], index[edge->mTo]);
        }
        ticker.Tick();
    }
    mpResult->InjectTransitions(transitions.begin(), transitions.end());
    for (std::uint32_t q : a.InitStates()) {
        if (index[q])
            mpResult->SetInitState(index[q]);
    }
    if (NamesOn() && name) {
        for (std::uint32_t q = 0; q < n; ++q) {
            if (index[q])
                Name(index[q], name(q));
            ticker.Tick();
        }
    }
}

void ResultBuilder::WriteRestricted(const vGenerator& g, const CompactGenerator& c, const std::vector<char>& keep)
{
    const bool stateAttributes = typeid(g.States().Attribute()) != typeid(AttributeVoid)
                                 && typeid(g.States().Attribute()) == typeid(mpResult->States().Attribute());
    LoopTicker ticker;
    for (std::uint32_t q = 0; q < c.Size(); ++q) {
        if (!keep[q])
            continue;
        const Idx x = c.StateIndex(q);
        mpResult->InjectState(x);
        if (c.Marked(q))
            mpResult->InjectMarkedState(x);
        if (stateAttributes && !g.StateAttribute(x).IsDefault())
            mpResult->StateAttribute(x, g.StateAttribute(x));
        ticker.Tick();
    }
    const bool transAttributes = typeid(g.TransRel().Attribute()) != typeid(AttributeVoid)
                                 && typeid(g.TransRel().Attribute()) == typeid(mpResult->TransRel().Attribute());
    for (std::uint32_t q = 0; q < c.Size(); ++q) {
        if (!keep[q])
            continue;
        for (const CompactGenerator::Edge* edge = c.Begin(q); edge != c.End(q); ++edge) {
            if (!keep[edge->mTo])
                continue;
            Transition t(c.StateIndex(q), c.Event(edge->mEv), c.StateIndex(edge->mTo));
            mpResult->InjectTransition(t);
            if (transAttributes && !g.TransAttribute(t).IsDefault())
                mpResult->TransAttribute(t, g.TransAttribute(t));
        }
        ticker.Tick();
    }
    for (std::uint32_t q : c.InitStates()) {
        if (keep[q])
            mpResult->SetInitState(c.StateIndex(q));
    }
    if (NamesOn()) {
        for (std::uint32_t q = 0; q < c.Size(); ++q) {
            if (keep[q])
                Name(c.StateIndex(q), g.StateName(c.StateIndex(q)));
        }
    }
    if (typeid(g.GlobalAttribute()) == typeid(mpResult->GlobalAttribute()))
        mpResult->GlobalAttributep()->Assign(g.GlobalAttribute());
}

void ResultBuilder::Commit(vGenerator& result)
{
    mpResult->Name(result.Name());
    result.Move(*mpResult);
}

std::vector<Idx> UnionAlphabet(const std::vector<const vGenerator*>& generators)
{
    std::vector<Idx> events;
    for (const vGenerator* g : generators) {
        std::vector<Idx> merged;
        merged.reserve(events.size() + g->Alphabet().Size());
        std::set_union(events.begin(), events.end(), g->Alphabet().Elements().begin(),
                       g->Alphabet().Elements().end(), std::back_inserter(merged));
        events.swap(merged);
    }
    return events;
}

void CheckSymbolTables(const std::string& whoami, const std::vector<const vGenerator*>& generators)
{
    for (const vGenerator* g : generators) {
        if (g->EventSymbolTablep() != generators.front()->EventSymbolTablep())
            throw Exception(whoami, "generators " + generators.front()->Name() + " and " + g->Name() +
                                        " use different event symbol tables", 67);
    }
}

void RunGuarded(const std::string& whoami, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw Exception(whoami, "out of memory", 2);
    }
}

} // namespace orvane
