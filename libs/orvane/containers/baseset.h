#pragma once

#include "orvane/base/attribute.h"
#include "orvane/containers/blockset.h"
#include "orvane/containers/genericassign.h"
#include "orvane/containers/nodearena.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace orvane {

// Index of a state, an event or a clock; 0 is no valid index.
using Idx = std::uint32_t;

// The readable C++ name of obj's run-time class, for error messages.
std::string TypeText(const Type& obj);

// An ordered set of elements of type T with a name, a map of per-element attributes and
// copy-on-write sharing.
//
// Copies share one element set: the members of a sharing group are linked in the order in
// which they joined, and the first one, the data owner, owns the element set and the
// attribute map. A member that is about to change its elements takes a private copy
// (Detach); an owner that detaches leaves its data to the next member and takes the copy
// itself, so the others keep their positions. Joining, leaving and handing over the data
// are constant-time list operations: destroying k copies of one set in any order costs
// O(k), never O(k^2).
//
// Iterators of a set are tracked in an intrusive list, so that a detach moves them to the
// same element of the private copy. The list costs no allocation, so tracking also stays
// on while a set is locked: a locked set never replaces its element set (Detach sends the
// other members to a copy instead), and destroying, clearing or reassigning the set
// unattaches every iterator, whenever it was made. The elements move in memory on every
// change (BlockSet), so every change puts the tracked iterators back at their elements;
// an iterator at an element that an operation removes moves to the element's successor.
// Untracked positions (Elements(), Position) are invalidated by any change of the set.
//
// The set algebra of a set that shares its data builds the result directly instead of
// copying the shared elements and then changing the copy. Derived sets that keep attributes
// (which must be copied by their own Detach) always take the copying path.
//
// The elements lie in blocks of sorted arrays (BlockSet); each attribute map, which holds
// only the non-default attributes, takes its nodes from an arena of its own (NodeArena).
//
// Not safe for concurrent use: changing one member of a group writes into the bookkeeping
// of the others.
template <class T, class Cmp = std::less<T>>
class TBaseSet : public Type {
public:
    using ElementSet = BlockSet<T, Cmp>;
    using AttributeMap = std::map<T, AttributeVoid*, Cmp, NodeAllocator<std::pair<const T, AttributeVoid*>>>;
    using Position = typename ElementSet::const_iterator;

    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const Iterator& other) : mPosition(other.mPosition)
        {
            if (other.mpOwner)
                Attach(other.mpOwner);
        }
        Iterator& operator=(const Iterator& other)
        {
            if (mpOwner && mpOwner == other.mpOwner) {
                mPosition = other.mPosition;
                return *this;
            }
            Unattach();
            mPosition = other.mPosition;
            if (other.mpOwner)
                Attach(other.mpOwner);
            return *this;
        }
        ~Iterator() { Unattach(); }

        const T& operator*() const { return *mPosition; }
        const T* operator->() const { return &*mPosition; }
        Iterator& operator++()
        {
            ++mPosition;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old(*this);
            ++mPosition;
            return old;
        }
        Iterator& operator--()
        {
            --mPosition;
            return *this;
        }
        // --End() is the last position, as on a standard container, although End() is the
        // set's own end iterator.
        Iterator operator--() const
        {
            Iterator before(*this);
            return --before;
        }
        Iterator operator--(int)
        {
            Iterator old(*this);
            --mPosition;
            return old;
        }
        bool operator==(const Iterator& other) const { return mPosition == other.mPosition; }
        bool operator!=(const Iterator& other) const { return mPosition != other.mPosition; }

        // The set that tracks this iterator, or null once that set was cleared, assigned or
        // destroyed (the position then names no element and must not be used).
        const TBaseSet* Owner() const { return mpOwner; }
        bool Attached() const { return mpOwner != nullptr; }
        Position StlIterator() const { return mPosition; }

    private:
        friend class TBaseSet;
        Iterator(const TBaseSet* owner, Position position) : mPosition(position) { Attach(owner); }
        void Attach(const TBaseSet* owner)
        {
            mpOwner = owner;
            mpPrev = nullptr;
            mpNext = owner->mpIterators;
            if (mpNext)
                mpNext->mpPrev = this;
            owner->mpIterators = this;
        }
        void Unattach()
        {
            if (!mpOwner)
                return;
            if (mpPrev)
                mpPrev->mpNext = mpNext;
            else
                mpOwner->mpIterators = mpNext;
            if (mpNext)
                mpNext->mpPrev = mpPrev;
            mpOwner = nullptr;
            mpPrev = mpNext = nullptr;
        }

        Position mPosition{};
        const TBaseSet* mpOwner = nullptr;
        Iterator* mpPrev = nullptr;
        Iterator* mpNext = nullptr;
    };

    TBaseSet();
    TBaseSet(const TBaseSet& src);
    ~TBaseSet() override;

    TBaseSet* New() const override { return new TBaseSet; }
    TBaseSet* Copy() const override { return new TBaseSet(*this); }
    Type* PrivateCopy() const override
    {
        TBaseSet* copy = Copy();
        copy->Detach();
        return copy;
    }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TBaseSet*>(other); }
    void Clear() override;
    TBaseSet& Assign(const Type& src) override;
    using Type::operator=;
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    using Type::operator==;
    using Type::operator!=;
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }
    const TypeDefinition* TypeDefinitionp() const override;
    const std::string& TypeName() const override;

    virtual TBaseSet& operator=(const TBaseSet& src);
    virtual bool operator==(const TBaseSet& other) const { return DoEqual(other); }
    virtual bool operator!=(const TBaseSet& other) const { return !DoEqual(other); }
    virtual std::string Str(const T&) const { return std::string(); }
    virtual bool Valid(const T&) const { return true; }
    virtual bool Erase(const T& e);
    // Returns an iterator at the successor of the erased element.
    virtual Iterator Erase(const Iterator& it);
    virtual void EraseSet(const TBaseSet& other);
    virtual void RestrictSet(const TBaseSet& other);
    virtual bool Insert(const T& e);
    virtual Iterator Inject(const Iterator& it, const T& e);
    // Inserts without asking Valid, at the end as hint: ascending input is linear.
    virtual void Inject(const T& e);
    // Inserts the elements of [first, last) without asking Valid, each one with the
    // successor of the one before as hint: an ascending run into the gap between two
    // elements (or into an empty set) costs constant time an element, any other order
    // what Insert costs. Elements already present stay as they are.
    template <class It>
    void InjectRun(It first, It last)
    {
        if (first == last)
            return;
        Detach();
        ChangeElements([&](ElementSet& own) {
            Position hint = own.end();
            for (; first != last; ++first)
                hint = std::next(own.insert(hint, *first));
        });
    }
    virtual void InsertSet(const TBaseSet& other);
    virtual void SetUnion(const TBaseSet& other);
    virtual void SetIntersection(const TBaseSet& other);
    virtual void Detach() const;
    virtual void Lock() const;

    // A set of this class carries no attributes: the attributed sets override these.
    virtual const AttributeVoid* Attributep() const;
    virtual const AttributeVoid& Attribute() const;
    virtual bool AttributeTry(const Type& attr) const;
    virtual TBaseSet& AssignWithoutAttributes(const TBaseSet& src);
    virtual void Attributes(const TBaseSet&) {}
    virtual int AttributesSize() const { return 0; }
    virtual void ClearAttributes() {}
    virtual bool EqualAttributes(const TBaseSet& other) const;
    virtual AttributeVoid* Attributep(const T& e);
    virtual const AttributeVoid& Attribute(const T& e) const;
    virtual void Attribute(const T& e, const Type& attr);
    virtual void AttributeTry(const T&, const Type&) {}
    virtual void ClrAttribute(const T&) {}

    virtual void XElementTag(const std::string& tag) { mXElementTag = tag; }
    virtual void TypeName(const std::string& name) { mTypeName = name; }
    virtual const std::string& XElementTag() const;

    std::size_t Size() const { return mpElements->size(); }
    bool Empty() const { return mpElements->empty(); }
    bool Exists(const T& e) const { return mpElements->find(e) != mpElements->end(); }
    Iterator Begin() const { return Iterator(this, mpElements->begin()); }
    // The set keeps its own tracked end iterator, so that a loop comparing with End() on
    // every step registers nothing; copy it to keep a position.
    const Iterator& End() const { return mEndIterator; }
    Iterator Find(const T& e) const { return Iterator(this, mpElements->find(e)); }
    Iterator LowerBound(const T& e) const { return Iterator(this, mpElements->lower_bound(e)); }
    Iterator UpperBound(const T& e) const { return Iterator(this, mpElements->upper_bound(e)); }
    // Subset and superset.
    bool operator<=(const TBaseSet& other) const;
    bool operator>=(const TBaseSet& other) const { return other <= *this; }
    // The element set in use, for read-only walks that need no tracked iterator; a change
    // of the set invalidates its positions.
    const ElementSet& Elements() const { return *mpElements; }

    // The sharing bookkeeping.
    bool Detached() const { return !mpGroup && mpOwnElements && mpElements == mpOwnElements; }
    bool Locked() const { return mLocked; }
    const TBaseSet* DataOwner() const { return mpGroup ? mpGroup->mpFirst : this; }
    // The number of sets that use this set's data owner's data, the owner not counted.
    std::size_t ClientsSize() const { return mpGroup ? mpGroup->mSize - 1 : 0; }
    std::size_t IteratorsSize() const;

protected:
    // The members of a sharing group in the order in which they joined; the first one is
    // the data owner. A set that shares with nobody has none.
    struct Group {
        TBaseSet* mpFirst = nullptr;
        TBaseSet* mpLast = nullptr;
        std::size_t mSize = 0;
    };

    using Type::DoAssign;
    using Type::DoEqual;
    virtual void DoAssign(const TBaseSet& src);
    virtual bool DoEqual(const TBaseSet& other) const;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
    void DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
    void DoSWrite(TokenWriter& tw) const override;

    // Runs change(elements) on the element set of this detached set, then puts the tracked
    // iterators back at their elements, or at the successors of the elements it removed.
    template <class Change>
    void ChangeElements(Change change);
    // Inserts e without asking Valid; true when it is new.
    bool InsertElement(const T& e);
    // Installs map as the attribute map of this detached set; takes it over.
    void OwnAttributeMap(AttributeMap* map) const;
    static void FreeAttributeMap(AttributeMap* map);
    // The label of a section of this set: label, else the set's name, else fallback.
    std::string SectionLabel(const std::string& label, const std::string& fallback) const;
    // Sections of the core library's sets: the label is the given one, else the type's
    // default; the set's name travels as the attribute "name" when it differs from the label.
    std::string WriteSetBegin(TokenWriter& tw, const std::string& label, const std::string& fallback) const;
    // Reads the begin marker: of the given label, else of any label; returns the section label
    // and gives name the set's name it carries.
    std::string ReadSetBegin(TokenReader& tr, const std::string& label, std::string& name) const;
    // Writes e's attribute after e when it holds no default value.
    virtual void DoWriteAttribute(TokenWriter& tw, const T& e) const;
    // Reads the attribute section at the reader's position: a new attribute (caller owns),
    // or null when this set holds no attributes (the section is then passed over).
    virtual Type* DoReadAttribute(TokenReader& tr);
    // Reads the section at the reader's position into the attribute of the element read
    // last, when it is the first section after that element (attributed tells); a section
    // after that is no attribute of it, nor of the element before it, and is passed over.
    void ReadElementAttribute(TokenReader& tr, std::unique_ptr<Type>& attribute, bool& attributed);
    // Erases e from the element set of this detached set; iterators at it move on.
    bool EraseTracked(const T& e);
    Position EraseTracked(Position pos);

    // Never changed: every change detaches first.
    static inline ElementSet msEmptySet;
    static inline AttributeMap msEmptyAttributes;

    std::string mName;
    mutable ElementSet* mpElements;
    mutable ElementSet* mpOwnElements = nullptr;
    mutable AttributeMap* mpAttributeMap;
    mutable AttributeMap* mpOwnAttributeMap = nullptr;
    mutable Group* mpGroup = nullptr;
    mutable TBaseSet* mpPrevMember = nullptr;
    mutable TBaseSet* mpNextMember = nullptr;
    mutable bool mLocked = false;
    mutable Iterator* mpIterators = nullptr;
    mutable Iterator mEndIterator;
    mutable const TypeDefinition* mpTypeDefinition = nullptr;
    mutable std::string mXElementTag;
    mutable std::string mTypeName;

private:
    void JoinGroupOf(const TBaseSet& src) const;
    // Hands the data over to the next member when this set is the owner, then leaves.
    void LeaveGroup() const;
    // The group has one member left, which shares with nobody from now on.
    static void EndGroup(Group* group);
    void FreeOwnData() const;
    // Unattaches every iterator but the set's own end iterator, which goes to the new end.
    void UnattachIterators() const;
    bool OnlyEndTracked() const { return mpIterators == &mEndIterator && !mEndIterator.mpNext; }
    // Gives this unlocked set the private element set k (taken over).
    void DetachTo(ElementSet* k) const;
    void MoveIterators(const ElementSet& from, const ElementSet& to) const;
    // Keeps the tracked iterators at their values across a change of many elements.
    std::vector<std::pair<Iterator*, const T*>> SaveIterators(std::vector<T>& values) const;
    void RestoreIterators(const std::vector<std::pair<Iterator*, const T*>>& saved) const;
    // Replaces the elements by result (taken over), as the set algebra computed them.
    void InstallResult(ElementSet* result);
    bool SharedPlain() const { return !Detached() && !mLocked && mpAttributeMap->empty(); }

    static bool Less(const T& a, const T& b) { return Cmp()(a, b); }
    static void Difference(const ElementSet& a, const ElementSet& b, ElementSet& out);
    static void Intersection(const ElementSet& a, const ElementSet& b, ElementSet& out);
    // First position of set at or after pos that is not before e: a few steps, then a search.
    static Position Seek(const ElementSet& set, Position pos, const T& e);
};

template <class T, class Cmp>
TBaseSet<T, Cmp>::TBaseSet() : mName("BaseSet"), mpElements(&msEmptySet), mpAttributeMap(&msEmptyAttributes)
{
    mEndIterator.mPosition = mpElements->end();
    mEndIterator.Attach(this);
}

template <class T, class Cmp>
TBaseSet<T, Cmp>::TBaseSet(const TBaseSet& src)
    : Type(src), mpElements(&msEmptySet), mpAttributeMap(&msEmptyAttributes)
{
    TBaseSet::DoAssign(src);
}

template <class T, class Cmp>
TBaseSet<T, Cmp>::~TBaseSet()
{
    LeaveGroup();
    FreeOwnData();
    while (mpIterators)
        mpIterators->Unattach();
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::JoinGroupOf(const TBaseSet& src) const
{
    Group* group = src.mpGroup;
    if (!group) {
        group = new Group;
        group->mpFirst = group->mpLast = const_cast<TBaseSet*>(&src);
        group->mSize = 1;
        src.mpGroup = group;
    }
    mpPrevMember = group->mpLast;
    mpNextMember = nullptr;
    group->mpLast->mpNextMember = const_cast<TBaseSet*>(this);
    group->mpLast = const_cast<TBaseSet*>(this);
    ++group->mSize;
    mpGroup = group;
    mpElements = src.mpElements;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::LeaveGroup() const
{
    Group* group = mpGroup;
    if (!group)
        return;
    if (group->mpFirst == this) {
        TBaseSet* next = mpNextMember;
        next->mpOwnElements = mpOwnElements;
        next->mpOwnAttributeMap = mpOwnAttributeMap;
        next->mpElements = mpElements;
        mpOwnElements = nullptr;
        mpOwnAttributeMap = nullptr;
    }
    if (mpPrevMember)
        mpPrevMember->mpNextMember = mpNextMember;
    else
        group->mpFirst = mpNextMember;
    if (mpNextMember)
        mpNextMember->mpPrevMember = mpPrevMember;
    else
        group->mpLast = mpPrevMember;
    mpPrevMember = mpNextMember = nullptr;
    mpGroup = nullptr;
    if (--group->mSize == 1)
        EndGroup(group);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::EndGroup(Group* group)
{
    TBaseSet* last = group->mpFirst;
    last->mpGroup = nullptr;
    delete group;
    // The last member may own a map that only the members gone read: it joined without
    // attributes and was handed the ownership. It must neither start reading that map nor
    // write into a map it does not read.
    if (last->mpOwnAttributeMap != last->mpAttributeMap) {
        FreeAttributeMap(last->mpOwnAttributeMap);
        last->mpOwnAttributeMap = nullptr;
    }
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::FreeAttributeMap(AttributeMap* map)
{
    if (!map)
        return;
    for (auto& entry : *map)
        delete entry.second;
    delete map;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::FreeOwnData() const
{
    delete mpOwnElements;
    mpOwnElements = nullptr;
    FreeAttributeMap(mpOwnAttributeMap);
    mpOwnAttributeMap = nullptr;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::UnattachIterators() const
{
    while (mpIterators)
        mpIterators->Unattach();
    mEndIterator.mPosition = mpElements->end();
    mEndIterator.Attach(this);
}

template <class T, class Cmp>
std::size_t TBaseSet<T, Cmp>::IteratorsSize() const
{
    std::size_t n = 0;
    for (Iterator* it = mpIterators; it; it = it->mpNext)
        ++n;
    return n - 1;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::MoveIterators(const ElementSet& from, const ElementSet& to) const
{
    for (Iterator* it = mpIterators; it; it = it->mpNext)
        it->mPosition = it->mPosition == from.end() ? to.end() : to.find(*it->mPosition);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoAssign(const TBaseSet& src)
{
    if (&src == this)
        return;
    mName = src.mName;
    if (mpGroup && mpGroup == src.mpGroup)
        return;
    LeaveGroup();
    FreeOwnData();
    JoinGroupOf(src);
    mpAttributeMap = &msEmptyAttributes;
    mLocked = false;
    UnattachIterators();
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DetachTo(ElementSet* k) const
{
    const ElementSet* old = mpElements;
    LeaveGroup();
    FreeOwnData();
    mpOwnElements = mpElements = k;
    mpAttributeMap = &msEmptyAttributes;
    MoveIterators(*old, *k);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Detach() const
{
    if (Detached())
        return;
    if (!mLocked) {
        DetachTo(new ElementSet(*mpElements));
        return;
    }
    // A locked owner keeps its element set in place and sends the others to a copy.
    const ElementSet* old = mpElements;
    ElementSet* k = new ElementSet(*mpElements);
    TBaseSet* next = mpNextMember;
    next->mpOwnElements = k;
    next->mpOwnAttributeMap = mpOwnAttributeMap;
    mpOwnAttributeMap = nullptr;
    mpAttributeMap = &msEmptyAttributes;
    Group* group = mpGroup;
    group->mpFirst = next;
    next->mpPrevMember = nullptr;
    mpNextMember = nullptr;
    mpGroup = nullptr;
    if (--group->mSize == 1)
        EndGroup(group);
    for (TBaseSet* member = next; member; member = member->mpNextMember) {
        member->mpElements = k;
        member->MoveIterators(*old, *k);
    }
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Lock() const
{
    if (mLocked)
        return;
    Detach();
    mLocked = true;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::OwnAttributeMap(AttributeMap* map) const
{
    if (map != mpOwnAttributeMap)
        FreeAttributeMap(mpOwnAttributeMap);
    mpOwnAttributeMap = mpAttributeMap = map;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Clear()
{
    if (mpElements == &msEmptySet)
        return;
    if (mLocked)
        Detach();
    LeaveGroup();
    FreeOwnData();
    mpElements = &msEmptySet;
    mpAttributeMap = &msEmptyAttributes;
    UnattachIterators();
    mLocked = false;
}

template <class T, class Cmp>
TBaseSet<T, Cmp>& TBaseSet<T, Cmp>::operator=(const TBaseSet& src)
{
    return ReplaceBy(*this, src, [this](const TBaseSet& other) { DoAssign(other); });
}

template <class T, class Cmp>
TBaseSet<T, Cmp>& TBaseSet<T, Cmp>::Assign(const Type& src)
{
    return AssignAs<TBaseSet>(*this, src, [this](const Type& other) { Type::Assign(other); });
}

template <class T, class Cmp>
TBaseSet<T, Cmp>& TBaseSet<T, Cmp>::AssignWithoutAttributes(const TBaseSet& src)
{
    return TBaseSet::Assign(static_cast<const Type&>(src));
}


template <class T, class Cmp>
bool TBaseSet<T, Cmp>::DoEqual(const TBaseSet& other) const
{
    if (mpElements == other.mpElements)
        return true;
    if (mpElements->size() != other.mpElements->size())
        return false;
    return std::equal(mpElements->begin(), mpElements->end(), other.mpElements->begin(),
                      [](const T& a, const T& b) { return !Less(a, b) && !Less(b, a); });
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::operator<=(const TBaseSet& other) const
{
    const ElementSet& a = *mpElements;
    const ElementSet& b = *other.mpElements;
    if (&a == &b)
        return true;
    if (a.size() > b.size())
        return false;
    if (a.size() * 16 < b.size()) {
        for (const T& e : a)
            if (b.find(e) == b.end())
                return false;
        return true;
    }
    return std::includes(b.begin(), b.end(), a.begin(), a.end(), Cmp());
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::Insert(const T& e)
{
    if (!Valid(e)) {
        std::ostringstream errstr;
        errstr << "cannot insert invalid element" << std::endl;
        throw Exception("BaseSet::Insert", errstr.str(), IdInvalidElement);
    }
    return InsertElement(e);
}

template <class T, class Cmp>
template <class Change>
void TBaseSet<T, Cmp>::ChangeElements(Change change)
{
    if (OnlyEndTracked()) {
        try {
            change(*mpOwnElements);
        } catch (...) {
            mEndIterator.mPosition = mpOwnElements->end();
            throw;
        }
        mEndIterator.mPosition = mpOwnElements->end();
        return;
    }
    std::vector<T> values;
    const auto saved = SaveIterators(values);
    try {
        change(*mpOwnElements);
    } catch (...) {
        RestoreIterators(saved);
        throw;
    }
    RestoreIterators(saved);
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::InsertElement(const T& e)
{
    Detach();
    bool added = false;
    ChangeElements([&](ElementSet& own) { added = own.insert(e).second; });
    return added;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Inject(const T& e)
{
    InsertElement(e);
}

template <class T, class Cmp>
typename TBaseSet<T, Cmp>::Iterator TBaseSet<T, Cmp>::Inject(const Iterator& it, const T& e)
{
    Detach();
    Position at;
    ChangeElements([&](ElementSet& own) { at = own.insert(it.mPosition, e); });
    return Iterator(this, at);
}

template <class T, class Cmp>
typename TBaseSet<T, Cmp>::Position TBaseSet<T, Cmp>::EraseTracked(Position pos)
{
    Position next;
    ChangeElements([&](ElementSet& own) { next = own.erase(pos); });
    return next;
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::EraseTracked(const T& e)
{
    bool erased = false;
    ChangeElements([&](ElementSet& own) { erased = own.erase(e) != 0; });
    return erased;
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::Erase(const T& e)
{
    Detach();
    return EraseTracked(e);
}

template <class T, class Cmp>
typename TBaseSet<T, Cmp>::Iterator TBaseSet<T, Cmp>::Erase(const Iterator& it)
{
    if (it.mPosition == mpElements->end()) {
        std::ostringstream errstr;
        errstr << "iterator out of range " << std::endl;
        throw Exception("BaseSet::Erase", errstr.str(), IdOutOfRange);
    }
    Detach();
    return Iterator(this, EraseTracked(it.mPosition));
}

template <class T, class Cmp>
typename TBaseSet<T, Cmp>::Position TBaseSet<T, Cmp>::Seek(const ElementSet& set, Position pos, const T& e)
{
    for (int step = 0; step < 4; ++step) {
        if (pos == set.end() || !Less(*pos, e))
            return pos;
        ++pos;
    }
    return set.lower_bound(e);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Difference(const ElementSet& a, const ElementSet& b, ElementSet& out)
{
    Position ib = b.begin();
    for (Position ia = a.begin(); ia != a.end(); ++ia) {
        ib = Seek(b, ib, *ia);
        if (ib == b.end()) {
            for (; ia != a.end(); ++ia)
                out.push_back(*ia);
            return;
        }
        if (Less(*ia, *ib))
            out.push_back(*ia);
    }
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Intersection(const ElementSet& a, const ElementSet& b, ElementSet& out)
{
    const ElementSet& small = a.size() <= b.size() ? a : b;
    const ElementSet& large = a.size() <= b.size() ? b : a;
    Position il = large.begin();
    for (const T& e : small) {
        il = Seek(large, il, e);
        if (il == large.end())
            return;
        if (!Less(e, *il))
            out.push_back(e);
    }
}

template <class T, class Cmp>
std::vector<std::pair<typename TBaseSet<T, Cmp>::Iterator*, const T*>>
TBaseSet<T, Cmp>::SaveIterators(std::vector<T>& values) const
{
    std::vector<std::pair<Iterator*, const T*>> saved;
    for (Iterator* it = mpIterators; it; it = it->mpNext)
        if (it->mPosition != mpElements->end())
            values.push_back(*it->mPosition);
    std::size_t i = 0;
    for (Iterator* it = mpIterators; it; it = it->mpNext)
        saved.emplace_back(it, it->mPosition == mpElements->end() ? nullptr : &values[i++]);
    return saved;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::RestoreIterators(const std::vector<std::pair<Iterator*, const T*>>& saved) const
{
    for (const auto& entry : saved)
        entry.first->mPosition = entry.second ? mpElements->lower_bound(*entry.second) : mpElements->end();
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::InstallResult(ElementSet* result)
{
    if (SharedPlain()) {
        std::vector<T> values;
        auto saved = SaveIterators(values);
        DetachTo(result);
        RestoreIterators(saved);
        return;
    }
    std::unique_ptr<ElementSet> computed(result);
    Detach();
    ChangeElements([&](ElementSet& own) { own.swap(*computed); });
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::EraseSet(const TBaseSet& other)
{
    if (&other == this || other.mpElements == mpElements) {
        InstallResult(new ElementSet);
        return;
    }
    // Few elements to remove from many: erase them one by one from the (copied) set.
    if (other.Size() * 4 < Size()) {
        Detach();
        ChangeElements([&](ElementSet& own) {
            for (const T& e : *other.mpElements)
                own.erase(e);
        });
        return;
    }
    auto* result = new ElementSet;
    Difference(*mpElements, *other.mpElements, *result);
    InstallResult(result);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::RestrictSet(const TBaseSet& other)
{
    if (&other == this || other.mpElements == mpElements) {
        Detach();
        return;
    }
    auto* result = new ElementSet;
    Intersection(*mpElements, *other.mpElements, *result);
    InstallResult(result);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::SetIntersection(const TBaseSet& other)
{
    TBaseSet::RestrictSet(other);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::InsertSet(const TBaseSet& other)
{
    if (&other == this || other.mpElements == mpElements) {
        Detach();
        return;
    }
    const ElementSet& src = *other.mpElements;
    bool few = src.size() * 16 < mpElements->size();
    if (SharedPlain() && !few) {
        auto* result = new ElementSet;
        std::set_union(mpElements->begin(), mpElements->end(), src.begin(), src.end(),
                       std::back_inserter(*result), Cmp());
        InstallResult(result);
        return;
    }
    Detach();
    ChangeElements([&](ElementSet& own) {
        if (few) {
            for (const T& e : src)
                own.insert(e);
            return;
        }
        Position it = own.begin();
        for (const T& e : src) {
            it = Seek(own, it, e);
            if (it == own.end() || Less(e, *it))
                it = own.insert(it, e);
        }
    });
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::SetUnion(const TBaseSet& other)
{
    TBaseSet::InsertSet(other);
}

template <class T, class Cmp>
const AttributeVoid* TBaseSet<T, Cmp>::Attributep() const
{
    static const AttributeVoid attribute;
    return &attribute;
}

template <class T, class Cmp>
const AttributeVoid& TBaseSet<T, Cmp>::Attribute() const
{
    static const AttributeVoid attribute;
    return attribute;
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::AttributeTry(const Type& attr) const
{
    return dynamic_cast<const AttributeVoid*>(&attr) != nullptr;
}

template <class T, class Cmp>
bool TBaseSet<T, Cmp>::EqualAttributes(const TBaseSet& other) const
{
    return typeid(*other.Attributep()) == typeid(AttributeVoid);
}

template <class T, class Cmp>
AttributeVoid* TBaseSet<T, Cmp>::Attributep(const T&)
{
    std::ostringstream errstr;
    errstr << "cannot get attribute for TBaseSet \"" << Name() << "\" type " << TypeText(*this);
    throw Exception("TBaseSet::Attributep(rElem)", errstr.str(), IdWrongType);
}

template <class T, class Cmp>
const AttributeVoid& TBaseSet<T, Cmp>::Attribute(const T&) const
{
    static const AttributeVoid attribute;
    return attribute;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::Attribute(const T&, const Type& attr)
{
    if (!AttributeTry(attr)) {
        std::ostringstream errstr;
        errstr << "cannot cast attribute " << std::endl;
        throw Exception("TBaseSet::Attribute(elem,attr)", errstr.str(), IdWrongType);
    }
}

template <class T, class Cmp>
const TypeDefinition* TBaseSet<T, Cmp>::TypeDefinitionp() const
{
    if (!mpTypeDefinition)
        mpTypeDefinition = TypeRegistry::G()->Definitionp(*this);
    return mpTypeDefinition;
}

template <class T, class Cmp>
const std::string& TBaseSet<T, Cmp>::TypeName() const
{
    if (mTypeName.empty())
        if (const TypeDefinition* definition = TypeDefinitionp())
            mTypeName = definition->Name();
    return mTypeName;
}

template <class T, class Cmp>
const std::string& TBaseSet<T, Cmp>::XElementTag() const
{
    if (mXElementTag.empty()) {
        mXElementTag = "Element";
        if (const TypeDefinition* definition = TypeDefinitionp())
            mXElementTag = definition->XElementTag();
    }
    return mXElementTag;
}

template <class T, class Cmp>
std::string TBaseSet<T, Cmp>::SectionLabel(const std::string& label, const std::string& fallback) const
{
    if (!label.empty())
        return label;
    if (!Name().empty())
        return Name();
    return fallback;
}

template <class T, class Cmp>
std::string TBaseSet<T, Cmp>::WriteSetBegin(TokenWriter& tw, const std::string& label,
                                            const std::string& fallback) const
{
    std::string section = XBeginTag(label, fallback);
    Token begin;
    begin.SetBegin(section);
    if (!mName.empty() && mName != section)
        begin.InsAttributeString("name", mName);
    tw.Write(begin);
    return section;
}

template <class T, class Cmp>
std::string TBaseSet<T, Cmp>::ReadSetBegin(TokenReader& tr, const std::string& label, std::string& name) const
{
    std::string section = label;
    Token begin;
    if (section.empty()) {
        tr.Peek(begin);
        if (!begin.IsBegin())
            throw Exception("TBaseSet::Read", "begin of a set section expected " + tr.FileLine(), 50);
        section = begin.StringValue();
    }
    tr.ReadBegin(section, begin);
    name = begin.ExistsAttributeString("name") ? begin.AttributeStringValue("name") : section;
    return section;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoWriteAttribute(TokenWriter& tw, const T& e) const
{
    const AttributeVoid& attribute = Attribute(e);
    if (!attribute.IsDefault())
        attribute.Write(tw, "", this);
}

template <class T, class Cmp>
Type* TBaseSet<T, Cmp>::DoReadAttribute(TokenReader& tr)
{
    Token begin;
    tr.Peek(begin);
    const AttributeVoid* prototype = Attributep();
    if (typeid(*prototype) == typeid(AttributeVoid)) {
        tr.Get(begin);
        tr.ReadEnd(begin.StringValue());
        return nullptr;
    }
    std::unique_ptr<Type> attribute(prototype->New());
    attribute->Read(tr, begin.StringValue(), this);
    return attribute.release();
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::ReadElementAttribute(TokenReader& tr, std::unique_ptr<Type>& attribute, bool& attributed)
{
    if (attributed) {
        Token begin;
        tr.Get(begin);
        tr.ReadEnd(begin.StringValue());
        return;
    }
    attribute.reset(DoReadAttribute(tr));
    attributed = true;
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string section = SectionLabel(label, "BaseSet");
    Name(section);
    tr.ReadBegin(section);
    tr.ReadEnd(section);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string section = SectionLabel(label, "BaseSet");
    tw.WriteBegin(section);
    tw.WriteEnd(section);
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoSWrite(TokenWriter& tw) const
{
    Type::DoSWrite(tw);
    tw.WriteComment(" Size: " + ToStringInteger((long long)Size()));
    tw.WriteComment(" Shared Data: #" + ToStringInteger((long long)ClientsSize()) + " clients");
    if (!mpAttributeMap->empty()) {
        tw.WriteComment(" Attributes: " + ToStringInteger((long long)mpAttributeMap->size()));
        tw.WriteComment(" Attribute Type: " + OrvaneTypeName(*mpAttributeMap->begin()->second));
    }
}

template <class T, class Cmp>
void TBaseSet<T, Cmp>::DoDWrite(TokenWriter& tw, const std::string&, const Type*) const
{
    Type::DoSWrite(tw);
    tw.WriteComment("");
    tw.WriteComment(" Size/Attributes: " + ToStringInteger((long long)Size()) + "/" +
                    ToStringInteger((long long)DataOwner()->mpAttributeMap->size()));
    tw.WriteComment(" Shares/Iterators: " + ToStringInteger((long long)ClientsSize()) + "/" +
                    ToStringInteger((long long)IteratorsSize()));
    tw.WriteComment("");
}

} // namespace orvane
