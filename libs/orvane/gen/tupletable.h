#pragma once

#include "orvane/base/prefetch.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

// Numbers tuples of indices (product states, sorted subsets of states) in the order they
// are first seen: 0, 1, 2 ... The tuples are kept end to end in one array and found by
// open addressing, so a lookup costs one hash of the tuple and no allocation. A slot keeps
// half of its tuple's hash beside the number, so that a probe reads the tuple only when
// that half matches: on a large table a lookup touches two places of memory, not more.
// Tuples of a small space of combinations (a product of small components) are found in a
// plain array over that space instead, one place of memory a lookup.
class TupleTable {
public:
    // Tuples of any lengths.
    TupleTable();
    // Tuples of bounds.size() components, component i below bounds[i].
    explicit TupleTable(const std::vector<std::uint32_t>& bounds);

    // The number of key, and whether it is new.
    std::pair<std::uint32_t, bool> Insert(const std::uint32_t* key, std::size_t length);
    std::uint32_t Size() const { return mSize; }
    const std::uint32_t* Tuple(std::uint32_t id) const { return mData.data() + Offset(id); }
    std::size_t Length(std::uint32_t id) const { return mWidth ? mWidth : mOffsets[id + 1] - mOffsets[id]; }
    // The bytes of the plain array over a small space: 0 for a hashed table.
    std::size_t DenseBytes() const { return mDense.size() * sizeof(std::uint32_t); }
    // Fetches the place of key some lookups before its Insert, in a table over a small space
    // (DenseBytes() > 0), where the place needs no hash.
    void Prefetch(const std::uint32_t* key, std::size_t length) const { orvane::Prefetch(&mDense[DenseAt(key, length)]); }

private:
    static std::uint64_t Hash(const std::uint32_t* key, std::size_t length);
    std::size_t Offset(std::uint32_t id) const { return mWidth ? std::size_t(id) * mWidth : mOffsets[id]; }
    std::size_t DenseAt(const std::uint32_t* key, std::size_t length) const
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < length; ++i)
            at += key[i] * mStrides[i];
        return at;
    }
    bool Equal(std::uint32_t id, const std::uint32_t* key, std::size_t length) const;
    void Grow();

    std::size_t mWidth = 0;
    std::uint32_t mSize = 0;
    std::vector<std::uint32_t> mData;
    // Where each tuple starts, with the end last; only for tuples of any lengths.
    std::vector<std::size_t> mOffsets;
    // Slot: the upper half of the hash, then id + 1 in the lower half; 0 for free.
    std::vector<std::uint64_t> mSlots;
    // Over a small space: id + 1 of each combination (0 for none), and the components'
    // strides in it.
    std::vector<std::uint32_t> mDense;
    std::vector<std::size_t> mStrides;
};

} // namespace orvane
