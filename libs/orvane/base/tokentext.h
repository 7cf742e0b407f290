#pragma once

#include <string>

// Text helpers shared by the token reader and writer.
namespace orvane {

// Characters of a bare word: letters, digits and _ . - : / \ and the like; anything but
// space, quotes, markers, option signs and comments.
struct BareCharTable {
    bool mBare[256];
    constexpr BareCharTable() : mBare()
    {
        for (int c = 0; c < 256; ++c)
            mBare[c] = true;
        for (unsigned char c : {' ', '\t', '\n', '\r', '"', '<', '>', '+', '%', '=', '\0'})
            mBare[c] = false;
    }
};
inline constexpr BareCharTable kBareChars;

inline bool IsBareChar(char c)
{
    return kBareChars.mBare[static_cast<unsigned char>(c)];
}

// A number starts with a digit, a sign or a point.
inline bool MayBeNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool ParseInteger(const std::string& text, long long& value);
bool ParseInteger(const char* first, const char* last, long long& value);
bool ParseFloat(const std::string& text, double& value);
std::string Quote(const std::string& text);
// A bare word when the text reads back as the same string, else quoted.
std::string BareOrQuoted(const std::string& text);
std::string FloatText(double value);

} // namespace orvane
