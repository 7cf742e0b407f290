// Generator and System files: what reads, written and read again, is equal.
#include "fuzzcheck.h"

#include "orvane/gen/system.h"
#include "orvane/gen/vgenerator.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzText(data, size);
    const auto events = [](vGenerator& generator, SymbolTable& table) { generator.EventSymbolTablep(&table); };
    CheckRoundTripWithSymbols<vGenerator>(input, events);
    CheckRoundTripWithSymbols<System>(input, events);
    return 0;
}
