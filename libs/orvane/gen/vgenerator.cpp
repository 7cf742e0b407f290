/*
 * Implements vGenerator: an alphabet, a state set, a transition relation and a global attribute
 * built from prototypes, plus initial and marked state sets and an owned state symbol table.
 * NewCore builds the four members and calls the virtual UpdateCore so that subclasses can re-point
 * typed views; Assign, Move and Clear keep them consistent. Deleting events or states first
 * collects the affected transitions and then erases them, so no loop iterates a set it changes.
 * DoWrite rebuilds the reindex map before StateNames caches each state's text for the token
 * sections.
 */
#include "vgenerator.h"
#include "compactgenerator.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokentext.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>


namespace orvane {

namespace {

// Makes vGenerator creatable by the type registry under the name "Generator".
AutoRegisterType<vGenerator> gRegisterGenerator("Generator");

// Default prototypes: each is one heap object, made on first use and kept for the program's life.
// It is shared by every vGenerator until ConfigureAttributeTypes replaces it.
const AttributeVoid* GlobalVoidPrototype()
{
    static const AttributeVoid* pstatic = new AttributeVoid;
    return pstatic;
}
const StateSet* StatesVoidPrototype()
{
    static const StateSet* pstatic = new StateSet;
    return pstatic;
}
const NameSet* AlphabetVoidPrototype()
{
    static const NameSet* pstatic = new NameSet;
    return pstatic;
}
const TransSet* TransRelVoidPrototype()
{
    static const TransSet* pstatic = new TransSet;
    return pstatic;
}

template <class Set>
Set* NewFromPrototype(const Set* prototype)
{
    // The virtual New gives an object of the prototype's own class. If that is not a Set it is
    // deleted before the throw, so the caller gets either an owned Set or an exception.
    Type* object = prototype->New();
    Set* set = dynamic_cast<Set*>(object);
    if (!set) {
        delete object;
        throw Exception("vGenerator::NewCore", "prototype of a wrong class", 63);
    }
    return set;
}

[[noreturn]] void ThrowUnknown(const std::string& whoami, const std::string& what)
{
    throw Exception(whoami, what, 90);
}

} // namespace
// The event symbol table is the global one, shared by default; the state symbol table is this
// generator's own. NewCore runs in this constructor, where the virtual UpdateCore still resolves
// to vGenerator's own.
vGenerator::vGenerator()
    : mpEventSymbolTable(SymbolTable::GlobalEventSymbolTablep()),
      mpStateSymbolTable(new SymbolTable),
      mpGlobalPrototype(GlobalVoidPrototype()),
      mpStatesPrototype(StatesVoidPrototype()),
      mpAlphabetPrototype(AlphabetVoidPrototype()),
      mpTransRelPrototype(TransRelVoidPrototype())
{
    mInitStates.Name("InitStates");
    mMarkedStates.Name("MarkedStates");
    NewCore();
}

// Delegates to the default constructor so that a complete empty core exists before Assign copies
// into it.
vGenerator::vGenerator(const vGenerator& other) : vGenerator()
{
    Assign(other);
}

vGenerator::~vGenerator()
{
    DeleteCore();
}

void vGenerator::DeleteCore()
{
    delete mpAlphabet;
    delete mpStates;
    delete mpTransRel;
    delete mpGlobalAttribute;
    // The pointers are nulled so that a later UpdateCore or DeleteCore sees no member.
    mpAlphabet = nullptr;
    mpStates = nullptr;
    mpTransRel = nullptr;
    mpGlobalAttribute = nullptr;
}

// Gives an empty vGenerator that shares this one's event symbol table and options; classes derived
// from it override this to keep their own class.
Type* vGenerator::New() const
{
    auto* generator = new vGenerator;
    generator->EventSymbolTablep(mpEventSymbolTable);
    generator->CopyOptions(*this);
    return generator;
}

Type* vGenerator::Copy() const
{
    return new vGenerator(*this);
}

Type* vGenerator::PrivateCopy() const
{
    // Detach is called on each set of the copy so that it stops sharing contents with this
    // generator's sets.
    auto* copy = static_cast<vGenerator*>(Copy());
    copy->mpAlphabet->Detach();
    copy->mpStates->Detach();
    copy->mpTransRel->Detach();
    copy->mInitStates.Detach();
    copy->mMarkedStates.Detach();
    return copy;
}

const Type* vGenerator::Cast(const Type* other) const
{
    return dynamic_cast<const vGenerator*>(other);
}

// Only records the prototypes, which take effect at the next NewCore. The pointers are kept, not
// owned, so they must live as long as the generator; TaGenerator passes static ones.
void vGenerator::ConfigureAttributeTypes(const AttributeVoid* global, const StateSet* states,
                                         const NameSet* alphabet, const TransSet* transRel)
{
    mpGlobalPrototype = global;
    mpStatesPrototype = states;
    mpAlphabetPrototype = alphabet;
    mpTransRelPrototype = transRel;
}

void vGenerator::NewCore()
{
    // All four members are created before anything is replaced. A throw from any NewFromPrototype
    // frees those already made through their unique_ptr and leaves the old core untouched.
    std::unique_ptr<NameSet> alphabet(NewFromPrototype(mpAlphabetPrototype));
    std::unique_ptr<StateSet> states(NewFromPrototype(mpStatesPrototype));
    std::unique_ptr<TransSet> transRel(NewFromPrototype(mpTransRelPrototype));
    std::unique_ptr<AttributeVoid> global(NewFromPrototype(mpGlobalPrototype));
    // The new alphabet must use the generator's event table, which Valid checks.
    alphabet->SymbolTablep(mpEventSymbolTable);
    // The new members go in first; should the views refuse them, the old ones come back,
    // so that no view is ever left pointing at nothing.
    NameSet* oldAlphabet = mpAlphabet;
    StateSet* oldStates = mpStates;
    TransSet* oldTransRel = mpTransRel;
    AttributeVoid* oldGlobal = mpGlobalAttribute;
    mpAlphabet = alphabet.release();
    mpStates = states.release();
    mpTransRel = transRel.release();
    mpGlobalAttribute = global.release();
    // UpdateCore can refuse the new members, as TaGenerator's does when a cast fails. In that case
    // the new members are freed, the old ones restored and UpdateCore run again so that the views
    // point at them, and then the exception is rethrown.
    try {
        UpdateCore();
    } catch (...) {
        DeleteCore();
        mpAlphabet = oldAlphabet;
        mpStates = oldStates;
        mpTransRel = oldTransRel;
        mpGlobalAttribute = oldGlobal;
        // During construction the old members are null, so this second UpdateCore must accept null
        // pointers, which both UpdateCore versions do.
        UpdateCore();
        throw;
    }
    // The old members are freed only after the new ones were accepted. Their contents are dropped,
    // since NewCore always builds an empty core.
    delete oldAlphabet;
    delete oldStates;
    delete oldTransRel;
    delete oldGlobal;
}

void vGenerator::UpdateCore()
{
    // Members are null only inside NewCore's recovery, hence the checks.
    if (mpAlphabet)
        mpAlphabet->Name("Alphabet");
    if (mpStates)
        mpStates->Name("States");
    if (mpTransRel)
        mpTransRel->Name("TransRel");
}

// Empties contents but keeps the core objects, the event table pointer, the name and the options.
// The shared event table is left as is, while the owned state table is emptied.
void vGenerator::Clear()
{
    mpAlphabet->Clear();
    mpStates->Clear();
    mpTransRel->Clear();
    mpGlobalAttribute->Clear();
    mInitStates.Clear();
    mMarkedStates.Clear();
    mpStateSymbolTable->Clear();
    mMinStateIndexMap.clear();
}

Type& vGenerator::Assign(const Type& src)
{
    return AssignAs<vGenerator>(*this, src, [this](const Type&) { Clear(); });
}

vGenerator& vGenerator::Assign(const vGenerator& other)
{
    // The self check is needed because Clear would empty the source before it is copied.
    if (&other == this)
        return *this;
    Clear();
    // The event table is set before the alphabet is copied, so the alphabet ends up over the same
    // table as the source. The state table is copied by value into this generator's own object.
    EventSymbolTablep(other.mpEventSymbolTable);
    StateSymbolTable(*other.mpStateSymbolTable);
    mMyName = other.mMyName;
    mpGlobalAttribute->Assign(*other.mpGlobalAttribute);
    *mpStates = *other.mpStates;
    *mpAlphabet = *other.mpAlphabet;
    *mpTransRel = *other.mpTransRel;
    mInitStates = other.mInitStates;
    mMarkedStates = other.mMarkedStates;
    CopyOptions(other);
    mMinStateIndexMap = other.mMinStateIndexMap;
    // The three sets are named again after the assignments, as UpdateCore names them.
    mpAlphabet->Name("Alphabet");
    mpStates->Name("States");
    mpTransRel->Name("TransRel");
    return *this;
}

vGenerator& vGenerator::operator=(const vGenerator& other)
{
    return Assign(other);
}

void vGenerator::Move(vGenerator& other)
{
    if (&other == this)
        return;
    // Pointers are swapped only when all four members have the same classes on both sides.
    // Otherwise typed views could be handed a member of another class, so the move falls back to
    // copy-and-clear.
    bool sameCore = typeid(*mpAlphabet) == typeid(*other.mpAlphabet)
                    && typeid(*mpStates) == typeid(*other.mpStates)
                    && typeid(*mpTransRel) == typeid(*other.mpTransRel)
                    && typeid(*mpGlobalAttribute) == typeid(*other.mpGlobalAttribute);
    if (!sameCore) {
        Assign(other);
        other.Clear();
        return;
    }
    std::swap(mpAlphabet, other.mpAlphabet);
    std::swap(mpStates, other.mpStates);
    std::swap(mpTransRel, other.mpTransRel);
    std::swap(mpGlobalAttribute, other.mpGlobalAttribute);
    std::swap(mpStateSymbolTable, other.mpStateSymbolTable);
    // Only the core members, the state table and the reindex map are swapped. The rest is copied,
    // and other is emptied at the end.
    mpEventSymbolTable = other.mpEventSymbolTable;
    mMyName = other.mMyName;
    mInitStates = other.mInitStates;
    mMarkedStates = other.mMarkedStates;
    CopyOptions(other);
    mMinStateIndexMap.swap(other.mMinStateIndexMap);
    // After the swap each generator holds the other's core objects, so UpdateCore runs on both to
    // re-point any typed views.
    UpdateCore();
    other.UpdateCore();
    other.Clear();
}

// Returns false for the first broken rule: a transition with an unknown state or event, an initial
// or marked state that is not a state, an alphabet event missing from the event table, or an
// alphabet over another table.
bool vGenerator::Valid() const
{
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (!ExistsState(it->X1) || !ExistsState(it->X2) || !ExistsEvent(it->Ev))
            return false;
    }
    for (auto it = mInitStates.Begin(); it != mInitStates.End(); ++it) {
        if (!ExistsState(*it))
            return false;
    }
    for (auto it = mMarkedStates.Begin(); it != mMarkedStates.End(); ++it) {
        if (!ExistsState(*it))
            return false;
    }
    for (auto it = mpAlphabet->Begin(); it != mpAlphabet->End(); ++it) {
        if (!mpEventSymbolTable->Exists(*it))
            return false;
    }
    if (mpAlphabet->SymbolTablep() != mpEventSymbolTable)
        return false;
    // Every state name belongs to an existing state.
    std::size_t named = 0;
    for (auto it = mpStates->Begin(); it != mpStates->End(); ++it)
        named += mpStateSymbolTable->Exists(*it);
    // Counting the states that have an entry and comparing with the table size shows that no entry
    // names a missing state. For example, states {1, 2} with entries for 1 and 3 give named 1
    // against size 2, so the result is false.
    return named == mpStateSymbolTable->Size();
}

// Symbol tables

void vGenerator::EventSymbolTablep(SymbolTable* table)
{
    // Sets the generator's pointer and the alphabet's together so that they stay equal, as Valid
    // requires.
    mpEventSymbolTable = table;
    mpAlphabet->SymbolTablep(table);
}

void vGenerator::StateSymbolTable(const SymbolTable& table)
{
    *mpStateSymbolTable = table;
}

// Events

Idx vGenerator::InsEvent(const std::string& name)
{
    Idx ev = mpAlphabet->Insert(name);
    return ev;
}

bool vGenerator::InsEvent(Idx ev)
{
    return mpAlphabet->Insert(ev);
}

void vGenerator::InsEvents(const NameSet& events)
{
    mpAlphabet->InsertSet(events);
}

bool vGenerator::DelEvent(Idx ev)
{
    if (!ExistsEvent(ev))
        return false;
    // Transitions are collected first and erased afterwards, so the loop never iterates a relation
    // it is changing. An unknown event returns false with nothing changed.
    std::vector<Transition> doomed;
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (it->Ev == ev)
            doomed.push_back(*it);
    }
    for (const Transition& t : doomed)
        mpTransRel->Erase(t);
    return mpAlphabet->Erase(ev);
}

bool vGenerator::DelEvent(const std::string& name)
{
    return DelEvent(EventIndex(name));
}

void vGenerator::InjectAlphabet(const NameSet& events)
{
    // Only an alphabet over the generator's own event table is accepted. The others throw before
    // anything changes.
    if (events.SymbolTablep() != mpEventSymbolTable)
        throw Exception("vGenerator::InjectAlphabet", "symboltable mismatch aka not implemented", 67);
    std::vector<Transition> doomed;
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (!events.Exists(it->Ev))
            doomed.push_back(*it);
    }
    for (const Transition& t : doomed)
        mpTransRel->Erase(t);
    *mpAlphabet = events;
    // The assignment replaces the alphabet's contents, so its fixed name is set again.
    mpAlphabet->Name("Alphabet");
}

bool vGenerator::ExistsEvent(const std::string& name) const
{
    Idx ev = EventIndex(name);
    // Index 0 stands for a name the table does not know, so such a name is reported as absent.
    return ev != 0 && ExistsEvent(ev);
}

Idx vGenerator::EventIndex(const std::string& name) const
{
    return mpEventSymbolTable->Index(name);
}

std::string vGenerator::EventName(Idx ev) const
{
    return mpEventSymbolTable->Symbol(ev);
}

// States

Idx vGenerator::MaxStateIndex() const
{
    return mpStates->MaxIndex();
}

Idx vGenerator::InsState()
{
    // Takes one above the largest index: states {2, 7} give 8. Indices freed below the maximum are
    // not reused.
    Idx x = MaxStateIndex() + 1;
    mpStates->Insert(x);
    return x;
}

bool vGenerator::InsState(Idx x)
{
    return mpStates->Insert(x);
}

Idx vGenerator::InsState(const std::string& name)
{
    // An existing name returns its state and inserts nothing, so inserting the same name twice
    // yields one state.
    if (Idx known = StateIndex(name))
        return known;
    // Names are checked and stored only when state names are enabled. Otherwise, or for an empty
    // name, the new state is unnamed.
    if (mStateNamesEnabled && !name.empty() && !SymbolTable::ValidSymbol(name))
        throw Exception("vGenerator::InsState", "invalid state name \"" + name + "\"", 90);
    Idx x = InsState();
    if (mStateNamesEnabled && !name.empty())
        mpStateSymbolTable->InsEntry(x, name);
    return x;
}

bool vGenerator::DelState(Idx x)
{
    if (!ExistsState(x))
        return false;
    std::vector<Transition> doomed;
    for (auto it = TransRelBegin(x); it != TransRelEnd(x); ++it)
        doomed.push_back(*it);
    // Outgoing transitions were collected above. Incoming ones are taken only from other sources,
    // so a self-loop is not collected twice.
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (it->X2 == x && it->X1 != x)
            doomed.push_back(*it);
    }
    for (const Transition& t : doomed)
        mpTransRel->Erase(t);
    mInitStates.Erase(x);
    mMarkedStates.Erase(x);
    mpStateSymbolTable->ClrEntry(x);
    return mpStates->Erase(x);
}

void vGenerator::DelStates(const StateSet& states)
{
    std::vector<Transition> doomed;
    // Drops every transition with a source or target among the deleted states before the states
    // go, so none is left referring to a missing state.
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (states.Exists(it->X1) || states.Exists(it->X2))
            doomed.push_back(*it);
    }
    for (const Transition& t : doomed)
        mpTransRel->Erase(t);
    for (auto it = states.Begin(); it != states.End(); ++it)
        mpStateSymbolTable->ClrEntry(*it);
    mInitStates.EraseSet(states);
    mMarkedStates.EraseSet(states);
    mpStates->EraseSet(states);
}

void vGenerator::RestrictStates(const StateSet& states)
{
    // Deletes the complement: all states minus the given ones. Given states that are not in the
    // generator are ignored.
    StateSet doomed = *mpStates;
    doomed.EraseSet(states);
    DelStates(doomed);
}

Idx vGenerator::StateIndex(const std::string& name) const
{
    return mpStateSymbolTable->Index(name);
}

std::string vGenerator::Mention() const
{
    return mMyName.empty() ? std::string("an unnamed generator") : "generator " + mMyName;
}

std::string vGenerator::StateName(Idx x) const
{
    return mpStateSymbolTable->Symbol(x);
}

// An empty name removes the state's name. Re-giving a state its own name does nothing, and a name
// held by another state throws.
void vGenerator::StateName(Idx x, const std::string& name)
{
    if (!ExistsState(x))
        throw Exception("vGenerator::StateName", "state " + ToStringInteger(x) + " not found in " + Mention(), 90);
    if (name.empty()) {
        mpStateSymbolTable->ClrEntry(x);
        return;
    }
    Idx named = StateIndex(name);
    if (named == x)
        return;
    if (named != 0)
        throw Exception("vGenerator::StateName", "state name \"" + name + "\" already used in " + Mention(), 90);
    // The old entry is removed before the new one is added, so the state keeps a single name.
    mpStateSymbolTable->ClrEntry(x);
    mpStateSymbolTable->InsEntry(x, name);
}

void vGenerator::ClearStateNames()
{
    mpStateSymbolTable->Clear();
}

std::string vGenerator::SStr(Idx x) const
{
    std::string name = StateName(x);
    // An unnamed state is shown by its index.
    return name.empty() ? ToStringInteger(x) : name;
}

// Initial and marked states

Idx vGenerator::InsInitState()
{
    Idx x = InsState();
    mInitStates.Insert(x);
    return x;
}

Idx vGenerator::InsInitState(const std::string& name)
{
    Idx x = InsState(name);
    mInitStates.Insert(x);
    return x;
}

void vGenerator::SetInitState(Idx x)
{
    if (!ExistsState(x))
        throw Exception("vGenerator::SetInitState", "state " + ToStringInteger(x) + " not found in " + Mention(), 90);
    mInitStates.Insert(x);
}

void vGenerator::SetInitState(const std::string& name)
{
    Idx x = StateIndex(name);
    if (!x)
        ThrowUnknown("vGenerator::SetInitState", "state name \"" + name + "\" not found in " + Mention());
    SetInitState(x);
}

void vGenerator::ClrInitState(Idx x)
{
    mInitStates.Erase(x);
}

void vGenerator::ClearInitStates()
{
    mInitStates.Clear();
}

Idx vGenerator::InitState() const
{
    // Gives the one initial state, or 0 when there are none or several.
    return mInitStates.Size() == 1 ? *mInitStates.Begin() : 0;
}

Idx vGenerator::InsMarkedState()
{
    Idx x = InsState();
    mMarkedStates.Insert(x);
    return x;
}

Idx vGenerator::InsMarkedState(const std::string& name)
{
    Idx x = InsState(name);
    mMarkedStates.Insert(x);
    return x;
}

void vGenerator::SetMarkedState(Idx x)
{
    if (!ExistsState(x))
        throw Exception("vGenerator::SetMarkedState", "state " + ToStringInteger(x) + " not found in " + Mention(), 90);
    mMarkedStates.Insert(x);
}

void vGenerator::SetMarkedState(const std::string& name)
{
    Idx x = StateIndex(name);
    if (!x)
        ThrowUnknown("vGenerator::SetMarkedState", "state name \"" + name + "\" not found in " + Mention());
    SetMarkedState(x);
}

void vGenerator::ClrMarkedState(Idx x)
{
    mMarkedStates.Erase(x);
}

void vGenerator::ClearMarkedStates()
{
    mMarkedStates.Clear();
}

// Transitions

bool vGenerator::SetTransition(Idx x1, Idx ev, Idx x2)
{
    Transition t(x1, ev, x2);
    // Rejects a transition whose states or event are missing, so the relation holds only what
    // Valid accepts. Returns the Insert result, false for a transition already present.
    if (!ExistsState(x1) || !ExistsState(x2) || !ExistsEvent(ev))
        throw Exception("vGenerator::SetTransition", "transition " + TStr(t) + " refers to unknown states or events in " + Mention(), 95);
    return mpTransRel->Insert(t);
}

bool vGenerator::SetTransition(const std::string& x1, const std::string& ev, const std::string& x2)
{
    Idx s1 = StateIndex(x1);
    Idx s2 = StateIndex(x2);
    Idx e = EventIndex(ev);
    // Both state names are checked before the event. The message names x1 if it is missing,
    // otherwise x2.
    if (!s1 || !s2)
        ThrowUnknown("vGenerator::SetTransition", "state name \"" + (s1 ? x2 : x1) + "\" not found in " + Mention());
    // The event must be in the alphabet, not just in the event table.
    if (!e || !ExistsEvent(e))
        ThrowUnknown("vGenerator::SetTransition", "event \"" + ev + "\" not found in " + Mention());
    return SetTransition(s1, e, s2);
}

bool vGenerator::ClrTransition(const Transition& t)
{
    return mpTransRel->Erase(t);
}

void vGenerator::ClearTransRel()
{
    mpTransRel->Clear();
}

vGenerator::Iterator vGenerator::TransRelBegin(Idx x1) const
{
    return mpTransRel->Begin(x1);
}

vGenerator::Iterator vGenerator::TransRelEnd(Idx x1) const
{
    return mpTransRel->End(x1);
}

vGenerator::Iterator vGenerator::TransRelBegin(Idx x1, Idx ev) const
{
    return mpTransRel->Begin(x1, ev);
}

vGenerator::Iterator vGenerator::TransRelEnd(Idx x1, Idx ev) const
{
    return mpTransRel->End(x1, ev);
}

NameSet vGenerator::ActiveEventSet(Idx x) const
{
    NameSet events;
    events.SymbolTablep(mpEventSymbolTable);
    for (auto it = TransRelBegin(x); it != TransRelEnd(x); ++it)
        events.Inject(it->Ev);
    return events;
}

StateSet vGenerator::SuccessorStates(Idx x) const
{
    StateSet successors;
    for (auto it = TransRelBegin(x); it != TransRelEnd(x); ++it)
        successors.Insert(it->X2);
    return successors;
}

StateSet vGenerator::SuccessorStates(Idx x, Idx ev) const
{
    StateSet successors;
    for (auto it = TransRelBegin(x, ev); it != TransRelEnd(x, ev); ++it)
        successors.Insert(it->X2);
    return successors;
}

std::string vGenerator::TStr(const Transition& t) const
{
    return SStr(t.X1) + "--(" + EStr(t.Ev) + ")->" + SStr(t.X2);
}

// Reachability

StateSet vGenerator::AccessibleSet() const
{
    // Builds a CompactGenerator of this generator and maps its set of accessible states back to
    // state indices.
    const CompactGenerator c(*this);
    return c.Set(c.Accessible());
}

StateSet vGenerator::CoaccessibleSet() const
{
    const CompactGenerator c(*this);
    return c.Set(c.Coaccessible());
}

StateSet vGenerator::BlockingStates() const
{
    // Blocking states are the accessible states that are not coaccessible.
    StateSet blocking = AccessibleSet();
    blocking.EraseSet(CoaccessibleSet());
    return blocking;
}

bool vGenerator::IsDeterministic() const
{
    // More than one initial state is nondeterministic; none is accepted.
    if (mInitStates.Size() > 1)
        return false;
    Transition previous;
    bool first = true;
    // Compares each transition only with the one before it. Two with the same source and event are
    // therefore found only when the relation's order places them side by side, as an order by
    // source and then event does.
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (!first && it->X1 == previous.X1 && it->Ev == previous.Ev)
            return false;
        previous = *it;
        first = false;
    }
    return true;
}

// Attributes

void vGenerator::EventAttribute(Idx ev, const Type& attr)
{
    mpAlphabet->Attribute(ev, attr);
}

const AttributeVoid& vGenerator::EventAttribute(Idx ev) const
{
    return mpAlphabet->Attribute(ev);
}

const AttributeVoid& vGenerator::EventAttribute(const std::string& name) const
{
    return EventAttribute(EventIndex(name));
}

AttributeVoid* vGenerator::EventAttributep(Idx ev)
{
    return mpAlphabet->Attributep(ev);
}

AttributeVoid* vGenerator::EventAttributep(const std::string& name)
{
    return EventAttributep(EventIndex(name));
}

void vGenerator::StateAttribute(Idx x, const Type& attr)
{
    mpStates->Attribute(x, attr);
}

const AttributeVoid& vGenerator::StateAttribute(Idx x) const
{
    return mpStates->Attribute(x);
}

AttributeVoid* vGenerator::StateAttributep(Idx x)
{
    return mpStates->Attributep(x);
}

void vGenerator::TransAttribute(const Transition& t, const Type& attr)
{
    mpTransRel->Attribute(t, attr);
}

const AttributeVoid& vGenerator::TransAttribute(const Transition& t) const
{
    return mpTransRel->Attribute(t);
}

AttributeVoid* vGenerator::TransAttributep(const Transition& t)
{
    return mpTransRel->Attributep(t);
}

// Comparison

namespace {
template <class Set, class Elem>
bool EqualAttributeOf(const Set& a, const Set& b, const Elem& e)
{
    return a.Attribute(e).Equal(b.Attribute(e));
}
} // namespace

bool vGenerator::DoEqual(const Type& other) const
{
    auto* g = dynamic_cast<const vGenerator*>(&other);
    if (!g)
        return false;
    // Only after the sets themselves are equal does the comparison walk them element by element.
    // This ensures both sides hold the same indices for the lookups below.
    if (!(*mpAlphabet == *g->mpAlphabet) || !(*mpStates == *g->mpStates) || !(*mpTransRel == *g->mpTransRel)
        || !(mInitStates == g->mInitStates) || !(mMarkedStates == g->mMarkedStates))
        return false;
    for (auto it = mpStates->Begin(); it != mpStates->End(); ++it) {
        // State names are compared per index, so the same states under different names differ.
        if (StateName(*it) != g->StateName(*it))
            return false;
    }
    if (!mpGlobalAttribute->Equal(*g->mpGlobalAttribute))
        return false;
    for (auto it = mpAlphabet->Begin(); it != mpAlphabet->End(); ++it) {
        if (!EqualAttributeOf(*mpAlphabet, *g->mpAlphabet, *it))
            return false;
    }
    for (auto it = mpStates->Begin(); it != mpStates->End(); ++it) {
        if (!EqualAttributeOf(*mpStates, *g->mpStates, *it))
            return false;
    }
    for (auto it = mpTransRel->Begin(); it != mpTransRel->End(); ++it) {
        if (!EqualAttributeOf(*mpTransRel, *g->mpTransRel, *it))
            return false;
    }
    return true;
}

// Token format

namespace {

// The text of a state as written: its name as a token, else its written index.
void AppendStateText(std::string& out, const std::string& name, Idx written)
{
    if (!name.empty()) {
        out += BareOrQuoted(name);
        return;
    }
    // 24 bytes hold any 64-bit decimal index. to_chars writes without allocating.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, written);
    out.append(digits, result.ptr);
}

// The text of each event of the alphabet as written, made once for all transitions.
class EventTexts {
public:
    EventTexts(const NameSet& alphabet, const SymbolTable& table) : mTable(table)
    {
        // Each event's text is made once. The binary search in operator() relies on the alphabet
        // giving its indices in ascending order.
        for (Idx ev : alphabet.Elements())
            mTexts.emplace_back(ev, BareOrQuoted(table.Symbol(ev)));
    }
    const std::string& operator()(Idx ev)
    {
        auto pos = std::lower_bound(mTexts.begin(), mTexts.end(), ev,
                                    [](const auto& entry, Idx key) { return entry.first < key; });
        if (pos != mTexts.end() && pos->first == ev)
            return pos->second;
        // An event outside the alphabet is quoted on each call into mScratch. The returned
        // reference stays good only until the next such call.
        mScratch = BareOrQuoted(mTable.Symbol(ev));
        return mScratch;
    }

private:
    const SymbolTable& mTable;
    std::vector<std::pair<Idx, std::string>> mTexts;
    std::string mScratch;
};

} // namespace

// The name and the written text of each state. Where the indices are dense enough, the
// names come from the symbol table in one pass and the texts are made once per state into
// one buffer, so that every further mention of a state only copies its bytes; else both
// are looked up on each call.
class vGenerator::StateNames {
public:
    explicit StateNames(const vGenerator& g)
        : mG(g), mEnabled(g.mStateNamesEnabled && g.mpStateSymbolTable->Size() > 0)
    {
        const Idx max = g.MaxStateIndex();
        // Caching is skipped when indices are sparse. For example, 10 states with the largest
        // index 5000 exceed 4 * 10 + 1024, so each Text call falls back to a lookup.
        if (max > 4 * std::uint64_t(g.Size()) + 1024)
            return;
        if (mEnabled)
            mNames = g.mpStateSymbolTable->Symbols(max);
        // max + 2 entries let mStart[x + 1] exist even for x = max.
        mStart.assign(std::size_t(max) + 2, 0);
        std::size_t next = 0;
        Idx written = 0;
        for (Idx x : g.mpStates->Elements()) {
            // Every index up to x, absent ones included, gets the current end of mText as its
            // start, so an absent index has an empty range.
            for (; next <= x; ++next)
                mStart[next] = mText.size();
            // When reindexing, the count 1, 2, 3... follows the order of the states, matching
            // mMinStateIndexMap as DoWrite builds it.
            AppendStateText(mText, Name(x), g.mReindexOnWrite ? ++written : x);
        }
        for (; next < mStart.size(); ++next)
            mStart[next] = mText.size();
    }
    // Empty: the state is written by index.
    const std::string& Name(Idx x) const
    {
        // Empty when names are off. Inside the cached range a null pointer means unnamed; beyond
        // it the table is asked.
        if (!mEnabled)
            return None();
        if (x < mNames.size())
            return mNames[x] ? *mNames[x] : None();
        return mG.mpStateSymbolTable->Symbol(x);
    }
    std::string_view Text(Idx x) const
    {
        // A state's text is never empty, so an empty range means the index is absent or not
        // cached. The fallback text lives in mScratch, and the view is good only until the next
        // fallback call.
        if (std::size_t(x) + 1 < mStart.size() && mStart[x] != mStart[x + 1])
            return std::string_view(mText).substr(mStart[x], mStart[x + 1] - mStart[x]);
        mScratch.clear();
        AppendStateText(mScratch, Name(x), mG.WrittenIndex(x));
        return mScratch;
    }

private:
    static const std::string& None()
    {
        static const std::string none;
        return none;
    }

    const vGenerator& mG;
    bool mEnabled;
    std::vector<const std::string*> mNames;
    std::string mText;
    std::vector<std::size_t> mStart;  // where the text of each index begins in mText
    mutable std::string mScratch;
};

void vGenerator::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "Generator");
    Token begin;
    begin.SetBegin(tag);
    if (!mMyName.empty())
        begin.InsAttributeString("name", mMyName);
    tw.Write(begin);
    // The map is rebuilt on every write and must be complete before StateNames is built, because
    // the fallback text reads it through WrittenIndex.
    mMinStateIndexMap.clear();
    if (mReindexOnWrite) {
        Idx written = 0;
        // The states come in ascending order, so each entry is placed at the end with a hint.
        for (Idx x : mpStates->Elements())
            mMinStateIndexMap.emplace_hint(mMinStateIndexMap.end(), x, ++written);
    }
    const StateNames names(*this);
    WriteAlphabet(tw);
    WriteStates(tw, names);
    WriteTransRel(tw, names);
    WriteStateSection(tw, "InitStates", mInitStates, names);
    WriteStateSection(tw, "MarkedStates", mMarkedStates, names);
    // A global attribute in its default state is not written.
    if (!mpGlobalAttribute->IsDefault())
        mpGlobalAttribute->Write(tw);
    tw.WriteEnd(tag);
}

namespace {
void WriteAttribute(TokenWriter& tw, const AttributeVoid& attr)
{
    if (!attr.IsDefault())
        attr.Write(tw);
}
} // namespace

Idx vGenerator::WrittenIndex(Idx x) const
{
    // at throws for an index that is not a current state while reindexing is on.
    return mReindexOnWrite ? mMinStateIndexMap.at(x) : x;
}

void vGenerator::WriteState(TokenWriter& tw, const StateNames& names, Idx x) const
{
    tw.WriteText(names.Text(x));
}

void vGenerator::WriteAlphabet(TokenWriter& tw) const
{
    tw.WriteBegin("Alphabet");
    for (Idx ev : mpAlphabet->Elements()) {
        tw.WriteString(EventName(ev));
        WriteAttribute(tw, mpAlphabet->Attribute(ev));
    }
    tw.WriteEnd("Alphabet");
}

void vGenerator::WriteStates(TokenWriter& tw, const StateNames& names) const
{
    tw.WriteBegin("States");
    // The attribute class is tested once per section; with AttributeVoid no attribute is written
    // for any state.
    const bool attributed = typeid(mpStates->Attribute()) != typeid(AttributeVoid);
    Idx previous = 0;
    for (Idx x : mpStates->Elements()) {
        WriteState(tw, names, x);
        const Idx written = mReindexOnWrite ? previous + 1 : x;
        // An Index section is written only for a named state whose written index breaks the run.
        // For example, named states 1, 2, 5 without reindexing write Index 5, since 5 is not 3.
        // With reindexing the run never breaks, and unnamed states are already written as their
        // index.
        if (!names.Name(x).empty() && written != previous + 1) {
            tw.WriteBegin("Index");
            tw.WriteInteger(written);
            tw.WriteEnd("Index");
        }
        if (attributed)
            WriteAttribute(tw, mpStates->Attribute(x));
        previous = written;
    }
    tw.WriteEnd("States");
}

void vGenerator::WriteTransRel(TokenWriter& tw, const StateNames& names) const
{
    tw.WriteBegin("TransRel");
    const bool attributed = typeid(mpTransRel->Attribute()) != typeid(AttributeVoid);
    const std::string lineBreak = "\n";
    // Event texts are prepared once for the whole relation rather than quoted per transition.
    EventTexts events(*mpAlphabet, *mpEventSymbolTable);
    for (const Transition& t : mpTransRel->Elements()) {
        WriteState(tw, names, t.X1);
        tw.WriteText(events(t.Ev));
        WriteState(tw, names, t.X2);
        if (attributed)
            WriteAttribute(tw, mpTransRel->Attribute(t));
        tw.WriteString(lineBreak);
    }
    tw.WriteEnd("TransRel");
}

void vGenerator::WriteStateSection(TokenWriter& tw, const std::string& label, const StateSet& states,
                                   const StateNames& names) const
{
    tw.WriteBegin(label);
    for (Idx x : states.Elements())
        WriteState(tw, names, x);
    tw.WriteEnd(label);
}

void vGenerator::DoSWrite(TokenWriter& tw) const
{
    // Adds counts of states, initial and marked states, events, transitions and state names as
    // comments.
    Type::DoSWrite(tw);
    tw.WriteComment(" States:        " + ToStringInteger(Size()));
    tw.WriteComment(" Init/Marked:   " + ToStringInteger(mInitStates.Size()) + "/" + ToStringInteger(mMarkedStates.Size()));
    tw.WriteComment(" Events:        " + ToStringInteger(AlphabetSize()));
    tw.WriteComment(" Transitions:   " + ToStringInteger(TransRelSize()));
    tw.WriteComment(" StateSymbols:  " + ToStringInteger(mpStateSymbolTable->Size()));
}

void vGenerator::DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    // Writes the token form first, then the debug forms of the alphabet, the states and the
    // transition relation.
    DoWrite(tw, label, context);
    mpAlphabet->DWrite(tw);
    mpStates->DWrite(tw);
    mpTransRel->DWrite(tw);
}

} // namespace orvane
