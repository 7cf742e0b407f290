// Device files as the simulator loads them: any input reads or is refused with
// orvane::Exception; nothing is started or opened by the read.
#include "fuzzcheck.h"

#include "orvane/sim/vdevice.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = "/tmp/kelnora-fuzz-device-" + std::to_string(::getpid()) + ".dev";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    FUZZ_CHECK(out);
    FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);
    try {
        std::unique_ptr<orvane::vDevice> device(orvane::vDevice::FromFile(file));
        FUZZ_CHECK(device);
    } catch (const orvane::Exception&) {
    }
    return 0;
}
