#pragma once
// A pool of fixed-size nodes handed out from blocks of N with a free list,
// so that filling the glyph cache does not go to the heap per glyph. Each
// pool has its own lock; blocks are freed only with the pool.
#include <cstddef>
#include <mutex>
#include <new>

#include "navcore/heap.h"

namespace zozodi {

template <class Node, size_t N>
class TFontNodePool {
public:
    TFontNodePool() = default;
    TFontNodePool(const TFontNodePool&) = delete;
    TFontNodePool& operator=(const TFontNodePool&) = delete;
    ~TFontNodePool() {
        while (m_Blocks) {
            Block* next = m_Blocks->next;
            navcore_delete_impl(m_Blocks);
            m_Blocks = next;
        }
    }

    // A value-initialised node. Throws std::bad_alloc.
    Node* allocate() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Free) addBlock();
        Slot* slot = m_Free;
        m_Free = slot->next;
        return new (slot->storage) Node();
    }

    void release(Node* node) {
        if (!node) return;
        node->~Node();
        Slot* slot = reinterpret_cast<Slot*>(node);
        std::lock_guard<std::mutex> lock(m_Mutex);
        slot->next = m_Free;
        m_Free = slot;
    }

private:
    union Slot {
        Slot* next;
        alignas(Node) unsigned char storage[sizeof(Node)];
    };
    struct Block {
        Block* next;
        Slot slots[N];
    };

    void addBlock() {
        auto* block = static_cast<Block*>(navcore_new_impl(sizeof(Block)));
        block->next = m_Blocks;
        m_Blocks = block;
        for (size_t i = 0; i < N; ++i) {
            block->slots[i].next = m_Free;
            m_Free = &block->slots[i];
        }
    }

    std::mutex m_Mutex;
    Block* m_Blocks = nullptr;
    Slot* m_Free = nullptr;
};

}  // namespace zozodi
