#pragma once

#include "orvane/containers/baseset.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace orvane {

// A base set with one attribute object of class Attr per element.
//
// The attribute map is part of a sharing group's data: sets that share elements share
// the attributes, and a set that detaches takes a deep copy of the attributes it reads.
// Only members have entries, and an entry is dropped when its value tests as default: an
// element without an entry reads as the set's own default-attribute object, which is
// never shared with or copied from another set.
//
// A set that takes elements without their attributes (the generic Assign(const Type&))
// reads no attributes of its group; the base set hands only the ownership of a map on, so
// it never starts reading another set's attributes, of whatever class, and frees such a
// map once no member reads it, so that reads and writes always meet in one map.
template <class T, class Attr, class Cmp = std::less<T>>
class TaBaseSet : public virtual TBaseSet<T, Cmp> {
public:
    using Base = TBaseSet<T, Cmp>;
    using Iterator = typename Base::Iterator;
    using ElementSet = typename Base::ElementSet;
    using AttributeMap = typename Base::AttributeMap;

    TaBaseSet() : mpDefaultAttribute(new Attr) {}
    TaBaseSet(const TaBaseSet& other) : Base(), mpDefaultAttribute(new Attr) { DoAssign(other); }
    ~TaBaseSet() override { delete mpDefaultAttribute; }

    TaBaseSet* New() const override { return new TaBaseSet; }
    TaBaseSet* Copy() const override { return new TaBaseSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TaBaseSet*>(other); }

    // Shares src's elements and attributes.
    virtual TaBaseSet& Assign(const TaBaseSet& src)
    {
        return ReplaceBy(*this, src, [this](const TaBaseSet& other) { DoAssign(other); });
    }
    // A private copy of src's elements, and of its attributes when their class is usable.
    virtual TaBaseSet& Assign(const Base& src);
    TaBaseSet& AssignWithoutAttributes(const Base& src) override
    {
        if (&src != this)
            Base::DoAssign(src);
        Detach();
        ClearAttributes();
        return *this;
    }
    virtual TaBaseSet& operator=(const TaBaseSet& src) { return Assign(src); }
    TaBaseSet& operator=(const Base& src) override { return Assign(src); }
    using Base::Assign;

    void Clear() override { Base::Clear(); }

    const AttributeVoid* Attributep() const override { return mpDefaultAttribute; }
    const Attr& Attribute() const override { return *mpDefaultAttribute; }
    bool AttributeTry(const Type& attr) const override { return mpDefaultAttribute->Cast(&attr) != nullptr; }
    int AttributesSize() const override { return int(this->mpAttributeMap->size()); }
    void ClearAttributes() override;
    bool EqualAttributes(const Base& other) const override;
    virtual bool EqualAttributes(const TaBaseSet& other) const;
    bool operator==(const Base& other) const override { return DoEqual(other); }

    Attr* Attributep(const T& elem) override
    {
        CheckMember(elem, "TaBaseSet::Attributep(elem)");
        Detach();
        return DoAttributep(elem);
    }
    const Attr& Attribute(const T& elem) const override
    {
        CheckMember(elem, "TaBaseSet::Attribute(elem)");
        const Attr* attr = DoAttributep(elem);
        return attr ? *attr : *mpDefaultAttribute;
    }
    void Attribute(const T& elem, const Type& attr) override
    {
        CheckMember(elem, "TaBaseSet::Attribute(elem,attr)");
        if (!AttributeTry(attr))
            Throw("TaBaseSet::Attribute(elem,attr)", "cannot cast attribute \n", IdWrongType);
        Detach();
        DoAttributep(elem, static_cast<const Attr*>(mpDefaultAttribute->Cast(&attr)));
    }
    virtual void Attribute(const T& elem, const Attr& attr)
    {
        CheckMember(elem, "TaBaseSet::Attribute(elem)");
        Detach();
        DoAttributep(elem, &attr);
    }
    void AttributeTry(const T& elem, const Type& attr) override
    {
        if (!AttributeTry(attr))
            return;
        CheckMember(elem, "TaBaseSet::Attribute(elem)");
        Detach();
        DoAttributep(elem, static_cast<const Attr*>(mpDefaultAttribute->Cast(&attr)));
    }
    void Attributes(const Base& src) override;
    virtual void Attributes(const TaBaseSet& src);
    void ClrAttribute(const T& elem) override
    {
        Detach();
        DoAttributep(elem, static_cast<const Attr*>(nullptr));
    }

    bool Insert(const T& elem) override { return Base::Insert(elem); }
    // Inserts elem without the validity test and sets its attribute to attr; true when
    // elem is new.
    bool Insert(const T& elem, const Attr& attr)
    {
        Detach();
        bool added = this->InsertElement(elem);
        DoAttributep(elem, &attr);
        return added;
    }
    void InsertSet(const Base& src) override;
    void InsertSet(const TaBaseSet& src);
    bool Erase(const T& elem) override
    {
        Detach();
        DoAttributep(elem, static_cast<const Attr*>(nullptr));
        return this->EraseTracked(elem);
    }
    Iterator Erase(const Iterator& it) override
    {
        if (it == this->End())
            Throw("TaBase::Erase", "iterator out of range \n", IdNotMember);
        ClrAttribute(*it);
        return Base::Erase(it);
    }
    void EraseSet(const Base& src) override;
    void RestrictSet(const Base& src) override;
    void SetUnion(const Base& src) override
    {
        Base::SetUnion(src);
        ClearAttributes();
    }
    void SetIntersection(const Base& src) override
    {
        Base::SetIntersection(src);
        ClearAttributes();
    }

    void Detach() const override;

protected:
    virtual void DoAssign(const TaBaseSet& src)
    {
        if (&src == this)
            return;
        Base::DoAssign(src);
        this->mpAttributeMap = src.mpAttributeMap;
    }
    // Elements without attributes.
    using Base::DoAssign;
    bool DoEqual(const Base& other) const override { return Base::DoEqual(other); }

    // Store or remove; none of these detaches, the callers do.
    void DoAttributep(const T& elem, const Type* attr);
    void DoAttributep(const T& elem, const Attr* attr);
    const Attr* DoAttributep(const T& elem) const
    {
        auto pos = this->mpAttributeMap->find(elem);
        return pos == this->mpAttributeMap->end() ? nullptr : static_cast<const Attr*>(pos->second);
    }
    Attr* DoAttributep(const T& elem);

    [[noreturn]] void Throw(const std::string& whoami, const std::string& message, unsigned id) const
    {
        throw Exception(whoami, message, id, false);
    }
    void CheckMember(const T& elem, const std::string& whoami) const
    {
        if (this->Exists(elem))
            return;
        std::ostringstream message;
        message << "element \"" << this->Str(elem) << "\" not member of set " << this->Name() << "\n";
        Throw(whoami, message.str(), IdNotMember);
    }

    Attr* mpDefaultAttribute;

private:
    // Gives the common elements the attributes that attributeOf(elem) returns.
    template <class AttributeOf>
    void TakeAttributes(const ElementSet& theirs, AttributeOf attributeOf);
    // The attribute maps of another set.
    struct Peek : Base {
        static const AttributeMap& Map(const Base& set) { return *(set.*(&Peek::mpAttributeMap)); }
    };
    static const AttributeMap& MapOf(const Base& set) { return Peek::Map(set); }

    static Attr* NewCopy(const AttributeVoid& attr)
    {
        Attr* copy = new Attr;
        try {
            copy->Assign(attr);
        } catch (...) {
            delete copy;
            throw;
        }
        return copy;
    }
    // Runs change, then owns copy (null: nothing); copy is freed when change throws, so
    // the attributes are copied before a change that may release the originals.
    template <class Change>
    void ChangeThenOwn(AttributeMap* copy, Change change) const
    {
        try {
            change();
        } catch (...) {
            Base::FreeAttributeMap(copy);
            throw;
        }
        if (copy)
            this->OwnAttributeMap(copy);
    }
    // A deep copy, or null for an empty map.
    static AttributeMap* CopyMap(const AttributeMap& map)
    {
        if (map.empty())
            return nullptr;
        auto* copy = new AttributeMap;
        try {
            for (const auto& entry : map)
                copy->emplace_hint(copy->end(), entry.first, NewCopy(*entry.second));
        } catch (...) {
            Base::FreeAttributeMap(copy);
            throw;
        }
        return copy;
    }
    // The map this detached set may change; made on the first entry.
    AttributeMap& WritableMap()
    {
        if (!this->mpOwnAttributeMap)
            this->OwnAttributeMap(new AttributeMap);
        return *this->mpOwnAttributeMap;
    }
    void ClearOwnMap() const
    {
        for (auto& entry : *this->mpOwnAttributeMap)
            delete entry.second;
        this->mpOwnAttributeMap->clear();
    }
    // Drops the attributes of the elements for which gone(elem) holds.
    template <class Gone>
    void RemoveEntriesIf(Gone gone)
    {
        if (!this->mpOwnAttributeMap)
            return;
        AttributeMap& map = *this->mpOwnAttributeMap;
        for (auto pos = map.begin(); pos != map.end();) {
            if (!gone(pos->first)) {
                ++pos;
                continue;
            }
            delete pos->second;
            pos = map.erase(pos);
        }
    }
    void RemoveEntry(const T& elem)
    {
        if (!this->mpOwnAttributeMap)
            return;
        auto pos = this->mpOwnAttributeMap->find(elem);
        if (pos == this->mpOwnAttributeMap->end())
            return;
        delete pos->second;
        this->mpOwnAttributeMap->erase(pos);
    }
    void StoreCopy(const T& elem, const AttributeVoid& attr)
    {
        AttributeMap& map = WritableMap();
        auto pos = map.lower_bound(elem);
        if (pos != map.end() && !Cmp()(elem, pos->first)) {
            if (pos->second != &attr)
                pos->second->Assign(attr);
            return;
        }
        map.emplace_hint(pos, elem, NewCopy(attr));
    }
};

template <class T, class Attr, class Cmp>
Attr* TaBaseSet<T, Attr, Cmp>::DoAttributep(const T& elem)
{
    AttributeMap& map = WritableMap();
    auto pos = map.lower_bound(elem);
    if (pos != map.end() && !Cmp()(elem, pos->first))
        return static_cast<Attr*>(pos->second);
    Attr* attr = NewCopy(*mpDefaultAttribute);
    map.emplace_hint(pos, elem, attr);
    return attr;
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::DoAttributep(const T& elem, const Attr* attr)
{
    if (!attr || attr->IsDefault())
        RemoveEntry(elem);
    else
        StoreCopy(elem, *attr);
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::DoAttributep(const T& elem, const Type* attr)
{
    auto* vattr = dynamic_cast<const AttributeVoid*>(attr);
    if (!vattr || vattr->IsDefault())
        RemoveEntry(elem);
    else
        StoreCopy(elem, *vattr);
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::Detach() const
{
    if (this->Detached())
        return;
    ChangeThenOwn(CopyMap(*this->mpAttributeMap), [this] { Base::Detach(); });
}

template <class T, class Attr, class Cmp>
TaBaseSet<T, Attr, Cmp>& TaBaseSet<T, Attr, Cmp>::Assign(const Base& src)
{
    // The copies are taken before the assignment, which may release the originals: src
    // may be this set or share its data.
    bool usable = src.AttributesSize() > 0 && typeid(*mpDefaultAttribute) != typeid(AttributeVoid)
                  && typeid(*src.Attributep()) != typeid(AttributeVoid)
                  && mpDefaultAttribute->Cast(src.Attributep()) != nullptr;
    AttributeMap* copies = usable ? CopyMap(MapOf(src)) : nullptr;
    ChangeThenOwn(copies, [&] {
        if (&src != this)
            Base::DoAssign(src);
        Base::Detach();
    });
    if (!copies && this->mpOwnAttributeMap)
        ClearOwnMap();
    return *this;
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::ClearAttributes()
{
    if (this->mpAttributeMap->empty())
        return;
    // A set that shares its data leaves the attributes to the group.
    Base::Detach();
    if (this->mpOwnAttributeMap)
        ClearOwnMap();
}

template <class T, class Attr, class Cmp>
bool TaBaseSet<T, Attr, Cmp>::EqualAttributes(const Base& other) const
{
    const AttributeMap& theirs = MapOf(other);
    if (this->mpAttributeMap == &theirs)
        return true;
    if (typeid(*mpDefaultAttribute) != typeid(*other.Attributep()))
        return false;
    const AttributeMap& mine = *this->mpAttributeMap;
    auto a = mine.begin();
    auto b = theirs.begin();
    while (a != mine.end() && b != theirs.end()) {
        if (Cmp()(a->first, b->first)) {
            ++a;
        } else if (Cmp()(b->first, a->first)) {
            ++b;
        } else {
            if (!a->second->Equal(*b->second))
                return false;
            ++a;
            ++b;
        }
    }
    return true;
}

template <class T, class Attr, class Cmp>
bool TaBaseSet<T, Attr, Cmp>::EqualAttributes(const TaBaseSet& other) const
{
    return EqualAttributes(static_cast<const Base&>(other));
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::Attributes(const Base& src)
{
    if (!AttributeTry(src.Attribute()))
        Throw("TaBaseSet::Attribute(elem,attr)", "cannot cast attribute \n", IdWrongType);
    if (&src == this)
        return;
    TakeAttributes(src.Elements(), [&src](const T& elem) { return static_cast<const Type*>(&src.Attribute(elem)); });
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::Attributes(const TaBaseSet& src)
{
    if (&src == this)
        return;
    TakeAttributes(src.Elements(), [&src](const T& elem) { return &src.Attribute(elem); });
}

template <class T, class Attr, class Cmp>
template <class AttributeOf>
void TaBaseSet<T, Attr, Cmp>::TakeAttributes(const ElementSet& theirs, AttributeOf attributeOf)
{
    Detach();
    const ElementSet& mine = *this->mpElements;
    auto it = mine.begin();
    auto ot = theirs.begin();
    while (it != mine.end() && ot != theirs.end()) {
        if (Cmp()(*it, *ot)) {
            ++it;
        } else if (Cmp()(*ot, *it)) {
            ++ot;
        } else {
            DoAttributep(*it, attributeOf(*ot));
            ++it;
            ++ot;
        }
    }
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::InsertSet(const Base& src)
{
    if (&src == this)
        return;
    bool usable = AttributeTry(src.Attribute());
    Detach();
    // Each new element goes through the virtual Insert, so that a derived set's checks run.
    for (const T& elem : src.Elements()) {
        if (this->Exists(elem))
            continue;
        Insert(elem);
        if (usable)
            DoAttributep(elem, static_cast<const Type*>(&src.Attribute(elem)));
    }
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::InsertSet(const TaBaseSet& src)
{
    if (&src == this)
        return;
    Detach();
    std::vector<T> added;
    std::set_difference(src.Elements().begin(), src.Elements().end(), this->Elements().begin(),
                        this->Elements().end(), std::back_inserter(added), Cmp());
    this->InjectRun(added.begin(), added.end());
    for (const T& elem : added)
        DoAttributep(elem, &src.Attribute(elem));
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::EraseSet(const Base& src)
{
    // Erasing a set from itself empties it, as the plain set does: a locked set stays locked.
    if (&src == this) {
        ClearAttributes();
        Base::EraseSet(src);
        return;
    }
    Detach();
    RemoveEntriesIf([&src](const T& elem) { return src.Exists(elem); });
    Base::EraseSet(src);
}

template <class T, class Attr, class Cmp>
void TaBaseSet<T, Attr, Cmp>::RestrictSet(const Base& src)
{
    Detach();
    if (&src == this)
        return;
    RemoveEntriesIf([&src](const T& elem) { return !src.Exists(elem); });
    Base::RestrictSet(src);
}

} // namespace orvane
