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

// Number texts never depend on the C locale: a file written under one locale reads the
// same under any other.
//
// An integer is decimal ("-12") or hexadecimal with the prefix 0x ("0x0b", "0x20000000",
// never negative); a float is decimal ("2.5", "1e17", "1e-05"). A finite float is written
// in the shortest form that reads back bit for bit, with a point or an exponent, so that it
// stays a float; an exponent has no "+", which would start an option. The values that are
// not finite are written "inf", "-inf" and "nan": they lex as bare words, which ReadFloat
// takes as those values (see NonFiniteFloat), so a bare word "inf" elsewhere stays a string.
bool ParseInteger(const std::string& text, long long& value);
bool ParseInteger(const char* first, const char* last, long long& value);
bool ParseFloat(const std::string& text, double& value);
bool ParseFloat(const char* first, const char* last, double& value);
// The value of the words "inf", "-inf" and "nan"; false for any other text.
bool NonFiniteFloat(const std::string& text, double& value);
std::string Quote(const std::string& text);
// A bare word when the text reads back as the same string, else quoted.
std::string BareOrQuoted(const std::string& text);
std::string FloatText(double value);

} // namespace orvane
