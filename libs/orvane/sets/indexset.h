#pragma once

#include "orvane/containers/baseset.h"

namespace orvane {

// A set of plain indices, the states of a generator: index 0 is invalid, an element's text
// is its decimal value. Token section:
//   <IndexSet> 1 2 3 7 <AttributeSection> ... </AttributeSection> 8 </IndexSet>
// where an element with a non-default attribute is followed by the attribute's section.
class IndexSet : public virtual TBaseSet<Idx> {
public:
    using Base = TBaseSet<Idx>;

    IndexSet();
    IndexSet(const IndexSet& src);

    IndexSet* New() const override { return new IndexSet; }
    IndexSet* Copy() const override { return new IndexSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const IndexSet*>(other); }
    IndexSet& Assign(const Type& src) override;
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    virtual IndexSet& operator=(const IndexSet& src);
    virtual bool operator==(const IndexSet& other) const { return DoEqual(other); }
    virtual bool operator!=(const IndexSet& other) const { return !DoEqual(other); }
    using Base::operator=;
    using Base::operator==;
    using Base::operator!=;

    bool Valid(const Idx& index) const override { return index != 0; }
    bool Insert(const Idx& index) override { return Base::Insert(index); }
    // Inserts and returns a new index, one above the largest.
    Idx Insert();
    Idx MaxIndex() const { return Empty() ? 0 : *Elements().rbegin(); }
    std::string Str(const Idx& index) const override { return ToStringInteger(index); }

protected:
    virtual void DoAssign(const IndexSet& src) { Base::DoAssign(src); }
    using Base::DoAssign;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
};

} // namespace orvane
