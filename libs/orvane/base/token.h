#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// One token of the token format: a begin marker <Label a="v">, an end marker </Label>,
// a string ("text" or a bare word), an integer, a float or an option +Name+.
class Token {
public:
    enum TokenType { None = 0, Begin = 1, End = 2, String = 4, Option = 8, Integer = 16, Float = 32 };

    Token() = default;
    // A copy owns its text, also when the original refers to a reader's text.
    Token(const Token& other) { Assign(other); }
    Token& operator=(const Token& other);
    Token(Token&& other) noexcept = default;
    Token& operator=(Token&& other) noexcept = default;

    TokenType Type() const { return mType; }
    bool IsNone() const { return mType == None; }
    bool IsBegin() const { return mType == Begin; }
    bool IsBegin(const std::string& label) const { return mType == Begin && mString == label; }
    bool IsEnd() const { return mType == End; }
    bool IsEnd(const std::string& label) const { return mType == End && mString == label; }
    bool IsString() const { return mType == String; }
    bool IsOption() const { return mType == Option; }
    bool IsInteger() const { return mType == Integer; }
    bool IsFloat() const { return mType == Float || mType == Integer; }

    // The text of a string, the label of a marker, the name of an option.
    const std::string& StringValue() const
    {
        if (mWord.data())
            OwnWord();
        return mString;
    }
    // The same text without making a string of it: valid as long as the token is unchanged
    // and, for a token that a reader holds, until the next operation on the reader.
    std::string_view StringView() const { return mWord.data() ? mWord : std::string_view(mString); }
    long long IntegerValue() const { return mInteger; }
    double FloatValue() const { return mType == Integer ? double(mInteger) : mFloat; }

    void SetNone();
    void SetBegin(std::string label);
    void SetEnd(std::string label);
    void SetString(std::string text);
    void SetOption(std::string name);
    void SetInteger(long long value);
    void SetFloat(double value);

    // String attributes of a begin marker, in the order they were given.
    void InsAttributeString(const std::string& name, const std::string& value);
    void InsAttributeInteger(const std::string& name, long long value);
    bool ExistsAttributeString(const std::string& name) const;
    std::string AttributeStringValue(const std::string& name) const;
    long long AttributeIntegerValue(const std::string& name) const;
    void ClrAttribute(const std::string& name);
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return mAttributes; }

    // The token's text in the token format.
    std::string Str() const;

private:
    friend class TokenReader;  // lexes straight into a token's fields

    void OwnWord() const;
    void Assign(const Token& other);

    TokenType mType = None;
    // The text of a bare word that a reader lexed, in the reader's text: its string is made
    // only when asked for. Null when mString holds the text. Only the token that a reader
    // holds has one (copies and the tokens given to Get own their text), so a const token
    // shared between threads is never changed by reading it.
    mutable std::string_view mWord;
    mutable std::string mString;
    long long mInteger = 0;
    double mFloat = 0;
    std::vector<std::pair<std::string, std::string>> mAttributes;
};

} // namespace orvane
