#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Simulation time: a signed 32-bit count of time units with three reserved values.
struct tpTime {
    using Type = std::int32_t;
    static constexpr Type Max = 2147483647;       // unbounded, "inf"
    static constexpr Type Min = -2147483647;      // minus infinity, "-inf"
    static constexpr Type UnDef = -2147483647 - 1; // undefined, "undef"

    // "inf", "-inf", "undef" or the number.
    static std::string Str(Type time);
    // Inverse of Str; throws orvane::Exception for any other text.
    static Type FromStr(const std::string& text);

    // a + b without wrapping: undefined with an undefined side, inf with an inf side (and
    // no -inf side), -inf with a -inf side; finite sums saturate at Min + 1 and Max - 1, so
    // that adding finite times never produces one of the reserved values.
    static Type Sum(Type a, Type b);
};

} // namespace orvane
