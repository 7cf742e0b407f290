// Event sets, plain and with their flags as a System's alphabet has them: what reads,
// written and read again, is equal.
#include "fuzzcheck.h"

#include "orvane/sets/attrnameset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/nameset.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzText(data, size);
    const auto names = [](NameSet& set, SymbolTable& table) { set.SymbolTablep(&table); };
    CheckRoundTripWithSymbols<EventSet>(input, names);
    CheckRoundTripWithSymbols<TaNameSet<AttributeCFlags>>(input, names);
    return 0;
}
