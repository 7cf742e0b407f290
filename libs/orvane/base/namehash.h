#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// FNV-1a of a name: quick for the short names of states and events, and one hash for
// every table that looks names up.
inline std::uint64_t NameHash(std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

} // namespace orvane
