#pragma once

#include "orvane/base/attribute.h"

#include <cstdint>

namespace orvane {

// An element attribute that is a 32-bit flag word. Its default word is fixed per class
// (0 here). Token form, as every element attribute: one section after the element, here
// <Flags> 0x00000005 </Flags> (a decimal integer reads as well).
class AttributeFlags : public AttributeVoid {
public:
    using FlagWord = std::uint32_t;

    AttributeFlags() : AttributeFlags(0x0) {}

    Type* New() const override { return new AttributeFlags; }
    Type* Copy() const override { return new AttributeFlags(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeFlags*>(other); }
    void Clear() override { mFlags = mDefFlags; }
    bool IsDefault() const override { return mFlags == mDefFlags; }

    FlagWord Flags() const { return mFlags; }
    void Flags(FlagWord flags) { mFlags = flags; }
    bool Test(FlagWord mask) const { return (mFlags & mask) == mask; }
    void Set(FlagWord mask) { mFlags |= mask; }
    void Clr(FlagWord mask) { mFlags &= ~mask; }
    FlagWord DefaultFlags() const { return mDefFlags; }

    bool operator==(const AttributeFlags& other) const { return DoEqual(other); }
    bool operator!=(const AttributeFlags& other) const { return !DoEqual(other); }

protected:
    explicit AttributeFlags(FlagWord defFlags) : mFlags(defFlags), mDefFlags(defFlags) {}

    // The flag word is taken from any flag attribute; derived classes add their fields.
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

    // The flag word inside a section: "0x..." or a decimal integer.
    void ReadFlagWord(TokenReader& tr);
    void WriteFlagWord(TokenWriter& tw) const;

    FlagWord mFlags;

private:
    FlagWord mDefFlags;
};

// The event attribute of a system: controllable, observable and forcible flags. The
// default word 0x0a is an uncontrollable, observable, unforcible event; bit 0x08 marks
// the event as high-level (member of an abstraction alphabet) and is kept as it is.
// Token form <Flags> +C+ </Flags>: one option of letters for the flags that differ from
// the default, "C" controllable, "o" unobservable, "F" forcible, "a" low-level; a flag
// word reads as well.
class AttributeCFlags : public AttributeFlags {
public:
    static constexpr FlagWord ControllableFlag = 0x01;
    static constexpr FlagWord ObservableFlag = 0x02;
    static constexpr FlagWord ForcibleFlag = 0x04;
    static constexpr FlagWord HighLevelFlag = 0x08;
    static constexpr FlagWord DefaultCFlags = 0x0a;

    AttributeCFlags() : AttributeFlags(DefaultCFlags) {}

    Type* New() const override { return new AttributeCFlags; }
    Type* Copy() const override { return new AttributeCFlags(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeCFlags*>(other); }

    bool Controllable() const { return Test(ControllableFlag); }
    void Controllable(bool on) { on ? Set(ControllableFlag) : Clr(ControllableFlag); }
    bool Observable() const { return Test(ObservableFlag); }
    void Observable(bool on) { on ? Set(ObservableFlag) : Clr(ObservableFlag); }
    bool Forcible() const { return Test(ForcibleFlag); }
    void Forcible(bool on) { on ? Set(ForcibleFlag) : Clr(ForcibleFlag); }
    bool HighLevel() const { return Test(HighLevelFlag); }
    void HighLevel(bool on) { on ? Set(HighLevelFlag) : Clr(HighLevelFlag); }

protected:
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

} // namespace orvane
