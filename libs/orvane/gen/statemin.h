#pragma once

#include "vgenerator.h"

namespace orvane {

// The minimal realisation of a deterministic generator: its accessible part with every
// set of equivalent states merged into one, so that the result generates and marks the
// same languages with the fewest states. Two states are equivalent when they agree on
// marking, enable the same events and lead to equivalent states with each (Hopcroft's
// partition refinement, O(k n log n) for n states and k events). The result has the class and the alphabet, with its attributes,
// of g; its states are numbered 1..n in the order of their smallest original state and
// named by the names of the states they merge. result may be g itself. A
// non-deterministic generator throws.
void StateMin(const vGenerator& g, vGenerator& result);

} // namespace orvane
