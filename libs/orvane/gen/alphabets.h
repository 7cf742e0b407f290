#pragma once

#include "vectors.h"

#include "orvane/sets/nameset.h"

namespace orvane {

// Union, intersection and difference of alphabets, into result (which may be an
// argument). Throws 67 for alphabets over different symbol tables and for an empty
// vector. Linear in the sizes of the arguments.
void SetUnion(const EventSet& a1, const EventSet& a2, EventSet& result);
void SetUnion(const EventSetVector& alphabets, EventSet& result);
void SetIntersection(const EventSet& a1, const EventSet& a2, EventSet& result);
void SetIntersection(const EventSetVector& alphabets, EventSet& result);
void SetDifference(const EventSet& a1, const EventSet& a2, EventSet& result);

} // namespace orvane
