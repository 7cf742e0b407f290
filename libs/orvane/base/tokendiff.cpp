/*
 * Decides whether a text written back from a read one keeps all it held. TokenValue reduces each
 * token to a key that tokens of equal meaning share. Tree turns a TextTokens list into nodes, and
 * a section's key folds in its members' keys sorted, so equal keys mean equal subtrees in any
 * member order. Comparison pairs the two trees level by level: first by whole key, then leftover
 * sections by label, recursing into them. It records TokenDifferences indexed into the read
 * tokens. SameTokens checks the common token-by-token case without building trees.
 */
#include "tokendiff.h"

#include "exception.h"
#include "tokenreader.h"
#include "tokentext.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace orvane {

bool GetTextToken(TokenReader& reader, TextToken& token)
{
    // Peeked first: the line of the token itself.
    if (!reader.Peek(token.mToken))
        return false;
    token.mLine = reader.Line();
    reader.Get(token.mToken);
    // The token's own words (quotes, hexadecimal digits) are copied so the TextToken keeps them
    // after the reader moves on.
    token.mText = std::string(reader.Text());
    return true;
}

namespace {

// The exact value of a decimal number's words as digits and an exponent, "125e-2" for
// 1.250; empty when the words are no decimal number.
std::string DecimalValue(std::string_view text)
{
    // Every digit before and after the point goes into digits, and each fractional digit lowers
    // the exponent by one: "1.250" gives digits 1250 and exponent -3.
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    i += negative;
    std::string digits;
    long long exponent = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, any = true)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, any = true) {
            digits += text[i];
            --exponent;
        }
    }
    // A sign or point without a digit, such as "-" or ".", is no number.
    if (!any)
        return std::string();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool minus = i < text.size() && text[i] == '-';
        i += i < text.size() && (text[i] == '-' || text[i] == '+');
        long long value = 0;
        bool digit = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, digit = true)
            value = std::min(value * 10 + (text[i] - '0'), 1000000000000LL);
        if (!digit)
            return std::string();
        exponent += minus ? -value : value;
    }
    // Any character left over, such as the x of 0x0b, means the words are no decimal number.
    if (i != text.size())
        return std::string();
    // Leading zeros are dropped. All zeros, as in "-0" or "0.00", give "0" without a sign.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return "0";
    const std::size_t last = digits.find_last_not_of('0');
    // Trailing zeros move into the exponent. For 1250 with exponent -3, last is 2 and one zero
    // moves, giving "125e-2"; 1500 gives "15e2".
    exponent += (long long)(digits.size() - last - 1);
    digits.erase(last + 1);
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

std::string NumberValue(const Token& token, std::string_view text)
{
    long long integer = 0;
    // An integer whose own words ParseInteger accepts, or that has no words, is keyed by its
    // value, so 0x0b and 11 both give "11e0".
    if (token.IsInteger() && (text.empty() || ParseInteger(std::string(text), integer)))
        return DecimalValue(std::to_string(token.IntegerValue()));
    // Otherwise the exact words decide: "2.50" gives "25e-1" like "2.5", and a number beyond long
    // long keeps every digit rather than the float it rounds to.
    std::string value = DecimalValue(text);
    // If the words are no decimal number, the token's own value is used instead; if that is none
    // either, FloatText's text is the key.
    if (value.empty())
        value = DecimalValue(token.IsInteger() ? std::to_string(token.IntegerValue()) : FloatText(token.FloatValue()));
    return value.empty() ? FloatText(token.FloatValue()) : value;
}

struct Node {
    // These are the token indices of a section's begin and end markers; for any other node both
    // hold the token's own index.
    std::size_t mBegin = 0;
    std::size_t mEnd = 0;
    // These index the same node vector in text order; a child always has a higher index than its
    // parent.
    std::vector<std::size_t> mChildren;
    // The marker's label, or the token's value.
    std::string mMarker;
    // The marker's attributes.
    std::vector<std::pair<std::string, std::string>> mAttributes;
    // The whole value: the marker's with the members' in sorted order.
    std::string mKey;
    // True for the root and for begin markers. A section's mMarker is "<" and its label only, so
    // sections pair by label whatever their attributes.
    bool mSection = false;
};

// The tokens as a tree of sections; an end marker without its begin closes nothing.
std::vector<Node> Tree(const TextTokens& tokens)
{
    // Node 0 is a root holding the top-level tokens. open is the stack of sections still open,
    // with the root at its bottom, never popped.
    std::vector<Node> nodes(1);
    nodes[0].mSection = true;
    std::vector<std::size_t> open{0};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i].mToken;
        if (token.IsEnd()) {
            // A stray end marker leaves the root open and makes no node.
            if (open.size() > 1) {
                nodes[open.back()].mEnd = i;
                open.pop_back();
            }
            continue;
        }
        Node node;
        node.mBegin = node.mEnd = i;
        node.mSection = token.IsBegin();
        node.mMarker = node.mSection ? "<" + token.StringValue() : TokenValue(token, tokens[i].mText);
        if (node.mSection) {
            node.mAttributes = token.Attributes();
            std::sort(node.mAttributes.begin(), node.mAttributes.end());
        }
        nodes[open.back()].mChildren.push_back(nodes.size());
        nodes.push_back(node);
        if (node.mSection)
            open.push_back(nodes.size() - 1);
    }
    // Unclosed sections end with the text.
    for (std::size_t i = 1; i < open.size(); ++i)
        nodes[open[i]].mEnd = tokens.empty() ? 0 : tokens.size() - 1;
    // Keys are built from the last node back: each child's key is ready before its parent's is
    // made.
    for (std::size_t n = nodes.size(); n-- > 0;) {
        Node& node = nodes[n];
        if (!node.mSection) {
            node.mKey = node.mMarker;
            continue;
        }
        // The root stands for no token.
        if (n > 0)
            node.mKey = TokenValue(tokens[node.mBegin].mToken, tokens[node.mBegin].mText);
        std::vector<std::string> keys;
        for (std::size_t child : node.mChildren)
            keys.push_back(nodes[child].mKey);
        // Sorted member keys make order irrelevant, so <A> 1 2 </A> and <A> 2 1 </A> get one key.
        std::sort(keys.begin(), keys.end());
        node.mKey += '\x1e';
        for (const std::string& key : keys)
            node.mKey += key + '\x1f';
        node.mKey += '\x1d';
    }
    return nodes;
}

class Comparison {
public:
    Comparison(const TextTokens& read, const TextTokens& written) : mRead(Tree(read)), mWritten(Tree(written)) {}

    // A section of nothing but markers and empty strings: a save that drops it loses nothing.
    bool Empty(const Node& node) const
    {
        // An empty string token's value is "s" alone.
        if (!node.mSection)
            return node.mMarker == "s";
        // Children are looked up in mRead, so this serves only read nodes, which is where Compare
        // calls it.
        for (std::size_t child : node.mChildren)
            if (!Empty(mRead[child]))
                return false;
        return node.mAttributes.empty();
    }

    std::vector<TokenDifference> Run()
    {
        // One section each: the written one is what the read one became, under whatever
        // label its writer gives it now (an operation of a legacy name).
        const std::vector<std::size_t>& read = mRead[0].mChildren;
        const std::vector<std::size_t>& written = mWritten[0].mChildren;
        // Otherwise the roots are compared with closed false: they have no marker to check, and an
        // addition stands at token 0.
        if (read.size() == 1 && written.size() == 1 && mRead[read[0]].mSection && mWritten[written[0]].mSection)
            Compare(mRead[read[0]], mWritten[written[0]], true);
        else
            Compare(mRead[0], mWritten[0], false);
        return std::move(mDifferences);
    }

private:
    void Compare(const Node& read, const Node& written, bool closed)
    {
        // An attribute that the written marker adds loses nothing; one it drops or changes does.
        if (closed && !std::includes(written.mAttributes.begin(), written.mAttributes.end(), read.mAttributes.begin(),
                                     read.mAttributes.end())) {
            TokenDifference difference;
            difference.mRead = read.mBegin;
            mDifferences.push_back(difference);
        }
        std::map<std::string, std::vector<std::size_t>> left;
        // Filled back to front, so that pop_back hands out equal written members in text order.
        for (std::size_t i = written.mChildren.size(); i-- > 0;)
            left[mWritten[written.mChildren[i]].mKey].push_back(written.mChildren[i]);
        std::vector<bool> matched(read.mChildren.size());
        // Each read member takes one written member of the same whole key, so two equal read
        // members need two equal written ones. Read A B A against written A C matches only the
        // first A.
        for (std::size_t i = 0; i < read.mChildren.size(); ++i) {
            std::vector<std::size_t>& same = left[mRead[read.mChildren[i]].mKey];
            if (!same.empty()) {
                same.pop_back();
                matched[i] = true;
            }
        }
        std::vector<std::size_t> unmatched;
        // What the map still holds are the unmatched written members, collected once each in
        // written order.
        for (std::size_t child : written.mChildren) {
            std::vector<std::size_t>& same = left[mWritten[child].mKey];
            const auto at = std::find(same.begin(), same.end(), child);
            if (at != same.end()) {
                same.erase(at);
                unmatched.push_back(child);
            }
        }
        for (std::size_t i = 0; i < read.mChildren.size(); ++i) {
            if (matched[i])
                continue;
            const Node& child = mRead[read.mChildren[i]];
            TokenDifference difference;
            difference.mRead = child.mBegin;
            // This covers the whole subtree, for a section from its begin to its end marker.
            difference.mCount = child.mEnd - child.mBegin + 1;
            if (child.mSection) {
                // It pairs with the first unmatched written section of its label; only sections
                // have a marker starting with "<". Whatever Compare then finds inside them is the
                // difference.
                const auto partner = std::find_if(unmatched.begin(), unmatched.end(), [&](std::size_t other) {
                    return mWritten[other].mMarker == child.mMarker;
                });
                if (partner != unmatched.end()) {
                    const std::size_t other = *partner;
                    unmatched.erase(partner);
                    matched[i] = true;
                    Compare(child, mWritten[other], true);
                    continue;
                }
                if (Empty(child))
                    continue;
                // Another of its label that the written text gives, where it gives one alone:
                // a section of many (the events' attributes) is no repeat of another.
                const auto count = std::count_if(written.mChildren.begin(), written.mChildren.end(), [&](std::size_t other) {
                    return mWritten[other].mMarker == child.mMarker;
                });
                for (std::size_t j = 0; count <= 1 && j < read.mChildren.size(); ++j) {
                    const Node& sibling = mRead[read.mChildren[j]];
                    // matched[j] includes sections paired earlier in this loop; mOther is the
                    // begin token of that read sibling.
                    if (j != i && matched[j] && sibling.mMarker == child.mMarker) {
                        difference.mKind = TokenDifference::Twice;
                        difference.mOther = sibling.mBegin;
                        break;
                    }
                }
            }
            mDifferences.push_back(difference);
        }
        // All additions in one section give a single Added difference: at its end marker, or at
        // token 0 for the root.
        if (!unmatched.empty()) {
            TokenDifference difference;
            difference.mKind = TokenDifference::Added;
            difference.mRead = closed ? read.mEnd : read.mBegin;
            mDifferences.push_back(difference);
        }
    }

    std::vector<Node> mRead;
    std::vector<Node> mWritten;
    std::vector<TokenDifference> mDifferences;
};

} // namespace

std::string TokenValue(const Token& token, std::string_view text)
{
    switch (token.Type()) {
    case Token::Begin: {
        std::vector<std::pair<std::string, std::string>> attributes = token.Attributes();
        std::sort(attributes.begin(), attributes.end());
        std::string value = "<" + token.StringValue();
        for (const auto& attribute : attributes)
            value += '\x1f' + attribute.first + '=' + attribute.second;
        return value + ">";
    }
    case Token::End: return "</" + token.StringValue() + ">";
    case Token::Option: return "+" + token.StringValue() + "+";
    case Token::String: return "s" + token.StringValue();
    case Token::Integer:
    case Token::Float: return "n" + NumberValue(token, text);
    // None yields an empty value.
    default: return std::string();
    }
}

std::vector<TokenDifference> CompareSections(const TextTokens& read, const TextTokens& written)
{
    return Comparison(read, written).Run();
}

bool SameTokens(TokenReader& read, long long until, const std::string& written)
{
    try {
        TokenReader other(TokenReader::String, written);
        // until counts every token that read has consumed, including those before this call.
        while (read.Consumed() < until) {
            const Token& token = read.Get();
            const Token& writtenToken = other.Get();
            // One text ending before the other means they differ.
            if (token.IsNone() || writtenToken.IsNone())
                return false;
            const std::string_view text = read.Text();
            const std::string_view writtenText = other.Text();
            // Same type and same words match without building keys; otherwise the keys must agree,
            // as 0x0b does with 11.
            if (token.Type() == writtenToken.Type() && text == writtenText)
                continue;
            // An end marker pairs only with an end marker, whatever a label makes of its value.
            if (token.IsEnd() != writtenToken.IsEnd() ||
                TokenValue(token, text) != TokenValue(writtenToken, writtenText))
                return false;
        }
        // The written text must end here too; a further token is an addition. Inside an open
        // section the reader throws instead, which yields false below.
        return other.Get().IsNone();
    } catch (const Exception&) {
        // A text that does not read to its end is no match; CompareSections' callers meet
        // its fault themselves.
        return false;
    }
}

} // namespace orvane
