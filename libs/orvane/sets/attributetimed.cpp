/*
 * Handles token reading and writing, assignment and equality for the attributes of timed
 * generators. States and transitions share flag-word handling through AttributeTimedFlags and read
 * their nested sections through ReadSubSections. That function peeks at each begin tag and calls
 * the matching callback, accepting the sections in any order but rejecting duplicates and unknown
 * tokens. Writing emits only the non-default parts, in a fixed order. The global attribute wraps a
 * clock set together with a pointer to a clock symbol table.
 */
#include "attributetimed.h"

#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>

namespace orvane {

namespace {
// The callbacks capture the reader and the attribute by reference, so they are valid only during
// the ReadSubSections call that receives them.
struct SubSection {
    const char* mLabel;
    std::function<void()> mRead;
};

// Reads the section tag whose content is the given sub-sections, in any order and each at
// most once. Files are also written by hand: anything else is refused, never passed over.
void ReadSubSections(TokenReader& tr, const std::string& tag, const std::string& whoami,
                     std::initializer_list<SubSection> known)
{
    tr.ReadBegin(tag);
    // Holds the labels already read, so a repeated sub-section is caught.
    std::set<std::string> seen;
    while (!tr.Eos(tag)) {
        Token token;
        // The token is only peeked so that the callback itself reads the sub-section's begin tag.
        tr.Peek(token);
        std::string line = tr.FileLine();
        auto sub = std::find_if(known.begin(), known.end(),
                                [&token](const SubSection& s) { return token.IsBegin(s.mLabel); });
        if (sub == known.end())
            throw Exception(whoami, "unexpected " + token.Str() + " in <" + tag + "> " + line, 50);
        // For a second <Guard>, insert returns false and this throws before anything is read.
        if (!seen.insert(sub->mLabel).second)
            throw Exception(whoami, "<" + std::string(sub->mLabel) + "> given twice in <" + tag + "> " + line, 50);
        sub->mRead();
    }
    tr.ReadEnd(tag);
}
} // namespace

void AttributeTimedFlags::ReadFlags(TokenReader& tr)
{
    // Unlike AttributeFlags::DoRead, the word here is required, so an empty <Flags></Flags> throws
    // in ReadFlagWord.
    tr.ReadBegin("Flags");
    ReadFlagWord(tr);
    tr.ReadEnd("Flags");
}

void AttributeTimedFlags::WriteFlags(TokenWriter& tw) const
{
    // The qualified call checks only the flag word; the derived IsDefault overrides would also
    // look at the invariant, guard and resets.
    if (AttributeFlags::IsDefault())
        return;
    tw.WriteBegin("Flags");
    WriteFlagWord(tw);
    tw.WriteEnd("Flags");
}

void AttributeTimedState::Clear()
{
    // Resets the word to its default of 0 and empties the invariant.
    AttributeFlags::Clear();
    mInvariant.Clear();
}

void AttributeTimedState::DoAssign(const Type& src)
{
    // The flag word is copied from any flag attribute, while the invariant is copied only from
    // another timed state; for any other source the invariant is kept.
    AttributeFlags::DoAssign(src);
    if (auto* state = dynamic_cast<const AttributeTimedState*>(&src))
        mInvariant = state->mInvariant;
}

bool AttributeTimedState::DoEqual(const Type& other) const
{
    auto* state = dynamic_cast<const AttributeTimedState*>(&other);
    // Both objects must be timed states with equal words and equal invariants.
    return state && AttributeFlags::DoEqual(other) && mInvariant == state->mInvariant;
}

void AttributeTimedState::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // DoRead itself clears nothing, so a sub-section missing from the input keeps its current
    // value.
    ReadSubSections(tr, label.empty() ? "TimedState" : label, "AttributeTimedState::DoRead",
                    {{"Flags", [&] { ReadFlags(tr); }}, {"Invariant", [&] { mInvariant.Read(tr, "Invariant"); }}});
}

void AttributeTimedState::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "TimedState" : label;
    tw.WriteBegin(tag);
    WriteFlags(tw);
    // An empty invariant is omitted; the order is flags, then invariant.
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
    // A source that is not a timed transition contributes only its flag word; the guard and resets
    // are kept.
    if (auto* trans = dynamic_cast<const AttributeTimedTrans*>(&src)) {
        mGuard = trans->mGuard;
        mResets = trans->mResets;
    }
}

bool AttributeTimedTrans::DoEqual(const Type& other) const
{
    auto* trans = dynamic_cast<const AttributeTimedTrans*>(&other);
    // Both objects must be timed transitions with equal words, guards and resets.
    return trans && AttributeFlags::DoEqual(other) && mGuard == trans->mGuard && mResets == trans->mResets;
}

void AttributeTimedTrans::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // As for states: the sub-sections come in any order, each at most once, and an absent one is
    // left untouched.
    ReadSubSections(tr, label.empty() ? "TimedTrans" : label, "AttributeTimedTrans::DoRead",
                    {{"Flags", [&] { ReadFlags(tr); }},
                     {"Guard", [&] { mGuard.Read(tr, "Guard"); }},
                     {"Resets", [&] { mResets.Read(tr, "Resets"); }}});
}

void AttributeTimedTrans::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? "TimedTrans" : label;
    tw.WriteBegin(tag);
    // The fixed write order is flags, guard, then resets; each part is written only when it is not
    // empty.
    WriteFlags(tw);
    if (!mGuard.Empty())
        mGuard.Write(tw, "Guard");
    if (!mResets.Empty())
        mResets.Write(tw, "Resets");
    tw.WriteEnd(tag);
}

// The pointer is copied as a value, so the copy refers to the same table as other and not to
// whatever table its own mClocks reports.
AttributeTimedGlobal::AttributeTimedGlobal(const AttributeTimedGlobal& other)
    : AttributeVoid(other), mClocks(other.mClocks), mpClockSymbolTable(other.mpClockSymbolTable)
{
}

void AttributeTimedGlobal::DoAssign(const Type& src)
{
    // A source that is not a global attribute leaves both members unchanged.
    if (auto* global = dynamic_cast<const AttributeTimedGlobal*>(&src)) {
        mClocks = global->mClocks;
        mpClockSymbolTable = global->mpClockSymbolTable;
    }
}

bool AttributeTimedGlobal::DoEqual(const Type& other) const
{
    auto* global = dynamic_cast<const AttributeTimedGlobal*>(&other);
    // Only the clock sets are compared; the table pointer plays no part.
    return global && mClocks == global->mClocks;
}

void AttributeTimedGlobal::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // The name is saved and restored, so the set keeps its own name whatever Read does to it.
    std::string name = mClocks.Name();
    mClocks.Read(tr, label.empty() ? "Clocks" : label);
    mClocks.Name(name);
}

void AttributeTimedGlobal::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    mClocks.Write(tw, label.empty() ? "Clocks" : label);
}

} // namespace orvane
