#pragma once

#include "orvane/base/prefetch.h"
#include "orvane/containers/baseset.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

// The lookup tables of a SymbolTable, kept apart from its lock so that they copy and
// reset as one.
struct SymbolTableData {
    // A slot of the name table: the name's hash and its index (0: empty).
    struct Slot {
        std::uint32_t hash = 0;
        Idx index = 0;
    };

    // The symbols by index, empty for none: a deque grows at its end without moving what
    // it holds.
    std::deque<std::string> mNames;
    // The symbols of the few indices far beyond the others.
    std::unordered_map<Idx, std::string> mSparse;
    std::vector<Slot> mSlots;
    std::size_t mSize = 0;
    std::size_t mMask = 0;
    unsigned mShift = 32;
    Idx mMaxIndex = 0;
};

// Symbolic names of indices: name to index and back. Name sets refer to a table and
// compare tables by identity, never by content. The events of all generators share the
// global event table.
//
// A valid symbol is a non-empty text without white space, control characters and double
// quotes, so that it stands as one string token.
//
// A table is behind a reader-writer lock: a worker thread that reads a file enters event
// names into the global table while the GUI thread looks names up. Entries are never
// moved by later insertions, so a symbol handed out stays valid until its entry is cleared.
//
// Each name is stored once, by its index (a hash map holds the few indices far beyond the
// others); an open hash table of indices, at most three quarters full, finds a name. A
// name costs its string and some ten to twenty bytes of slots.
class SymbolTable : public Type, private SymbolTableData {
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable& other);
    SymbolTable& operator=(const SymbolTable& other);

    static SymbolTable* GlobalEventSymbolTablep();
    static bool ValidSymbol(std::string_view name);

    SymbolTable* New() const override { return new SymbolTable; }
    SymbolTable* Copy() const override { return new SymbolTable(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SymbolTable*>(other); }
    void Clear() override;
    // Identity: a table equals only itself.
    bool Equal(const Type& other) const override { return &other == this; }
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }

    std::size_t Size() const;
    // 0 for an unknown name.
    Idx Index(std::string_view name) const;
    // Empty for an unknown index.
    const std::string& Symbol(Idx index) const;
    // The symbol of every index from 0 to last under one lock, nullptr for none: for a
    // writer that walks all indices in order.
    std::vector<const std::string*> Symbols(Idx last) const;
    bool Exists(Idx index) const;
    bool Exists(std::string_view name) const;
    Idx MaxIndex() const;
    // The index of name, entered with a new index when it is not known yet.
    Idx InsEntry(std::string_view name);
    // Enters name under index; throws when either is taken by another entry.
    Idx InsEntry(Idx index, std::string_view name);
    // The same for a caller that has the name's NameHash already, giving the stored symbol:
    // a load that enters every state makes each hash once and takes the lock once a state.
    const std::string& InsEntry(Idx index, std::string_view name, std::uint64_t nameHash);
    // Enters name under index unless the name is no symbol or has an entry already (false
    // then), with one lock and one lookup; throws when index has another symbol.
    bool InsEntryIfFree(Idx index, std::string_view name);
    // The same for a caller that has the name's NameHash already.
    bool InsEntryIfFree(Idx index, std::string_view name, std::uint64_t nameHash);
    // Room for names more entries without growing.
    void Reserve(std::size_t names);
    // Fetches the slot of a name some entries before it is entered, so that the cache
    // misses of a large table overlap: for a table that no other thread changes meanwhile.
    void Prefetch(std::uint64_t nameHash) const
    {
        if (!mSlots.empty())
            orvane::Prefetch(&mSlots[Home(Fold(nameHash))]);
    }
    void ClrEntry(Idx index);
    void ClrEntry(std::string_view name);

    // Names entered in bulk by a load that has checked them against each other and the
    // table: each is found by its index at once and by its name once the batch ends,
    // when the name slots are filled in one pass (sized as the names came). While a batch
    // is open, the table takes no other entries and loses none.
    class Batch {
    public:
        explicit Batch(SymbolTable& table);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // InsEntry(index, name, nameHash) for a name that the table does not hold.
        const std::string& InsEntry(Idx index, std::string_view name, std::uint64_t nameHash);

        // The table's lock, held for the InsEntry calls of a few names in a row, for a
        // caller that asks the table nothing else meanwhile.
        class Hold {
        public:
            explicit Hold(Batch& batch);
            ~Hold();
            Hold(const Hold&) = delete;
            Hold& operator=(const Hold&) = delete;

        private:
            Batch& mBatch;
        };

    private:
        SymbolTable& mTable;
        std::unique_lock<std::shared_mutex> mLock;  // owned while a Hold lives
        std::vector<Slot> mSlots;  // the slots of the batch's names, placed when it ends
    };

protected:
    void DoAssign(const Type& src) override;
    // <SymbolTable> "name" index ... </SymbolTable>
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    static constexpr std::size_t kNoSlot = ~std::size_t(0);

    void CheckSymbol(const char* whoami, std::string_view name) const;
    // The checks of InsEntry(index, name) that need no lock.
    void CheckEntry(Idx index, std::string_view name) const;
    void AssignFrom(const SymbolTable& other);
    static std::uint32_t Hash(std::string_view name);
    static std::uint32_t Fold(std::uint64_t nameHash) { return std::uint32_t(nameHash ^ (nameHash >> 32)); }
    std::size_t Home(std::uint32_t hash) const { return std::size_t(std::uint32_t(hash * 0x9E3779B9u) >> mShift); }
    // The symbol of index, nullptr for none.
    const std::string* SymbolOf(Idx index) const;
    // The slot of name, or the empty slot where it would go; the table must have slots.
    std::size_t FindSlot(std::string_view name, std::uint32_t hash) const;
    // The index of name, 0 for none.
    Idx IndexOf(std::string_view name) const;
    // FindSlot, or kNoSlot while the table has no slots.
    std::size_t SlotFor(std::string_view name, std::uint32_t hash) const;
    // The index in a slot that SlotFor gave, 0 for an empty one.
    Idx IndexAt(std::size_t slot) const;
    // Enters name, which SlotFor did not find at slot, under index; gives its symbol.
    const std::string& Enter(Idx index, std::string_view name, std::uint32_t hash, std::size_t slot);
    // The symbol of name under index, without a name slot; throws when index has a symbol.
    const std::string& AddSymbol(Idx index, std::string_view name);
    void Remove(Idx index);
    // Grows the slots so that more entries keep the table at most three quarters full;
    // whether it grew.
    bool MakeRoom(std::size_t more)
    {
        if ((mSize + more) * 4 <= mSlots.size() * 3)
            return false;
        Grow(more);
        return true;
    }
    void Grow(std::size_t more);
    // Puts slot in the first free place from its home on.
    void Place(const Slot& slot);
    // Far indices are kept in mSparse rather than stretching the deque: the strings of
    // indices without a symbol cost at most about one a symbol.
    bool Dense(Idx index) const { return index < mNames.size() || index < 2 * mSize + 256; }

    mutable std::shared_mutex mLock;
    std::string mName = "SymbolTable";
};

} // namespace orvane
