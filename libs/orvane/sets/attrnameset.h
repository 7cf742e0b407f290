/*
 * Pairs a name set with one attribute per element, through virtual bases NameSet and TaBaseSet.
 * Each inserted index must have a name in the symbol table, and erasing by name looks the index up
 * there. Operations that take another name set compare symbol table pointers through Guard and
 * throw on a mismatch. Assignment copies the table pointer together with the elements, and
 * equality with a name set requires the very same table object.
 */
#pragma once

#include "orvane/sets/attrset.h"
#include "orvane/sets/nameset.h"

namespace orvane {

// A name set with one attribute of class Attr per element. Every operation that mixes
// two name sets first requires both to use the same symbol table object; the token
// section is the name set's, each non-default attribute following its element.
template <class Attr>
class TaNameSet : public virtual NameSet, public virtual TaBaseSet<Idx, Attr> {
public:
    using Base = TBaseSet<Idx>;
    using TaBase = TaBaseSet<Idx, Attr>;
    using Iterator = Base::Iterator;

    TaNameSet() = default;
    // DoAssign copies o's table pointer, elements and attributes.
    TaNameSet(const TaNameSet& other) : Base(), NameSet(), TaBase() { DoAssign(other); }
    ~TaNameSet() override = default;

    TaNameSet* New() const override
    {
        // The new empty set shares this set's symbol table pointer, so its inserts are checked
        // against the same table.
        auto* set = new TaNameSet;
        set->mpSymbolTable = mpSymbolTable;
        return set;
    }
    TaNameSet* Copy() const override { return new TaNameSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TaNameSet*>(other); }

    TaNameSet& Assign(const Type& src) override
    {
        return AssignAs<TaNameSet>(*this, src, [this](const Type& other) { NameSet::Assign(other); });
    }
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    virtual TaNameSet& operator=(const TaNameSet& src)
    {
        return ReplaceBy(*this, src, [this](const TaNameSet& other) { DoAssign(other); });
    }
    virtual bool operator==(const TaNameSet& other) const { return DoEqual(other); }
    virtual bool operator!=(const TaNameSet& other) const { return !DoEqual(other); }
    bool operator==(const NameSet& other) const override { return DoEqual(other); }
    bool operator!=(const NameSet& other) const override { return !DoEqual(other); }
    bool operator==(const Base& other) const override { return TaBase::DoEqual(other); }
    // o's symbol table and elements, and copies of o's attributes when they are usable.
    virtual TaNameSet& Assign(const NameSet& o)
    {
        // The table pointer is taken first, then the elements; attributes come along only when
        // TaBase finds them usable.
        mpSymbolTable = o.SymbolTablep();
        TaBase::Assign(static_cast<const Base&>(o));
        return *this;
    }
    TaNameSet& operator=(const NameSet& o) override { return Assign(o); }
    TaNameSet& operator=(const Base& src) override
    {
        TaBase::Assign(src);
        return *this;
    }

    void Clear() override { TaBase::Clear(); }

    bool Insert(const Idx& ev) override
    {
        // Requires mpSymbolTable to be set; an index with no name there throws and nothing is
        // inserted.
        if (!mpSymbolTable->Exists(ev)) {
            std::ostringstream message;
            message << "index " << ev << " has no symbolic name\n";
            throw Exception("TaNameSet::Insert", message.str(), IdNoSymbolicName, false);
        }
        return TaBase::Insert(ev);
    }
    using NameSet::Insert;
    // True when ev is new; the symbol-table check runs first.
    bool Insert(const Idx& ev, const Attr& attr)
    {
        // The virtual call runs the symbol-table check, so a nameless ev throws before attr is
        // stored.
        bool added = Insert(ev);
        TaBase::Insert(ev, attr);
        return added;
    }
    void InsertSet(const NameSet& o) override
    {
        // Compares table pointers, not contents: two tables holding the same names still count as
        // a mismatch.
        Guard(o, "TaNameSet::InsertSet", "symboltable mismach aka not implemented\n", IdSymbolTableMismatch);
        NameSet::InsertSet(o);
    }
    void InsertSet(const TaNameSet& o)
    {
        Guard(o, "TaNameSet::InsertSet", "symboltable mismach aka not implemented\n", IdUnknownLookup);
        TaBase::InsertSet(static_cast<const TaBase&>(o));
    }
    // The Base overload runs no table check.
    void InsertSet(const Base& o) override { TaBase::InsertSet(o); }
    bool Erase(const Idx& ev) override { return TaBase::Erase(ev); }
    bool Erase(const std::string& name) override
    {
        // An index of 0 means the name is absent from the table. A name that is in the table but
        // not in the set reaches TaBase::Erase.
        Idx ev = mpSymbolTable->Index(name);
        if (ev == 0) {
            std::ostringstream message;
            message << "name \"" << name << "\" not found in TaNameSet\n";
            throw Exception("TaNameSet::Erase", message.str(), IdNotMember, false);
        }
        return TaBase::Erase(ev);
    }
    Iterator Erase(const Iterator& it) override { return TaBase::Erase(it); }
    void Attributes(const NameSet& o) override
    {
        Guard(o, "TaNameSet::Attributes", "symboltable mismatch aka not implemented\n", IdSymbolTableMismatch);
        TaBase::Attributes(static_cast<const Base&>(o));
    }
    virtual void Attributes(const TaNameSet& o)
    {
        Guard(o, "TaNameSet::Attributes", "symboltable mismatch aka not implemented\n", IdSymbolTableMismatch);
        TaBase::Attributes(static_cast<const TaBase&>(o));
    }
    void Attributes(const Base& o) override { TaBase::Attributes(o); }
    // Prints elements through NameSet, so they appear by name.
    std::string Str(const Idx& ev) const override { return NameSet::Str(ev); }

protected:
    virtual void DoAssign(const TaNameSet& o)
    {
        // Returns early when assigning the set to itself.
        if (&o == this)
            return;
        mpSymbolTable = o.mpSymbolTable;
        TaBase::DoAssign(o);
    }
    void DoAssign(const NameSet& o) override
    {
        mpSymbolTable = o.SymbolTablep();
        TaBase::DoAssign(static_cast<const Base&>(o));
    }
    void DoAssign(const Base& o) override { TaBase::DoAssign(o); }
    bool DoEqual(const NameSet& o) const override
    {
        // Requires the same table object as well as equal elements.
        return mpSymbolTable == o.SymbolTablep() && TaBase::DoEqual(static_cast<const Base&>(o));
    }
    bool DoEqual(const Base& other) const override
    {
        // Even when reached through a Base reference, a name-set argument takes the table-checking
        // path; any other set compares by elements alone.
        auto* names = dynamic_cast<const NameSet*>(&other);
        return names ? DoEqual(*names) : TaBase::DoEqual(other);
    }

private:
    // Throws with the caller's name, message and id when o uses a different symbol table object
    // than this set.
    void Guard(const NameSet& o, const std::string& whoami, const std::string& message, unsigned id) const
    {
        if (o.SymbolTablep() != mpSymbolTable)
            throw Exception(whoami, message, id, false);
    }
};

} // namespace orvane
