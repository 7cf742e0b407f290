#pragma once

#include "orvane/base/vector.h"
#include "orvane/gen/vgenerator.h"
#include "orvane/sets/nameset.h"

namespace orvane {

// Vectors of generators and of alphabets, the parameters of functions that take any
// number of them (the composition of many generators, the union of many alphabets).
using GeneratorVector = TBaseVector<Generator>;
using EventSetVector = TBaseVector<EventSet>;

} // namespace orvane
