/*
 * Maps symbol names to indices and back behind a reader-writer lock. Each symbol is stored once by
 * index, in a deque for near indices or a hash map for far ones, while an open-addressed slot
 * array of (hash, index) pairs, probed linearly, finds a name by comparing the stored symbol.
 * Public methods take the lock and call private helpers that assume it held: Enter adds the symbol
 * through AddSymbol and then fills its slot, Remove clears both. A Batch adds symbols at once and
 * places their slots when it ends; copying, reading and clearing replace the whole
 * SymbolTableData.
 */
#include "orvane/sets/symboltable.h"

#include "orvane/base/namehash.h"
#include "orvane/base/prefetch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace orvane {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

SymbolTable::SymbolTable(const SymbolTable& other) : Type(other)
{
    AssignFrom(other);
}

SymbolTable& SymbolTable::operator=(const SymbolTable& other)
{
    if (this != &other) {
        mName = other.mName;
        AssignFrom(other);
    }
    return *this;
}

void SymbolTable::AssignFrom(const SymbolTable& other)
{
    // Copy under the source's read lock, then move in under our own write lock.
    SymbolTableData copy;
    {
        ReadLock lock(other.mLock);
        // Copying into a local first means the two tables' locks are never held together, so two
        // threads assigning tables to each other cannot deadlock.
        copy = other;
    }
    WriteLock lock(mLock);
    static_cast<SymbolTableData&>(*this) = std::move(copy);
}

SymbolTable* SymbolTable::GlobalEventSymbolTablep()
{
    // A function-local static, built once on first use even when threads race to it.
    static SymbolTable table;
    return &table;
}

namespace {

[[noreturn]] void ThrowIndexTaken(Idx index, const std::string& symbol)
{
    throw Exception("SymbolTable::InsEntry",
                    "index " + ToStringInteger(index) + " already has symbol \"" + symbol + "\"\n", 42);
}

// Whether any of eight bytes is space or a control character, a double quote or DEL: each
// test finds whether a byte lies below a bound, exactly, whatever the other bytes hold.
bool HasForbiddenByte(std::uint64_t x)
{
    // Subtracting a bound from every byte at once borrows into bit 7 only for bytes below it, and
    // ANDing with the complement drops bytes with bit 7 already set. A quote or DEL becomes a zero
    // byte after the XOR and so lies below 1. A space, 0x20, minus 0x21 gives 0xff, and its
    // complement 0xdf keeps bit 7, so it is found; bytes from 0x80 up never are.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t quote = x ^ (kOnes * '"');
    const std::uint64_t del = x ^ (kOnes * 0x7f);
    return (((x - kOnes * 0x21) & ~x) | ((quote - kOnes) & ~quote) | ((del - kOnes) & ~del)) & (kOnes * 0x80);
}

} // namespace

bool SymbolTable::ValidSymbol(std::string_view name)
{
    // Eight bytes a step, the last step over the final eight bytes again; a shorter name
    // is padded with letters.
    const std::size_t n = name.size();
    if (n == 0)
        return false;
    std::uint64_t word = 0x6161616161616161ull;
    if (n < 8) {
        std::memcpy(&word, name.data(), n);
        return !HasForbiddenByte(word);
    }
    // Stops before the last eight bytes, which the check below covers: for 20 bytes it tests 0 to
    // 7 and 8 to 15, then 12 to 19.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&word, name.data() + i, 8);
        if (HasForbiddenByte(word))
            return false;
    }
    std::memcpy(&word, name.data() + n - 8, 8);
    return !HasForbiddenByte(word);
}

std::uint32_t SymbolTable::Hash(std::string_view name)
{
    // Fold of NameHash, so the overloads given a caller's NameHash find the same slots.
    return Fold(NameHash(name));
}

const std::string* SymbolTable::SymbolOf(Idx index) const
{
    if (index < mNames.size() && !mNames[index].empty())
        return &mNames[index];
    if (mSparse.empty())
        return nullptr;
    auto pos = mSparse.find(index);
    return pos == mSparse.end() ? nullptr : &pos->second;
}

std::size_t SymbolTable::FindSlot(std::string_view name, std::uint32_t hash) const
{
    std::size_t i = Home(hash);
    // Ends at a match or an empty slot, and an empty one exists since MakeRoom keeps the slots at
    // most three quarters full; comparing hashes first spares most string comparisons.
    for (; mSlots[i].index; i = (i + 1) & mMask)
        if (mSlots[i].hash == hash && *SymbolOf(mSlots[i].index) == name)
            break;
    return i;
}

Idx SymbolTable::IndexOf(std::string_view name) const
{
    return mSize ? IndexAt(FindSlot(name, Hash(name))) : 0;
}

void SymbolTable::Grow(std::size_t more)
{
    // Four times the entries against three times the slots: the first power of two, at least 16
    // and double the old count, at most three quarters full. 12 entries fit in 16 slots, 13 need
    // 32.
    const std::size_t size = (mSize + more) * 4;
    std::size_t slots = std::max<std::size_t>(16, mSlots.size() * 2);
    while (slots * 3 < size)
        slots *= 2;
    std::vector<Slot> old(slots);
    old.swap(mSlots);
    mMask = mSlots.size() - 1;
    // For 16 slots the shift is 28, so Home keeps the top four bits of the product and gives 0 to
    // 15.
    mShift = 32 - unsigned(__builtin_ctzll(mSlots.size()));
    for (const Slot& slot : old) {
        if (slot.index)
            Place(slot);
    }
}

void SymbolTable::Place(const Slot& slot)
{
    std::size_t i = Home(slot.hash);
    while (mSlots[i].index)
        i = (i + 1) & mMask;
    mSlots[i] = slot;
}

std::size_t SymbolTable::SlotFor(std::string_view name, std::uint32_t hash) const
{
    // A table never grown has no slots for Home to index; kNoSlot makes IndexAt give 0.
    return mSlots.empty() ? kNoSlot : FindSlot(name, hash);
}

Idx SymbolTable::IndexAt(std::size_t slot) const
{
    return slot == kNoSlot ? 0 : mSlots[slot].index;
}

const std::string& SymbolTable::Enter(Idx index, std::string_view name, std::uint32_t hash, std::size_t slot)
{
    // Growing rehashes every slot, so the free slot found before is stale and is looked up again.
    if (MakeRoom(1))
        slot = FindSlot(name, hash);
    // The symbol first: when AddSymbol throws for a taken index, no slot has been written.
    const std::string& symbol = AddSymbol(index, name);
    mSlots[slot] = Slot{hash, index};
    return symbol;
}

const std::string& SymbolTable::AddSymbol(Idx index, std::string_view name)
{
    // An index may have its symbol among the far ones and yet lie in the deque's range now.
    if (!mSparse.empty())
        if (auto pos = mSparse.find(index); pos != mSparse.end())
            ThrowIndexTaken(index, pos->second);
    std::string* symbol;
    // Dense holds inside the deque or below 2 * mSize + 256: an empty table keeps index 255 in the
    // deque and 100000 in mSparse.
    if (Dense(index)) {
        // Grown by whole blocks of the deque, sixteen strings a block.
        if (index >= mNames.size())
            mNames.resize((std::size_t(index) | 15) + 1);
        symbol = &mNames[index];
        if (!symbol->empty())
            ThrowIndexTaken(index, *symbol);
    } else {
        symbol = &mSparse[index];
    }
    // The string of a free index is empty: appending is the shortest way to fill it.
    symbol->append(name.data(), name.size());
    ++mSize;
    // Remove leaves mMaxIndex, so InsEntry(name) never hands a cleared index to a new name.
    mMaxIndex = std::max(mMaxIndex, index);
    return *symbol;
}

void SymbolTable::Remove(Idx index)
{
    // An index that is not dense must be in mSparse, or at throws; both callers check that it
    // exists first.
    const bool dense = index < mNames.size() && !mNames[index].empty();
    std::string& name = dense ? mNames[index] : mSparse.at(index);
    // Linear probing: close the gap by moving back the slots that would not be found.
    std::size_t i = FindSlot(name, Hash(name));
    for (std::size_t j = (i + 1) & mMask; mSlots[j].index; j = (j + 1) & mMask) {
        const std::size_t home = Home(mSlots[j].hash);
        // The slot at j may move to the gap at i when its home does not lie in (i, j].
        if (((j - home) & mMask) >= ((j - i) & mMask)) {
            // With mask 15 and the gap at 3, a slot at 5 with home 2 moves since 3 >= 2 and the
            // gap goes to 5; one with home 4 stays, since at 3 it would lie before its home.
            mSlots[i] = mSlots[j];
            i = j;
        }
    }
    mSlots[i] = Slot();
    // An empty string marks the index free again, and swapping with a new one also frees its
    // memory.
    if (dense)
        std::string().swap(name);
    else
        mSparse.erase(index);
    --mSize;
}

void SymbolTable::Clear()
{
    WriteLock lock(mLock);
    static_cast<SymbolTableData&>(*this) = SymbolTableData();
}

std::size_t SymbolTable::Size() const
{
    ReadLock lock(mLock);
    return mSize;
}

bool SymbolTable::Exists(Idx index) const
{
    ReadLock lock(mLock);
    return SymbolOf(index) != nullptr;
}

bool SymbolTable::Exists(std::string_view name) const
{
    ReadLock lock(mLock);
    return IndexOf(name) != 0;
}

Idx SymbolTable::MaxIndex() const
{
    ReadLock lock(mLock);
    return mMaxIndex;
}

Idx SymbolTable::Index(std::string_view name) const
{
    ReadLock lock(mLock);
    return IndexOf(name);
}

const std::string& SymbolTable::Symbol(Idx index) const
{
    // A static, so the reference stays valid after the lock is released.
    static const std::string none;
    ReadLock lock(mLock);
    const std::string* symbol = SymbolOf(index);
    return symbol ? *symbol : none;
}

std::vector<const std::string*> SymbolTable::Symbols(Idx last) const
{
    std::vector<const std::string*> symbols(std::size_t(last) + 1, nullptr);
    ReadLock lock(mLock);
    // The deque walked in order, the far indices looked up one by one.
    const std::size_t dense = std::min(symbols.size(), mNames.size());
    auto name = mNames.begin();
    for (std::size_t index = 0; index < dense; ++index, ++name)
        if (!name->empty())
            symbols[index] = &*name;
    if (!mSparse.empty())
        for (const auto& [index, symbol] : mSparse)
            if (index <= last)
                symbols[index] = &symbol;
    return symbols;
}

void SymbolTable::CheckSymbol(const char* whoami, std::string_view name) const
{
    if (!ValidSymbol(name))
        throw Exception(whoami, "invalid symbol \"" + std::string(name) + "\"\n", 41);
}

Idx SymbolTable::InsEntry(std::string_view name)
{
    const std::uint32_t hash = Hash(name);
    {
        ReadLock lock(mLock);
        if (const Idx index = IndexAt(SlotFor(name, hash)))
            return index;
    }
    CheckSymbol("SymbolTable::InsEntry", name);
    WriteLock lock(mLock);
    // Another thread may have entered the name meanwhile.
    const std::size_t slot = SlotFor(name, hash);
    if (const Idx index = IndexAt(slot))
        return index;
    // The new index is one past the largest ever entered; at the top of Idx the table counts as
    // full instead of wrapping to 0.
    if (mMaxIndex == std::numeric_limits<Idx>::max())
        throw Exception("SymbolTable::InsEntry", "symbol table full\n", 40);
    const Idx index = mMaxIndex + 1;
    Enter(index, name, hash, slot);
    return index;
}

Idx SymbolTable::InsEntry(Idx index, std::string_view name)
{
    InsEntry(index, name, NameHash(name));
    return index;
}

void SymbolTable::CheckEntry(Idx index, std::string_view name) const
{
    CheckSymbol("SymbolTable::InsEntry", name);
    if (index == 0)
        throw Exception("SymbolTable::InsEntry", "invalid index 0 for symbol \"" + std::string(name) + "\"\n", 41);
}

const std::string& SymbolTable::InsEntry(Idx index, std::string_view name, std::uint64_t nameHash)
{
    CheckEntry(index, name);
    const std::uint32_t hash = Fold(nameHash);
    WriteLock lock(mLock);
    const std::size_t slot = SlotFor(name, hash);
    // The same name under the same index gives the stored symbol again; under another index it
    // throws, and an index held by another name throws in AddSymbol.
    if (const Idx byName = IndexAt(slot)) {
        if (byName == index)
            return *SymbolOf(index);
        throw Exception("SymbolTable::InsEntry", "symbol \"" + std::string(name) + "\" already has index " +
                                                     ToStringInteger(byName) + "\n", 42);
    }
    return Enter(index, name, hash, slot);
}

bool SymbolTable::InsEntryIfFree(Idx index, std::string_view name)
{
    return InsEntryIfFree(index, name, NameHash(name));
}

bool SymbolTable::InsEntryIfFree(Idx index, std::string_view name, std::uint64_t nameHash)
{
    if (index == 0 || !ValidSymbol(name))
        return false;
    const std::uint32_t hash = Fold(nameHash);
    WriteLock lock(mLock);
    const std::size_t slot = SlotFor(name, hash);
    // A name already entered, under any index, gives false; an index taken by another name still
    // throws from AddSymbol.
    if (IndexAt(slot))
        return false;
    Enter(index, name, hash, slot);
    return true;
}

void SymbolTable::Reserve(std::size_t names)
{
    WriteLock lock(mLock);
    MakeRoom(names);
}

// The lock is bound to the table but not taken; a Hold takes it.
SymbolTable::Batch::Batch(SymbolTable& table) : mTable(table), mLock(table.mLock, std::defer_lock) {}

SymbolTable::Batch::~Batch()
{
    WriteLock lock(mTable.mLock);
    // The slots were sized as the entries came: placing them allocates nothing. The
    // homes are fetched some entries ahead, so that their cache misses overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < mSlots.size(); ++k) {
        // While entry k is placed, the home of entry k + 8 is fetched; the last eight fetch
        // nothing.
        if (k + kAhead < mSlots.size())
            orvane::Prefetch(&mTable.mSlots[mTable.Home(mSlots[k + kAhead].hash)]);
        mTable.Place(mSlots[k]);
    }
}

const std::string& SymbolTable::Batch::InsEntry(Idx index, std::string_view name, std::uint64_t nameHash)
{
    mTable.CheckEntry(index, name);
    // Room for the slot first, so that a name entered always has one.
    if (mSlots.size() == mSlots.capacity())
        mSlots.reserve(2 * mSlots.size() + 16);
    WriteLock lock(mTable.mLock, std::defer_lock);
    // Under a Hold this thread has the lock already, and a std::shared_mutex may not be locked
    // twice by one thread.
    if (!mLock.owns_lock())
        lock.lock();
    // mSize counts the batch's unplaced names too, so the slots are large enough when the
    // destructor places them.
    mTable.MakeRoom(1);
    const std::string& symbol = mTable.AddSymbol(index, name);
    // Folded as Hash folds NameHash, so nameHash must be NameHash(name) for the name to be found
    // later.
    mSlots.push_back(Slot{Fold(nameHash), index});
    return symbol;
}

SymbolTable::Batch::Hold::Hold(Batch& batch) : mBatch(batch)
{
    mBatch.mLock.lock();
}

SymbolTable::Batch::Hold::~Hold()
{
    mBatch.mLock.unlock();
}

void SymbolTable::ClrEntry(Idx index)
{
    WriteLock lock(mLock);
    if (SymbolOf(index))
        Remove(index);
}

void SymbolTable::ClrEntry(std::string_view name)
{
    WriteLock lock(mLock);
    if (const Idx index = IndexOf(name))
        Remove(index);
}

void SymbolTable::DoAssign(const Type& src)
{
    // Assigning a table to itself would lock its mutex twice in AssignFrom, so it is skipped.
    if (auto* table = dynamic_cast<const SymbolTable*>(&src); table && table != this)
        AssignFrom(*table);
}

void SymbolTable::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string section = label.empty() ? "SymbolTable" : label;
    tr.ReadBegin(section);
    // Entries go to a local table first, so a malformed file or a duplicate entry throws with this
    // table unchanged.
    SymbolTable read;
    while (!tr.Eos(section)) {
        Token name;
        tr.Peek(name);
        if (!name.IsString())
            throw Exception("SymbolTable::DoRead", "symbol expected " + tr.FileLine(), 50);
        std::string symbol = tr.ReadString();
        tr.Peek(name);
        // Index 0 marks an empty slot, and an index beyond Idx is rejected before the cast could
        // cut it.
        if (!name.IsInteger() || name.IntegerValue() <= 0 ||
            name.IntegerValue() > std::numeric_limits<Idx>::max())
            throw Exception("SymbolTable::DoRead", "index expected " + tr.FileLine(), 50);
        read.InsEntry(Idx(tr.ReadInteger()), symbol);
    }
    tr.ReadEnd(section);
    DoAssign(read);
}

void SymbolTable::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string section = label.empty() ? "SymbolTable" : label;
    std::vector<std::pair<Idx, std::string>> sorted;
    {
        ReadLock lock(mLock);
        sorted.reserve(mSize);
        // Copied under the read lock and sorted after it is released; indices are unique, so the
        // output rises by index.
        for (std::size_t index = 0; index < mNames.size(); ++index)
            if (!mNames[index].empty())
                sorted.emplace_back(Idx(index), mNames[index]);
        for (const auto& [index, name] : mSparse)
            sorted.emplace_back(index, name);
    }
    std::sort(sorted.begin(), sorted.end());
    tw.WriteBegin(section);
    int columns = tw.Columns();
    tw.Columns(2);
    for (const auto& entry : sorted) {
        tw.WriteString(entry.second);
        tw.WriteInteger(entry.first);
    }
    tw.WriteEnd(section);
    tw.Columns(columns);
}

} // namespace orvane
