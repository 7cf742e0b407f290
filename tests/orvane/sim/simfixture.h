#pragma once

#include "orvane/gen/timedgenerator.h"

#include <string>
#include <utility>
#include <vector>

// Small timed generators for the simulation tests, built from a compact description.
struct SimTrans {
    SimTrans(std::string from, std::string event, std::string to, std::string g = "", std::string r = "")
        : x1(std::move(from)), ev(std::move(event)), x2(std::move(to)), guard(std::move(g)), resets(std::move(r))
    {
    }
    std::string x1, ev, x2;
    std::string guard;   // "c GT 2" style: clock op constant, empty for none
    std::string resets;  // clock names separated by blanks
};

// States are named; the first state is initial. invariants: state -> "c LE 5".
orvane::TimedGenerator MakeTimed(const std::string& name, const std::vector<std::string>& states,
                                 const std::vector<SimTrans>& transitions,
                                 const std::vector<std::pair<std::string, std::string>>& invariants = {});

// The generators of the example project, converted to timed generators.
std::vector<orvane::TimedGenerator> SmallFactory();
