/*
 * Number and word texts for the token format, made and parsed with std::from_chars and
 * std::to_chars so no locale takes part. ParseInteger and ParseFloat accept a text only when it is
 * one whole number. BareOrQuoted relies on them and IsBareChar to decide whether a string may go
 * out unquoted, and FloatText writes a double so that ParseFloat or NonFiniteFloat reads it back.
 */
#include "tokentext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orvane {

bool ParseInteger(const char* first, const char* last, long long& value)
{
    if (first == last || *first == '+')
        return false;
    int base = 10;
    // Needs more than two characters, so "0x" alone stays decimal and fails at the 'x'; "0x1F" is
    // parsed as "1F" in base 16, giving 31, because from_chars takes no prefix.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
        // from_chars would accept "0x-5" as -5 once the prefix is gone; refusing a sign here keeps
        // hexadecimal non-negative.
        if (*first == '-' || *first == '+')
            return false;
    }
    auto result = std::from_chars(first, last, value, base);
    // Trailing characters fail: "12a" stops at 'a'. A value beyond long long gives a nonzero ec.
    return result.ec == std::errc() && result.ptr == last;
}

bool ParseInteger(const std::string& text, long long& value)
{
    return ParseInteger(text.data(), text.data() + text.size(), value);
}

bool ParseFloat(const char* first, const char* last, double& value)
{
    if (first == last || !MayBeNumber(*first))
        return false;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    // "-inf" and "-nan" pass the first-character test and are caught by isfinite; "1e999" fails
    // through ec.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

bool ParseFloat(const std::string& text, double& value)
{
    return ParseFloat(text.data(), text.data() + text.size(), value);
}

bool NonFiniteFloat(const std::string& text, double& value)
{
    if (text == "inf")
        value = std::numeric_limits<double>::infinity();
    else if (text == "-inf")
        value = -std::numeric_limits<double>::infinity();
    else if (text == "nan")
        value = std::numeric_limits<double>::quiet_NaN();
    else
        return false;
    return true;
}

std::string Quote(const std::string& text)
{
    std::string quoted;
    // Two more for the quotes; each escape may still grow the string.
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
    // At the start of a file a bare word would lose what reads as a byte order mark.
    if (text.empty() || text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return Quote(text);
    // The table counts a backslash as bare, but it still forces quotes.
    for (char c : text)
        if (!IsBareChar(c) || c == '\\')
            return Quote(text);
    long long i;
    double d;
    // A text that would read back as a number is quoted: "12", "0x1f" and "-2.5" are, "abc" and
    // "-inf" are not.
    if (MayBeNumber(text[0]) && (ParseInteger(text, i) || ParseFloat(text, d)))
        return Quote(text);
    return text;
}

std::string FloatText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The exponent's sign is dropped: "1e+17" becomes "1e17"; "1e-05" keeps its '-'.
    const std::size_t plus = text.find('+');
    if (plus != std::string::npos)
        text.erase(plus, 1);
    // Keep a float a float when it reads back.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace orvane
