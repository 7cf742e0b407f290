#pragma once

#include "automaton.h"
#include "tupletable.h"
#include "vectors.h"
#include "vgenerator.h"

namespace orvane {

// Composition of generators over the union of their alphabets, restricted to the
// reachable states, marked where every component is marked, states numbered breadth
// first from the initial ones. The parallel composition synchronises the events that
// components share and interleaves the others; the product lets only events that all
// components share occur, so that it generates the intersection of their languages.
// A vector composes all its generators at once. With state names on, a product state is
// named "x1|x2" after its components (a state without name stands by its index). An
// event takes its attribute from the first argument having it. Throws for generators
// over different event symbol tables and for an empty vector. O(R k) for R result states
// and k events.
void Parallel(const vGenerator& g1, const vGenerator& g2, vGenerator& result);
void Parallel(const GeneratorVector& generators, vGenerator& result);
void Product(const vGenerator& g1, const vGenerator& g2, vGenerator& result);
void Product(const GeneratorVector& generators, vGenerator& result);

// The reachable composition of parts over one event list; tuples receives the component
// positions of each state. synchronousOnly: the product, else the parallel composition.
Automaton Compose(const std::vector<const CompactGenerator*>& parts, bool synchronousOnly, TupleTable& tuples);

} // namespace orvane
