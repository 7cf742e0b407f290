#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

// Elements per block by default: a block of 2 KiB. Smaller blocks shift less on an
// insertion, larger ones make the top-level array shorter, which an insertion shifts when a
// block splits: at a million elements in random order both cost about alike.
template <class T>
constexpr std::size_t BlockSetCapacity()
{
    return std::max<std::size_t>(8, 2048 / sizeof(T));
}

// An ordered set of distinct elements, kept in blocks of sorted arrays: a top-level array
// of blocks, each a sorted array of at most B elements, every element of a block before
// every element of the next. It offers what the shared-data sets use of std::set.
//
// A walk reads consecutive memory, and an element costs its own size plus a share of its
// block's slack: elements appended at the end (push_back, or an insertion beyond the
// largest element) fill each block completely, so an ascending build leaves no slack but
// in the last block; a full block that takes an element in its middle splits in halves,
// and a block that falls below a quarter merges with a neighbour that has room.
// Searches are two binary searches: over the blocks' last elements, then in one block.
//
// Unlike std::set, every insertion and erasure invalidates all iterators of the set (the
// elements move within and between blocks); the functions that change the set return
// the iterator that is valid after the change. Elements must be trivially copyable: they
// are moved with memmove.
template <class T, class Cmp = std::less<T>, std::size_t B = BlockSetCapacity<T>()>
class BlockSet {
    static_assert(std::is_trivially_copyable<T>::value, "BlockSet moves its elements bytewise");
    static_assert(B >= 4 && B < (std::size_t(1) << 31), "a block holds 4 to 2^31 elements");

    struct Block {
        T* mpData = nullptr;
        std::uint32_t mSize = 0;
        std::uint32_t mCapacity = 0;
        T mLast{};
    };

public:
    using value_type = T;
    using key_type = T;
    using key_compare = Cmp;
    using value_compare = Cmp;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using const_reference = const T&;

    // A position: the block and the element in it. The end is the null element of the
    // empty block that closes the top-level array (or of no block, in an empty set).
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const T& operator*() const { return *mpElement; }
        const T* operator->() const { return mpElement; }
        const_iterator& operator++()
        {
            if (++mpElement == mpBlock->mpData + mpBlock->mSize) {
                ++mpBlock;
                mpElement = mpBlock->mpData;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator& operator--()
        {
            if (mpElement == mpBlock->mpData) {
                --mpBlock;
                mpElement = mpBlock->mpData + mpBlock->mSize;
            }
            --mpElement;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            --*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return mpElement == other.mpElement; }
        bool operator!=(const const_iterator& other) const { return mpElement != other.mpElement; }

    private:
        friend class BlockSet;
        const_iterator(const Block* block, const T* element) : mpBlock(block), mpElement(element) {}

        const Block* mpBlock = nullptr;
        const T* mpElement = nullptr;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;

    BlockSet() = default;
    BlockSet(const BlockSet& other) : mCmp(other.mCmp) { CopyFrom(other); }
    BlockSet(BlockSet&& other) noexcept { swap(other); }
    // A set of the ascending range [first, last).
    template <class It>
    BlockSet(It first, It last)
    {
        append(first, last);
    }
    BlockSet& operator=(const BlockSet& other)
    {
        if (&other != this) {
            BlockSet copy(other);
            swap(copy);
        }
        return *this;
    }
    BlockSet& operator=(BlockSet&& other) noexcept
    {
        BlockSet gone(std::move(other));
        swap(gone);
        return *this;
    }
    ~BlockSet() { clear(); }

    const_iterator begin() const { return mBlocks.empty() ? const_iterator() : At(0, 0); }
    const_iterator end() const { return mBlocks.empty() ? const_iterator() : const_iterator(&mBlocks.back(), nullptr); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    size_type size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    key_compare key_comp() const { return mCmp; }
    value_compare value_comp() const { return mCmp; }
    const T& back() const { return mBlocks[Blocks() - 1].mLast; }

    const_iterator lower_bound(const T& e) const
    {
        const std::size_t b = BlockNotBefore(e);
        if (b == Blocks())
            return end();
        const Block& block = mBlocks[b];
        return const_iterator(&block, LowerBound(block, e));
    }
    const_iterator upper_bound(const T& e) const
    {
        const std::size_t b = BlockAfter(e);
        if (b == Blocks())
            return end();
        const Block& block = mBlocks[b];
        return const_iterator(&block, PartitionPoint(block.mpData, block.mSize, [&](const T& x) { return !mCmp(e, x); }));
    }
    const_iterator find(const T& e) const
    {
        const_iterator pos = lower_bound(e);
        return pos != end() && !mCmp(e, *pos) ? pos : end();
    }
    size_type count(const T& e) const { return find(e) != end() ? 1 : 0; }

    std::pair<const_iterator, bool> insert(const T& e)
    {
        if (empty() || mCmp(back(), e))
            return {Append(e), true};
        const std::size_t b = BlockNotBefore(e);
        const Block& block = mBlocks[b];
        const T* at = LowerBound(block, e);
        if (!mCmp(e, *at))
            return {const_iterator(&block, at), false};
        return {InsertAt(b, std::size_t(at - block.mpData), e), true};
    }
    // No search when hint is the position before which e belongs (the end for an element
    // beyond the largest); with any other hint, what insert(e) costs.
    const_iterator insert(const_iterator hint, const T& e)
    {
        if (hint == end())
            return empty() || mCmp(back(), e) ? Append(e) : insert(e).first;
        const bool beforeHint = mCmp(e, *hint);
        if (beforeHint && (hint == begin() || mCmp(*std::prev(hint), e))) {
            std::size_t b = BlockIndex(hint);
            std::size_t i = std::size_t(hint.mpElement - mBlocks[b].mpData);
            // At the start of a block, e may go to the end of the block before: an
            // ascending run into a gap then fills the blocks it passes.
            if (i == 0 && b > 0 && mBlocks[b - 1].mSize < B) {
                --b;
                i = mBlocks[b].mSize;
            }
            return InsertAt(b, i, e);
        }
        if (!beforeHint && !mCmp(*hint, e))
            return hint;
        return insert(e).first;
    }
    const_iterator emplace_hint(const_iterator hint, const T& e) { return insert(hint, e); }
    // Appends e, which must be greater than every element.
    void push_back(const T& e) { Append(e); }
    // Appends the ascending range [first, last), whose elements must be greater than every
    // element of the set.
    template <class It>
    void append(It first, It last)
    {
        for (; first != last; ++first)
            Append(*first);
    }

    // Returns the position of the element that followed the erased one.
    const_iterator erase(const_iterator pos)
    {
        const std::size_t b = BlockIndex(pos);
        Block& block = mBlocks[b];
        const std::size_t i = std::size_t(pos.mpElement - block.mpData);
        T* at = block.mpData + i;
        std::memmove(static_cast<void*>(at), at + 1, (block.mSize - i - 1) * sizeof(T));
        --block.mSize;
        --mSize;
        if (block.mSize > 0)
            block.mLast = block.mpData[block.mSize - 1];
        return Rebalance(b, i);
    }
    size_type erase(const T& e)
    {
        const_iterator pos = find(e);
        if (pos == end())
            return 0;
        erase(pos);
        return 1;
    }
    void clear()
    {
        for (Block& block : mBlocks)
            std::free(block.mpData);
        std::vector<Block>().swap(mBlocks);
        mSize = 0;
    }
    void swap(BlockSet& other) noexcept
    {
        mBlocks.swap(other.mBlocks);
        std::swap(mSize, other.mSize);
        std::swap(mCmp, other.mCmp);
    }

    bool operator==(const BlockSet& other) const
    {
        return mSize == other.mSize && std::equal(begin(), end(), other.begin(), [this](const T& a, const T& b) {
                   return !mCmp(a, b) && !mCmp(b, a);
               });
    }
    bool operator!=(const BlockSet& other) const { return !(*this == other); }

private:
    // Blocks grow by doubling from this capacity up to B.
    static constexpr std::size_t kFirstCapacity = std::min<std::size_t>(4, B);

    // The number of blocks holding elements (the array ends with the empty closing block).
    std::size_t Blocks() const { return mBlocks.empty() ? 0 : mBlocks.size() - 1; }
    std::size_t BlockIndex(const_iterator pos) const { return std::size_t(pos.mpBlock - mBlocks.data()); }
    // The position of element i of block b, or of the first element after the block when i
    // is its size.
    const_iterator At(std::size_t b, std::size_t i) const
    {
        if (b < Blocks() && i == mBlocks[b].mSize) {
            ++b;
            i = 0;
        }
        return const_iterator(&mBlocks[b], mBlocks[b].mpData ? mBlocks[b].mpData + i : nullptr);
    }
    // The first of the n items from first for which before(item) is false (those for which
    // it is true come first). Without a branch on the comparison, which in a random search
    // goes either way and costs more in mispredictions than the steps themselves.
    template <class Item, class Before>
    static Item* PartitionPoint(Item* first, std::size_t n, Before before)
    {
        if (n == 0)
            return first;
        while (n > 1) {
            const std::size_t half = n / 2;
            first = before(first[half]) ? first + half : first;
            n -= half;
        }
        return first + (before(*first) ? 1 : 0);
    }
    const T* LowerBound(const Block& block, const T& e) const
    {
        return PartitionPoint(block.mpData, block.mSize, [&](const T& x) { return mCmp(x, e); });
    }
    // The first block whose last element is not before e; Blocks() if there is none.
    std::size_t BlockNotBefore(const T& e) const
    {
        const Block* blocks = mBlocks.data();
        return std::size_t(PartitionPoint(blocks, Blocks(), [&](const Block& block) { return mCmp(block.mLast, e); }) -
                           blocks);
    }
    // The first block whose last element is after e; Blocks() if there is none.
    std::size_t BlockAfter(const T& e) const
    {
        const Block* blocks = mBlocks.data();
        return std::size_t(PartitionPoint(blocks, Blocks(), [&](const Block& block) { return !mCmp(e, block.mLast); }) -
                           blocks);
    }

    static T* Allocate(std::size_t capacity)
    {
        void* memory = std::malloc(capacity * sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    // False when the memory is not to be had; the block then stays as it was.
    static bool TryResize(Block& block, std::size_t capacity)
    {
        void* memory = std::realloc(block.mpData, capacity * sizeof(T));
        if (!memory)
            return false;
        block.mpData = static_cast<T*>(memory);
        block.mCapacity = std::uint32_t(capacity);
        return true;
    }
    // A new empty block before block b (the closing block is made on the first one).
    void NewBlock(std::size_t b, std::size_t capacity)
    {
        Block block;
        block.mpData = Allocate(capacity);
        block.mCapacity = std::uint32_t(capacity);
        if (mBlocks.empty()) {
            mBlocks.reserve(2);
            mBlocks.emplace_back();
        }
        try {
            mBlocks.insert(mBlocks.begin() + std::ptrdiff_t(b), block);
        } catch (...) {
            std::free(block.mpData);
            if (mBlocks.size() == 1)
                std::vector<Block>().swap(mBlocks);
            throw;
        }
    }
    void RemoveBlock(std::size_t b)
    {
        std::free(mBlocks[b].mpData);
        mBlocks.erase(mBlocks.begin() + std::ptrdiff_t(b));
        if (mBlocks.size() == 1)
            std::vector<Block>().swap(mBlocks);
    }

    const_iterator Append(const T& e)
    {
        std::size_t b = Blocks();
        if (b > 0) {
            Block& last = mBlocks[b - 1];
            if (last.mSize < last.mCapacity) {
                T* at = last.mpData + last.mSize++;
                *at = e;
                last.mLast = e;
                ++mSize;
                return const_iterator(&last, at);
            }
        }
        if (b == 0 || mBlocks[b - 1].mSize == B)
            NewBlock(b, kFirstCapacity);
        else
            --b;
        return InsertAt(b, mBlocks[b].mSize, e);
    }

    // Puts e at index i of block b; a full block splits first.
    const_iterator InsertAt(std::size_t b, std::size_t i, const T& e)
    {
        if (mBlocks[b].mSize == B) {
            if (i == B) {
                // Past the end of a full block: e starts a block of its own.
                NewBlock(b + 1, kFirstCapacity);
                ++b;
                i = 0;
            } else {
                Split(b);
                if (i > mBlocks[b].mSize) {
                    i -= mBlocks[b].mSize;
                    ++b;
                }
            }
        }
        Block& block = mBlocks[b];
        if (block.mSize == block.mCapacity && !TryResize(block, std::min<std::size_t>(B, 2 * std::size_t(block.mCapacity))))
            throw std::bad_alloc();
        T* at = block.mpData + i;
        std::memmove(static_cast<void*>(at + 1), at, (block.mSize - i) * sizeof(T));
        *at = e;
        ++block.mSize;
        ++mSize;
        block.mLast = block.mpData[block.mSize - 1];
        return const_iterator(&block, at);
    }
    // Moves the upper half of the full block b into a new block after it.
    void Split(std::size_t b)
    {
        NewBlock(b + 1, B);
        Block& low = mBlocks[b];
        Block& high = mBlocks[b + 1];
        const std::size_t keep = B / 2;
        high.mSize = std::uint32_t(B - keep);
        std::memcpy(static_cast<void*>(high.mpData), low.mpData + keep, high.mSize * sizeof(T));
        high.mLast = low.mLast;
        low.mSize = std::uint32_t(keep);
        low.mLast = low.mpData[keep - 1];
    }
    // Appends the elements of block b + 1 to block b and removes the emptied block; false
    // when block b cannot grow (nothing changes then).
    bool Merge(std::size_t b)
    {
        Block& low = mBlocks[b];
        const Block& high = mBlocks[b + 1];
        const std::size_t total = std::size_t(low.mSize) + high.mSize;
        if (total > low.mCapacity && !TryResize(low, total))
            return false;
        std::memcpy(static_cast<void*>(low.mpData + low.mSize), high.mpData, high.mSize * sizeof(T));
        low.mSize = std::uint32_t(total);
        low.mLast = high.mLast;
        RemoveBlock(b + 1);
        return true;
    }
    // After an erasure at index i of block b: an empty block goes, one below a quarter
    // merges with a neighbour that has room, one mostly unused gives memory back. Returns
    // the position of the element that followed the erased one.
    const_iterator Rebalance(std::size_t b, std::size_t i)
    {
        const std::size_t size = mBlocks[b].mSize;
        if (size == 0) {
            RemoveBlock(b);
            return mBlocks.empty() ? end() : At(b, 0);
        }
        if (size < B / 4) {
            const std::size_t before = b > 0 ? mBlocks[b - 1].mSize : 0;
            if (b > 0 && before + size <= B && Merge(b - 1))
                return At(b - 1, before + i);
            if (b + 1 < Blocks() && mBlocks[b + 1].mSize + size <= B && Merge(b))
                return At(b, i);
        }
        Block& block = mBlocks[b];
        if (4 * size <= block.mCapacity && block.mCapacity > kFirstCapacity)
            TryResize(block, std::max(kFirstCapacity, std::size_t(block.mCapacity) / 2));
        return At(b, i);
    }

    // Blocks of exactly the elements they hold.
    void CopyFrom(const BlockSet& other)
    {
        if (other.empty())
            return;
        try {
            mBlocks.reserve(other.mBlocks.size());
            for (std::size_t b = 0; b < other.Blocks(); ++b) {
                const Block& from = other.mBlocks[b];
                NewBlock(b, from.mSize);
                Block& to = mBlocks[b];
                std::memcpy(static_cast<void*>(to.mpData), from.mpData, from.mSize * sizeof(T));
                to.mSize = from.mSize;
                to.mLast = from.mLast;
                mSize += from.mSize;
            }
        } catch (...) {
            clear();
            throw;
        }
    }

    std::vector<Block> mBlocks;
    std::size_t mSize = 0;
    Cmp mCmp;
};

} // namespace orvane
