#include "statemin.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace orvane {

void StateMin(const vGenerator& g, vGenerator& result)
{
    if (!g.IsDeterministic())
        throw Exception("StateMin", "generator " + g.Name() + " is not deterministic", 101);

    StateSet accessible = g.AccessibleSet();
    std::vector<Idx> states(accessible.Elements().begin(), accessible.Elements().end());
    const std::size_t n = states.size();
    std::unordered_map<Idx, std::size_t> position;
    for (std::size_t i = 0; i < n; ++i)
        position.emplace(states[i], i);
    // The transitions of each state in event order, with the successor's position.
    std::vector<std::vector<std::pair<Idx, std::size_t>>> successors(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (auto it = g.TransRelBegin(states[i]); it != g.TransRelEnd(states[i]); ++it)
            successors[i].emplace_back(it->Ev, position.at(it->X2));
    }

    // Classes are numbered by their smallest member, in every round.
    std::vector<std::size_t> cls(n);
    std::size_t classes = 0;
    {
        std::map<bool, std::size_t> byMarking;
        for (std::size_t i = 0; i < n; ++i) {
            auto found = byMarking.emplace(g.ExistsMarkedState(states[i]), byMarking.size());
            cls[i] = found.first->second;
        }
        classes = byMarking.size();
    }
    for (;;) {
        LoopCallback();
        std::map<std::vector<std::size_t>, std::size_t> bySignature;
        std::vector<std::size_t> refined(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<std::size_t> signature{cls[i]};
            for (const auto& [ev, succ] : successors[i]) {
                signature.push_back(ev);
                signature.push_back(cls[succ]);
            }
            refined[i] = bySignature.emplace(std::move(signature), bySignature.size()).first->second;
        }
        cls.swap(refined);
        if (bySignature.size() == classes)
            break;
        classes = bySignature.size();
    }

    std::unique_ptr<vGenerator> minimal(static_cast<vGenerator*>(g.New()));
    minimal->Name(g.Name());
    minimal->InjectAlphabet(g.Alphabet());
    minimal->GlobalAttributep()->Assign(g.GlobalAttribute());
    std::vector<std::string> names(classes);
    std::vector<bool> done(classes, false);
    for (std::size_t c = 0; c < classes; ++c)
        minimal->InsState(Idx(c + 1));
    for (std::size_t i = 0; i < n; ++i) {
        Idx x = Idx(cls[i] + 1);
        std::string name = g.StateName(states[i]);
        if (!name.empty())
            names[cls[i]] += (names[cls[i]].empty() ? "" : ",") + name;
        if (g.ExistsInitState(states[i]))
            minimal->SetInitState(x);
        if (g.ExistsMarkedState(states[i]))
            minimal->SetMarkedState(x);
        if (done[cls[i]])
            continue;
        done[cls[i]] = true;
        for (const auto& [ev, succ] : successors[i])
            minimal->SetTransition(x, ev, Idx(cls[succ] + 1));
    }
    if (g.StateNamesEnabled()) {
        for (std::size_t c = 0; c < classes; ++c) {
            if (!names[c].empty())
                minimal->StateName(Idx(c + 1), names[c]);
        }
    }
    result.Move(*minimal);
}

} // namespace orvane
