// Device files as the simulator loads them: any input reads or is refused with
// orvane::Exception; nothing is started or opened by the read.
#include "fuzzcheck.h"

#include "orvane/sim/vdevice.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = FuzzFile(data, size, ".dev");
    try {
        std::unique_ptr<orvane::vDevice> device(orvane::vDevice::FromFile(file));
        FUZZ_CHECK(device);
    } catch (const orvane::Exception&) {
    }
    return 0;
}
