// The token reader on any input: every read that does not match the next token throws and
// consumes nothing; the tokens read, written again, read back as the same tokens, and so do
// their texts as they stood (what a kept record is written back in).
#include "fuzzcheck.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <cstring>
#include <functional>
#include <vector>

using namespace orvane;

namespace {

const int kTypedReadTokens = 16;

bool SameToken(const Token& a, const Token& b)
{
    if (a.Type() != b.Type() || a.StringValue() != b.StringValue() || a.Attributes() != b.Attributes())
        return false;
    if (a.Type() == Token::Integer)
        return a.IntegerValue() == b.IntegerValue();
    if (a.Type() == Token::Float) {
        const double x = a.FloatValue(), y = b.FloatValue();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return true;
}

// Each typed read of the next token: it either matches or throws and leaves the reader
// exactly where it was.
void CheckTypedReads(TokenReader& tr, const Token& next)
{
    const std::function<void()> reads[] = {
        [&] { tr.ReadInteger(); }, [&] { tr.ReadFloat(); }, [&] { tr.ReadString(); },
        [&] { tr.ReadOption(); },  [&] { tr.ReadBegin("Fuzz"); },
    };
    for (const auto& read : reads) {
        const long long consumed = tr.Consumed();
        const int level = tr.Level();
        try {
            read();
        } catch (const Exception&) {
            Token again;
            tr.Peek(again);
            FUZZ_CHECK(tr.Consumed() == consumed && tr.Level() == level && SameToken(again, next));
            continue;
        }
        // A read that matched consumed exactly this token.
        FUZZ_CHECK(tr.Consumed() == consumed + 1);
        return;
    }
    Token token;
    tr.Get(token);
}

// The tokens that a reader holds, read in place, against the general lexer: the same
// tokens on the same lines, and the same error.
void CheckShortPath(const std::string& text)
{
    TokenReader fast(TokenReader::String, text);
    TokenReader plain(TokenReader::String, text);
    plain.PlainLexing(true);
    for (;;) {
        std::string fastError, plainError;
        const Token* a = nullptr;
        const Token* b = nullptr;
        try {
            a = &fast.Get();
        } catch (const Exception& exception) {
            fastError = exception.Message();
        }
        try {
            b = &plain.Get();
        } catch (const Exception& exception) {
            plainError = exception.Message();
        }
        FUZZ_CHECK(fastError == plainError && !a == !b);
        if (!a)
            return;
        FUZZ_CHECK(fast.Line() == plain.Line() && a->StringView() == b->StringValue() && SameToken(*a, *b));
        if (a->IsNone())
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckShortPath(FuzzText(data, size));
    std::vector<Token> tokens;
    // Not at the start: a text there that begins as a byte order mark would lose it.
    std::string texts = "\n";
    {
        TokenReader tr(TokenReader::String, FuzzText(data, size));
        Token peeked;
        try {
            while (tr.Peek(peeked)) {
                Token token;
                const long long consumed = tr.Consumed();
                FUZZ_CHECK(tr.Get(token) && tr.Consumed() == consumed + 1);
                FUZZ_CHECK(SameToken(token, peeked));
                tokens.push_back(token);
                texts += std::string(tr.Text()) + "\n";
            }
        } catch (const Exception&) {
        }
    }
    {
        TokenReader tr(TokenReader::String, FuzzText(data, size));
        Token next;
        // Each failing read throws: the first tokens suffice, and keep the run fast.
        try {
            for (int i = 0; i < kTypedReadTokens && tr.Peek(next); ++i)
                CheckTypedReads(tr, next);
        } catch (const Exception&) {
        }
    }
    TokenWriter tw(TokenWriter::String);
    for (const Token& token : tokens)
        tw.Write(token);
    tw.Close();
    TokenReader back(TokenReader::String, tw.Str());
    for (const Token& token : tokens) {
        Token read;
        try {
            FUZZ_CHECK(back.Get(read));
        } catch (const Exception& exception) {
            std::fprintf(stderr, "written tokens do not read back: %s\n%s\n", exception.what(), tw.Str().c_str());
            std::abort();
        }
        FUZZ_CHECK(SameToken(read, token));
    }
    TokenReader asRead(TokenReader::String, texts);
    for (const Token& token : tokens) {
        Token read;
        try {
            FUZZ_CHECK(asRead.Get(read));
        } catch (const Exception& exception) {
            std::fprintf(stderr, "tokens as they stood do not read back: %s\n%s\n", exception.what(), texts.c_str());
            std::abort();
        }
        FUZZ_CHECK(SameToken(read, token));
    }
    return 0;
}
