// Simulator files (".sim"): what reads writes a text that reads back equal and writes the
// same again. The device is only named: nothing is opened or started.
#include "fuzzcheck.h"

#include "orvane/sim/deviceexecutor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orvane::DeviceExecutor first, second;
    CheckRoundTrip(first, second, FuzzText(data, size));
    return 0;
}
