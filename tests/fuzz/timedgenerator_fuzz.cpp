// Timed generators (clocks, invariants, guards and resets): what reads, written and read
// again, is equal.
#include "fuzzcheck.h"

#include "orvane/gen/timedgenerator.h"
#include "orvane/sets/symboltable.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SymbolTable events;
    SymbolTable clocks;
    TimedGenerator first, second;
    for (TimedGenerator* generator : {&first, &second}) {
        generator->EventSymbolTablep(&events);
        generator->ClockSymbolTablep(&clocks);
    }
    CheckRoundTrip(first, second, FuzzText(data, size));
    return 0;
}
