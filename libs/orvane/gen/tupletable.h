#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

// Numbers tuples of indices (product states, sorted subsets of states) in the order they
// are first seen: 0, 1, 2 ... The tuples are kept end to end in one array and found by
// open addressing, so a lookup costs one hash of the tuple and no allocation.
class TupleTable {
public:
    TupleTable();

    // The number of key, and whether it is new.
    std::pair<std::uint32_t, bool> Insert(const std::uint32_t* key, std::size_t length);
    std::uint32_t Size() const { return std::uint32_t(mOffsets.size() - 1); }
    const std::uint32_t* Tuple(std::uint32_t id) const { return mData.data() + mOffsets[id]; }
    std::size_t Length(std::uint32_t id) const { return mOffsets[id + 1] - mOffsets[id]; }

private:
    static std::uint64_t Hash(const std::uint32_t* key, std::size_t length);
    bool Equal(std::uint32_t id, const std::uint32_t* key, std::size_t length) const;
    void Grow();

    std::vector<std::uint32_t> mData;
    std::vector<std::size_t> mOffsets;
    std::vector<std::uint64_t> mHashes;
    // Slot: id + 1, 0 for free.
    std::vector<std::uint32_t> mSlots;
};

} // namespace orvane
