/*
 * Pairs an index set with one attribute per element by deriving from both IndexSet and TaBaseSet.
 * Most operations forward to TaBase, so attributes are added, copied and dropped together with
 * their elements. Insertion without an attribute goes through IndexSet so that its checks run.
 * Overloads on TaIndexSet, IndexSet and TBaseSet choose how much is taken from the other set:
 * attributes are copied only where TaBase is handed a source that carries them.
 */
#pragma once

#include "orvane/sets/attrset.h"
#include "orvane/sets/indexset.h"

namespace orvane {

// An index set (the states of a generator) with one attribute of class Attr per element.
// Equality looks at the elements alone; the token section is the index set's, each
// non-default attribute following its element.
template <class Attr>
class TaIndexSet : public IndexSet, public TaBaseSet<Idx, Attr> {
public:
    using Base = TBaseSet<Idx>;
    using TaBase = TaBaseSet<Idx, Attr>;
    using Iterator = Base::Iterator;

    TaIndexSet() = default;
    // The bases are default-constructed first, and TaBase::DoAssign then copies o's elements and
    // attributes.
    TaIndexSet(const TaIndexSet& o) : Base(), IndexSet(), TaBase() { TaBase::DoAssign(o); }
    ~TaIndexSet() override = default;

    TaIndexSet* New() const override { return new TaIndexSet; }
    TaIndexSet* Copy() const override { return new TaIndexSet(*this); }
    const Type* Cast(const Type* o) const override { return dynamic_cast<const TaIndexSet*>(o); }

    TaIndexSet& Assign(const Type& o) override
    {
        // The callback hands other to IndexSet::Assign.
        return AssignAs<TaIndexSet>(*this, o, [this](const Type& other) { IndexSet::Assign(other); });
    }
    bool Equal(const Type& o) const override { return EqualAs(*this, o); }
    virtual TaIndexSet& operator=(const TaIndexSet& o)
    {
        return ReplaceBy(*this, o, [this](const TaIndexSet& src) { DoAssign(src); });
    }
    virtual bool operator==(const TaIndexSet& o) const { return TaBase::DoEqual(o); }
    virtual bool operator!=(const TaIndexSet& o) const { return !TaBase::DoEqual(o); }
    // Comparing with a plain index set uses TaBase::DoEqual, which by the class comment looks at
    // elements only.
    bool operator==(const IndexSet& o) const override { return TaBase::DoEqual(o); }
    bool operator!=(const IndexSet& o) const override { return !TaBase::DoEqual(o); }
    bool operator==(const Base& o) const override { return TaBase::DoEqual(o); }
    // o's elements, and copies of o's attributes when they are usable.
    virtual TaIndexSet& Assign(const IndexSet& o)
    {
        TaBase::Assign(static_cast<const Base&>(o));
        return *this;
    }
    TaIndexSet& operator=(const IndexSet& o) override { return Assign(o); }
    TaIndexSet& operator=(const Base& o) override
    {
        TaBase::Assign(o);
        return *this;
    }

    void Clear() override { TaBase::Clear(); }

    // Routes a bare insert through IndexSet, so that its checks apply.
    bool Insert(const Idx& x) override { return IndexSet::Insert(x); }
    using IndexSet::Insert;
    // True when x is new; the index set's checks run first.
    bool Insert(const Idx& x, const Attr& attr)
    {
        // The virtual call reaches the override above, so when IndexSet's check throws, attr is
        // never stored.
        bool added = Insert(x);
        TaBase::Insert(x, attr);
        return added;
    }
    // Calls TBaseSet's own InsertSet directly instead of the TaBase override used for Base
    // arguments below.
    void InsertSet(const IndexSet& o) { Base::InsertSet(o); }
    // From another attributed index set, TaBase receives the attributes along with the elements.
    void InsertSet(const TaIndexSet& o) { TaBase::InsertSet(static_cast<const TaBase&>(o)); }
    void InsertSet(const Base& o) override { TaBase::InsertSet(o); }
    bool Erase(const Idx& x) override { return TaBase::Erase(x); }
    Iterator Erase(const Iterator& it) override { return TaBase::Erase(it); }
    // The casts choose which TaBase overload runs: a TaBase source supplies attributes, and a
    // plain Base source only elements.
    virtual void Attributes(const IndexSet& o) { TaBase::Attributes(static_cast<const Base&>(o)); }
    virtual void Attributes(const TaIndexSet& o) { TaBase::Attributes(static_cast<const TaBase&>(o)); }
    void Attributes(const Base& o) override { TaBase::Attributes(o); }

protected:
    // Used by the copy constructor and by operator=; it copies elements and attributes.
    virtual void DoAssign(const TaIndexSet& o) { TaBase::DoAssign(o); }
    // The cast hands TaBase a plain set, so only elements are taken.
    void DoAssign(const IndexSet& o) override { TaBase::DoAssign(static_cast<const Base&>(o)); }
    void DoAssign(const Base& o) override { TaBase::DoAssign(o); }
    bool DoEqual(const Base& o) const override { return TaBase::DoEqual(o); }
};

} // namespace orvane
