// Lua function definitions and plain scripts as their files hold them: what reads, written
// and read again, is equal. Nothing is installed or run.
#include "fuzzcheck.h"

#include "luaorvane/luafunctiondefinition.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = FuzzText(data, size);
    {
        LuaFunctionDefinition first, second;
        CheckRoundTrip(first, second, input);
    }
    {
        LuaPlainScript first, second;
        CheckRoundTrip(first, second, input);
    }
    return 0;
}
