#pragma once

#include "orvane/base/attribute.h"
#include "orvane/base/type.h"
#include "orvane/sets/indexset.h"
#include "orvane/sets/nameset.h"
#include "orvane/sets/symboltable.h"
#include "orvane/containers/transset.h"

#include <map>
#include <memory>

namespace orvane {

using StateSet = IndexSet;

// A finite automaton over named events: the alphabet, the states, the transition
// relation, the initial and marked states, optional state names and a global attribute.
//
// The four attribute-carrying members (alphabet, states, transition relation, global
// attribute) form the core. Their classes come from prototypes given to
// ConfigureAttributeTypes; NewCore builds the core from them, and UpdateCore is the hook
// through which a derived generator refreshes its typed views of the core. A plain
// generator carries void attributes. Copies share their sets' data until one changes,
// so copying a generator costs no element copy.
//
// States are indices (0 is no state); a state may have a name in the generator's own
// state symbol table. Events are indices of the event symbol table (by default the
// global one) and always have names.
//
// The transition relation is ordered by (X1, Ev, X2), so the transitions leaving a state,
// or leaving it with one event, form a contiguous range: TransRelBegin(x1) to
// TransRelEnd(x1) and TransRelBegin(x1, ev) to TransRelEnd(x1, ev).
//
// Token format (label: the registered type name, else "Generator"; the generator's name
// as the attribute "name"; reading without a label takes any section label):
//   <Generator name="g"> <Alphabet> a b </Alphabet> <States> idle busy 7 </States>
//   <TransRel> idle a busy ... </TransRel> <InitStates> idle </InitStates>
//   <MarkedStates> idle </MarkedStates> [global attribute, e.g. <Clocks> c1 </Clocks>]
//   </Generator>
// States and events are written by name where they have one, by index otherwise; a named
// state whose index does not follow the previous one carries <Index> k </Index>, so that
// reading gives every state its index back. Each element's non-default attribute follows
// it; a generator whose attributes are void passes over the attributes it reads.
class vGenerator : public Type {
public:
    using Iterator = TransSet::Iterator;
    using EventIterator = NameSet::Iterator;
    using StateIterator = IndexSet::Iterator;

    vGenerator();
    vGenerator(const vGenerator& other);
    ~vGenerator() override;

    Type* New() const override;
    Type* Copy() const override;
    // A copy whose sets are detached from this generator's.
    Type* PrivateCopy() const override;
    const Type* Cast(const Type* other) const override;
    void Clear() override;
    Type& Assign(const Type& src) override;
    // Takes other's elements; attributes travel where both generators carry the same kind.
    virtual vGenerator& Assign(const vGenerator& other);
    virtual vGenerator& operator=(const vGenerator& other);
    // Takes other's content and leaves other empty. With the same core classes the core
    // members are swapped, else this is an assignment followed by clearing other.
    virtual void Move(vGenerator& other);
    // Internal consistency: every transition, initial and marked state refers to states
    // and events of the generator, and the state names name existing states.
    virtual bool Valid() const;

    void Name(const std::string& name) override { mMyName = name; }
    const std::string& Name() const override { return mMyName; }
    // The generator as error texts name it: "generator Plant", or "an unnamed generator"
    // for one without a name (as one made in Lua).
    std::string Mention() const;

    // Symbol tables.
    SymbolTable* EventSymbolTablep() const { return mpEventSymbolTable; }
    virtual void EventSymbolTablep(SymbolTable* table);
    const SymbolTable& StateSymbolTable() const { return *mpStateSymbolTable; }
    void StateSymbolTable(const SymbolTable& table);

    // Events.
    const NameSet& Alphabet() const { return *mpAlphabet; }
    Idx AlphabetSize() const { return Idx(mpAlphabet->Size()); }
    Idx InsEvent(const std::string& name);
    bool InsEvent(Idx ev);
    void InsEvents(const NameSet& events);
    // Removes the event and its transitions.
    bool DelEvent(Idx ev);
    bool DelEvent(const std::string& name);
    // Sets the alphabet to events (over the generator's event symbol table, else 67);
    // transitions with other events are removed.
    void InjectAlphabet(const NameSet& events);
    bool ExistsEvent(Idx ev) const { return mpAlphabet->Exists(ev); }
    bool ExistsEvent(const std::string& name) const;
    // The index of a name in the event symbol table (0 when it has none).
    Idx EventIndex(const std::string& name) const;
    std::string EventName(Idx ev) const;
    EventIterator AlphabetBegin() const { return mpAlphabet->Begin(); }
    EventIterator AlphabetEnd() const { return mpAlphabet->End(); }

    // States.
    const StateSet& States() const { return *mpStates; }
    Idx Size() const { return Idx(mpStates->Size()); }
    bool Empty() const { return mpStates->Empty(); }
    Idx InsState();
    bool InsState(Idx x);
    Idx InsState(const std::string& name);
    // Removes the state, its transitions, its name and its initial or marked flag.
    bool DelState(Idx x);
    void DelStates(const StateSet& states);
    // Keeps only the given states.
    void RestrictStates(const StateSet& states);
    bool ExistsState(Idx x) const { return mpStates->Exists(x); }
    bool ExistsState(const std::string& name) const { return StateIndex(name) != 0; }
    Idx StateIndex(const std::string& name) const;
    std::string StateName(Idx x) const;
    // Names a state; an empty name removes its name; a name in use by another state throws.
    void StateName(Idx x, const std::string& name);
    void ClearStateNames();
    bool StateNamesEnabled() const { return mStateNamesEnabled; }
    // Off: states are written by index and new states get no names.
    void StateNamesEnabled(bool on) { mStateNamesEnabled = on; }
    bool ReindexOnWrite() const { return mReindexOnWrite; }
    // On: states are written as 1..n in index order, which closes the gaps.
    void ReindexOnWrite(bool on) { mReindexOnWrite = on; }
    // "name" or the index in decimal.
    std::string SStr(Idx x) const;
    std::string EStr(Idx ev) const { return EventName(ev); }
    StateIterator StatesBegin() const { return mpStates->Begin(); }
    StateIterator StatesEnd() const { return mpStates->End(); }
    Idx MaxStateIndex() const;

    // Initial and marked states.
    const StateSet& InitStates() const { return mInitStates; }
    const StateSet& MarkedStates() const { return mMarkedStates; }
    Idx InsInitState();
    Idx InsInitState(const std::string& name);
    void SetInitState(Idx x);
    void SetInitState(const std::string& name);
    void ClrInitState(Idx x);
    void ClearInitStates();
    bool ExistsInitState(Idx x) const { return mInitStates.Exists(x); }
    // The only initial state, or 0 when there is none or more than one.
    Idx InitState() const;
    Idx InsMarkedState();
    Idx InsMarkedState(const std::string& name);
    void SetMarkedState(Idx x);
    void SetMarkedState(const std::string& name);
    void ClrMarkedState(Idx x);
    void ClearMarkedStates();
    bool ExistsMarkedState(Idx x) const { return mMarkedStates.Exists(x); }

    // Transitions.
    const TransSet& TransRel() const { return *mpTransRel; }
    Idx TransRelSize() const { return Idx(mpTransRel->Size()); }
    bool SetTransition(Idx x1, Idx ev, Idx x2);
    bool SetTransition(const Transition& t) { return SetTransition(t.X1, t.Ev, t.X2); }
    bool SetTransition(const std::string& x1, const std::string& ev, const std::string& x2);
    bool ClrTransition(Idx x1, Idx ev, Idx x2) { return ClrTransition(Transition(x1, ev, x2)); }
    bool ClrTransition(const Transition& t);
    void ClearTransRel();
    bool ExistsTransition(const Transition& t) const { return mpTransRel->Exists(t); }
    bool ExistsTransition(Idx x1, Idx ev, Idx x2) const { return ExistsTransition(Transition(x1, ev, x2)); }
    // Some transition leaves x1 with ev.
    bool ExistsTransition(Idx x1, Idx ev) const { return TransRelBegin(x1, ev) != TransRelEnd(x1, ev); }
    Iterator TransRelBegin() const { return mpTransRel->Begin(); }
    Iterator TransRelEnd() const { return mpTransRel->End(); }
    Iterator TransRelBegin(Idx x1) const;
    Iterator TransRelEnd(Idx x1) const;
    Iterator TransRelBegin(Idx x1, Idx ev) const;
    Iterator TransRelEnd(Idx x1, Idx ev) const;
    // The events that leave x, and the states that ev leads to from x.
    NameSet ActiveEventSet(Idx x) const;
    StateSet SuccessorStates(Idx x) const;
    StateSet SuccessorStates(Idx x, Idx ev) const;
    // "x1--(ev)->x2" with names where there are any.
    std::string TStr(const Transition& t) const;

    // Appends without checks, in constant time when each element comes after all present
    // ones: the linear build of an algorithm's result, which is consistent by construction.
    void InjectState(Idx x) { mpStates->Inject(x); }
    void InjectTransition(const Transition& t) { mpTransRel->Inject(t); }
    void InjectMarkedState(Idx x) { mMarkedStates.Inject(x); }
    // Names state x, which has no name yet, unless name is no symbol or another state has it.
    void InjectStateName(Idx x, std::string_view name) { mpStateSymbolTable->InsEntryIfFree(x, name); }
    // The same with the name's NameHash; room for n names, and the fetch of a name's place
    // some names ahead, for a build that names many states.
    void InjectStateName(Idx x, std::string_view name, std::uint64_t nameHash)
    {
        mpStateSymbolTable->InsEntryIfFree(x, name, nameHash);
    }
    void ReserveStateNames(std::size_t n) { mpStateSymbolTable->Reserve(n); }
    void PrefetchStateName(std::uint64_t nameHash) const { mpStateSymbolTable->Prefetch(nameHash); }
    // The same for an ascending run of elements at once.
    template <class It>
    void InjectStates(It first, It last)
    {
        mpStates->InjectRun(first, last);
    }
    template <class It>
    void InjectMarkedStates(It first, It last)
    {
        mMarkedStates.InjectRun(first, last);
    }
    template <class It>
    void InjectTransitions(It first, It last)
    {
        mpTransRel->InjectRun(first, last);
    }

    // Reachability.
    StateSet AccessibleSet() const;
    StateSet CoaccessibleSet() const;
    // The accessible states from which no marked state can be reached.
    StateSet BlockingStates() const;
    bool IsDeterministic() const;

    // Attributes as the core members answer them (void on a plain generator).
    virtual void EventAttribute(Idx ev, const Type& attr);
    virtual const AttributeVoid& EventAttribute(Idx ev) const;
    virtual const AttributeVoid& EventAttribute(const std::string& name) const;
    virtual AttributeVoid* EventAttributep(Idx ev);
    virtual AttributeVoid* EventAttributep(const std::string& name);
    virtual void StateAttribute(Idx x, const Type& attr);
    virtual const AttributeVoid& StateAttribute(Idx x) const;
    virtual AttributeVoid* StateAttributep(Idx x);
    virtual void TransAttribute(const Transition& t, const Type& attr);
    virtual const AttributeVoid& TransAttribute(const Transition& t) const;
    virtual AttributeVoid* TransAttributep(const Transition& t);
    virtual const AttributeVoid& GlobalAttribute() const { return *mpGlobalAttribute; }
    virtual AttributeVoid* GlobalAttributep() { return mpGlobalAttribute; }
    // Brings derived attributes up to date (the timed generator's blocking flags);
    // false: nothing to do.
    virtual bool UpdateAttributes() { return false; }

protected:
    // The prototypes the core is built from; not owned, they outlive every generator.
    void ConfigureAttributeTypes(const AttributeVoid* global, const StateSet* states, const NameSet* alphabet,
                                 const TransSet* transRel);
    // Replaces the core by new, empty members made from the prototypes, then calls
    // UpdateCore. When UpdateCore throws, the previous core and its views are restored.
    virtual void NewCore();
    virtual void UpdateCore();

    // The state-name and reindexing options of other.
    void CopyOptions(const vGenerator& other)
    {
        mStateNamesEnabled = other.mStateNamesEnabled;
        mReindexOnWrite = other.mReindexOnWrite;
    }

    bool DoEqual(const Type& other) const override;
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
    void DoSWrite(TokenWriter& tw) const override;
    void DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

    // The core members; owned.
    std::string mMyName;
    SymbolTable* mpEventSymbolTable;
    std::unique_ptr<SymbolTable> mpStateSymbolTable;
    NameSet* mpAlphabet = nullptr;
    StateSet* mpStates = nullptr;
    TransSet* mpTransRel = nullptr;
    AttributeVoid* mpGlobalAttribute = nullptr;
    StateSet mInitStates;
    StateSet mMarkedStates;
    bool mStateNamesEnabled = true;
    bool mReindexOnWrite = false;
    // The written index of each state, made by every write with reindexing on.
    mutable std::map<Idx, Idx> mMinStateIndexMap;

private:
    void DeleteCore();
    void CopyCoreFrom(const vGenerator& other);
    // What a load has read so far, for its lookups (see vgenerator.cpp).
    class Loading;
    // The state names a write looks up (see vgenerator.cpp).
    class StateNames;
    Idx WrittenIndex(Idx x) const;
    void WriteState(TokenWriter& tw, const StateNames& names, Idx x) const;
    void WriteStateSection(TokenWriter& tw, const std::string& label, const StateSet& states,
                           const StateNames& names) const;
    void ReadStateSection(TokenReader& tr, const std::string& label, StateSet& states, const Loading& loading);
    void ReadStates(TokenReader& tr, Loading& loading);
    void ReadAlphabet(TokenReader& tr, Loading& loading);
    void ReadTransRel(TokenReader& tr, const Loading& loading);
    void WriteStates(TokenWriter& tw, const StateNames& names) const;
    void WriteAlphabet(TokenWriter& tw) const;
    void WriteTransRel(TokenWriter& tw, const StateNames& names) const;

    const AttributeVoid* mpGlobalPrototype;
    const StateSet* mpStatesPrototype;
    const NameSet* mpAlphabetPrototype;
    const TransSet* mpTransRelPrototype;
};

// The plain generator, registered as "Generator".
using Generator = vGenerator;

// Reads the attribute section that follows an element, when there is one; a void
// attribute passes over it.
void ReadElementAttribute(TokenReader& tr, AttributeVoid* attr);

} // namespace orvane
