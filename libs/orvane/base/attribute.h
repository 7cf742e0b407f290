#pragma once

#include "type.h"

namespace orvane {

// The attribute of a set element that carries nothing: the base of every element
// attribute. Attributes are constructed holding their default value, copied by Assign,
// and tell whether they hold the default. Inside a set's token section an attribute
// follows its element; the void attribute writes and reads nothing.
class AttributeVoid : public Type {
public:
    Type* New() const override { return new AttributeVoid; }
    Type* Copy() const override { return new AttributeVoid(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const AttributeVoid*>(other); }
    virtual bool IsDefault() const { return true; }

protected:
    void DoRead(TokenReader&, const std::string&, const Type*) override {}
    void DoWrite(TokenWriter&, const std::string&, const Type*) const override {}
};

} // namespace orvane
