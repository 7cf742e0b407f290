/*
 * Reads, writes, copies and compares attributes that hold one 32-bit flag word, with an extended
 * form for event flags. AttributeFlags handles the plain word: ReadFlagWord accepts a non-negative
 * integer token or a "0x" hex string, and WriteFlagWord always writes an eight-digit hex string.
 * AttributeCFlags reads option tokens whose letters set or clear single flags, applying them to
 * the current word in order. It writes only the letters whose state differs from its default word,
 * and falls back to the full word when bits outside the four known flags are set.
 */
#include "attributeflags.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <cstdio>
#include <cstdlib>

namespace orvane {

void AttributeFlags::DoAssign(const Type& src)
{
    // A source that is not a flag attribute leaves mFlags unchanged; mDefFlags is never copied, so
    // each object keeps its own class default.
    if (auto* flags = dynamic_cast<const AttributeFlags*>(&src))
        mFlags = flags->mFlags;
}

bool AttributeFlags::DoEqual(const Type& other) const
{
    auto* flags = dynamic_cast<const AttributeFlags*>(&other);
    // Only the words are compared, not the defaults, so a plain flag attribute and an event flag
    // attribute with equal words compare equal.
    return flags && flags->mFlags == mFlags;
}

void AttributeFlags::ReadFlagWord(TokenReader& tr)
{
    Token token;
    // Taken before the token is consumed and used only in the error message.
    std::string line = tr.FileLine();
    tr.Get(token);
    // The range check keeps negative values and values wider than 32 bits out of the integer path.
    if (token.IsInteger() && token.IntegerValue() >= 0 && token.IntegerValue() <= 0xffffffffLL) {
        mFlags = FlagWord(token.IntegerValue());
        return;
    }
    const std::string& text = token.StringValue();
    char* end = nullptr;
    // For "0x1F" strtoul parses "1F" to 31 and leaves end on the terminator. A non-string token, a
    // missing prefix or a bare "0x" leaves end null, and "0x1G" stops end at 'G'; both cases throw
    // below.
    unsigned long value = token.IsString() && text.compare(0, 2, "0x") == 0 && text.size() > 2
                              ? std::strtoul(text.c_str() + 2, &end, 16)
                              : 0;
    if (!end || *end != '\0' || value > 0xffffffffUL)
        throw Exception("AttributeFlags::DoRead", "flag word expected " + line, 50);
    mFlags = FlagWord(value);
}

void AttributeFlags::WriteFlagWord(TokenWriter& tw) const
{
    char text[16];
    // For a word of 5 this gives "0x00000005"; ten characters plus the terminator fit in the
    // 16-byte buffer.
    std::snprintf(text, sizeof text, "0x%08x", unsigned(mFlags));
    tw.WriteString(text);
}

void AttributeFlags::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "Flags" : label;
    tr.ReadBegin(tag);
    // An empty section leaves mFlags as it was rather than resetting it to the default.
    if (!tr.Eos(tag))
        ReadFlagWord(tr);
    tr.ReadEnd(tag);
}

void AttributeFlags::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "Flags" : label;
    tw.WriteBegin(tag);
    WriteFlagWord(tw);
    tw.WriteEnd(tag);
}

namespace {
struct FlagLetter {
    char mSet;
    char mClr;
    AttributeFlags::FlagWord mMask;
};
// Upper-case letters set a flag and lower-case letters clear it; the table order is also the order
// letters are written in.
const FlagLetter kLetters[] = {{'C', 'c', AttributeCFlags::ControllableFlag},
                               {'O', 'o', AttributeCFlags::ObservableFlag},
                               {'F', 'f', AttributeCFlags::ForcibleFlag},
                               {'A', 'a', AttributeCFlags::HighLevelFlag}};
} // namespace

void AttributeCFlags::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "Flags" : label;
    tr.ReadBegin(tag);
    // Flag words and options may be mixed and are applied in sequence, so a flag word replaces
    // every change made by earlier options.
    while (!tr.Eos(tag)) {
        Token token;
        tr.Peek(token);
        if (!token.IsOption()) {
            ReadFlagWord(tr);
            continue;
        }
        std::string line = tr.FileLine();
        std::string option = tr.ReadOption();
        // From the default 0x0a, the option "Co" sets 0x01 and clears 0x02, which gives 0x09.
        for (char c : option) {
            bool known = false;
            for (const FlagLetter& letter : kLetters) {
                if (c == letter.mSet)
                    Set(letter.mMask);
                else if (c == letter.mClr)
                    Clr(letter.mMask);
                else
                    continue;
                known = true;
            }
            // Any character that matches no table letter throws, so one bad letter rejects the
            // whole option.
            if (!known)
                throw Exception("AttributeCFlags::DoRead", "unknown event flag \"" + option + "\" " + line, 50);
        }
    }
    tr.ReadEnd(tag);
}

void AttributeCFlags::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "Flags" : label;
    std::string option;
    for (const FlagLetter& letter : kLetters) {
        // For mFlags 0x03 against the default 0x0a: C differs and is set, giving "C"; O and F
        // match; A is clear where the default has it set, giving "a". The result is "Ca".
        if (Test(letter.mMask) != ((DefaultFlags() & letter.mMask) != 0))
            option += Test(letter.mMask) ? letter.mSet : letter.mClr;
    }
    // When the word equals the default, the section is written empty, and reading it back leaves
    // the word unchanged.
    tw.WriteBegin(tag);
    // Bits beyond the four flags are kept by writing the whole word.
    if ((mFlags & ~(ControllableFlag | ObservableFlag | ForcibleFlag | HighLevelFlag)) != 0)
        WriteFlagWord(tw);
    else if (!option.empty())
        tw.WriteOption(option);
    tw.WriteEnd(tag);
}

} // namespace orvane
