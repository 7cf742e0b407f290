/*
 * Implements Token's copying, setters, attribute list and text form. A token's text lives in
 * mString, or for a bare word that a reader lexed, in mWord as a view into the reader's text.
 * Copies and every setter leave mWord null, so the token owns its text. StringValue moves a held
 * word into mString on demand through OwnWord. Attributes are name/value pairs in insertion order,
 * one entry per name as InsAttributeString keeps them, and Str writes them back in that order.
 */
#include "token.h"
#include "tokentext.h"

#include <algorithm>

namespace orvane {

Token& Token::operator=(const Token& other)
{
    // Assign reads other's fields while it overwrites the same fields of this token, so a
    // self-assignment is skipped.
    if (this != &other)
        Assign(other);
    return *this;
}

void Token::Assign(const Token& other)
{
    mType = other.mType;
    // StringView takes the text from whichever of mWord or mString holds it; the copy keeps it in
    // mString and never points into a reader's text.
    mString = other.StringView();
    mWord = std::string_view();
    mInteger = other.mInteger;
    mFloat = other.mFloat;
    mAttributes = other.mAttributes;
}

void Token::OwnWord() const
{
    // Cheaper than assign, which must allow for overlapping text.
    mString.clear();
    mString.append(mWord.data(), mWord.size());
    // From here on StringView and StringValue read mString, and later calls do not copy again.
    mWord = std::string_view();
}

void Token::SetNone()
{
    mType = None;
    // Every setter clears mWord first; a stale view would otherwise win over the new text in
    // StringView and StringValue.
    mWord = std::string_view();
    mString.clear();
    mAttributes.clear();
}

void Token::SetBegin(std::string label)
{
    mWord = std::string_view();
    mType = Begin;
    mString = std::move(label);
    mAttributes.clear();
}

void Token::SetEnd(std::string label)
{
    mWord = std::string_view();
    mType = End;
    mString = std::move(label);
    mAttributes.clear();
}

void Token::SetString(std::string text)
{
    mWord = std::string_view();
    mType = String;
    mString = std::move(text);
    mAttributes.clear();
}

void Token::SetOption(std::string name)
{
    mWord = std::string_view();
    mType = Option;
    mString = std::move(name);
    mAttributes.clear();
}

void Token::SetInteger(long long value)
{
    mWord = std::string_view();
    mType = Integer;
    mInteger = value;
    mString.clear();
    mAttributes.clear();
}

void Token::SetFloat(double value)
{
    mWord = std::string_view();
    mType = Float;
    mFloat = value;
    mString.clear();
    mAttributes.clear();
}

void Token::InsAttributeString(const std::string& name, const std::string& value)
{
    // A repeated name replaces the value in place and keeps its first position, so each name
    // appears once and Str writes it where it was first given.
    for (auto& attribute : mAttributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    mAttributes.emplace_back(name, value);
}

void Token::InsAttributeInteger(const std::string& name, long long value)
{
    InsAttributeString(name, std::to_string(value));
}

bool Token::ExistsAttributeString(const std::string& name) const
{
    return std::any_of(mAttributes.begin(), mAttributes.end(),
                       [&](const auto& a) { return a.first == name; });
}

std::string Token::AttributeStringValue(const std::string& name) const
{
    for (const auto& attribute : mAttributes)
        if (attribute.first == name)
            return attribute.second;
    return std::string();
}

long long Token::AttributeIntegerValue(const std::string& name) const
{
    long long value = 0;
    // A missing attribute hands ParseInteger an empty string; value starts at 0 and is whatever
    // ParseInteger leaves in it.
    ParseInteger(AttributeStringValue(name), value);
    return value;
}

void Token::ClrAttribute(const std::string& name)
{
    // Removes every entry of that name; erase-remove keeps the order of the rest.
    mAttributes.erase(std::remove_if(mAttributes.begin(), mAttributes.end(),
                                     [&](const auto& a) { return a.first == name; }),
                      mAttributes.end());
}

std::string Token::Str() const
{
    switch (mType) {
    case None: return std::string();
    case Begin: {
        std::string text = "<" + mString;
        for (const auto& attribute : mAttributes)
            text += " " + attribute.first + "=" + Quote(attribute.second);
        return text + ">";
    }
    case End: return "</" + mString + ">";
    // StringValue may first copy a lexed word into mString.
    case String: return BareOrQuoted(StringValue());
    case Option: return "+" + mString + "+";
    case Integer: return std::to_string(mInteger);
    case Float: return FloatText(mFloat);
    }
    return std::string();
}

} // namespace orvane
