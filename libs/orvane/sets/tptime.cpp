/*
 * Converts simulation times to and from text and adds them, keeping the reserved values Max, Min
 * and UnDef as the words "inf", "-inf" and "undef".
 */
#include "tptime.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <cerrno>
#include <cstdlib>

namespace orvane {

std::string tpTime::Str(Type time)
{
    if (time == Max)
        return "inf";
    if (time == Min)
        return "-inf";
    if (time == UnDef)
        return "undef";
    return ToStringInteger(time);
}

tpTime::Type tpTime::FromStr(const std::string& text)
{
    if (text == "inf")
        return Max;
    if (text == "-inf")
        return Min;
    if (text == "undef")
        return UnDef;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll must consume the whole text without overflow, and the value must lie strictly
    // between UnDef and Max.
    if (text.empty() || *end != '\0' || errno != 0 || value <= UnDef || value >= Max)
        throw Exception("tpTime::FromStr", "invalid time \"" + text + "\"", 50);
    return Type(value);
}

tpTime::Type tpTime::Sum(Type a, Type b)
{
    if (a == UnDef || b == UnDef)
        return UnDef;
    if (a == Max || b == Max)
        return a == Min || b == Min ? UnDef : Max;
    if (a == Min || b == Min)
        return Min;
    // The long long sum cannot wrap. For example, 2147483000 + 1000 saturates to Max - 1, and Max
    // + Min gives UnDef.
    long long sum = (long long)a + b;
    if (sum >= Max)
        return Max - 1;
    if (sum <= Min)
        return Min + 1;
    return Type(sum);
}

} // namespace orvane
