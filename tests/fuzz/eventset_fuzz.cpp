// Event sets, plain and with their flags as a System's alphabet has them: what reads,
// written and read again, is equal.
#include "fuzzcheck.h"

#include "orvane/containers/attrnameset.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/nameset.h"
#include "orvane/sets/symboltable.h"

using namespace orvane;

namespace {

template <class S>
void Check(const std::string& input)
{
    SymbolTable names;
    S first, second;
    first.SymbolTablep(&names);
    second.SymbolTablep(&names);
    CheckRoundTrip(first, second, input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzText(data, size);
    Check<EventSet>(input);
    Check<TaNameSet<AttributeCFlags>>(input);
    return 0;
}
