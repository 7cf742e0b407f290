// Generator and System files: what reads, written and read again, is equal.
#include "fuzzcheck.h"

#include "orvane/gen/system.h"
#include "orvane/gen/vgenerator.h"
#include "orvane/sets/symboltable.h"

using namespace orvane;

namespace {

// Private event names for each input, so that a long run does not fill the global table.
template <class G>
void Check(const std::string& input)
{
    SymbolTable events;
    G first, second;
    first.EventSymbolTablep(&events);
    second.EventSymbolTablep(&events);
    CheckRoundTrip(first, second, input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzText(data, size);
    Check<vGenerator>(input);
    Check<System>(input);
    return 0;
}
