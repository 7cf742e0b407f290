#include "tokendiff.h"

#include "exception.h"
#include "tokenreader.h"
#include "tokentext.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace orvane {

bool GetTextToken(TokenReader& reader, TextToken& token)
{
    // Peeked first: the line of the token itself.
    if (!reader.Peek(token.mToken))
        return false;
    token.mLine = reader.Line();
    reader.Get(token.mToken);
    token.mText = std::string(reader.Text());
    return true;
}

namespace {

// The exact value of a decimal number's words as digits and an exponent, "125e-2" for
// 1.250; empty when the words are no decimal number.
std::string DecimalValue(std::string_view text)
{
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
    if (i != text.size())
        return std::string();
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return "0";
    const std::size_t last = digits.find_last_not_of('0');
    exponent += (long long)(digits.size() - last - 1);
    digits.erase(last + 1);
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

std::string NumberValue(const Token& token, std::string_view text)
{
    long long integer = 0;
    if (token.IsInteger() && (text.empty() || ParseInteger(std::string(text), integer)))
        return DecimalValue(std::to_string(token.IntegerValue()));
    std::string value = DecimalValue(text);
    if (value.empty())
        value = DecimalValue(token.IsInteger() ? std::to_string(token.IntegerValue()) : FloatText(token.FloatValue()));
    return value.empty() ? FloatText(token.FloatValue()) : value;
}

// Values as numbers: two of them share a number exactly when they are equal. A section's
// value is the number of its marker's followed by the sorted numbers of its members, so that
// no value holds the text of what it holds and the values of a whole tree take memory and
// time linear in its tokens, at any depth.
class Values {
public:
    std::size_t Of(const std::string& text) { return mTexts.emplace(text, mTexts.size() + mSections.size()).first->second; }
    std::size_t Of(std::vector<std::size_t> section)
    {
        return mSections.emplace(std::move(section), mTexts.size() + mSections.size()).first->second;
    }

private:
    struct Hash {
        std::size_t operator()(const std::vector<std::size_t>& values) const
        {
            std::size_t hash = values.size();
            for (std::size_t value : values)
                hash ^= value + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
            return hash;
        }
    };
    std::unordered_map<std::string, std::size_t> mTexts;
    std::unordered_map<std::vector<std::size_t>, std::size_t, Hash> mSections;
};

struct Node {
    std::size_t mBegin = 0;
    std::size_t mEnd = 0;
    std::vector<std::size_t> mChildren;
    // The marker's label, or the token's value.
    std::size_t mMarker = 0;
    // The marker's attributes.
    std::vector<std::pair<std::string, std::string>> mAttributes;
    // The whole value: the marker's with the members' in any order.
    std::size_t mKey = 0;
    bool mSection = false;
    // Nothing but markers without attributes and empty strings: a save that drops it loses nothing.
    bool mEmpty = false;
};

// The tokens as a tree of sections; an end marker without its begin closes nothing.
std::vector<Node> Tree(const TextTokens& tokens, Values& values)
{
    std::vector<Node> nodes(1);
    nodes[0].mSection = true;
    std::vector<std::size_t> open{0};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i].mToken;
        if (token.IsEnd()) {
            if (open.size() > 1) {
                nodes[open.back()].mEnd = i;
                open.pop_back();
            }
            continue;
        }
        Node node;
        node.mBegin = node.mEnd = i;
        node.mSection = token.IsBegin();
        const std::string value = TokenValue(token, tokens[i].mText);
        node.mMarker = values.Of(node.mSection ? "<" + token.StringValue() : value);
        if (node.mSection) {
            node.mAttributes = token.Attributes();
            std::sort(node.mAttributes.begin(), node.mAttributes.end());
            node.mKey = values.Of(value);
        } else {
            node.mKey = node.mMarker;
            node.mEmpty = value == "s";
        }
        nodes[open.back()].mChildren.push_back(nodes.size());
        nodes.push_back(std::move(node));
        if (token.IsBegin())
            open.push_back(nodes.size() - 1);
    }
    // Unclosed sections end with the text.
    for (std::size_t i = 1; i < open.size(); ++i)
        nodes[open[i]].mEnd = tokens.empty() ? 0 : tokens.size() - 1;
    // Members stand after their section: from the last node back, each section meets its
    // members' values made.
    for (std::size_t n = nodes.size(); n-- > 0;) {
        Node& node = nodes[n];
        if (!node.mSection)
            continue;
        std::vector<std::size_t> members;
        node.mEmpty = node.mAttributes.empty();
        for (std::size_t child : node.mChildren) {
            members.push_back(nodes[child].mKey);
            node.mEmpty = node.mEmpty && nodes[child].mEmpty;
        }
        std::sort(members.begin(), members.end());
        // The root stands for no token.
        members.insert(members.begin(), n > 0 ? node.mKey : std::size_t(-1));
        node.mKey = values.Of(std::move(members));
    }
    return nodes;
}

class Comparison {
public:
    Comparison(const TextTokens& read, const TextTokens& written)
        : mRead(Tree(read, mValues)), mWritten(Tree(written, mValues))
    {
    }

    std::vector<TokenDifference> Run()
    {
        // One section each: the written one is what the read one became, under whatever
        // label its writer gives it now (an operation of a legacy name).
        const std::vector<std::size_t>& read = mRead[0].mChildren;
        const std::vector<std::size_t>& written = mWritten[0].mChildren;
        if (read.size() == 1 && written.size() == 1 && mRead[read[0]].mSection && mWritten[written[0]].mSection)
            Open(mRead[read[0]], mWritten[written[0]], true);
        else
            Open(mRead[0], mWritten[0], false);
        // A pair of sections met inside another is compared where it stands, before the
        // members after it: without a call a level, so that no depth runs out of stack.
        while (!mPairs.empty()) {
            if (mPairs.back().mNext < mPairs.back().mRead->mChildren.size())
                Step();
            else
                Close();
        }
        return std::move(mDifferences);
    }

private:
    // Two sections under comparison, and how far through the members read it is.
    struct Pair {
        const Node* mRead = nullptr;
        const Node* mWritten = nullptr;
        bool mClosed = false;
        std::size_t mNext = 0;
        std::vector<bool> mMatched;
        // By label: the written members that no member read has the value of, in their
        // order, and how many of them are paired already.
        std::unordered_map<std::size_t, std::pair<std::vector<std::size_t>, std::size_t>> mUnmatched;
        std::size_t mLeft = 0;
        // By label: how many members the written section gives, and the first member read
        // that has a partner.
        std::unordered_map<std::size_t, std::size_t> mWrittenCount;
        std::unordered_map<std::size_t, std::size_t> mFirstMatched;
    };

    void Open(const Node& read, const Node& written, bool closed)
    {
        // An attribute that the written marker adds loses nothing; one it drops or changes does.
        if (closed && !std::includes(written.mAttributes.begin(), written.mAttributes.end(), read.mAttributes.begin(),
                                     read.mAttributes.end())) {
            TokenDifference difference;
            difference.mRead = read.mBegin;
            mDifferences.push_back(difference);
        }
        Pair pair;
        pair.mRead = &read;
        pair.mWritten = &written;
        pair.mClosed = closed;
        pair.mMatched.resize(read.mChildren.size());
        // Members of one value pair in their order: the first read with the first written.
        std::unordered_map<std::size_t, std::size_t> left;
        for (std::size_t child : written.mChildren) {
            ++left[mWritten[child].mKey];
            ++pair.mWrittenCount[mWritten[child].mMarker];
        }
        std::unordered_map<std::size_t, std::size_t> matched;
        for (std::size_t i = 0; i < read.mChildren.size(); ++i) {
            const Node& child = mRead[read.mChildren[i]];
            const auto same = left.find(child.mKey);
            if (same == left.end() || same->second == 0)
                continue;
            --same->second;
            ++matched[child.mKey];
            pair.mMatched[i] = true;
            pair.mFirstMatched.emplace(child.mMarker, i);
        }
        for (std::size_t child : written.mChildren) {
            const Node& node = mWritten[child];
            const auto same = matched.find(node.mKey);
            if (same != matched.end() && same->second > 0) {
                --same->second;
                continue;
            }
            pair.mUnmatched[node.mMarker].first.push_back(child);
            ++pair.mLeft;
        }
        mPairs.push_back(std::move(pair));
    }

    // The next member read of the innermost pair.
    void Step()
    {
        Pair& pair = mPairs.back();
        const std::size_t i = pair.mNext++;
        if (pair.mMatched[i])
            return;
        const Node& child = mRead[pair.mRead->mChildren[i]];
        TokenDifference difference;
        difference.mRead = child.mBegin;
        difference.mCount = child.mEnd - child.mBegin + 1;
        if (child.mSection) {
            // The first written section of its label that is no copy of a member read.
            const auto partners = pair.mUnmatched.find(child.mMarker);
            if (partners != pair.mUnmatched.end() && partners->second.second < partners->second.first.size()) {
                const Node& other = mWritten[partners->second.first[partners->second.second++]];
                --pair.mLeft;
                pair.mMatched[i] = true;
                const auto first = pair.mFirstMatched.emplace(child.mMarker, i).first;
                first->second = std::min(first->second, i);
                // The reference is gone once the inner pair is pushed.
                Open(child, other, true);
                return;
            }
            if (child.mEmpty)
                return;
            // Another of its label that the written text gives, where it gives that label
            // once: a label that it gives more often is one of many members (an event among
            // events), and one the write drops is dropped, not given twice.
            const auto first = pair.mFirstMatched.find(child.mMarker);
            const auto count = pair.mWrittenCount.find(child.mMarker);
            if (first != pair.mFirstMatched.end() && count != pair.mWrittenCount.end() && count->second == 1) {
                difference.mKind = TokenDifference::Twice;
                difference.mOther = mRead[pair.mRead->mChildren[first->second]].mBegin;
            }
        }
        mDifferences.push_back(difference);
    }

    // The innermost pair is through: what its written section gives more.
    void Close()
    {
        const Pair& pair = mPairs.back();
        if (pair.mLeft > 0) {
            TokenDifference difference;
            difference.mKind = TokenDifference::Added;
            difference.mRead = pair.mClosed ? pair.mRead->mEnd : pair.mRead->mBegin;
            mDifferences.push_back(difference);
        }
        mPairs.pop_back();
    }

    Values mValues;
    std::vector<Node> mRead;
    std::vector<Node> mWritten;
    std::vector<Pair> mPairs;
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
        while (read.Consumed() < until) {
            const Token& token = read.Get();
            const Token& writtenToken = other.Get();
            if (token.IsNone() || writtenToken.IsNone())
                return false;
            const std::string_view text = read.Text();
            const std::string_view writtenText = other.Text();
            if (token.Type() == writtenToken.Type() && text == writtenText)
                continue;
            // An end marker pairs only with an end marker, whatever a label makes of its value.
            if (token.IsEnd() != writtenToken.IsEnd() ||
                TokenValue(token, text) != TokenValue(writtenToken, writtenText))
                return false;
        }
        return other.Get().IsNone();
    } catch (const Exception&) {
        // A text that does not read to its end is no match; CompareSections' callers meet
        // its fault themselves.
        return false;
    }
}

} // namespace orvane
