/*
 * Registers GeneratorVector and EventSetVector with the type registry under their own names.
 */
#include "vectors.h"

#include "orvane/base/registry.h"

namespace orvane {

namespace {
AutoRegisterType<GeneratorVector> gRegisterGeneratorVector("GeneratorVector");
AutoRegisterType<EventSetVector> gRegisterEventSetVector("EventSetVector");
} // namespace

} // namespace orvane
