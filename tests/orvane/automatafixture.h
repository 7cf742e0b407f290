#pragma once

#include "orvane/base/tokenreader.h"
#include "orvane/gen/system.h"

#include <random>
#include <set>
#include <string>
#include <vector>

// Test automata: the example project's systems, small random generators, and the plain
// reference of a language, a string at a time.
namespace automata {

using orvane::Idx;

// The system of that name from the example project's variable pool.
inline orvane::System ExampleSystem(const std::string& name)
{
    orvane::TokenReader tr(std::string(KEL_SOURCE_DIR) + "/examples/small-factory/small-factory.pro");
    orvane::Token token;
    while (tr.Peek(token)) {
        if (token.IsBegin("System") && token.AttributeStringValue("name") == name) {
            orvane::System system;
            system.Read(tr, "System");
            return system;
        }
        tr.Get(token);
    }
    throw orvane::Exception("ExampleSystem", "no system " + name);
}

// A random generator with 1..maxStates states over the given events.
inline orvane::System RandomGenerator(std::mt19937& random, const std::vector<std::string>& events, int maxStates,
                                      bool deterministic)
{
    orvane::System g;
    int n = 1 + int(random() % unsigned(maxStates));
    for (int i = 0; i < n; ++i)
        g.InsState();
    for (const std::string& ev : events)
        g.InsEvent(ev);
    g.SetInitState(1);
    for (Idx x = 1; x <= Idx(n); ++x) {
        if (random() % 2)
            g.SetMarkedState(x);
        for (const std::string& ev : events) {
            int copies = deterministic ? int(random() % 3 != 0) : int(random() % 3);
            for (int c = 0; c < copies; ++c)
                g.SetTransition(x, g.EventIndex(ev), Idx(1 + random() % unsigned(n)));
        }
    }
    return g;
}

// Whether g generates and marks the sequence (by the set of states it can be in).
struct Membership {
    bool mGenerated = false;
    bool mMarked = false;
};
inline Membership Accepts(const orvane::vGenerator& g, const std::vector<Idx>& word)
{
    std::set<Idx> now(g.InitStates().Elements().begin(), g.InitStates().Elements().end());
    for (Idx ev : word) {
        std::set<Idx> next;
        for (const orvane::Transition& t : g.TransRel().Elements())
            if (now.count(t.X1) && t.Ev == ev)
                next.insert(t.X2);
        now.swap(next);
    }
    Membership m;
    m.mGenerated = !now.empty();
    for (Idx x : now)
        m.mMarked = m.mMarked || g.ExistsMarkedState(x);
    return m;
}

// Every sequence over events up to the given length.
inline std::vector<std::vector<Idx>> Words(const std::vector<Idx>& events, std::size_t length)
{
    std::vector<std::vector<Idx>> words{{}};
    for (std::size_t i = 0, begin = 0; i < length; ++i) {
        std::size_t end = words.size();
        for (std::size_t w = begin; w < end; ++w)
            for (Idx ev : events) {
                std::vector<Idx> longer = words[w];
                longer.push_back(ev);
                words.push_back(longer);
            }
        begin = end;
    }
    return words;
}

inline std::vector<Idx> Restrict(const std::vector<Idx>& word, const orvane::NameSet& events)
{
    std::vector<Idx> kept;
    for (Idx ev : word)
        if (events.Exists(ev))
            kept.push_back(ev);
    return kept;
}

inline std::vector<Idx> Events(const orvane::vGenerator& g)
{
    return {g.Alphabet().Elements().begin(), g.Alphabet().Elements().end()};
}

} // namespace automata
