#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVANE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ORVANE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ORVANE_POISON(p, n) ((void)(p), (void)(n))
#define ORVANE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace orvane {

// The nodes of one node-based container, carved from chunks that the arena owns and frees
// all at once when the container and the copies of its allocator are gone. A node freed
// while the container lives goes to a free list for the next insertion.
//
// One container's nodes in chunks of their own: an ascending build lays the elements out
// in order, a walk touches consecutive memory, and the allocation costs a few pointer
// moves rather than a malloc per element. The arena belongs to one container, so it needs
// no lock: a container may be made in one thread and destroyed in another, as long as no
// two threads change it at once (which the container does not allow either).
//
// Full-sized chunks of a freed arena go to a cache shared by all threads (behind a lock,
// taken once a chunk), up to a bound: a large map built after another was freed reuses
// memory that the process has touched, instead of memory that the C library gave back
// to the system and that the kernel must map afresh page by page.
class NodeArena {
public:
    // Blocks are aligned for pointers, as tree nodes need.
    static constexpr std::size_t kAlign = alignof(void*);

    static NodeArena* New(std::size_t blockSize)
    {
        void* memory = std::malloc(sizeof(NodeArena) + kFirstBlocks * Round(blockSize));
        if (!memory)
            throw std::bad_alloc();
        return new (memory) NodeArena(Round(blockSize));
    }
    void Ref() { mRefs.fetch_add(1, std::memory_order_relaxed); }
    void Unref()
    {
        if (mRefs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        Chunk* chunk = mpChunks;
        while (chunk) {
            Chunk* next = chunk->mpNext;
            const std::size_t bytes = sizeof(Chunk) + chunk->mBlocks * mBlockSize;
            ORVANE_UNPOISON(chunk, bytes);
            if (chunk->mBlocks != kMaxChunkBlocks || !CacheChunk(chunk, bytes))
                std::free(chunk);
            chunk = next;
        }
        ORVANE_UNPOISON(this + 1, kFirstBlocks * mBlockSize);
        this->~NodeArena();
        std::free(this);
    }
    std::size_t BlockSize() const { return mBlockSize; }

    void* Allocate()
    {
        void* block;
        if (mpFree) {
            ORVANE_UNPOISON(mpFree, mBlockSize);
            block = mpFree;
            mpFree = mpFree->mpNext;
        } else {
            if (mpBump == mpEnd)
                NewChunk();
            ORVANE_UNPOISON(mpBump, mBlockSize);
            block = mpBump;
            mpBump += mBlockSize;
        }
        return block;
    }
    void Deallocate(void* block)
    {
        Free* free = static_cast<Free*>(block);
        free->mpNext = mpFree;
        mpFree = free;
        ORVANE_POISON(block, mBlockSize);
    }

private:
    struct Free {
        Free* mpNext;
    };
    struct Chunk {
        Chunk* mpNext;
        std::size_t mBlocks;
    };
    // The first blocks lie behind the arena itself, so that a small set costs one malloc.
    static constexpr std::size_t kFirstBlocks = 2;
    // Chunks double up to this many blocks, which keeps them below the size at which the
    // C library maps each one from the system afresh.
    static constexpr std::size_t kMaxChunkBlocks = 2048;

    static std::size_t Round(std::size_t size)
    {
        size = size < sizeof(Free) ? sizeof(Free) : size;
        return (size + kAlign - 1) / kAlign * kAlign;
    }

    explicit NodeArena(std::size_t blockSize)
        : mBlockSize(blockSize), mpBump(reinterpret_cast<char*>(this + 1)),
          mpEnd(mpBump + kFirstBlocks * blockSize)
    {
        ORVANE_POISON(mpBump, kFirstBlocks * blockSize);
    }

    // The cache of full-sized chunks (nodearena.cpp): CacheChunk takes a chunk unless the
    // cache is full, CachedChunk gives one of the size or null.
    static bool CacheChunk(void* chunk, std::size_t bytes);
    static void* CachedChunk(std::size_t bytes);

    void NewChunk()
    {
        const std::size_t bytes = sizeof(Chunk) + mNextBlocks * mBlockSize;
        void* memory = mNextBlocks == kMaxChunkBlocks ? CachedChunk(bytes) : nullptr;
        if (!memory)
            memory = std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        Chunk* chunk = new (memory) Chunk{mpChunks, mNextBlocks};
        mpChunks = chunk;
        mpBump = reinterpret_cast<char*>(chunk + 1);
        mpEnd = mpBump + mNextBlocks * mBlockSize;
        ORVANE_POISON(mpBump, mNextBlocks * mBlockSize);
        if (mNextBlocks < kMaxChunkBlocks)
            mNextBlocks *= 2;
    }

    std::atomic<std::size_t> mRefs{1};
    const std::size_t mBlockSize;
    std::size_t mNextBlocks = 2 * kFirstBlocks;
    char* mpBump;
    char* mpEnd;
    Free* mpFree = nullptr;
    Chunk* mpChunks = nullptr;
};

// The allocator of a set's attribute map: single nodes come from an arena
// of the container's own, made at its first insertion; a copied container gets an arena of
// its own, a swapped or moved one takes its arena along. Anything but single nodes goes
// to the global heap.
template <class T>
class NodeAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    NodeAllocator() = default;
    NodeAllocator(const NodeAllocator& other) : mpArena(other.mpArena) { Ref(); }
    NodeAllocator(NodeAllocator&& other) noexcept : mpArena(other.mpArena) { other.mpArena = nullptr; }
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) : mpArena(other.mpArena)
    {
        Ref();
    }
    NodeAllocator& operator=(const NodeAllocator& other)
    {
        if (mpArena != other.mpArena) {
            Unref();
            mpArena = other.mpArena;
            Ref();
        }
        return *this;
    }
    NodeAllocator& operator=(NodeAllocator&& other) noexcept
    {
        if (this != &other) {
            Unref();
            mpArena = other.mpArena;
            other.mpArena = nullptr;
        }
        return *this;
    }
    ~NodeAllocator() { Unref(); }

    NodeAllocator select_on_container_copy_construction() const { return NodeAllocator(); }

    T* allocate(std::size_t n)
    {
        if (n != 1 || !Pooled())
            return static_cast<T*>(::operator new(n * sizeof(T)));
        if (!mpArena)
            mpArena = NodeArena::New(sizeof(T));
        return static_cast<T*>(mpArena->Allocate());
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n != 1 || !Pooled())
            ::operator delete(p);
        else
            mpArena->Deallocate(p);
    }

    template <class U>
    bool operator==(const NodeAllocator<U>& other) const
    {
        return mpArena == other.mpArena;
    }
    template <class U>
    bool operator!=(const NodeAllocator<U>& other) const
    {
        return mpArena != other.mpArena;
    }

private:
    template <class U>
    friend class NodeAllocator;

    // An arena holds blocks of one size: an allocator rebound after its first allocation
    // leaves other sizes to the heap.
    bool Pooled() const
    {
        return alignof(T) <= NodeArena::kAlign && (!mpArena || mpArena->BlockSize() >= sizeof(T));
    }
    void Ref()
    {
        if (mpArena)
            mpArena->Ref();
    }
    void Unref()
    {
        if (mpArena)
            mpArena->Unref();
        mpArena = nullptr;
    }

    NodeArena* mpArena = nullptr;
};

} // namespace orvane
