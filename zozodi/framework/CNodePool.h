#pragma once
// A pool of small fixed-size nodes: blocks of PerBlock nodes threaded onto a
// free list, guarded by the pool's own lock. Blocks are never returned while
// the pool lives, so steady operation (events, handler lists, transitions)
// allocates nothing once the pool has grown.
//
// A Node has a member `Node* poolLink` and a `reset()` that drops what the
// node holds; release() resets the node before taking the lock, so that a
// node's contents are never destroyed under it.
#include <string>

#include "navcore/mutex.h"

namespace zozodi {

template <class Node, int PerBlock>
class CNodePool {
public:
    CNodePool() {
        navcore::Mutex_guard guard(m_Lock);
        addBlock();
    }
    ~CNodePool() {
        while (m_Blocks) {
            Block* next = m_Blocks->next;
            delete m_Blocks;
            m_Blocks = next;
        }
    }
    CNodePool(const CNodePool&) = delete;
    CNodePool& operator=(const CNodePool&) = delete;

    Node* allocate() {
        navcore::Mutex_guard guard(m_Lock);
        if (!m_Free) addBlock();
        Node* node = m_Free;
        m_Free = node->poolLink;
        node->poolLink = nullptr;
        return node;
    }

    void release(Node* node) {
        if (!node) return;
        node->reset();
        navcore::Mutex_guard guard(m_Lock);
        node->poolLink = m_Free;
        m_Free = node;
    }

    // Blocks taken so far (they are never given back).
    int blockCount() const {
        navcore::Mutex_guard guard(m_Lock);
        int count = 0;
        for (const Block* block = m_Blocks; block; block = block->next) ++count;
        return count;
    }

    // Nodes handed out and not given back.
    int inUse() const {
        navcore::Mutex_guard guard(m_Lock);
        int blocks = 0, free = 0;
        for (const Block* block = m_Blocks; block; block = block->next) ++blocks;
        for (const Node* node = m_Free; node; node = node->poolLink) ++free;
        return blocks * PerBlock - free;
    }

private:
    struct Block {
        Node nodes[PerBlock];
        Block* next = nullptr;
    };

    void addBlock() {
        auto* block = new Block;
        for (int i = PerBlock - 1; i >= 0; --i) {
            block->nodes[i].poolLink = m_Free;
            m_Free = &block->nodes[i];
        }
        block->next = m_Blocks;
        m_Blocks = block;
    }

    mutable navcore::CMutex m_Lock;
    Block* m_Blocks = nullptr;
    Node* m_Free = nullptr;
};

// What the global-object journal says of a pool (navcore/global_object.h).
template <class Node, int PerBlock>
std::string global_object_value(const CNodePool<Node, PerBlock>&) {
    return std::to_string(PerBlock) + " nodes per block";
}

}  // namespace zozodi
