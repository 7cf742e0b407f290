#pragma once

#include "vgenerator.h"

#include "orvane/sets/nameset.h"

namespace orvane {

// A deterministic generator of the same languages as g (subset construction over the
// accessible subsets): a state is a set of g's states, initial the set of g's initial
// states, marked when it holds a marked state; named by its members' names joined by ","
// when names are on. O(2^n) in the worst case, in practice linear in the result.
void Deterministic(const vGenerator& g, vGenerator& result);

// The natural projection of g's languages onto the events of projAlph (events outside
// g's alphabet are ignored), determinised: the result's alphabet is g's alphabet within
// projAlph; the other events are erased from every sequence. Throws 67 for an alphabet
// over another symbol table.
void Project(const vGenerator& g, const NameSet& projAlph, vGenerator& result);

} // namespace orvane
