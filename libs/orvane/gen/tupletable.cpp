#include "tupletable.h"

#include <algorithm>

namespace orvane {

TupleTable::TupleTable() : mOffsets{0}, mSlots(1024, 0) {}

std::uint64_t TupleTable::Hash(const std::uint32_t* key, std::size_t length)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ length;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= key[i];
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

bool TupleTable::Equal(std::uint32_t id, const std::uint32_t* key, std::size_t length) const
{
    return Length(id) == length && std::equal(key, key + length, Tuple(id));
}

std::pair<std::uint32_t, bool> TupleTable::Insert(const std::uint32_t* key, std::size_t length)
{
    const std::uint64_t h = Hash(key, length);
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
        std::uint32_t slot = mSlots[i];
        if (slot == 0) {
            const std::uint32_t id = Size();
            mData.insert(mData.end(), key, key + length);
            mOffsets.push_back(mData.size());
            mHashes.push_back(h);
            mSlots[i] = id + 1;
            // At most half full: short probe sequences.
            if (2 * std::size_t(Size()) > mSlots.size())
                Grow();
            return {id, true};
        }
        if (mHashes[slot - 1] == h && Equal(slot - 1, key, length))
            return {slot - 1, false};
    }
}

void TupleTable::Grow()
{
    std::vector<std::uint32_t> slots(mSlots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < Size(); ++id) {
        std::size_t i = std::size_t(mHashes[id]) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = id + 1;
    }
    mSlots.swap(slots);
}

} // namespace orvane
