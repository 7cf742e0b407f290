#pragma once

#include "orvane/sets/attrset.h"
#include "orvane/containers/transset.h"

namespace orvane {

// A transition relation with one attribute of class Attr per transition. Both bases
// share one base set, which holds the transitions, the attribute map and the sharing
// bookkeeping. The token section holds the transitions only: the generator that owns the
// relation writes the attributes with its own elements.
template <class Attr>
class TaTransSet : public TTransSet<TransSort::X1EvX2>, public TaBaseSet<Transition, Attr, TransSort::X1EvX2> {
public:
    using Cmp = TransSort::X1EvX2;
    using Base = TBaseSet<Transition, Cmp>;
    using Plain = TTransSet<Cmp>;
    using TaBase = TaBaseSet<Transition, Attr, Cmp>;
    using Iterator = typename Base::Iterator;
    using Plain::Begin;
    using Plain::End;
    using Plain::Exists;

    TaTransSet() = default;
    TaTransSet(const TaTransSet& src) : Base(), Plain(), TaBase() { TaBase::DoAssign(src); }
    ~TaTransSet() override = default;

    TaTransSet* New() const override { return new TaTransSet; }
    TaTransSet* Copy() const override { return new TaTransSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TaTransSet*>(other); }

    // Another attributed relation is shared without its attributes, any other set is
    // taken as a plain relation.
    TaTransSet& Assign(const Type& src) override
    {
        return AssignAs<TaTransSet>(*this, src, [this](const Type& other) { Plain::Assign(other); });
    }
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    virtual TaTransSet& operator=(const TaTransSet& src)
    {
        return ReplaceBy(*this, src, [this](const TaTransSet& other) { DoAssign(other); });
    }
    TaTransSet& operator=(const Plain& src) override { return Assign(src); }
    TaTransSet& operator=(const Base& src) override
    {
        TaBase::Assign(src);
        return *this;
    }
    virtual bool operator==(const TaTransSet& other) const { return TaBase::DoEqual(other); }
    virtual bool operator!=(const TaTransSet& other) const { return !TaBase::DoEqual(other); }
    bool operator==(const Plain& other) const override { return TaBase::DoEqual(other); }
    bool operator!=(const Plain& other) const override { return !TaBase::DoEqual(other); }
    bool operator==(const Base& other) const override { return TaBase::DoEqual(other); }
    // src's transitions, and copies of its attributes when their class is usable.
    virtual TaTransSet& Assign(const Plain& src)
    {
        TaBase::Assign(static_cast<const Base&>(src));
        return *this;
    }

    void Clear() override { TaBase::Clear(); }

    bool Insert(const Transition& t) override { return TaBase::Insert(t); }
    bool Insert(const Transition& t, const Attr& attr) { return TaBase::Insert(t, attr); }
    bool Insert(Idx x1, Idx ev, Idx x2) { return Insert(Transition(x1, ev, x2)); }
    bool Erase(const Transition& t) override { return TaBase::Erase(t); }
    Iterator Erase(const Iterator& it) override
    {
        if (it == Base::End())
            this->Throw("TTransSet::Erase", "iterator out of range \n", IdTransOutOfRange);
        return TaBase::Erase(it);
    }
    void InsertSet(const Base& src) override { TaBase::InsertSet(src); }
    void InsertSet(const TaTransSet& src) { TaBase::InsertSet(src); }
    void Attributes(const Base& src) override { TaBase::Attributes(src); }
    void Attributes(const TaTransSet& src) { TaBase::Attributes(static_cast<const TaBase&>(src)); }
    using TaBase::Attribute;
    using TaBase::Attributep;
    using TaBase::AttributeTry;

protected:
    virtual void DoAssign(const TaTransSet& src) { TaBase::DoAssign(src); }
    void DoAssign(const Plain& src) override { TaBase::DoAssign(static_cast<const Base&>(src)); }
    void DoAssign(const Base& src) override { TaBase::DoAssign(src); }
    bool DoEqual(const Base& other) const override { return TaBase::DoEqual(other); }
};

} // namespace orvane
