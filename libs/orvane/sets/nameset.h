#pragma once

#include "orvane/containers/baseset.h"
#include "orvane/sets/symboltable.h"

namespace orvane {

// A set of named indices, the events of a generator: every element has a symbolic name in
// the symbol table the set refers to (by default the global event table). Operations that
// mix two name sets require both to use the same table object. Token section:
//   <NameSet> "a" "b" "c" <AttributeSection> ... </AttributeSection> "d" </NameSet>
// where an element with a non-default attribute is followed by the attribute's section;
// names unknown to the table are entered into it on reading.
class NameSet : public virtual TBaseSet<Idx> {
public:
    using Base = TBaseSet<Idx>;
    using Iterator = Base::Iterator;

    NameSet();
    NameSet(const NameSet& src);

    NameSet* New() const override;
    NameSet* Copy() const override { return new NameSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const NameSet*>(other); }
    NameSet& Assign(const Type& src) override;
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    virtual NameSet& operator=(const NameSet& src);
    virtual bool operator==(const NameSet& other) const { return DoEqual(other); }
    virtual bool operator!=(const NameSet& other) const { return !DoEqual(other); }
    using Base::operator=;
    using Base::operator==;
    using Base::operator!=;
    // Subset and superset; false for sets over different symbol tables.
    bool operator<=(const NameSet& other) const;
    bool operator>=(const NameSet& other) const { return other <= *this; }

    SymbolTable* SymbolTablep() const { return mpSymbolTable; }
    // Changes the table; the elements keep their names, entered into the new table.
    void SymbolTablep(SymbolTable* table);

    bool Valid(const Idx& index) const override { return mpSymbolTable->Exists(index); }
    // Throws 65 for an index that the symbol table does not know.
    bool Insert(const Idx& index) override;
    // Enters name into the symbol table when needed; returns its index.
    virtual Idx Insert(const std::string& name);
    // Throws 67 for a set over another symbol table.
    virtual void InsertSet(const NameSet& other);
    using Base::InsertSet;
    bool Erase(const Idx& index) override { return Base::Erase(index); }
    // False for a name that is no element, also for one the table does not know.
    virtual bool Erase(const std::string& name);
    Iterator Erase(const Iterator& it) override { return Base::Erase(it); }
    // A plain name set has no attributes to take over.
    virtual void Attributes(const NameSet&) {}
    using Base::Attributes;

    using Base::Exists;
    using Base::Find;
    bool Exists(const std::string& name) const;
    Iterator Find(const std::string& name) const;
    // 0 for a name that the table does not know.
    Idx Index(const std::string& name) const { return mpSymbolTable->Index(name); }
    std::string SymbolicName(Idx index) const { return mpSymbolTable->Symbol(index); }
    // The symbolic name, or the decimal index when it has none.
    std::string Str(const Idx& index) const override;

protected:
    virtual void DoAssign(const NameSet& src);
    using Base::DoAssign;
    virtual bool DoEqual(const NameSet& other) const;
    using Base::DoEqual;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
    void CheckSymbolTable(const NameSet& other, const std::string& whoami) const;

    SymbolTable* mpSymbolTable;
};

// The alphabet of a generator: a name set registered as "Alphabet".
class EventSet : public NameSet {
public:
    EventSet();
    EventSet(const EventSet& src) = default;
    EventSet* New() const override;
    EventSet* Copy() const override { return new EventSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const EventSet*>(other); }
    using NameSet::operator=;
    EventSet& operator=(const EventSet& src)
    {
        NameSet::operator=(src);
        return *this;
    }
};

} // namespace orvane
