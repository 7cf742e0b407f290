#pragma once

#include "orvane/sets/attrindexset.h"
#include "orvane/sets/attrnameset.h"
#include "orvane/sets/attrtransset.h"
#include "orvane/gen/vgenerator.h"
#include "orvane/sets/attributeflags.h"
#include "orvane/sets/attributetimed.h"

#include <sstream>
#include <typeinfo>

namespace orvane {

// A generator whose core members carry typed attributes: GlobalAttr for the generator,
// StateAttr per state, EventAttr per event, TransAttr per transition. It builds its core
// from its own prototypes and keeps typed views of it.
template <class GlobalAttr, class StateAttr, class EventAttr, class TransAttr>
class TaGenerator : public vGenerator {
public:
    using TaAlphabet = TaNameSet<EventAttr>;
    using TaStateSet = TaIndexSet<StateAttr>;
    using TaTransRel = TaTransSet<TransAttr>;

    TaGenerator() : vGenerator() { Configure(); }
    TaGenerator(const TaGenerator& other) : vGenerator()
    {
        Configure();
        TaGenerator::Assign(other);
    }
    explicit TaGenerator(const vGenerator& other) : vGenerator()
    {
        Configure();
        vGenerator::Assign(other);
    }
    ~TaGenerator() override = default;

    Type* New() const override
    {
        auto* generator = new TaGenerator;
        generator->EventSymbolTablep(EventSymbolTablep());
        generator->CopyOptions(*this);
        return generator;
    }
    Type* Copy() const override { return new TaGenerator(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TaGenerator*>(other); }
    virtual TaGenerator NewAGen() const
    {
        TaGenerator generator;
        generator.EventSymbolTablep(EventSymbolTablep());
        generator.CopyOptions(*this);
        return generator;
    }

    void Clear() override { vGenerator::Clear(); }
    using vGenerator::Assign;
    vGenerator& Assign(const vGenerator& other) override { return vGenerator::Assign(other); }
    // A copy that shares other's sets, attributes included.
    virtual TaGenerator& Assign(const TaGenerator& other);
    void Move(vGenerator& other) override { vGenerator::Move(other); }
    virtual void Move(TaGenerator& other) { vGenerator::Move(other); }
    vGenerator& operator=(const vGenerator& other) override { return Assign(other); }
    virtual TaGenerator& operator=(const TaGenerator& other) { return Assign(other); }

    // Core validity, and the four attribute classes are exactly this generator's.
    bool Valid() const override
    {
        if (!vGenerator::Valid())
            return false;
        return typeid(mpTypedAlphabet->Attribute()) == typeid(EventAttr)
               && typeid(mpTypedStates->Attribute()) == typeid(StateAttr)
               && typeid(mpTypedTransRel->Attribute()) == typeid(TransAttr)
               && typeid(*mpTypedGlobalAttribute) == typeid(GlobalAttr);
    }

    void EventAttribute(Idx ev, const Type& attr) override
    {
        auto* typed = dynamic_cast<const EventAttr*>(&attr);
        if (!typed)
            ThrowCast("TaGenerator::EventAttribute", "event", attr);
        mpTypedAlphabet->Attribute(ev, *typed);
    }
    const EventAttr& EventAttribute(Idx ev) const override { return mpTypedAlphabet->Attribute(ev); }
    const EventAttr& EventAttribute(const std::string& name) const override
    {
        return EventAttribute(EventIndex(name));
    }
    EventAttr* EventAttributep(Idx ev) override { return mpTypedAlphabet->Attributep(ev); }
    EventAttr* EventAttributep(const std::string& name) override { return EventAttributep(EventIndex(name)); }
    void StateAttribute(Idx x, const Type& attr) override
    {
        if (!dynamic_cast<const StateAttr*>(&attr))
            ThrowCast("TaGenerator::StateAttribute", "state", attr);
        mpStates->Attribute(x, attr);
    }
    const StateAttr& StateAttribute(Idx x) const override { return mpTypedStates->Attribute(x); }
    StateAttr* StateAttributep(Idx x) override { return mpTypedStates->Attributep(x); }
    void TransAttribute(const Transition& t, const Type& attr) override
    {
        if (!dynamic_cast<const TransAttr*>(&attr))
            ThrowCast("TaGenerator::TransAttribute", "transition", attr);
        mpTransRel->Attribute(t, attr);
    }
    const TransAttr& TransAttribute(const Transition& t) const override { return mpTypedTransRel->Attribute(t); }
    TransAttr* TransAttributep(const Transition& t) override { return mpTypedTransRel->Attributep(t); }
    const GlobalAttr& GlobalAttribute() const override { return *mpTypedGlobalAttribute; }
    GlobalAttr* GlobalAttributep() override { return mpTypedGlobalAttribute; }

    const TaAlphabet& Alphabet() const { return *mpTypedAlphabet; }
    const TaStateSet& States() const { return *mpTypedStates; }
    const TaTransRel& TransRel() const { return *mpTypedTransRel; }

    static const GlobalAttr* GlobalTaGen();
    static const TaStateSet* StatesTaGen()
    {
        static const TaStateSet* pstatic = new TaStateSet;
        return pstatic;
    }
    static const TaAlphabet* AlphabetTaGen()
    {
        static const TaAlphabet* pstatic = new TaAlphabet;
        return pstatic;
    }
    static const TaTransRel* TransRelTaGen()
    {
        static const TaTransRel* pstatic = new TaTransRel;
        return pstatic;
    }

protected:
    void NewCore() override { vGenerator::NewCore(); }
    // Casts every core member before it sets any view: a refused member leaves the views
    // as they were.
    void UpdateCore() override
    {
        vGenerator::UpdateCore();
        auto* alphabet = dynamic_cast<TaAlphabet*>(mpAlphabet);
        auto* states = dynamic_cast<TaStateSet*>(mpStates);
        auto* transRel = dynamic_cast<TaTransRel*>(mpTransRel);
        auto* global = dynamic_cast<GlobalAttr*>(mpGlobalAttribute);
        if ((mpAlphabet && !alphabet) || (mpStates && !states) || (mpTransRel && !transRel)
            || (mpGlobalAttribute && !global)) {
            std::ostringstream message;
            message << "cannot cast attributes for " << Mention();
            throw Exception("Generator::UpdateCore", message.str(), IdWrongType, false);
        }
        mpTypedAlphabet = alphabet;
        mpTypedStates = states;
        mpTypedTransRel = transRel;
        mpTypedGlobalAttribute = global;
    }

    TaAlphabet* mpTypedAlphabet = nullptr;
    TaStateSet* mpTypedStates = nullptr;
    TaTransRel* mpTypedTransRel = nullptr;
    GlobalAttr* mpTypedGlobalAttribute = nullptr;

private:
    void Configure()
    {
        ConfigureAttributeTypes(GlobalTaGen(), StatesTaGen(), AlphabetTaGen(), TransRelTaGen());
        NewCore();
    }
    [[noreturn]] void ThrowCast(const std::string& whoami, const std::string& what, const Type& attr) const
    {
        std::ostringstream message;
        message << "cannot cast " << what << " attribute " << attr.ToString() << " for " << Mention();
        throw Exception(whoami, message.str(), IdWrongType, false);
    }
};

// The timed global prototype names its clocks in its own clock set's table, as a default
// AttributeTimedGlobal does.
template <class GlobalAttr, class StateAttr, class EventAttr, class TransAttr>
const GlobalAttr* TaGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr>::GlobalTaGen()
{
    static const GlobalAttr* pstatic = new GlobalAttr;
    return pstatic;
}

template <class GlobalAttr, class StateAttr, class EventAttr, class TransAttr>
TaGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr>&
TaGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr>::Assign(const TaGenerator& other)
{
    if (&other == this)
        return *this;
    Clear();
    EventSymbolTablep(other.EventSymbolTablep());
    StateSymbolTable(other.StateSymbolTable());
    Name(other.Name());
    mpTypedGlobalAttribute->Assign(*other.mpTypedGlobalAttribute);
    *mpTypedStates = *other.mpTypedStates;
    *mpTypedAlphabet = *other.mpTypedAlphabet;
    *mpTypedTransRel = *other.mpTypedTransRel;
    mInitStates = other.mInitStates;
    mMarkedStates = other.mMarkedStates;
    CopyOptions(other);
    mMinStateIndexMap = other.mMinStateIndexMap;
    return *this;
}

// A generator with typed attributes and its own class name, for systems and the timed
// generator.
template <class GlobalAttr, class StateAttr, class EventAttr, class TransAttr>
class TcGenerator : public TaGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr> {
public:
    using TaGen = TaGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr>;

    TcGenerator() = default;
    TcGenerator(const TcGenerator& other) : TaGen(other) {}
    explicit TcGenerator(const vGenerator& other) : TaGen(other) {}
    ~TcGenerator() override = default;

    Type* New() const override
    {
        auto* generator = new TcGenerator;
        generator->EventSymbolTablep(this->EventSymbolTablep());
        generator->CopyOptions(*this);
        return generator;
    }
    Type* Copy() const override { return new TcGenerator(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TcGenerator*>(other); }
    vGenerator& operator=(const vGenerator& other) override { return this->Assign(other); }
    virtual TcGenerator& operator=(const TcGenerator& other)
    {
        this->Assign(static_cast<const TaGen&>(other));
        return *this;
    }
};

// The timed generator: one global clock set ("Clocks"), an invariant per state, a guard
// and a reset set per transition, all naming their clocks in one clock symbol table, the
// generator's: the static table of ClockSet unless another one is given.
//
// The rule for a generator with a table of its own: a constraint or reset set that names
// clocks must name them in the generator's table (compared by identity, as Valid() checks);
// one that names no clock, such as the default invariant, guard and resets of every element
// without a stored attribute, belongs to any table. The setters Invariant, Guard and Resets
// name the clocks in the generator's table, and giving the generator another table, or
// reading it from a file, moves every constraint over to its table by clock name. Such a
// generator is thus Valid() whenever its constraints use its declared clocks.
template <class GlobalAttr, class StateAttr, class EventAttr, class TransAttr>
class TtGenerator : public TcGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr> {
public:
    using TcGen = TcGenerator<GlobalAttr, StateAttr, EventAttr, TransAttr>;
    using TaGen = typename TcGen::TaGen;

    TtGenerator() { NameClocks(); }
    TtGenerator(const TtGenerator& other) : TcGen(other) {}
    explicit TtGenerator(const vGenerator& other) : TcGen(other) { NameClocks(); }
    ~TtGenerator() override = default;

    Type* New() const override
    {
        auto* generator = new TtGenerator;
        generator->EventSymbolTablep(this->EventSymbolTablep());
        generator->CopyOptions(*this);
        SymbolTable* clocks = ClockSymbolTablep();
        generator->vGenerator::Clear();
        generator->ClockSymbolTablep(clocks);
        return generator;
    }
    Type* Copy() const override { return new TtGenerator(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const TtGenerator*>(other); }
    vGenerator& operator=(const vGenerator& other) override { return this->Assign(other); }
    virtual TtGenerator& operator=(const TtGenerator& other)
    {
        this->Assign(static_cast<const TaGen&>(other));
        return *this;
    }

    SymbolTable* ClockSymbolTablep() const { return this->mpTypedGlobalAttribute->mpClockSymbolTable; }
    // Uses another clock symbol table from now on; the clock set and every constraint are
    // moved over by clock name.
    void ClockSymbolTablep(SymbolTable* table)
    {
        this->mpTypedGlobalAttribute->mpClockSymbolTable = table;
        this->mpTypedGlobalAttribute->mClocks.SymbolTablep(table);
        MoveConstraintsTo(table);
    }
    const ClockSet& Clocks() const { return this->mpTypedGlobalAttribute->mClocks; }
    Idx InsClock(const std::string& name) { return this->mpTypedGlobalAttribute->mClocks.Insert(name); }

    const TimeConstraint& Invariant(Idx x) const
    {
        CheckState(x);
        return this->StateAttribute(x).mInvariant;
    }
    const TimeConstraint& Guard(const Transition& t) const
    {
        CheckTransition(t, "TimedGenerator::Guard(trans)");
        return this->TransAttribute(t).mGuard;
    }
    const ClockSet& Resets(const Transition& t) const
    {
        CheckTransition(t, "TimedGenerator::Resets(trans)");
        return this->TransAttribute(t).mResets;
    }
    // Set the invariant of a state, the guard and the resets of a transition; the
    // constraints keep their names and the clocks are entered by name.
    void Invariant(Idx x, const TimeConstraint& invariant)
    {
        StateAttr attr;
        CheckState(x);
        attr.Assign(this->StateAttribute(x));
        attr.mInvariant.Clear();
        attr.mInvariant.ClockSymbolTablep(ClockSymbolTablep());
        attr.mInvariant.Insert(invariant);
        this->StateAttribute(x, attr);
    }
    void Guard(const Transition& t, const TimeConstraint& guard)
    {
        CheckTransition(t, "TimedGenerator::Guard(trans)");
        TransAttr attr;
        attr.Assign(this->TransAttribute(t));
        attr.mGuard.Clear();
        attr.mGuard.ClockSymbolTablep(ClockSymbolTablep());
        attr.mGuard.Insert(guard);
        this->TransAttribute(t, attr);
    }
    void Resets(const Transition& t, const ClockSet& resets)
    {
        CheckTransition(t, "TimedGenerator::Resets(trans)");
        TransAttr attr;
        attr.Assign(this->TransAttribute(t));
        attr.mResets.Clear();
        attr.mResets.SymbolTablep(ClockSymbolTablep());
        for (auto it = resets.Begin(); it != resets.End(); ++it)
            attr.mResets.Insert(resets.SymbolicName(*it));
        this->TransAttribute(t, attr);
    }

    // Every clock that a guard, a reset set or an invariant uses, over the generator's
    // clock symbol table. A clock named in another table counts by its name; one whose name
    // the generator's table does not know is left out (such a generator is not Valid()):
    // a query enters no name into any table.
    ClockSet ActiveClocks() const
    {
        SymbolTable* table = ClockSymbolTablep();
        ClockSet clocks(table);
        auto add = [&clocks, table](const ClockSet& some) {
            for (Idx clock : some.Elements()) {
                Idx own = some.SymbolTablep() == table ? clock : table->Index(some.SymbolicName(clock));
                if (own)
                    clocks.Insert(own);
            }
        };
        for (auto it = this->TransRelBegin(); it != this->TransRelEnd(); ++it) {
            add(Guard(*it).ActiveClocks());
            add(Resets(*it));
        }
        for (auto it = this->StatesBegin(); it != this->StatesEnd(); ++it)
            add(Invariant(*it).ActiveClocks());
        clocks.Name("AcitiveClocks");
        return clocks;
    }

    // The first check that fails gives false. A constraint that names no clock passes the
    // table checks (see the class comment).
    bool Valid() const override
    {
        if (!TaGen::Valid())
            return false;
        for (auto it = this->StatesBegin(); it != this->StatesEnd(); ++it) {
            if (Invariant(*it).Name() != "Invariant")
                return false;
        }
        for (auto it = this->TransRelBegin(); it != this->TransRelEnd(); ++it) {
            if (Guard(*it).Name() != "Guard" || Resets(*it).Name() != "Resets")
                return false;
        }
        const GlobalAttr& global = this->GlobalAttribute();
        SymbolTable* table = global.mpClockSymbolTable;
        if (global.mClocks.Name() != "Clocks" || global.mClocks.SymbolTablep() != table)
            return false;
        for (auto it = this->StatesBegin(); it != this->StatesEnd(); ++it) {
            if (!InTable(Invariant(*it), table))
                return false;
        }
        for (auto it = this->TransRelBegin(); it != this->TransRelEnd(); ++it) {
            if (!InTable(Guard(*it), table) || !InTable(Resets(*it), table))
                return false;
        }
        return ActiveClocks() <= global.mClocks;
    }

    // Sets the blocking flag on exactly the blocking states.
    bool UpdateAttributes() override
    {
        StateSet blocking = this->BlockingStates();
        for (auto it = this->StatesBegin(); it != this->StatesEnd(); ++it) {
            StateAttr attr;
            attr.Assign(this->StateAttribute(*it));
            if (blocking.Exists(*it))
                attr.Set(StateAttr::BlockingFlag);
            else
                attr.Flags(attr.Flags() & 0xdfffffff);
            this->mpStates->Attribute(*it, attr);
        }
        return true;
    }

protected:
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override
    {
        TcGen::DoRead(tr, label, context);
        MoveConstraintsTo(ClockSymbolTablep());
    }

private:
    void NameClocks()
    {
        this->mpTypedGlobalAttribute->mClocks.Name("Clocks");
        ClockSymbolTablep(ClockSet::StaticSymbolTablep());
    }
    static bool InTable(const TimeConstraint& constraint, SymbolTable* table)
    {
        return constraint.Empty() || constraint.ClockSymbolTablep() == table;
    }
    static bool InTable(const ClockSet& clocks, SymbolTable* table)
    {
        return clocks.Empty() || clocks.SymbolTablep() == table;
    }
    // Names the clocks of every stored invariant, guard and reset set in table.
    void MoveConstraintsTo(SymbolTable* table)
    {
        for (auto it = this->StatesBegin(); it != this->StatesEnd(); ++it) {
            if (InTable(Invariant(*it), table))
                continue;
            StateAttr attr;
            attr.Assign(this->StateAttribute(*it));
            attr.mInvariant.ClockSymbolTablep(table);
            this->mpStates->Attribute(*it, attr);
        }
        for (auto it = this->TransRelBegin(); it != this->TransRelEnd(); ++it) {
            if (InTable(Guard(*it), table) && InTable(Resets(*it), table))
                continue;
            TransAttr attr;
            attr.Assign(this->TransAttribute(*it));
            attr.mGuard.ClockSymbolTablep(table);
            attr.mResets.SymbolTablep(table);
            this->mpTransRel->Attribute(*it, attr);
        }
    }
    void CheckTransition(const Transition& t, const std::string& whoami) const
    {
        if (this->ExistsTransition(t))
            return;
        std::ostringstream message;
        message << "transition " << this->TStr(t) << " not found \n";
        throw Exception(whoami, message.str(), IdUnknownLookup, false);
    }
    void CheckState(Idx x) const
    {
        if (this->ExistsState(x))
            return;
        std::ostringstream message;
        message << "state index " << x << " not found in StateSet\n";
        throw Exception("TimedGenerator::Invariant", message.str(), IdUnknownLookup, false);
    }
};

using TimedGenerator = TtGenerator<AttributeTimedGlobal, AttributeTimedState, AttributeCFlags, AttributeTimedTrans>;

} // namespace orvane
