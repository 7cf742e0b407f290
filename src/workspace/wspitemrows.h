#pragma once

#include <memory>
#include <vector>

class WspItem;

// One run of consecutive rows, and its place among the runs.
struct WspRowBlock {
    std::vector<WspItem*> mItems;
    std::size_t mIndex = 0;
};

// The rows of a pool: its items in order, held in blocks of at most a few hundred, so that
// putting in or taking out one row moves the items of one block and renumbers the blocks
// after it, not every row after it. A pool of hundreds of thousands of items changes one
// row in about the time a small one takes. Each item knows its block, so that its row is
// found without a search of the pool. The rows do not own the items.
class WspItemRows {
public:
    int Size() const { return mSize; }
    WspItem* At(int row) const;
    // The item's row; -1 when it is no row here.
    int Row(const WspItem* item) const;
    void Insert(int row, WspItem* item);
    WspItem* Take(int row);
    // The items in order; the rows are emptied.
    std::vector<WspItem*> TakeAll();
    // The rows become the items in that order.
    void Assign(const std::vector<WspItem*>& items);

private:
    using Blocks = std::vector<std::unique_ptr<WspRowBlock>>;

    // The index of the block that holds the row (or, for the row one past the end, of the
    // last block).
    std::size_t BlockOf(int row) const;
    // The rows of the blocks from that index on moved by delta.
    void Shift(std::size_t from, int delta);
    // A block came or went before from: the blocks from there on learn their places and
    // first rows again.
    void Renumber(std::size_t from);
    static void Own(WspRowBlock* block, std::size_t from);

    Blocks mBlocks;
    // The first row of each block, apart from the blocks: a change of one row shifts the
    // numbers that follow it in one small array.
    std::vector<int> mStarts;
    int mSize = 0;
};
