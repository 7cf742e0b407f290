#include "attributetimed.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <cstdio>
#include <string>

namespace orvane {

namespace {
// The flag word of the timed attributes is an option "0x..." (a bare integer after an
// element would read as the next state).
void ReadFlagOption(TokenReader& tr, AttributeFlags& attr)
{
    Token token;
    if (!tr.Peek(token) || !token.IsOption() || token.StringValue().compare(0, 2, "0x") != 0)
        return;
    attr.Flags(AttributeFlags::FlagWord(std::stoul(tr.ReadOption().substr(2), nullptr, 16)));
}

void WriteFlagOption(TokenWriter& tw, const AttributeFlags& attr)
{
    if (attr.Flags() == attr.DefaultFlags())
        return;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(attr.Flags()));
    tw.WriteOption(text);
}

bool NextIsBegin(TokenReader& tr, const std::string& label)
{
    Token token;
    return tr.Peek(token) && token.IsBegin(label);
}
} // namespace

void AttributeTimedState::Clear()
{
    AttributeFlags::Clear();
    mInvariant.Clear();
}

void AttributeTimedState::DoAssign(const Type& src)
{
    AttributeFlags::DoAssign(src);
    if (auto* state = dynamic_cast<const AttributeTimedState*>(&src))
        mInvariant = state->mInvariant;
}

bool AttributeTimedState::DoEqual(const Type& other) const
{
    auto* state = dynamic_cast<const AttributeTimedState*>(&other);
    return state && AttributeFlags::DoEqual(other) && mInvariant == state->mInvariant;
}

void AttributeTimedState::DoRead(TokenReader& tr, const std::string&, const Type*)
{
    ReadFlagOption(tr, *this);
    if (NextIsBegin(tr, "Invariant"))
        mInvariant.Read(tr, "Invariant");
}

void AttributeTimedState::DoWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    WriteFlagOption(tw, *this);
    if (!mInvariant.Empty())
        mInvariant.Write(tw, "Invariant");
}

void AttributeTimedTrans::Clear()
{
    AttributeFlags::Clear();
    mGuard.Clear();
    mResets.Clear();
}

void AttributeTimedTrans::DoAssign(const Type& src)
{
    AttributeFlags::DoAssign(src);
    if (auto* trans = dynamic_cast<const AttributeTimedTrans*>(&src)) {
        mGuard = trans->mGuard;
        mResets = trans->mResets;
    }
}

bool AttributeTimedTrans::DoEqual(const Type& other) const
{
    auto* trans = dynamic_cast<const AttributeTimedTrans*>(&other);
    return trans && AttributeFlags::DoEqual(other) && mGuard == trans->mGuard && mResets == trans->mResets;
}

void AttributeTimedTrans::DoRead(TokenReader& tr, const std::string&, const Type*)
{
    ReadFlagOption(tr, *this);
    if (NextIsBegin(tr, "Guard"))
        mGuard.Read(tr, "Guard");
    if (NextIsBegin(tr, "Resets"))
        mResets.Read(tr, "Resets");
}

void AttributeTimedTrans::DoWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    WriteFlagOption(tw, *this);
    if (!mGuard.Empty())
        mGuard.Write(tw, "Guard");
    if (!mResets.Empty())
        mResets.Write(tw, "Resets");
}

AttributeTimedGlobal::AttributeTimedGlobal(const AttributeTimedGlobal& other)
    : AttributeVoid(other), mClocks(other.mClocks), mpClockSymbolTable(other.mpClockSymbolTable)
{
}

void AttributeTimedGlobal::DoAssign(const Type& src)
{
    if (auto* global = dynamic_cast<const AttributeTimedGlobal*>(&src)) {
        mClocks = global->mClocks;
        mpClockSymbolTable = global->mpClockSymbolTable;
    }
}

bool AttributeTimedGlobal::DoEqual(const Type& other) const
{
    auto* global = dynamic_cast<const AttributeTimedGlobal*>(&other);
    return global && mClocks == global->mClocks;
}

void AttributeTimedGlobal::DoRead(TokenReader& tr, const std::string&, const Type*)
{
    if (NextIsBegin(tr, "Clocks"))
        mClocks.Read(tr, "Clocks");
}

void AttributeTimedGlobal::DoWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    if (!mClocks.Empty())
        mClocks.Write(tw, "Clocks");
}

} // namespace orvane
