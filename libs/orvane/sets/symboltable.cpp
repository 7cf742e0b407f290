#include "orvane/sets/symboltable.h"

#include "orvane/base/namehash.h"
#include "orvane/base/prefetch.h"

#include <algorithm>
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
        copy = other;
    }
    WriteLock lock(mLock);
    static_cast<SymbolTableData&>(*this) = std::move(copy);
}

SymbolTable* SymbolTable::GlobalEventSymbolTablep()
{
    static SymbolTable table;
    return &table;
}

bool SymbolTable::ValidSymbol(std::string_view name)
{
    if (name.empty())
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7f;
    });
}

std::uint32_t SymbolTable::Hash(std::string_view name)
{
    return Fold(NameHash(name));
}

std::size_t SymbolTable::FindSlot(std::string_view name, std::uint32_t hash) const
{
    std::size_t i = Home(hash);
    for (; mSlots[i].entry; i = (i + 1) & mMask)
        if (mSlots[i].hash == hash && mEntries[mSlots[i].entry - 1].name == name)
            break;
    return i;
}

std::uint32_t SymbolTable::EntryOf(std::string_view name) const
{
    return mSize ? EntryAt(FindSlot(name, Hash(name))) : kNone;
}

std::uint32_t SymbolTable::EntryOf(Idx index) const
{
    if (index < mByIndex.size())
        return mByIndex[index];
    auto pos = mSparse.find(index);
    return pos == mSparse.end() ? kNone : pos->second;
}

bool SymbolTable::MakeRoom(std::size_t more)
{
    const std::size_t size = (mSize + more) * 2;
    if (size <= mSlots.size())
        return false;
    std::size_t slots = std::max<std::size_t>(16, mSlots.size() * 2);
    while (slots < size)
        slots *= 2;
    std::vector<Slot> old(slots);
    old.swap(mSlots);
    mMask = mSlots.size() - 1;
    mShift = 32 - unsigned(__builtin_ctzll(mSlots.size()));
    for (const Slot& slot : old) {
        if (slot.entry)
            Place(slot);
    }
    return true;
}

void SymbolTable::Place(const Slot& slot)
{
    std::size_t i = Home(slot.hash);
    while (mSlots[i].entry)
        i = (i + 1) & mMask;
    mSlots[i] = slot;
}

std::size_t SymbolTable::SlotFor(std::string_view name, std::uint32_t hash) const
{
    return mSlots.empty() ? kNoSlot : FindSlot(name, hash);
}

std::uint32_t SymbolTable::EntryAt(std::size_t slot) const
{
    return slot == kNoSlot || !mSlots[slot].entry ? kNone : mSlots[slot].entry - 1;
}

std::uint32_t SymbolTable::Enter(Idx index, std::string_view name, std::uint32_t hash, std::size_t slot)
{
    if (MakeRoom(1))
        slot = FindSlot(name, hash);
    const std::uint32_t entry = AddEntry(index, name, hash, true);
    mSlots[slot] = Slot{hash, entry + 1};
    return entry;
}

std::uint32_t SymbolTable::AddEntry(Idx index, std::string_view name, std::uint32_t hash, bool reuse)
{
    std::uint32_t entry;
    if (reuse && !mFreeEntries.empty()) {
        entry = mFreeEntries.back();
        mFreeEntries.pop_back();
        mEntries[entry].name.assign(name.data(), name.size());
    } else {
        entry = std::uint32_t(mEntries.size());
        mEntries.emplace_back().name.assign(name.data(), name.size());
    }
    mEntries[entry].index = index;
    mEntries[entry].hash = hash;
    if (Dense(index)) {
        if (index >= mByIndex.size()) {
            mByIndex.resize(std::max<std::size_t>(std::size_t(index) + 1, mByIndex.size() * 2), kNone);
            // Indices that were far may lie within the vector now.
            for (auto it = mSparse.begin(); it != mSparse.end();) {
                if (it->first < mByIndex.size()) {
                    mByIndex[it->first] = it->second;
                    it = mSparse.erase(it);
                } else {
                    ++it;
                }
            }
        }
        mByIndex[index] = entry;
    } else {
        mSparse[index] = entry;
    }
    ++mSize;
    mMaxIndex = std::max(mMaxIndex, index);
    return entry;
}

void SymbolTable::Remove(std::uint32_t entry)
{
    Entry& e = mEntries[entry];
    // Linear probing: close the gap by moving back the slots that would not be found.
    std::size_t i = FindSlot(e.name, Hash(e.name));
    for (std::size_t j = (i + 1) & mMask; mSlots[j].entry; j = (j + 1) & mMask) {
        const std::size_t home = Home(mSlots[j].hash);
        // The slot at j may move to the gap at i when its home does not lie in (i, j].
        if (((j - home) & mMask) >= ((j - i) & mMask)) {
            mSlots[i] = mSlots[j];
            i = j;
        }
    }
    mSlots[i] = Slot();
    if (e.index < mByIndex.size())
        mByIndex[e.index] = kNone;
    else
        mSparse.erase(e.index);
    e.index = 0;
    e.name.clear();
    mFreeEntries.push_back(entry);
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
    return EntryOf(index) != kNone;
}

bool SymbolTable::Exists(std::string_view name) const
{
    ReadLock lock(mLock);
    return EntryOf(name) != kNone;
}

Idx SymbolTable::MaxIndex() const
{
    ReadLock lock(mLock);
    return mMaxIndex;
}

Idx SymbolTable::Index(std::string_view name) const
{
    ReadLock lock(mLock);
    const std::uint32_t entry = EntryOf(name);
    return entry == kNone ? 0 : mEntries[entry].index;
}

const std::string& SymbolTable::Symbol(Idx index) const
{
    static const std::string none;
    ReadLock lock(mLock);
    const std::uint32_t entry = EntryOf(index);
    return entry == kNone ? none : mEntries[entry].name;
}

std::vector<const std::string*> SymbolTable::Symbols(Idx last) const
{
    std::vector<const std::string*> symbols(std::size_t(last) + 1, nullptr);
    ReadLock lock(mLock);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        const std::uint32_t entry = EntryOf(Idx(index));
        if (entry != kNone)
            symbols[index] = &mEntries[entry].name;
    }
    return symbols;
}

void SymbolTable::CheckSymbol(const std::string& whoami, std::string_view name) const
{
    if (!ValidSymbol(name))
        throw Exception(whoami, "invalid symbol \"" + std::string(name) + "\"\n", 41);
}

Idx SymbolTable::InsEntry(std::string_view name)
{
    const std::uint32_t hash = Hash(name);
    {
        ReadLock lock(mLock);
        const std::uint32_t entry = EntryAt(SlotFor(name, hash));
        if (entry != kNone)
            return mEntries[entry].index;
    }
    CheckSymbol("SymbolTable::InsEntry", name);
    WriteLock lock(mLock);
    // Another thread may have entered the name meanwhile.
    const std::size_t slot = SlotFor(name, hash);
    const std::uint32_t entry = EntryAt(slot);
    if (entry != kNone)
        return mEntries[entry].index;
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

void SymbolTable::CheckIndexFree(Idx index) const
{
    const std::uint32_t byIndex = EntryOf(index);
    if (byIndex != kNone)
        throw Exception("SymbolTable::InsEntry", "index " + ToStringInteger(index) + " already has symbol \"" +
                                                     mEntries[byIndex].name + "\"\n", 42);
}

const std::string& SymbolTable::InsEntry(Idx index, std::string_view name, std::uint64_t nameHash)
{
    CheckEntry(index, name);
    const std::uint32_t hash = Fold(nameHash);
    WriteLock lock(mLock);
    const std::size_t slot = SlotFor(name, hash);
    const std::uint32_t byName = EntryAt(slot);
    if (byName != kNone && mEntries[byName].index == index)
        return mEntries[byName].name;
    if (byName != kNone)
        throw Exception("SymbolTable::InsEntry", "symbol \"" + std::string(name) + "\" already has index " +
                                                     ToStringInteger(mEntries[byName].index) + "\n", 42);
    CheckIndexFree(index);
    return mEntries[Enter(index, name, hash, slot)].name;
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
    if (EntryAt(slot) != kNone)
        return false;
    CheckIndexFree(index);
    Enter(index, name, hash, slot);
    return true;
}

void SymbolTable::Reserve(std::size_t names)
{
    WriteLock lock(mLock);
    MakeRoom(names);
}

SymbolTable::Batch::Batch(SymbolTable& table) : mTable(table)
{
    WriteLock lock(table.mLock);
    mFirst = table.mEntries.size();
}

SymbolTable::Batch::~Batch()
{
    WriteLock lock(mTable.mLock);
    std::deque<Entry>& entries = mTable.mEntries;
    // The slots were sized as the entries came: placing them allocates nothing. The
    // homes are fetched some entries ahead, so that their cache misses overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t e = mFirst; e < entries.size(); ++e) {
        if (e + kAhead < entries.size())
            orvane::Prefetch(&mTable.mSlots[mTable.Home(entries[e + kAhead].hash)]);
        if (entries[e].index)
            mTable.Place(Slot{entries[e].hash, std::uint32_t(e) + 1});
    }
}

const std::string& SymbolTable::Batch::InsEntry(Idx index, std::string_view name, std::uint64_t nameHash)
{
    mTable.CheckEntry(index, name);
    WriteLock lock(mTable.mLock);
    mTable.CheckIndexFree(index);
    mTable.MakeRoom(1);
    return mTable.mEntries[mTable.AddEntry(index, name, Fold(nameHash), false)].name;
}

void SymbolTable::ClrEntry(Idx index)
{
    WriteLock lock(mLock);
    const std::uint32_t entry = EntryOf(index);
    if (entry != kNone)
        Remove(entry);
}

void SymbolTable::ClrEntry(std::string_view name)
{
    WriteLock lock(mLock);
    const std::uint32_t entry = EntryOf(name);
    if (entry != kNone)
        Remove(entry);
}

void SymbolTable::DoAssign(const Type& src)
{
    if (auto* table = dynamic_cast<const SymbolTable*>(&src); table && table != this)
        AssignFrom(*table);
}

void SymbolTable::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string section = label.empty() ? "SymbolTable" : label;
    tr.ReadBegin(section);
    SymbolTable read;
    while (!tr.Eos(section)) {
        Token name;
        tr.Peek(name);
        if (!name.IsString())
            throw Exception("SymbolTable::DoRead", "symbol expected " + tr.FileLine(), 50);
        std::string symbol = tr.ReadString();
        tr.Peek(name);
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
        for (const Entry& entry : mEntries)
            if (entry.index)
                sorted.emplace_back(entry.index, entry.name);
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
