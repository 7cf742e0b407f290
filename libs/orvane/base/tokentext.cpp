#include "tokentext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvane {

bool ParseInteger(const char* first, const char* last, long long& value)
{
    if (first == last || *first == '+')
        return false;
    auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

bool ParseInteger(const std::string& text, long long& value)
{
    return ParseInteger(text.data(), text.data() + text.size(), value);
}

bool ParseFloat(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char c = text[0];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

std::string Quote(const std::string& text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        default: quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string BareOrQuoted(const std::string& text)
{
    if (text.empty())
        return Quote(text);
    for (char c : text)
        if (!IsBareChar(c) || c == '\\')
            return Quote(text);
    long long i;
    double d;
    if (MayBeNumber(text[0]) && (ParseInteger(text, i) || ParseFloat(text, d)))
        return Quote(text);
    return text;
}

std::string FloatText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text(buffer);
    // Keep a float a float when it reads back.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace orvane
