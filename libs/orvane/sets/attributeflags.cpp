#include "attributeflags.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

namespace orvane {

void AttributeFlags::DoAssign(const Type& src)
{
    if (auto* flags = dynamic_cast<const AttributeFlags*>(&src))
        mFlags = flags->mFlags;
}

bool AttributeFlags::DoEqual(const Type& other) const
{
    auto* flags = dynamic_cast<const AttributeFlags*>(&other);
    return flags && flags->mFlags == mFlags;
}

void AttributeFlags::DoRead(TokenReader& tr, const std::string&, const Type*)
{
    Token token;
    if (tr.Peek(token) && token.IsInteger())
        mFlags = FlagWord(tr.ReadInteger());
}

void AttributeFlags::DoWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    if (!IsDefault())
        tw.WriteInteger(mFlags);
}

namespace {
struct FlagLetter {
    char mSet;
    char mClr;
    AttributeFlags::FlagWord mMask;
};
const FlagLetter kLetters[] = {{'C', 'c', AttributeCFlags::ControllableFlag},
                               {'O', 'o', AttributeCFlags::ObservableFlag},
                               {'F', 'f', AttributeCFlags::ForcibleFlag},
                               {'A', 'a', AttributeCFlags::HighLevelFlag}};
} // namespace

void AttributeCFlags::DoRead(TokenReader& tr, const std::string& label, const Type* context)
{
    Token token;
    if (!tr.Peek(token) || !token.IsOption()) {
        AttributeFlags::DoRead(tr, label, context);
        return;
    }
    std::string option = tr.ReadOption();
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
        if (!known)
            throw Exception("AttributeCFlags::DoRead", "unknown event flag \"" + option + "\" " + tr.FileLine(), 50);
    }
}

void AttributeCFlags::DoWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    std::string option;
    for (const FlagLetter& letter : kLetters) {
        if (Test(letter.mMask) != ((DefaultFlags() & letter.mMask) != 0))
            option += Test(letter.mMask) ? letter.mSet : letter.mClr;
    }
    if (!option.empty())
        tw.WriteOption(option);
}

} // namespace orvane
