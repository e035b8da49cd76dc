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

}  // namespace navcore
