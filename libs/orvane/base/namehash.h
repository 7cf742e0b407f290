#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvane {

namespace namehash_detail {

template <class Word>
inline std::uint64_t Load(const char* p)
{
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace namehash_detail

// A hash of a name, eight bytes a step: the names of states and events are short, and
// one hash serves every table that looks names up. The last step reads the final eight
// bytes again where they overlap the step before, so that no byte outside the name is read.
inline std::uint64_t NameHash(std::string_view name)
{
    using namehash_detail::Load;
    using namehash_detail::Mix;
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull * (n + 1);
    if (n >= 8) {
        std::size_t i = 0;
        for (; i + 8 < n; i += 8)
            h = (h ^ Load<std::uint64_t>(p + i)) * 0x9FB21C651E98DF25ull;
        h ^= Load<std::uint64_t>(p + n - 8);
    } else if (n >= 4) {
        h ^= Load<std::uint32_t>(p) | (Load<std::uint32_t>(p + n - 4) << 32);
    } else if (n > 0) {
        h ^= std::uint64_t(static_cast<unsigned char>(p[0])) | std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
             std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    return Mix(h);
}

// Whether the n bytes at a and b agree, for n of at most 16 and without a call: two
// overlapping loads from either end. For the tables that keep short names in their slots.
inline bool SameShortName(const char* a, const char* b, std::size_t n)
{
    using namehash_detail::Load;
    if (n >= 8)
        return Load<std::uint64_t>(a) == Load<std::uint64_t>(b) &&
               Load<std::uint64_t>(a + n - 8) == Load<std::uint64_t>(b + n - 8);
    if (n >= 4)
        return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
               Load<std::uint32_t>(a + n - 4) == Load<std::uint32_t>(b + n - 4);
    for (std::size_t k = 0; k < n; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Whether two names agree, a short one without a call.
inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.size() <= 16 ? SameShortName(a.data(), b.data(), a.size()) : a == b);
}

} // namespace orvane
