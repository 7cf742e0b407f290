#include "attributetimed.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"


namespace orvane {

namespace {
bool NextIsBegin(TokenReader& tr, const std::string& label)
{
    Token token;
    return tr.Peek(token) && token.IsBegin(label);
}
} // namespace

void AttributeTimedFlags::ReadFlags(TokenReader& tr)
{
    if (!NextIsBegin(tr, "Flags"))
        return;
    tr.ReadBegin("Flags");
    ReadFlagWord(tr);
    tr.ReadEnd("Flags");
}

void AttributeTimedFlags::WriteFlags(TokenWriter& tw) const
{
    if (AttributeFlags::IsDefault())
        return;
    tw.WriteBegin("Flags");
    WriteFlagWord(tw);
    tw.WriteEnd("Flags");
}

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

void AttributeTimedState::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "TimedState" : label;
    tr.ReadBegin(tag);
    ReadFlags(tr);
    if (NextIsBegin(tr, "Invariant"))
        mInvariant.Read(tr, "Invariant");
    tr.ReadEnd(tag);
}

void AttributeTimedState::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "TimedState" : label;
    tw.WriteBegin(tag);
    WriteFlags(tw);
    if (!mInvariant.Empty())
        mInvariant.Write(tw, "Invariant");
    tw.WriteEnd(tag);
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

void AttributeTimedTrans::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "TimedTrans" : label;
    tr.ReadBegin(tag);
    ReadFlags(tr);
    if (NextIsBegin(tr, "Guard"))
        mGuard.Read(tr, "Guard");
    if (NextIsBegin(tr, "Resets"))
        mResets.Read(tr, "Resets");
    tr.ReadEnd(tag);
}

void AttributeTimedTrans::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "TimedTrans" : label;
    tw.WriteBegin(tag);
    WriteFlags(tw);
    if (!mGuard.Empty())
        mGuard.Write(tw, "Guard");
    if (!mResets.Empty())
        mResets.Write(tw, "Resets");
    tw.WriteEnd(tag);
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

void AttributeTimedGlobal::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string name = mClocks.Name();
    mClocks.Read(tr, label.empty() ? "Clocks" : label);
    mClocks.Name(name);
}

void AttributeTimedGlobal::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    mClocks.Write(tw, label.empty() ? "Clocks" : label);
}

} // namespace orvane
