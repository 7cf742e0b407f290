#pragma once

#include <string>

// Text helpers shared by the token reader and writer.
namespace orvane {

// Characters of a bare word: letters, digits and _ . - : / \ and the like; anything but
// space, quotes, markers, option signs and comments.
inline bool IsBareChar(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '"': case '<': case '>': case '+':
    case '%': case '=': case '\0':
        return false;
    default:
        return true;
    }
}

bool ParseInteger(const std::string& text, long long& value);
bool ParseFloat(const std::string& text, double& value);
std::string Quote(const std::string& text);
// A bare word when the text reads back as the same string, else quoted.
std::string BareOrQuoted(const std::string& text);
std::string FloatText(double value);

} // namespace orvane
