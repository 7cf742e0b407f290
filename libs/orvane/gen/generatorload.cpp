// The loader of vGenerator: reads the token format into a fresh generator, so that a file
// that fails half-way leaves the generator being read as it was (DoRead moves the fresh one
// in only when all sections have been read).
//
// Invariants of one load:
// - Loading holds every event and state read so far and nothing else: the generator being
//   filled is new, so its own sets need not be asked. Its tables (NameIndex, IndexLookup,
//   ZeroedArray) live as long as the load and are never shared between threads.
// - A name is looked up only after the slot of its hash has been fetched (Ring, TargetQueue,
//   StateNameQueue), yet errors keep the order of the file: the first faulty row throws,
//   with its own line, and a queue empties itself before it throws.
// - A state index from the file is taken only within the index range (StateIndexOf); a
//   value beyond it is an error, never a wrap round to another state.
// - Sets receive their elements in short ascending runs (Run), never through a vector of a
//   whole section.
// - A fault of the generator's own sections (unknown event or state, a state given twice, a
//   bad index) throws orvane::Exception id 80 from "vGenerator::DoRead" with the file and
//   line; the token reader's and the attributes' errors pass through as they are.
#include "vgenerator.h"

#include "orvane/base/exception.h"
#include "orvane/base/namehash.h"
#include "orvane/base/prefetch.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokentext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace orvane {

namespace {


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
        if (bytes >= kHugePage && MapHuge(bytes))
            return;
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
    // Maps whole huge pages at a huge page's boundary: the system backs no other range
    // with them.
    bool MapHuge(std::size_t bytes)
    {
        mMapped = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        char* memory = static_cast<char*>(
            ::mmap(nullptr, mMapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory == MAP_FAILED) {
            mMapped = 0;
            return false;
        }
        char* first = reinterpret_cast<char*>((std::uintptr_t(memory) + kHugePage - 1) & ~(kHugePage - 1));
        if (first != memory)
            ::munmap(memory, std::size_t(first - memory));
        ::munmap(first + mMapped, kHugePage - std::size_t(first - memory));
        ::madvise(first, mMapped, MADV_HUGEPAGE);
        mpData = reinterpret_cast<T*>(first);
        return true;
    }
    void Free()
    {
        if (mMapped)
            ::munmap(mpData, mMapped);
        else
            std::free(mpData);
    }

    T* mpData = nullptr;
    std::size_t mSize = 0;
    std::size_t mMapped = 0;  // the bytes mapped, 0 for memory from the heap
};

// Names and their indices for the lookups of one load: open addressing over hashes of the
// names, at most three quarters full. A slot is sixteen bytes, so that the slots of a large
// load stay within the caches far longer: a short name lies in its slot and is compared
// there, a longer one stays in the symbol table and is followed only when a fragment of its
// hash agrees. A lookup makes no string and, for a short name, follows no pointer.
class NameIndex {
public:
    static constexpr std::size_t kGiven = ~std::size_t(0);

    void Insert(const std::string& name, Idx index)
    {
        const std::uint64_t hash = Hash(name);
        const std::size_t slot = FreeSlot(name, hash);
        if (slot != kGiven)
            Fill(slot, name, index, hash);
    }
    // The slot for a name not given yet, with room made for it, kGiven for a name given:
    // one probe for the check and the entry. Filled before the index changes otherwise.
    std::size_t FreeSlot(std::string_view name, std::uint64_t hash)
    {
        if ((mSize + 1) * 4 > mSlots.size() * 3)
            Grow();
        std::size_t i = Home(hash);
        for (; mSlots[i].index; i = (i + 1) & mMask)
            if (mSlots[i].Is(hash, name))
                return kGiven;
        return i;
    }
    void Fill(std::size_t i, const std::string& name, Idx index, std::uint64_t hash)
    {
        mSlots[i].Set(name, index, hash);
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
    // All zero: free. A short name's bytes follow its size; a longer one's size byte is
    // kLong, followed by a fragment of its hash and, at offset eight, its symbol.
    struct alignas(16) Slot {
        static constexpr std::size_t kText = 11;
        static constexpr std::uint8_t kLong = 0xff;
        static constexpr std::size_t kName = 8 - sizeof(Idx) - 1;  // offset of the symbol in text

        Idx index;  // 0: free
        std::uint8_t size;
        char text[kText];

        static std::uint32_t Tag(std::uint64_t hash) { return std::uint32_t(hash >> 40); }
        void Set(const std::string& name, Idx at, std::uint64_t hash)
        {
            index = at;
            if (name.size() <= kText) {
                size = std::uint8_t(name.size());
                std::memcpy(text, name.data(), name.size());
                return;
            }
            size = kLong;
            const std::uint32_t tag = Tag(hash);
            const std::string* symbol = &name;
            std::memcpy(text, &tag, kName);
            std::memcpy(text + kName, &symbol, sizeof symbol);
        }
        bool Is(std::uint64_t hash, std::string_view other) const
        {
            if (size != kLong)
                return size == other.size() && SameShortName(text, other.data(), size);
            const std::uint32_t tag = Tag(hash);
            return other.size() > kText && std::memcmp(text, &tag, kName) == 0 && *Name() == other;
        }
        std::string_view Text() const { return size == kLong ? std::string_view(*Name()) : std::string_view(text, size); }
        const std::string* Name() const
        {
            const std::string* symbol;
            std::memcpy(&symbol, text + kName, sizeof symbol);
            return symbol;
        }
    };
    static_assert(sizeof(Slot) == 16, "a slot is sixteen bytes");

    std::size_t Home(std::uint64_t hash) const { return std::size_t((hash * 0x9E3779B97F4A7C15ull) >> mShift); }
    // The names are hashed again as they move: the slots keep no whole hash.
    void Grow()
    {
        ZeroedArray<Slot> old(std::max<std::size_t>(16, mSlots.size() * 2));
        old.Swap(mSlots);
        mMask = mSlots.size() - 1;
        mShift = 64 - unsigned(__builtin_ctzll(mSlots.size()));
        for (const Slot& slot : old) {
            if (!slot.index)
                continue;
            std::size_t i = Home(Hash(slot.Text()));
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
private:
    bool IsNamed(Idx x, std::string_view name) const
    {
        return x < mNames.size() && mNames[x] && SameName(*mNames[x], name);
    }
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
// The events of the rows of a relation: an alphabet has few events, so the event last found
// under a key of a name's last byte and size answers most rows with one compare, without
// hashing the name.
class EventLookup {
public:
    explicit EventLookup(const NameIndex& events) : mEvents(events) {}

    // The event of the next token.
    Idx Event(TokenReader& tr)
    {
        const int line = tr.Line();
        const Token& token = tr.Get();
        const Idx ev = token.IsString() ? Find(token.StringView()) : 0;
        if (!ev)
            ThrowRead(tr, "unknown event \"" + token.Str() + "\"", line);
        return ev;
    }

private:
    static constexpr std::size_t kText = 16;
    static constexpr std::size_t kKeys = 16;
    struct Recent {
        Idx index = 0;
        std::size_t size = 0;  // 0: none
        char text[kText];
    };

    Idx Find(std::string_view name)
    {
        if (name.empty() || name.size() > kText)
            return mEvents.Find(name);
        Recent& recent = mRecent[(static_cast<unsigned char>(name.back()) ^ (name.size() << 2)) % kKeys];
        if (recent.size == name.size() && SameShortName(recent.text, name.data(), name.size()))
            return recent.index;
        const Idx ev = mEvents.Find(name);
        if (ev) {
            recent.index = ev;
            recent.size = name.size();
            std::memcpy(recent.text, name.data(), name.size());
        }
        return ev;
    }

    const NameIndex& mEvents;
    Recent mRecent[kKeys];
};

// A few rows whose names are looked up once the slots of their hashes have been fetched,
// in the order they came, so that the cache misses of the rows in flight overlap.
template <class Row>
class Ring {
public:
    bool Empty() const { return mCount == 0; }
    bool Full() const { return mCount == kSize; }
    std::size_t Size() const { return mCount; }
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
    // names holds only states of the load: a name found is a state.
    TargetQueue(const NameIndex& names, const TokenReader& tr) : mNames(names), mTr(tr)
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
            if (!row.t.X2) {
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
    const TokenReader& mTr;
    Ring<Row> mRows;
};

// The named states of a state section: each name is checked against the names before it
// and entered some states after it was read, a few at a time under one lock of the symbol
// table. The first whose name was given before, or that the symbol table refuses, throws
// (and empties the queue), with its line.
class StateNameQueue {
public:
    StateNameQueue(NameIndex& names, SymbolTable::Batch& symbols, const TokenReader& tr)
        : mNames(names), mSymbols(symbols), mTr(tr)
    {
    }
    bool Full() const { return mRows.Full(); }
    void Push(Idx x, std::string_view name, int line)
    {
        Row& row = mRows.Push();
        row.x = x;
        row.state.Keep(mTr, name, line);
        mNames.Prefetch(row.state.hash);
    }
    // Enters the older half of the states waiting, whose slots have been fetched longest.
    void PopHalf() { Pop(mRows.Size() / 2); }
    void PopAll() { Pop(mRows.Size()); }

private:
    struct Row {
        Idx x = 0;
        WaitingName state;
    };

    void Pop(std::size_t count)
    {
        SymbolTable::Batch::Hold hold(mSymbols);
        try {
            for (; count > 0; --count)
                Enter(mRows.Pop());
        } catch (...) {
            mRows.Clear();
            throw;
        }
    }
    void Enter(const Row& row)
    {
        const std::size_t slot = mNames.FreeSlot(row.state.name, row.state.hash);
        if (slot == NameIndex::kGiven)
            ThrowRead(mTr, "state \"" + BareOrQuoted(std::string(row.state.name)) + "\" given twice",
                      row.state.line);
        mNames.Fill(slot, mSymbols.InsEntry(row.x, row.state.name, row.state.hash), row.x, row.state.hash);
    }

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
                    names.PopHalf();
            }
            run.ReadAttributeAfter(tr, x);
            previous = x;
        }
        names.PopAll();
    } catch (...) {
        // A fault of a state still in the queue comes first in the file.
        names.PopAll();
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
    TargetQueue rows(loading.stateNames, tr);
    EventLookup events(loading.events);
    // The rows come sorted by their first state: it is the one of the row before, whose
    // name is compared where the reader holds it, or mostly the state after that one.
    Idx last = 0;
    std::string_view lastName;
    try {
        while (!tr.Eos(label)) {
            const int firstLine = tr.Line();
            const Token& first = tr.Get();
            if (!first.IsString() || lastName.empty() || !SameName(first.StringView(), lastName)) {
                last = loading.State(first, tr, firstLine, last + 1);
                lastName = first.IsString() && tr.Holds(first.StringView()) ? first.StringView() : std::string_view();
            }
            Transition t(last, events.Event(tr), 0);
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

} // namespace orvane
