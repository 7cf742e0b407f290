// The function registry file ("liborvane.rti") as start-up loads it: any input loads or is
// refused with orvane::Exception.
#include "fuzzcheck.h"

#include "orvane/base/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = FuzzFile(data, size, ".rti");
    try {
        orvane::LoadRegistry(file);
    } catch (const orvane::Exception&) {
    }
    return 0;
}
