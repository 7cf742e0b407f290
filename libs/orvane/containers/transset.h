#pragma once

#include "orvane/containers/baseset.h"

#include <limits>
#include <type_traits>

namespace orvane {

// A transition of a generator: source state X1, event Ev, target state X2.
struct Transition {
    Transition() = default;
    Transition(Idx x1, Idx ev, Idx x2) : X1(x1), Ev(ev), X2(x2) {}

    bool operator==(const Transition& other) const { return X1 == other.X1 && Ev == other.Ev && X2 == other.X2; }
    bool operator!=(const Transition& other) const { return !(*this == other); }
    // Natural order: X1, then Ev, then X2.
    bool operator<(const Transition& other) const
    {
        if (X1 != other.X1)
            return X1 < other.X1;
        if (Ev != other.Ev)
            return Ev < other.Ev;
        return X2 < other.X2;
    }
    // "X1--(Ev)->X2" in decimal.
    std::string Str() const;

    Idx X1 = 0;
    Idx Ev = 0;
    Idx X2 = 0;
};

// Orders of a transition relation, named by the precedence of the three components.
namespace TransSort {
struct X1EvX2 {
    bool operator()(const Transition& a, const Transition& b) const { return a < b; }
};
struct X1X2Ev {
    bool operator()(const Transition& a, const Transition& b) const
    {
        if (a.X1 != b.X1)
            return a.X1 < b.X1;
        if (a.X2 != b.X2)
            return a.X2 < b.X2;
        return a.Ev < b.Ev;
    }
};
struct EvX1X2 {
    bool operator()(const Transition& a, const Transition& b) const
    {
        if (a.Ev != b.Ev)
            return a.Ev < b.Ev;
        if (a.X1 != b.X1)
            return a.X1 < b.X1;
        return a.X2 < b.X2;
    }
};
struct EvX2X1 {
    bool operator()(const Transition& a, const Transition& b) const
    {
        if (a.Ev != b.Ev)
            return a.Ev < b.Ev;
        if (a.X2 != b.X2)
            return a.X2 < b.X2;
        return a.X1 < b.X1;
    }
};
struct X2EvX1 {
    bool operator()(const Transition& a, const Transition& b) const
    {
        if (a.X2 != b.X2)
            return a.X2 < b.X2;
        if (a.Ev != b.Ev)
            return a.Ev < b.Ev;
        return a.X1 < b.X1;
    }
};
struct X2X1Ev {
    bool operator()(const Transition& a, const Transition& b) const
    {
        if (a.X2 != b.X2)
            return a.X2 < b.X2;
        if (a.X1 != b.X1)
            return a.X1 < b.X1;
        return a.Ev < b.Ev;
    }
};
} // namespace TransSort

// A transition relation: a set of transitions in the order Cmp. Its token section holds
// one row of three integers X1 Ev X2 per transition, in ascending order.
//
// Range queries by the leading components of the order: Begin(x1)/End(x1) and
// Begin(x1, ev)/End(x1, ev) for X1EvX2 and X1X2Ev, Begin(ev)... for EvX1X2 and EvX2X1,
// Begin(x2)... for X2EvX1 and X2X1Ev: each takes one search.
template <class Cmp = TransSort::X1EvX2>
class TTransSet : public virtual TBaseSet<Transition, Cmp> {
public:
    using Base = TBaseSet<Transition, Cmp>;
    using Iterator = typename Base::Iterator;
    using Base::Begin;
    using Base::End;
    using Base::Exists;

    TTransSet() = default;
    TTransSet(const TTransSet& src) : Base(src) {}
    // A relation in this order holding the transitions of src (any order).
    template <class OtherCmp>
    explicit TTransSet(const TTransSet<OtherCmp>& src)
    {
        for (const Transition& t : src.Elements())
            Base::Insert(t);
    }

    TTransSet* New() const override { return new TTransSet; }
    TTransSet* Copy() const override { return new TTransSet(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TTransSet*>(other); }
    TTransSet& Assign(const Type& src) override
    {
        return AssignAs<TTransSet>(*this, src, [this](const Type& other) { Base::Assign(other); });
    }
    bool Equal(const Type& other) const override { return EqualAs(*this, other); }
    virtual TTransSet& operator=(const TTransSet& src)
    {
        return ReplaceBy(*this, src, [this](const TTransSet& other) { DoAssign(other); });
    }
    using Base::operator=;
    virtual bool operator==(const TTransSet& other) const { return this->DoEqual(other); }
    virtual bool operator!=(const TTransSet& other) const { return !this->DoEqual(other); }
    using Base::operator==;
    using Base::operator!=;

    std::string Str(const Transition& t) const override { return t.Str(); }

    bool Insert(Idx x1, Idx ev, Idx x2) { return this->Insert(Transition(x1, ev, x2)); }
    using Base::Insert;
    bool Exists(Idx x1, Idx ev, Idx x2) const { return Base::Exists(Transition(x1, ev, x2)); }
    // Range of the transitions whose first component in the order is a.
    Iterator Begin(Idx a) const { return this->LowerBound(Bound(a, 0, 0)); }
    Iterator End(Idx a) const { return a == kMax ? Base::End() : Begin(a + 1, 0); }
    // Range of the transitions whose first two components are a and b.
    Iterator Begin(Idx a, Idx b) const { return this->LowerBound(Bound(a, b, 0)); }
    Iterator End(Idx a, Idx b) const { return this->UpperBound(Bound(a, b, kMax)); }
    // True when some transition starts with a (in the order's first component).
    bool ExistsFirst(Idx a) const
    {
        auto pos = this->Elements().lower_bound(Bound(a, 0, 0));
        return pos != this->Elements().end() && First(*pos) == a;
    }

protected:
    virtual void DoAssign(const TTransSet& src) { Base::DoAssign(src); }
    using Base::DoAssign;

    // A set without a name writes the base set's label rather than an empty one, which could
    // not be read back.
    void DoWrite(TokenWriter& tw, const std::string& label, const Type*) const override
    {
        std::string section = this->SectionLabel(label, "BaseSet");
        tw.WriteBegin(section);
        int columns = tw.Columns();
        tw.Columns(3);
        for (const Transition& t : this->Elements()) {
            tw.WriteInteger(t.X1);
            tw.WriteInteger(t.Ev);
            tw.WriteInteger(t.X2);
        }
        tw.WriteEnd(section);
        tw.Columns(columns);
    }

    // Reads every row of the section before it changes the set.
    void DoRead(TokenReader& tr, const std::string& label, const Type*) override
    {
        std::string section = this->SectionLabel(label, "BaseSet");
        tr.ReadBegin(section);
        std::vector<Transition> rows;
        while (!tr.Eos(section)) {
            Idx x1 = ReadIndex(tr);
            Idx ev = ReadIndex(tr);
            Idx x2 = ReadIndex(tr);
            rows.emplace_back(x1, ev, x2);
        }
        tr.ReadEnd(section);
        this->Clear();
        this->Name(section);
        for (const Transition& t : rows)
            this->Inject(t);
    }

private:
    static constexpr Idx kMax = std::numeric_limits<Idx>::max();

    static Idx ReadIndex(TokenReader& tr)
    {
        Token token;
        tr.Peek(token);
        if (!token.IsInteger() || token.IntegerValue() < 0 || token.IntegerValue() > kMax)
            throw Exception("TTransSet::DoRead", "transition X1 Ev X2 expected " + tr.FileLine(), 50);
        return Idx(tr.ReadInteger());
    }

    // The smallest transition whose leading components in the order are (a, b), c last.
    static Transition Bound(Idx a, Idx b, Idx c);
    static Idx First(const Transition& t);
};

template <class Cmp>
Transition TTransSet<Cmp>::Bound(Idx a, Idx b, Idx c)
{
    if constexpr (std::is_same_v<Cmp, TransSort::X1EvX2>)
        return Transition(a, b, c);
    else if constexpr (std::is_same_v<Cmp, TransSort::X1X2Ev>)
        return Transition(a, c, b);
    else if constexpr (std::is_same_v<Cmp, TransSort::EvX1X2>)
        return Transition(b, a, c);
    else if constexpr (std::is_same_v<Cmp, TransSort::EvX2X1>)
        return Transition(c, a, b);
    else if constexpr (std::is_same_v<Cmp, TransSort::X2EvX1>)
        return Transition(c, b, a);
    else
        return Transition(b, c, a);
}

template <class Cmp>
Idx TTransSet<Cmp>::First(const Transition& t)
{
    if constexpr (std::is_same_v<Cmp, TransSort::X1EvX2> || std::is_same_v<Cmp, TransSort::X1X2Ev>)
        return t.X1;
    else if constexpr (std::is_same_v<Cmp, TransSort::EvX1X2> || std::is_same_v<Cmp, TransSort::EvX2X1>)
        return t.Ev;
    else
        return t.X2;
}

using TransSet = TTransSet<TransSort::X1EvX2>;
using TransSetX1X2Ev = TTransSet<TransSort::X1X2Ev>;
using TransSetEvX1X2 = TTransSet<TransSort::EvX1X2>;
using TransSetX2EvX1 = TTransSet<TransSort::X2EvX1>;

} // namespace orvane
