#include "navcore/small_block_pool.h"

namespace navcore {

void* Small_block_pool::allocate(size_t& size) {
    size = round_up(size);
    std::lock_guard<std::mutex> lock(mutex_);
    Free_block*& list = free_lists_[class_of(size)];
    if (Free_block* block = list) {
        list = block->next;
        return block;
    }

    int count = refill_count;
    char* blocks = take_from_chunk(size, count);
    if (!blocks) return nullptr;
    // Link the rest in address order, so that neighbours are handed out
    // together.
    for (int i = count - 1; i >= 1; --i) {
        auto* block = reinterpret_cast<Free_block*>(blocks + static_cast<size_t>(i) * size);
        block->next = list;
        list = block;
    }
    return blocks;
}

void Small_block_pool::free(void* block, size_t size) {
    if (!block) return;
    auto* free_block = static_cast<Free_block*>(block);
    std::lock_guard<std::mutex> lock(mutex_);
    Free_block*& list = free_lists_[class_of(round_up(size))];
    free_block->next = list;
    list = free_block;
}

// Cuts `count` blocks of `size` from the current chunk, or as many whole
// blocks as it still holds (then `count` says how many), taking a new chunk
// when not even one fits. Called with the lock held.
char* Small_block_pool::take_from_chunk(size_t size, int& count) {
    for (;;) {
        size_t total = size * static_cast<size_t>(count);
        size_t left = static_cast<size_t>(chunk_end_ - chunk_start_);
        if (left >= size) {
            if (left < total) count = static_cast<int>(left / size);
            char* blocks = chunk_start_;
            chunk_start_ += size * static_cast<size_t>(count);
            return blocks;
        }
        if (!new_chunk(size, total)) return nullptr;
    }
}

bool Small_block_pool::new_chunk(size_t size, size_t total) {
    // The leftover is smaller than the class being refilled, hence a valid
    // class of its own (all sizes here are multiples of the granule).
    if (size_t left = static_cast<size_t>(chunk_end_ - chunk_start_); left > 0) {
        Free_block*& list = free_lists_[class_of(left)];
        auto* block = reinterpret_cast<Free_block*>(chunk_start_);
        block->next = list;
        list = block;
        chunk_start_ = chunk_end_ = nullptr;
    }

    size_t bytes = 2 * total + round_up(heap_size_);
    if (auto* chunk = static_cast<char*>(heap_->allocate(bytes))) {
        heap_size_ += bytes >> 4;
        chunk_start_ = chunk;
        chunk_end_ = chunk + bytes;
        return true;
    }

    // Heap 0 refused: a free block of this or a larger class becomes the
    // chunk.
    for (size_t c = class_of(size); c < class_count; ++c) {
        if (Free_block* block = free_lists_[c]) {
            free_lists_[c] = block->next;
            chunk_start_ = reinterpret_cast<char*>(block);
            chunk_end_ = chunk_start_ + (c + 1) * granule;
            return true;
        }
    }

    // Last resort: exactly the blocks wanted.
    if (auto* chunk = static_cast<char*>(heap_->allocate(total))) {
        chunk_start_ = chunk;
        chunk_end_ = chunk + total;
        return true;
    }
    return false;
}

// What one thread keeps: trivially destructible and constant-initialised, so
// that reaching it costs no guard and it stays readable after the thread's
// destructors have run.
struct Small_block_pool::Thread_cache {
    Small_block_pool* owner = nullptr;
    bool ended = false;
    bool reaper_armed = false;
    Free_block* lists[class_count] = {};
    int counts[class_count] = {};
};

constinit thread_local Small_block_pool::Thread_cache Small_block_pool::thread_cache_{};

namespace {

// Its destructor runs when the thread ends (for the main thread: at exit,
// before static objects go).
struct Thread_cache_reaper {
    bool armed = false;
    ~Thread_cache_reaper() { Small_block_pool::end_thread_cache(); }
};
thread_local Thread_cache_reaper reaper;

}  // namespace

Small_block_pool::Thread_cache* Small_block_pool::own_cache() {
    Thread_cache& cache = thread_cache_;
    if (cache.owner == this) return &cache;
    if (cache.owner || cache.ended) return nullptr;
    if (!cache.reaper_armed) {
        // Registering the reaper allocates with the C library, never here.
        cache.reaper_armed = true;
        reaper.armed = true;
    }
    cache.owner = this;
    return &cache;
}

void* Small_block_pool::allocate_cached(size_t& size) {
    size = round_up(size);
    Thread_cache* cache = own_cache();
    if (!cache) return allocate(size);
    size_t c = class_of(size);
    if (!cache->lists[c]) {
        // Every thread's refills and drains share the lock: under it blocks
        // are only unlinked or cut from the chunk, and linked after it.
        char* blocks = nullptr;
        int count = cache_batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            refill_cache(*cache, size);
            if (!cache->lists[c]) blocks = take_from_chunk(size, count);
        }
        if (!cache->lists[c]) {
            if (!blocks) return nullptr;
            // In address order, so that neighbours are handed out together.
            for (int i = count - 1; i >= 0; --i) {
                auto* block = reinterpret_cast<Free_block*>(blocks + static_cast<size_t>(i) * size);
                block->next = cache->lists[c];
                cache->lists[c] = block;
            }
            cache->counts[c] += count;
        }
    }
    Free_block* block = cache->lists[c];
    cache->lists[c] = block->next;
    --cache->counts[c];
    return block;
}

void Small_block_pool::free_cached(void* block, size_t size) {
    if (!block) return;
    Thread_cache* cache = own_cache();
    if (!cache) return free(block, size);
    size_t c = class_of(round_up(size));
    auto* free_block = static_cast<Free_block*>(block);
    free_block->next = cache->lists[c];
    cache->lists[c] = free_block;
    if (++cache->counts[c] > cache_limit) {
        // The batch is cut from this thread's list before the lock; under it
        // only two pointers move.
        Free_block* first = cache->lists[c];
        Free_block* last = first;
        for (int i = 1; i < cache_batch; ++i) last = last->next;
        cache->lists[c] = last->next;
        cache->counts[c] -= cache_batch;
        std::lock_guard<std::mutex> lock(mutex_);
        last->next = free_lists_[c];
        free_lists_[c] = first;
    }
}

void Small_block_pool::flush_thread_cache() {
    Thread_cache& cache = thread_cache_;
    if (cache.owner != this) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t c = 0; c < class_count; ++c) drain_cache(cache, c, -1);
    }
    cache.owner = nullptr;
}

void Small_block_pool::end_thread_cache() {
    Thread_cache& cache = thread_cache_;
    if (cache.owner) cache.owner->flush_thread_cache();
    cache.ended = true;
}

size_t Small_block_pool::shared_free_count(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (Free_block* block = free_lists_[class_of(round_up(size))]; block; block = block->next) ++count;
    return count;
}

void Small_block_pool::refill_cache(Thread_cache& cache, size_t size) {
    size_t c = class_of(size);
    Free_block*& list = free_lists_[c];
    int taken = 0;
    while (list && taken < cache_batch) {
        Free_block* block = list;
        list = block->next;
        block->next = cache.lists[c];
        cache.lists[c] = block;
        ++taken;
    }
    // With none left there, the caller cuts new blocks from the chunk.
    cache.counts[c] += taken;
}

void Small_block_pool::drain_cache(Thread_cache& cache, size_t c, int count) {
    Free_block*& list = free_lists_[c];
    while (cache.lists[c] && count != 0) {
        Free_block* block = cache.lists[c];
        cache.lists[c] = block->next;
        block->next = list;
        list = block;
        --cache.counts[c];
        if (count > 0) --count;
    }
}

}  // namespace navcore
