#pragma once

#include "vgenerator.h"

namespace orvane {

// The accessible part (states reachable from an initial state), the coaccessible part
// (states from which a marked state can be reached) and the trim part (both) of g, with
// g's indices, names and attributes. O(n + m). result may be g itself.
void Accessible(const vGenerator& g, vGenerator& result);
void Coaccessible(const vGenerator& g, vGenerator& result);
void Trim(const vGenerator& g, vGenerator& result);

// Every state accessible and coaccessible.
bool IsTrim(const vGenerator& g);
// At most one initial state, and no state with two transitions of one event.
bool IsDeterministic(const vGenerator& g);

} // namespace orvane
