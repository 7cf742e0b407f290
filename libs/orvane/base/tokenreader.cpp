#include "tokenreader.h"
#include "exception.h"
#include "tokentext.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace orvane {

namespace {

std::string ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw Exception("TokenReader::TokenReader", "cannot open file " + fileName, 1);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    std::string text;
    if (size > 0) {
        text.resize(std::size_t(size));
        in.read(&text[0], size);
    }
    if (in.bad())
        throw Exception("TokenReader::TokenReader", "cannot read file " + fileName, 1);
    return text;
}

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

TokenReader::TokenReader(const std::string& fileName)
    : mFileName(fileName), mText(ReadWholeFile(fileName))
{
}

TokenReader::TokenReader(Mode, const std::string& text)
    : mFileName("string"), mText(text)
{
}

std::string TokenReader::FileLine() const
{
    return "(" + mFileName + ", line " + std::to_string(Line()) + ")";
}

int TokenReader::Line() const
{
    return mPeeked ? mPeekLine : mLine;
}

void TokenReader::Fail(const std::string& whoami, const std::string& message, unsigned id) const
{
    throw Exception(whoami, message + " " + FileLine(), id);
}

void TokenReader::SkipSpace()
{
    const std::size_t n = mText.size();
    while (mPos < n) {
        char c = mText[mPos];
        if (c == '\n') {
            ++mLine;
            ++mPos;
        } else if (IsSpace(c)) {
            ++mPos;
        } else if (c == '%') {
            while (mPos < n && mText[mPos] != '\n')
                ++mPos;
        } else {
            break;
        }
    }
}

std::string TokenReader::LexQuoted()
{
    // at the opening quote
    ++mPos;
    std::string text;
    const std::size_t n = mText.size();
    std::size_t start = mPos;
    while (true) {
        if (mPos >= n)
            Fail("TokenReader::Get", "unterminated string");
        char c = mText[mPos];
        if (c == '"')
            break;
        if (c == '\\') {
            text.append(mText, start, mPos - start);
            if (mPos + 1 >= n)
                Fail("TokenReader::Get", "unterminated string");
            char e = mText[mPos + 1];
            switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            default: text += '\\'; text += e;
            }
            mPos += 2;
            start = mPos;
            continue;
        }
        if (c == '\n')
            ++mLine;
        ++mPos;
    }
    text.append(mText, start, mPos - start);
    ++mPos;
    return text;
}

void TokenReader::Lex(Token& token)
{
    SkipSpace();
    const std::size_t n = mText.size();
    if (mPos >= n) {
        token.SetNone();
        return;
    }
    char c = mText[mPos];
    auto bareWord = [&]() {
        std::size_t start = mPos;
        while (mPos < n && IsBareChar(mText[mPos]))
            ++mPos;
        return mText.substr(start, mPos - start);
    };
    if (c == '<') {
        ++mPos;
        bool end = mPos < n && mText[mPos] == '/';
        if (end)
            ++mPos;
        SkipSpace();
        std::string label = bareWord();
        if (label.empty())
            Fail("TokenReader::Get", "missing label in marker");
        if (end)
            token.SetEnd(label);
        else
            token.SetBegin(label);
        while (true) {
            SkipSpace();
            if (mPos >= n)
                Fail("TokenReader::Get", "unterminated marker <" + label);
            if (mText[mPos] == '>') {
                ++mPos;
                break;
            }
            std::string name = bareWord();
            SkipSpace();
            if (name.empty() || mPos >= n || mText[mPos] != '=')
                Fail("TokenReader::Get", "malformed attribute in marker <" + label);
            ++mPos;
            SkipSpace();
            std::string value = (mPos < n && mText[mPos] == '"') ? LexQuoted() : bareWord();
            token.InsAttributeString(name, value);
        }
        return;
    }
    if (c == '"') {
        token.SetString(LexQuoted());
        return;
    }
    if (c == '+') {
        std::size_t close = mText.find('+', mPos + 1);
        std::size_t eol = mText.find('\n', mPos + 1);
        if (close == std::string::npos || (eol != std::string::npos && eol < close))
            Fail("TokenReader::Get", "unterminated option");
        token.SetOption(mText.substr(mPos + 1, close - mPos - 1));
        mPos = close + 1;
        return;
    }
    if (!IsBareChar(c))
        Fail("TokenReader::Get", std::string("unexpected character '") + c + "'");
    std::string word = bareWord();
    if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.') {
        long long i;
        if (ParseInteger(word, i)) {
            token.SetInteger(i);
            return;
        }
        double d;
        if (ParseFloat(word, d)) {
            token.SetFloat(d);
            return;
        }
    }
    token.SetString(word);
}

void TokenReader::CheckEof(const std::string& whoami)
{
    if (Level() > 0)
        Fail(whoami, "end of input inside section \"" + mLabels.back() + "\"", 51);
}

bool TokenReader::Peek(Token& token)
{
    if (!mPeeked) {
        Lex(mPeek);
        mPeekLine = mLine;
        mPeeked = true;
    }
    if (mPeek.IsNone()) {
        CheckEof("TokenReader::Peek");
        token.SetNone();
        return false;
    }
    token = mPeek;
    return true;
}

bool TokenReader::Get(Token& token)
{
    if (!mPeeked) {
        Lex(mPeek);
        mPeekLine = mLine;
    }
    mPeeked = false;
    if (mPeek.IsNone()) {
        CheckEof("TokenReader::Get");
        token.SetNone();
        return false;
    }
    if (mPeek.IsBegin()) {
        mLabels.push_back(mPeek.StringValue());
    } else if (mPeek.IsEnd()) {
        if (mLabels.empty() || mLabels.back() != mPeek.StringValue()) {
            std::string expected = mLabels.empty() ? std::string("none") : "</" + mLabels.back() + ">";
            mPeeked = true;
            Fail("TokenReader::Get", "unexpected end marker </" + mPeek.StringValue() +
                                         ">, expected " + expected, 51);
        }
        mLabels.pop_back();
    }
    std::swap(token, mPeek);
    return true;
}

void TokenReader::ReadBegin(const std::string& label)
{
    Token token;
    ReadBegin(label, token);
}

void TokenReader::ReadBegin(const std::string& label, Token& token)
{
    Token next;
    if (!Peek(next) || !next.IsBegin(label))
        Fail("TokenReader::ReadBegin", "section \"" + label + "\" expected", 51);
    Get(token);
}

void TokenReader::ReadEnd(const std::string& label)
{
    const int level = Level();
    if (level == 0 || mLabels.back() != label)
        Fail("TokenReader::ReadEnd", "not inside section \"" + label + "\"", 51);
    Token token;
    while (Get(token)) {
        if (Level() < level)
            return;
    }
}

bool TokenReader::Eos(const std::string& label)
{
    Token token;
    if (!Peek(token))
        Fail("TokenReader::Eos", "end of input inside section \"" + label + "\"", 51);
    if (!token.IsEnd())
        return false;
    if (token.StringValue() != label)
        Fail("TokenReader::Eos", "end of section \"" + label + "\" expected, found </" +
                                     token.StringValue() + ">", 51);
    return true;
}

void TokenReader::Expected(const std::string& whoami, const std::string& what)
{
    Token token;
    Peek(token);
    Fail(whoami, what + " expected, found " + (token.IsNone() ? std::string("end of input") : token.Str()), 50);
}

std::string TokenReader::ReadString()
{
    Token token;
    if (!Peek(token) || !token.IsString())
        Expected("TokenReader::ReadString", "string");
    Get(token);
    return token.StringValue();
}

long long TokenReader::ReadInteger()
{
    Token token;
    if (!Peek(token) || !token.IsInteger())
        Expected("TokenReader::ReadInteger", "integer");
    Get(token);
    return token.IntegerValue();
}

double TokenReader::ReadFloat()
{
    Token token;
    if (!Peek(token) || !token.IsFloat())
        Expected("TokenReader::ReadFloat", "number");
    Get(token);
    return token.FloatValue();
}

std::string TokenReader::ReadOption()
{
    Token token;
    if (!Peek(token) || !token.IsOption())
        Expected("TokenReader::ReadOption", "option");
    Get(token);
    return token.StringValue();
}

bool TokenReader::Recover(int level)
{
    try {
        Token token;
        do {
            if (!Get(token))
                return false;
            if (Level() < level)
                return false;
        } while (Level() > level);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace orvane
