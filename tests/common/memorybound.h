#pragma once

// The address space of the process, bounded while a MemoryBound lives: a case whose memory
// grows with the square of what it reads fails its test (an allocation throws) instead of
// exhausting the machine. Sanitizers reserve far more address space than they use: under
// them nothing is bounded.
#include <algorithm>
#include <fstream>
#include <string>

#include <sys/resource.h>

class MemoryBound {
public:
    // Bytes beyond what the process maps already.
    explicit MemoryBound(rlim_t above)
    {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        std::ifstream status("/proc/self/status");
        std::string field;
        rlim_t kilobytes = 0;
        while (status >> field && field != "VmSize:")
            status.ignore(1 << 16, '\n');
        status >> kilobytes;
        getrlimit(RLIMIT_AS, &mOld);
        rlimit bound = mOld;
        bound.rlim_cur = std::min(mOld.rlim_max, kilobytes * 1024 + above);
        mBounded = kilobytes > 0 && setrlimit(RLIMIT_AS, &bound) == 0;
#else
        (void)above;
#endif
    }
    ~MemoryBound()
    {
        if (mBounded)
            setrlimit(RLIMIT_AS, &mOld);
    }
    MemoryBound(const MemoryBound&) = delete;
    MemoryBound& operator=(const MemoryBound&) = delete;

private:
    rlimit mOld{};
    bool mBounded = false;
};
