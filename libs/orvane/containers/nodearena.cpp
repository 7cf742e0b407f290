#include "orvane/containers/nodearena.h"

#include <mutex>
#include <vector>

namespace orvane {

namespace {

// Freed chunks by size, linked through their first word.
class ChunkCache {
public:
    bool Put(void* chunk, std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mBytes + bytes > kMaxBytes)
            return false;
        List* list = Find(bytes);
        if (!list) {
            mLists.push_back(List{bytes, nullptr});
            list = &mLists.back();
        }
        *static_cast<void**>(chunk) = list->first;
        ORVANE_POISON(static_cast<char*>(chunk) + sizeof(void*), bytes - sizeof(void*));
        list->first = chunk;
        mBytes += bytes;
        return true;
    }
    void* Take(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        List* list = Find(bytes);
        if (!list || !list->first)
            return nullptr;
        void* chunk = list->first;
        list->first = *static_cast<void**>(chunk);
        ORVANE_UNPOISON(chunk, bytes);
        mBytes -= bytes;
        return chunk;
    }

private:
    // What the cache may hold: enough for the attribute maps of a generator with a million
    // attributed elements, little beside the memory such a generator takes.
    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;
    struct List {
        std::size_t bytes;
        void* first;
    };
    List* Find(std::size_t bytes)
    {
        for (List& list : mLists)
            if (list.bytes == bytes)
                return &list;
        return nullptr;
    }

    std::mutex mMutex;
    std::vector<List> mLists;
    std::size_t mBytes = 0;
};

// Never destroyed: sets in static storage free their chunks at exit in any order.
ChunkCache& Cache()
{
    static ChunkCache* cache = new ChunkCache;
    return *cache;
}

} // namespace

bool NodeArena::CacheChunk(void* chunk, std::size_t bytes)
{
    return Cache().Put(chunk, bytes);
}

void* NodeArena::CachedChunk(std::size_t bytes)
{
    return Cache().Take(bytes);
}

} // namespace orvane
