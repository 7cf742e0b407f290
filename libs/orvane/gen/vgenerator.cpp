#include "vgenerator.h"
#include "compactgenerator.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/namehash.h"
#include "orvane/base/prefetch.h"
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
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace orvane {

namespace {

AutoRegisterType<vGenerator> gRegisterGenerator("Generator");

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

[[noreturn]] void ThrowRead(const TokenReader& tr, const std::string& what, int line)
{
    throw Exception("vGenerator::DoRead", what + " " + tr.FileLine(line), 80);
}

// A state index as a file gives it; a value beyond the index range must not wrap round
// to another state.
inline Idx StateIndexOf(long long value, const TokenReader& tr, int line)
{
    if (value <= 0 || value > std::numeric_limits<Idx>::max())
        ThrowRead(tr, "invalid state index " + ToStringInteger(value), line);
    return Idx(value);
}

} // namespace

namespace {
// Reads an element's attribute into a fresh object, so that an attribute that reads as
// default leaves no entry behind.
template <class Set, class Elem>
void ReadAttributeOf(TokenReader& tr, Set& set, const Elem& elem)
{
    if (typeid(set.Attribute()) == typeid(AttributeVoid)) {
        ReadElementAttribute(tr, nullptr);
        return;
    }
    std::unique_ptr<AttributeVoid> attr(static_cast<AttributeVoid*>(set.Attribute().New()));
    ReadElementAttribute(tr, attr.get());
    if (!attr->IsDefault())
        set.Attribute(elem, *attr);
}
} // namespace

void ReadElementAttribute(TokenReader& tr, AttributeVoid* attr)
{
    if (!tr.Peek().IsBegin())
        return;
    const std::string label = tr.Peek().StringValue();
    if (attr && typeid(*attr) != typeid(AttributeVoid)) {
        attr->Read(tr, label);
        return;
    }
    tr.ReadBegin(label);
    tr.ReadEnd(label);
}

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
    mpAlphabet = nullptr;
    mpStates = nullptr;
    mpTransRel = nullptr;
    mpGlobalAttribute = nullptr;
}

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
    std::unique_ptr<NameSet> alphabet(NewFromPrototype(mpAlphabetPrototype));
    std::unique_ptr<StateSet> states(NewFromPrototype(mpStatesPrototype));
    std::unique_ptr<TransSet> transRel(NewFromPrototype(mpTransRelPrototype));
    std::unique_ptr<AttributeVoid> global(NewFromPrototype(mpGlobalPrototype));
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
    try {
        UpdateCore();
    } catch (...) {
        DeleteCore();
        mpAlphabet = oldAlphabet;
        mpStates = oldStates;
        mpTransRel = oldTransRel;
        mpGlobalAttribute = oldGlobal;
        UpdateCore();
        throw;
    }
    delete oldAlphabet;
    delete oldStates;
    delete oldTransRel;
    delete oldGlobal;
}

void vGenerator::UpdateCore()
{
    if (mpAlphabet)
        mpAlphabet->Name("Alphabet");
    if (mpStates)
        mpStates->Name("States");
    if (mpTransRel)
        mpTransRel->Name("TransRel");
}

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
    if (&other == this)
        return *this;
    Clear();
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
    mpEventSymbolTable = other.mpEventSymbolTable;
    mMyName = other.mMyName;
    mInitStates = other.mInitStates;
    mMarkedStates = other.mMarkedStates;
    CopyOptions(other);
    mMinStateIndexMap.swap(other.mMinStateIndexMap);
    UpdateCore();
    other.UpdateCore();
    other.Clear();
}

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
    return named == mpStateSymbolTable->Size();
}

// Symbol tables

void vGenerator::EventSymbolTablep(SymbolTable* table)
{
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
    mpAlphabet->Name("Alphabet");
}

bool vGenerator::ExistsEvent(const std::string& name) const
{
    Idx ev = EventIndex(name);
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
    if (Idx known = StateIndex(name))
        return known;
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
    StateSet doomed = *mpStates;
    doomed.EraseSet(states);
    DelStates(doomed);
}

Idx vGenerator::StateIndex(const std::string& name) const
{
    return mpStateSymbolTable->Index(name);
}

std::string vGenerator::StateName(Idx x) const
{
    return mpStateSymbolTable->Symbol(x);
}

void vGenerator::StateName(Idx x, const std::string& name)
{
    if (!ExistsState(x))
        throw Exception("vGenerator::StateName", "state " + ToStringInteger(x) + " not found in generator " + mMyName, 90);
    if (name.empty()) {
        mpStateSymbolTable->ClrEntry(x);
        return;
    }
    Idx named = StateIndex(name);
    if (named == x)
        return;
    if (named != 0)
        throw Exception("vGenerator::StateName", "state name \"" + name + "\" already used in generator " + mMyName, 90);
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
        throw Exception("vGenerator::SetInitState", "state " + ToStringInteger(x) + " not found in generator " + mMyName, 90);
    mInitStates.Insert(x);
}

void vGenerator::SetInitState(const std::string& name)
{
    Idx x = StateIndex(name);
    if (!x)
        ThrowUnknown("vGenerator::SetInitState", "state name \"" + name + "\" not found in generator " + mMyName);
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
        throw Exception("vGenerator::SetMarkedState", "state " + ToStringInteger(x) + " not found in generator " + mMyName, 90);
    mMarkedStates.Insert(x);
}

void vGenerator::SetMarkedState(const std::string& name)
{
    Idx x = StateIndex(name);
    if (!x)
        ThrowUnknown("vGenerator::SetMarkedState", "state name \"" + name + "\" not found in generator " + mMyName);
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
    if (!ExistsState(x1) || !ExistsState(x2) || !ExistsEvent(ev))
        throw Exception("vGenerator::SetTransition", "transition " + TStr(t) + " refers to unknown states or events in generator " + mMyName, 95);
    return mpTransRel->Insert(t);
}

bool vGenerator::SetTransition(const std::string& x1, const std::string& ev, const std::string& x2)
{
    Idx s1 = StateIndex(x1);
    Idx s2 = StateIndex(x2);
    Idx e = EventIndex(ev);
    if (!s1 || !s2)
        ThrowUnknown("vGenerator::SetTransition", "state name \"" + (s1 ? x2 : x1) + "\" not found in generator " + mMyName);
    if (!e || !ExistsEvent(e))
        ThrowUnknown("vGenerator::SetTransition", "event \"" + ev + "\" not found in generator " + mMyName);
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
    StateSet blocking = AccessibleSet();
    blocking.EraseSet(CoaccessibleSet());
    return blocking;
}

bool vGenerator::IsDeterministic() const
{
    if (mInitStates.Size() > 1)
        return false;
    Transition previous;
    bool first = true;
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
    if (!(*mpAlphabet == *g->mpAlphabet) || !(*mpStates == *g->mpStates) || !(*mpTransRel == *g->mpTransRel)
        || !(mInitStates == g->mInitStates) || !(mMarkedStates == g->mMarkedStates))
        return false;
    for (auto it = mpStates->Begin(); it != mpStates->End(); ++it) {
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
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, written);
    out.append(digits, result.ptr);
}

// The text of each event of the alphabet as written, made once for all transitions.
class EventTexts {
public:
    EventTexts(const NameSet& alphabet, const SymbolTable& table) : mTable(table)
    {
        for (Idx ev : alphabet.Elements())
            mTexts.emplace_back(ev, BareOrQuoted(table.Symbol(ev)));
    }
    const std::string& operator()(Idx ev)
    {
        auto pos = std::lower_bound(mTexts.begin(), mTexts.end(), ev,
                                    [](const auto& entry, Idx key) { return entry.first < key; });
        if (pos != mTexts.end() && pos->first == ev)
            return pos->second;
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
        if (max > 4 * std::uint64_t(g.Size()) + 1024)
            return;
        if (mEnabled)
            mNames = g.mpStateSymbolTable->Symbols(max);
        mStart.assign(std::size_t(max) + 2, 0);
        std::size_t next = 0;
        Idx written = 0;
        for (Idx x : g.mpStates->Elements()) {
            for (; next <= x; ++next)
                mStart[next] = mText.size();
            AppendStateText(mText, Name(x), g.mReindexOnWrite ? ++written : x);
        }
        for (; next < mStart.size(); ++next)
            mStart[next] = mText.size();
    }
    // Empty: the state is written by index.
    const std::string& Name(Idx x) const
    {
        if (!mEnabled)
            return None();
        if (x < mNames.size())
            return mNames[x] ? *mNames[x] : None();
        return mG.mpStateSymbolTable->Symbol(x);
    }
    std::string_view Text(Idx x) const
    {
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
    mMinStateIndexMap.clear();
    if (mReindexOnWrite) {
        Idx written = 0;
        for (Idx x : mpStates->Elements())
            mMinStateIndexMap.emplace_hint(mMinStateIndexMap.end(), x, ++written);
    }
    const StateNames names(*this);
    WriteAlphabet(tw);
    WriteStates(tw, names);
    WriteTransRel(tw, names);
    WriteStateSection(tw, "InitStates", mInitStates, names);
    WriteStateSection(tw, "MarkedStates", mMarkedStates, names);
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
    const bool attributed = typeid(mpStates->Attribute()) != typeid(AttributeVoid);
    Idx previous = 0;
    for (Idx x : mpStates->Elements()) {
        WriteState(tw, names, x);
        const Idx written = mReindexOnWrite ? previous + 1 : x;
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

namespace {

// A zeroed array of plain slots for the tables of one load. A large one is mapped from the
// system in huge pages where it allows them: its zeros cost nothing until a page is used,
// and random lookups into tables of many megabytes miss the address cache far less often.
template <class T>
class ZeroedArray {
public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t size) : mSize(size)
    {
        const std::size_t bytes = size * sizeof(T);
        if (bytes >= kHugePage) {
            void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory != MAP_FAILED) {
                ::madvise(memory, bytes, MADV_HUGEPAGE);
                mpData = static_cast<T*>(memory);
                mMapped = true;
                return;
            }
        }
        mpData = static_cast<T*>(std::calloc(size, sizeof(T)));
        if (!mpData)
            throw std::bad_alloc();
    }
    ~ZeroedArray() { Free(); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    void Swap(ZeroedArray& other)
    {
        std::swap(mpData, other.mpData);
        std::swap(mSize, other.mSize);
        std::swap(mMapped, other.mMapped);
    }

    std::size_t size() const { return mSize; }
    T& operator[](std::size_t i) { return mpData[i]; }
    const T& operator[](std::size_t i) const { return mpData[i]; }
    const T* begin() const { return mpData; }
    const T* end() const { return mpData + mSize; }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    void Free()
    {
        if (mMapped)
            ::munmap(mpData, mSize * sizeof(T));
        else
            std::free(mpData);
    }

    T* mpData = nullptr;
    std::size_t mSize = 0;
    bool mMapped = false;
};

// Names and their indices for the lookups of one load: open addressing over hashes of the
// names; a short name lies in its slot, a longer one stays in the symbol table. A lookup
// makes no string and, for a short name, follows no pointer.
class NameIndex {
public:
    void Insert(const std::string& name, Idx index) { Insert(name, index, Hash(name)); }
    void Insert(const std::string& name, Idx index, std::uint64_t hash)
    {
        if ((mSize + 1) * 2 > mSlots.size())
            Grow();
        std::size_t i = Home(hash);
        for (; mSlots[i].index; i = (i + 1) & mMask)
            if (mSlots[i].Is(hash, name))
                return;
        Slot& slot = mSlots[i];
        slot.hash = hash;
        slot.index = index;
        slot.size = std::uint32_t(name.size());
        if (name.size() <= sizeof slot.text)
            std::memcpy(slot.text, name.data(), name.size());
        else
            slot.name = &name;
        ++mSize;
    }
    // 0 for a name not given.
    Idx Find(std::string_view name) const { return Find(name, Hash(name)); }
    // The same with the name's hash, for a lookup whose slot was fetched ahead (Prefetch).
    Idx Find(std::string_view name, std::uint64_t hash) const
    {
        if (!mSize)
            return 0;
        for (std::size_t i = Home(hash); mSlots[i].index; i = (i + 1) & mMask)
            if (mSlots[i].Is(hash, name))
                return mSlots[i].index;
        return 0;
    }
    void Prefetch(std::uint64_t hash) const
    {
        if (mSize)
            orvane::Prefetch(&mSlots[Home(hash)]);
    }
    static std::uint64_t Hash(std::string_view name) { return NameHash(name); }

private:
    // All zero: free.
    struct Slot {
        std::uint64_t hash;
        Idx index;  // 0: free
        std::uint32_t size;
        union {
            char text[16];
            const std::string* name;
        };
        bool Is(std::uint64_t h, std::string_view other) const
        {
            return hash == h && SameName(size <= sizeof text ? std::string_view(text, size) : *name, other);
        }
    };
    std::size_t Home(std::uint64_t hash) const { return std::size_t((hash * 0x9E3779B97F4A7C15ull) >> mShift); }
    void Grow()
    {
        ZeroedArray<Slot> old(std::max<std::size_t>(16, mSlots.size() * 2));
        old.Swap(mSlots);
        mMask = mSlots.size() - 1;
        mShift = 64 - unsigned(__builtin_ctzll(mSlots.size()));
        for (const Slot& slot : old) {
            if (!slot.index)
                continue;
            std::size_t i = Home(slot.hash);
            while (mSlots[i].index)
                i = (i + 1) & mMask;
            mSlots[i] = slot;
        }
    }

    ZeroedArray<Slot> mSlots;
    std::size_t mSize = 0;
    std::size_t mMask = 0;
    unsigned mShift = 64;
};

// A set of indices that answers in constant time: a bitmap up to a bound that grows with
// the number of indices, a hash set for the few far beyond it.
class IndexLookup {
public:
    bool Exists(Idx x) const
    {
        if (x < Bits())
            return (mDense[x >> 6] >> (x & 63)) & 1;
        return !mSparse.empty() && mSparse.count(x);
    }
    void Insert(Idx x)
    {
        ++mCount;
        mMax = std::max(mMax, x);
        if (x >= Bits() && std::uint64_t(x) < 8 * (std::uint64_t(mCount) + 4096))
            Grow(std::max<std::uint64_t>(2 * std::uint64_t(Bits()), std::uint64_t(x) + 1));
        if (x < Bits())
            mDense[x >> 6] |= std::uint64_t(1) << (x & 63);
        else
            mSparse.insert(x);
    }
    Idx Max() const { return mMax; }

private:
    std::uint64_t Bits() const { return std::uint64_t(mDense.size()) * 64; }
    void Grow(std::uint64_t bits)
    {
        mDense.resize(std::size_t((bits + 63) / 64));
        for (auto it = mSparse.begin(); it != mSparse.end();) {
            if (*it < Bits()) {
                mDense[*it >> 6] |= std::uint64_t(1) << (*it & 63);
                it = mSparse.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::vector<std::uint64_t> mDense;
    std::unordered_set<Idx> mSparse;
    std::size_t mCount = 0;
    Idx mMax = 0;
};

// True when an element's attribute section follows.
bool AttributeFollows(TokenReader& tr)
{
    return tr.Peek().IsBegin();
}

} // namespace

// The events and states that a load has read: the generator being read is fresh, so these
// are all it holds.
class vGenerator::Loading {
public:
    IndexLookup states;
    NameIndex stateNames;
    NameIndex events;

    // The names of the states read, for the guesses of State(): where the indices are
    // dense enough, all at once from the symbol table.
    void TakeNames(const SymbolTable& table, Idx max, std::size_t states)
    {
        if (table.Size() > 0 && max <= 4 * std::uint64_t(states) + 1024)
            mNames = table.Symbols(max);
    }
    bool IsNamed(Idx x, std::string_view name) const
    {
        return x < mNames.size() && mNames[x] && SameName(*mNames[x], name);
    }

    // The state of the next token; guess is a likely state (0: none), whose name is
    // compared before the name table is asked: the sections list their states mostly in
    // the order of their indices, and a name in order is next to the one before in memory.
    Idx State(TokenReader& tr, Idx guess = 0) const
    {
        const int line = tr.Line();
        return State(tr.Get(), tr, line, guess);
    }
    // The state of a token read from line.
    Idx State(const Token& token, const TokenReader& tr, int line, Idx guess = 0) const
    {
        // A known index, every state of a file by index, is taken without a call.
        if (token.IsInteger()) {
            const long long value = token.IntegerValue();
            if (value > 0 && value <= std::numeric_limits<Idx>::max() && states.Exists(Idx(value)))
                return Idx(value);
        }
        return StateOf(token, tr, line, guess);
    }
    Idx Event(TokenReader& tr) const
    {
        const int line = tr.Line();
        const Token& token = tr.Get();
        Idx ev = token.IsString() ? events.Find(token.StringView()) : 0;
        if (!ev)
            ThrowRead(tr, "unknown event \"" + token.Str() + "\"", line);
        return ev;
    }

private:
    Idx StateOf(const Token& token, const TokenReader& tr, int line, Idx guess) const
    {
        Idx x = 0;
        if (token.IsInteger())
            x = StateIndexOf(token.IntegerValue(), tr, line);
        else if (token.IsString())
            x = IsNamed(guess, token.StringView()) ? guess : stateNames.Find(token.StringView());
        if (!x || !states.Exists(x))
            ThrowRead(tr, "unknown state \"" + token.Str() + "\"", line);
        return x;
    }

    std::vector<const std::string*> mNames;  // by index, nullptr for none
};

namespace {
// A few rows whose names are looked up once the slots of their hashes have been fetched,
// in the order they came, so that the cache misses of the rows in flight overlap.
template <class Row>
class Ring {
public:
    bool Empty() const { return mCount == 0; }
    bool Full() const { return mCount == kSize; }
    void Clear() { mCount = 0; }
    Row& Push()
    {
        Row& row = mRows[(mFirst + mCount) % kSize];
        ++mCount;
        return row;
    }
    Row& Pop()
    {
        Row& row = mRows[mFirst];
        mFirst = (mFirst + 1) % kSize;
        --mCount;
        return row;
    }

private:
    static constexpr std::size_t kSize = 16;
    Row mRows[kSize];
    std::size_t mFirst = 0;
    std::size_t mCount = 0;
};

// A name that waits in a ring with its hash and the line it was read from: a word that
// stands in the reader's text is kept where it stands, any other is copied.
struct WaitingName {
    std::string_view name;
    std::uint64_t hash = 0;
    int line = 0;
    std::string copy;

    void Keep(const TokenReader& tr, std::string_view text, int at)
    {
        if (tr.Holds(text)) {
            name = text;
        } else {
            copy.assign(text);
            name = copy;
        }
        hash = NameIndex::Hash(name);
        line = at;
    }
};

// The rows of a transition relation whose target states are named: each name is looked up
// some rows after it was read. The first that names an unknown state throws (and empties
// the queue), with its line.
class TargetQueue {
public:
    TargetQueue(const NameIndex& names, const IndexLookup& states, const TokenReader& tr)
        : mNames(names), mStates(states), mTr(tr)
    {
    }
    bool Empty() const { return mRows.Empty(); }
    bool Full() const { return mRows.Full(); }
    // A row whose target is known.
    void Push(const Transition& t)
    {
        Row& row = mRows.Push();
        row.t = t;
        row.named = false;
    }
    // A row whose target is the state named name, read from line.
    void Push(const Transition& t, std::string_view name, int line)
    {
        Row& row = mRows.Push();
        row.t = t;
        row.named = true;
        row.target.Keep(mTr, name, line);
        mNames.Prefetch(row.target.hash);
    }
    Transition Pop()
    {
        Row& row = mRows.Pop();
        if (row.named) {
            row.t.X2 = mNames.Find(row.target.name, row.target.hash);
            if (!row.t.X2 || !mStates.Exists(row.t.X2)) {
                mRows.Clear();
                ThrowRead(mTr, "unknown state \"" + BareOrQuoted(std::string(row.target.name)) + "\"",
                          row.target.line);
            }
        }
        return row.t;
    }

private:
    struct Row {
        Transition t;
        bool named = false;
        WaitingName target;
    };

    const NameIndex& mNames;
    const IndexLookup& mStates;
    const TokenReader& mTr;
    Ring<Row> mRows;
};

// The named states of a state section: each name is checked against the names before it
// and entered some states after it was read. The first whose name was given before, or
// that the symbol table refuses, throws (and empties the queue), with its line.
class StateNameQueue {
public:
    StateNameQueue(NameIndex& names, SymbolTable::Batch& symbols, const TokenReader& tr)
        : mNames(names), mSymbols(symbols), mTr(tr)
    {
    }
    bool Empty() const { return mRows.Empty(); }
    bool Full() const { return mRows.Full(); }
    void Push(Idx x, std::string_view name, int line)
    {
        Row& row = mRows.Push();
        row.x = x;
        row.state.Keep(mTr, name, line);
        mNames.Prefetch(row.state.hash);
    }
    void Pop()
    {
        Row& row = mRows.Pop();
        try {
            if (mNames.Find(row.state.name, row.state.hash))
                ThrowRead(mTr, "state \"" + BareOrQuoted(std::string(row.state.name)) + "\" given twice",
                          row.state.line);
            mNames.Insert(mSymbols.InsEntry(row.x, row.state.name, row.state.hash), row.x, row.state.hash);
        } catch (...) {
            mRows.Clear();
            throw;
        }
    }

private:
    struct Row {
        Idx x = 0;
        WaitingName state;
    };

    NameIndex& mNames;
    SymbolTable::Batch& mSymbols;
    const TokenReader& mTr;
    Ring<Row> mRows;
};

// The elements that a section read gives its fresh set, handed over in short ascending
// runs: the run stays in the cache and no vector of the whole section is ever built.
template <class Set, class Elem>
class Run {
public:
    explicit Run(Set& set) : mSet(set) { mElements.reserve(kLength); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void Add(const Elem& elem)
    {
        mElements.push_back(elem);
        if (mElements.size() == kLength)
            Flush();
    }
    void Flush()
    {
        mSet.InjectRun(mElements.begin(), mElements.end());
        mElements.clear();
    }
    // An element's attribute, when its section follows: an attributed set gets the
    // elements read before it first, since an attribute needs its element in the set.
    void ReadAttributeAfter(TokenReader& tr, const Elem& elem)
    {
        if (!AttributeFollows(tr))
            return;
        if (typeid(mSet.Attribute()) != typeid(AttributeVoid))
            Flush();
        ReadAttributeOf(tr, mSet, elem);
    }

private:
    static constexpr std::size_t kLength = 1024;
    Set& mSet;
    std::vector<Elem> mElements;
};
} // namespace

void vGenerator::ReadAlphabet(TokenReader& tr, Loading& loading)
{
    tr.ReadBegin("Alphabet");
    while (!tr.Eos("Alphabet")) {
        const int line = tr.Line();
        const Token& token = tr.Get();
        if (!token.IsString() || token.StringValue().empty())
            ThrowRead(tr, "event name expected", line);
        Idx ev = mpAlphabet->Insert(token.StringValue());
        loading.events.Insert(mpEventSymbolTable->Symbol(ev), ev);
        ReadAttributeOf(tr, *mpAlphabet, ev);
    }
    tr.ReadEnd("Alphabet");
}

void vGenerator::ReadStates(TokenReader& tr, Loading& loading)
{
    const std::string label = "States";
    tr.ReadBegin(label);
    Idx previous = 0;
    Run<StateSet, Idx> run(*mpStates);
    SymbolTable::Batch symbols(*mpStateSymbolTable);
    StateNameQueue names(loading.stateNames, symbols, tr);
    // One buffer for a name that the reader does not hold: the token does not outlive the
    // look for an index.
    std::string copy;
    try {
        while (!tr.Eos(label)) {
            const int line = tr.Line();
            const Token& token = tr.Get();
            Idx x = 0;
            std::string_view name;
            if (token.IsInteger()) {
                x = StateIndexOf(token.IntegerValue(), tr, line);
            } else if (token.IsString() && !token.StringView().empty()) {
                name = token.StringView();
                if (!tr.Holds(name)) {
                    copy.assign(name);
                    name = copy;
                }
                const Token& next = tr.Peek();
                if (next.IsBegin() && next.StringValue() == "Index") {
                    tr.ReadBegin("Index");
                    const int indexLine = tr.Line();
                    x = StateIndexOf(tr.ReadInteger(), tr, indexLine);
                    tr.ReadEnd("Index");
                } else {
                    // The writer gives a named state without an index the one after the
                    // previous state; a file written by hand may have used that one already.
                    x = previous + 1;
                    if (x == 0 || loading.states.Exists(x))
                        x = loading.states.Max() + 1;
                    if (x == 0)
                        ThrowRead(tr, "no state index left", line);
                }
            } else {
                ThrowRead(tr, "state expected", line);
            }
            if (loading.states.Exists(x))
                ThrowRead(tr, "state \"" + (name.empty() ? ToStringInteger(x) : BareOrQuoted(std::string(name))) +
                                  "\" given twice", line);
            loading.states.Insert(x);
            run.Add(x);
            if (!name.empty()) {
                names.Push(x, name, line);
                if (names.Full())
                    names.Pop();
            }
            run.ReadAttributeAfter(tr, x);
            previous = x;
        }
        while (!names.Empty())
            names.Pop();
    } catch (...) {
        // A fault of a state still in the queue comes first in the file.
        while (!names.Empty())
            names.Pop();
        throw;
    }
    run.Flush();
    loading.TakeNames(*mpStateSymbolTable, loading.states.Max(), mpStates->Size());
    tr.ReadEnd(label);
}

void vGenerator::ReadTransRel(TokenReader& tr, const Loading& loading)
{
    // Made once: the loop asks for the section's end on every row.
    const std::string label = "TransRel";
    tr.ReadBegin(label);
    Run<TransSet, Transition> run(*mpTransRel);
    TargetQueue rows(loading.stateNames, loading.states, tr);
    // The rows come sorted by their first state: it is the one of the row before or,
    // mostly, the state after that one.
    Idx last = 0;
    try {
        while (!tr.Eos(label)) {
            const int firstLine = tr.Line();
            const Token& first = tr.Get();
            if (!first.IsString() || !loading.IsNamed(last, first.StringView()))
                last = loading.State(first, tr, firstLine, last + 1);
            Transition t(last, loading.Event(tr), 0);
            const int line = tr.Line();
            const Token& target = tr.Get();
            if (target.IsString()) {
                rows.Push(t, target.StringView(), line);
            } else {
                t.X2 = loading.State(target, tr, line);
                // Behind no row in the queue, a row by index goes straight to the set.
                if (rows.Empty())
                    run.Add(t);
                else
                    rows.Push(t);
            }
            if (rows.Full())
                run.Add(rows.Pop());
            if (AttributeFollows(tr)) {
                while (!rows.Empty())
                    run.Add(t = rows.Pop());
                run.ReadAttributeAfter(tr, t);
            }
        }
        while (!rows.Empty())
            run.Add(rows.Pop());
    } catch (...) {
        // A fault of a row still in the queue comes first in the file.
        while (!rows.Empty())
            rows.Pop();
        throw;
    }
    run.Flush();
    tr.ReadEnd(label);
}

void vGenerator::ReadStateSection(TokenReader& tr, const std::string& label, StateSet& states,
                                  const Loading& loading)
{
    tr.ReadBegin(label);
    Run<StateSet, Idx> run(states);
    // The states come mostly ascending at a steady step (the marked ones of a product, say):
    // the guess is the last one plus the last step.
    Idx x = 0, before = 0;
    while (!tr.Eos(label)) {
        const Idx guess = x > before ? x + (x - before) : x + 1;
        before = x;
        run.Add(x = loading.State(tr, guess));
    }
    run.Flush();
    tr.ReadEnd(label);
}

void vGenerator::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = label.empty() ? "Generator" : label;
    Token begin;
    // A file written under another registered label (e.g. "System") reads as well.
    tr.Peek(begin);
    if (label.empty() && begin.IsBegin() && begin.StringValue() != tag)
        tag = begin.StringValue();
    tr.ReadBegin(tag, begin);
    // Read into a fresh generator first, so that a malformed file leaves this one as it was.
    std::unique_ptr<vGenerator> fresh(static_cast<vGenerator*>(New()));
    if (begin.ExistsAttributeString("name"))
        fresh->mMyName = begin.AttributeStringValue("name");
    Loading loading;
    fresh->ReadAlphabet(tr, loading);
    fresh->ReadStates(tr, loading);
    fresh->ReadTransRel(tr, loading);
    fresh->ReadStateSection(tr, "InitStates", fresh->mInitStates, loading);
    fresh->ReadStateSection(tr, "MarkedStates", fresh->mMarkedStates, loading);
    Token next;
    if (tr.Peek(next) && next.IsBegin() && typeid(*fresh->mpGlobalAttribute) != typeid(AttributeVoid))
        fresh->mpGlobalAttribute->Read(tr);
    tr.ReadEnd(tag);
    Move(*fresh);
}

void vGenerator::DoSWrite(TokenWriter& tw) const
{
    Type::DoSWrite(tw);
    tw.WriteComment(" States:        " + ToStringInteger(Size()));
    tw.WriteComment(" Init/Marked:   " + ToStringInteger(mInitStates.Size()) + "/" + ToStringInteger(mMarkedStates.Size()));
    tw.WriteComment(" Events:        " + ToStringInteger(AlphabetSize()));
    tw.WriteComment(" Transitions:   " + ToStringInteger(TransRelSize()));
    tw.WriteComment(" StateSymbols:  " + ToStringInteger(mpStateSymbolTable->Size()));
}

void vGenerator::DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    DoWrite(tw, label, context);
    mpAlphabet->DWrite(tw);
    mpStates->DWrite(tw);
    mpTransRel->DWrite(tw);
}

} // namespace orvane
