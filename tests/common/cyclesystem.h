#pragma once

#include "orvane/gen/system.h"

#include <string>
#include <vector>

// A cycle of states over events: from[i] -events[i]-> from[i+1], the last back to the first;
// the first state is initial and marked. The small factory's machines and buffer are such.
inline orvane::System* NewCycleSystem(const std::vector<std::string>& states, const std::vector<std::string>& events,
                                      const std::vector<std::string>& controllable)
{
    auto* system = new orvane::System;
    for (const std::string& state : states)
        system->InsState(state);
    for (std::size_t i = 0; i < events.size(); ++i) {
        system->InsEvent(events[i]);
        system->SetTransition(states[i], events[i], states[(i + 1) % states.size()]);
    }
    for (const std::string& event : controllable)
        system->SetControllable(event);
    system->SetInitState(states.front());
    system->SetMarkedState(states.front());
    return system;
}
