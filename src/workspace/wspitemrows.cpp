/*
 * Keeps an ordered list of item pointers cut into blocks, with mStarts holding each block's first
 * row so that a row's block is found by binary search. Insert splits a full block in two. Take
 * drops an emptied block or joins a small one into the next. Assign rebuilds the list in half-full
 * blocks. Each item's mRowBlock and each block's mIndex point back into this structure, so Row
 * searches one block only. Renumber must follow any change in the number of blocks; Shift is
 * enough when only item counts change.
 */
#include "workspace/wspitemrows.h"

#include "workspace/wspitem.h"

#include <algorithm>

namespace {
// Large enough that the blocks stay few at any size of a project, small enough that moving
// one block's items costs less than the rest of a change of one row.
const std::size_t kMaxBlock = 512;
// Below this, a block after a removal joins the next one.
const std::size_t kJoinBlock = kMaxBlock / 4;
}

std::size_t WspItemRows::BlockOf(int row) const
{
    // upper_bound lands after every start equal to row, so an empty block just appended at the end
    // is the one chosen for row mSize; with starts 0, 256, 512 and row 300 it points at 512, and
    // the block is 1.
    const auto after = std::upper_bound(mStarts.begin(), mStarts.end(), row);
    return after == mStarts.begin() ? 0 : std::size_t(after - mStarts.begin()) - 1;
}

void WspItemRows::Shift(std::size_t from, int delta)
{
    for (std::size_t i = from; i < mStarts.size(); ++i)
        mStarts[i] += delta;
}

void WspItemRows::Renumber(std::size_t from)
{
    // mStarts is sized to the blocks first; each start is rebuilt from the one before it, so the
    // entries before from must already be right.
    mStarts.resize(mBlocks.size());
    for (std::size_t i = from; i < mBlocks.size(); ++i) {
        mBlocks[i]->mIndex = i;
        mStarts[i] = i == 0 ? 0 : mStarts[i - 1] + int(mBlocks[i - 1]->mItems.size());
    }
}

void WspItemRows::Own(WspRowBlock* block, std::size_t from)
{
    for (std::size_t i = from; i < block->mItems.size(); ++i)
        block->mItems[i]->mRowBlock = block;
}

WspItem* WspItemRows::At(int row) const
{
    if (row < 0 || row >= mSize)
        return nullptr;
    const std::size_t index = BlockOf(row);
    return mBlocks[index]->mItems[std::size_t(row - mStarts[index])];
}

int WspItemRows::Row(const WspItem* item) const
{
    const WspRowBlock* block = item ? item->mRowBlock : nullptr;
    if (!block)
        return -1;
    const auto it = std::find(block->mItems.begin(), block->mItems.end(), item);
    // Only the item's own block, at most kMaxBlock items, is searched.
    return it == block->mItems.end() ? -1 : mStarts[block->mIndex] + int(it - block->mItems.begin());
}

void WspItemRows::Insert(int row, WspItem* item)
{
    row = std::max(0, std::min(row, mSize));
    // Appending to a full last block opens a new empty block instead of splitting the full one, so
    // items appended in order fill blocks to kMaxBlock.
    if (mBlocks.empty() || (row == mSize && mBlocks.back()->mItems.size() >= kMaxBlock)) {
        mBlocks.push_back(std::make_unique<WspRowBlock>());
        Renumber(mBlocks.size() - 1);
    }
    std::size_t index = BlockOf(row);
    if (mBlocks[index]->mItems.size() >= kMaxBlock) {
        // A full block gives its second half to a new one after it.
        WspRowBlock* full = mBlocks[index].get();
        auto half = std::make_unique<WspRowBlock>();
        const auto middle = full->mItems.begin() + std::ptrdiff_t(kMaxBlock / 2);
        half->mItems.assign(middle, full->mItems.end());
        full->mItems.erase(middle, full->mItems.end());
        Own(half.get(), 0);
        mBlocks.insert(mBlocks.begin() + std::ptrdiff_t(index + 1), std::move(half));
        Renumber(index + 1);
        // With a block starting at 0 split at 256, row 300 goes into the new block at offset 44,
        // and row 256 goes to its front.
        if (row >= mStarts[index + 1])
            ++index;
    }
    WspRowBlock* block = mBlocks[index].get();
    block->mItems.insert(block->mItems.begin() + (row - mStarts[index]), item);
    item->mRowBlock = block;
    ++mSize;
    // The Renumber above counted the blocks before this item went in, so the starts after this
    // block still lack the extra row.
    Shift(index + 1, 1);
}

WspItem* WspItemRows::Take(int row)
{
    if (row < 0 || row >= mSize)
        return nullptr;
    const std::size_t index = BlockOf(row);
    WspRowBlock* block = mBlocks[index].get();
    const auto at = block->mItems.begin() + (row - mStarts[index]);
    WspItem* item = *at;
    block->mItems.erase(at);
    item->mRowBlock = nullptr;
    --mSize;
    const std::size_t next = index + 1;
    // Blocks join when fewer than kJoinBlock items remain and both fit in one block: 100 left and
    // 300 in the next make one block of 400.
    if (block->mItems.empty()) {
        mBlocks.erase(mBlocks.begin() + std::ptrdiff_t(index));
        Renumber(index);
    } else if (block->mItems.size() < kJoinBlock && next < mBlocks.size() &&
               block->mItems.size() + mBlocks[next]->mItems.size() <= kMaxBlock) {
        const std::size_t joined = block->mItems.size();
        const std::vector<WspItem*>& following = mBlocks[next]->mItems;
        block->mItems.insert(block->mItems.end(), following.begin(), following.end());
        // Only the items moved in need their block pointer changed.
        Own(block, joined);
        mBlocks.erase(mBlocks.begin() + std::ptrdiff_t(next));
        Renumber(next);
    } else {
        Shift(next, -1);
    }
    return item;
}

std::vector<WspItem*> WspItemRows::TakeAll()
{
    std::vector<WspItem*> items;
    items.reserve(std::size_t(mSize));
    for (const auto& block : mBlocks)
        for (WspItem* item : block->mItems) {
            item->mRowBlock = nullptr;
            items.push_back(item);
        }
    mBlocks.clear();
    mStarts.clear();
    mSize = 0;
    return items;
}

void WspItemRows::Assign(const std::vector<WspItem*>& items)
{
    // The items held before lose their block links and are not returned.
    TakeAll();
    // Half-full blocks leave room for insertions before a block has to be split.
    for (std::size_t from = 0; from < items.size(); from += kMaxBlock / 2) {
        auto block = std::make_unique<WspRowBlock>();
        // 600 items make blocks of 256, 256 and 88.
        block->mItems.assign(items.begin() + std::ptrdiff_t(from),
                             items.begin() + std::ptrdiff_t(std::min(items.size(), from + kMaxBlock / 2)));
        Own(block.get(), 0);
        mBlocks.push_back(std::move(block));
    }
    Renumber(0);
    mSize = int(items.size());
}
