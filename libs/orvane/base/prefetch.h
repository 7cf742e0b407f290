#pragma once

namespace orvane {

// Fetches the cache line at p some steps before it is used, so that the misses of a large
// table overlap. A function whose only effect is a prefetch counts as free of effects for
// the compiler, which then drops every call whose result is unused, prefetch and all: the
// empty volatile statement keeps the call.
inline void Prefetch(const void* p)
{
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

} // namespace orvane
