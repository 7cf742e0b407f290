/*
 * Implements TupleTable's two stores. When the product of the bounds fits kDenseLimit, a tuple's
 * cell in mDense is its mixed-radix position and holds id + 1. Otherwise 64-bit slots are probed
 * linearly, and Grow doubles them at half load. Either way a new tuple's components are appended
 * to mData, so ids run densely from 0.
 */
#include "tupletable.h"

namespace orvane {

namespace {

// The largest space of combinations kept as a plain array: 16 MB.
constexpr std::size_t kDenseLimit = std::size_t(1) << 22;

} // namespace

// mOffsets starts with 0 so that tuple id spans mOffsets[id] to mOffsets[id + 1]. The slot count
// is a power of two, as the probe mask needs.
TupleTable::TupleTable() : mOffsets{0}, mSlots(1024, 0) {}

TupleTable::TupleTable(const std::vector<std::uint32_t>& bounds) : mWidth(bounds.size())
{
    std::size_t space = 1;
    for (std::uint32_t bound : bounds) {
        mStrides.push_back(space);
        // Strides are running products of the bounds: bounds {3, 4, 5} give strides 1, 3, 12 and a
        // space of 60, so a dense table. A product over the limit is held at kDenseLimit + 1 so it
        // cannot overflow, and a bound of 0 makes the space 0; both lead to hashing.
        space = bound && space > kDenseLimit / bound ? kDenseLimit + 1 : space * bound;
    }
    if (mWidth && space > 0 && space <= kDenseLimit)
        mDense.assign(space, 0);
    else
        mSlots.assign(1024, 0);
    // With no bounds the table takes tuples of any lengths, like the default one.
    if (!mWidth)
        mOffsets.push_back(0);
}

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
    if (Length(id) != length)
        return false;
    const std::uint32_t* tuple = Tuple(id);
    for (std::size_t i = 0; i < length; ++i) {
        if (tuple[i] != key[i])
            return false;
    }
    return true;
}

std::pair<std::uint32_t, bool> TupleTable::Insert(const std::uint32_t* key, std::size_t length)
{
    if (!mDense.empty()) {
        const std::size_t at = DenseAt(key, length);
        if (mDense[at])
            return {mDense[at] - 1, false};
        mData.insert(mData.end(), key, key + length);
        mDense[at] = ++mSize;
        return {mSize - 1, true};
    }
    const std::uint64_t h = Hash(key, length);
    const std::uint64_t tag = h & 0xffffffff00000000ull;
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = std::size_t(h) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = mSlots[i];
        if (slot == 0) {
            const std::uint32_t id = mSize++;
            mData.insert(mData.end(), key, key + length);
            if (!mWidth)
                mOffsets.push_back(mData.size());
            mSlots[i] = tag | (std::uint64_t(id) + 1);
            // At most half full: short probe sequences.
            if (2 * std::size_t(mSize) > mSlots.size())
                Grow();
            return {id, true};
        }
        const std::uint32_t id = std::uint32_t(slot) - 1;
        if ((slot & 0xffffffff00000000ull) == tag && Equal(id, key, length))
            return {id, false};
    }
}

void TupleTable::Grow()
{
    // Every tuple is rehashed from mData. The ids are distinct, so each one takes the first free
    // slot and no comparison is needed.
    std::vector<std::uint64_t> slots(mSlots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < mSize; ++id) {
        const std::uint64_t h = Hash(Tuple(id), Length(id));
        std::size_t i = std::size_t(h) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = (h & 0xffffffff00000000ull) | (std::uint64_t(id) + 1);
    }
    mSlots.swap(slots);
}

} // namespace orvane
