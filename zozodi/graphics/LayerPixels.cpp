/*
 * Hands out layer pixel buffers from one process-wide mapped block heap, built on first call and
 * destroyed with the other statics at exit. Each entry point takes the heap's mutex around a
 * single heap call. Freeing checks the gone flag before it touches the heap, so a free that comes
 * after the heap's destructor has run does nothing.
 */
#include "zozodi/graphics/LayerPixels.h"

#include <mutex>

#include "navcore/mapped_block_heap.h"

namespace zozodi {
namespace {

struct LayerHeap {
    ~LayerHeap() { gone = true; }

    std::mutex lock;
    navcore::CMappedBlockHeap heap;
    // A layer kept by an object that outlives the heap frees nothing.
    static inline bool gone = false;
};

LayerHeap& layerHeap() {
    // Built on the first call. C++ makes this initialisation thread-safe, and the destructor runs
    // at exit.
    static LayerHeap instance;
    return instance;
}

}  // namespace

uint8_t* allocateLayerPixels(size_t bytes) {
    LayerHeap& h = layerHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return static_cast<uint8_t*>(h.heap.allocate(bytes));
}

void freeLayerPixels(uint8_t* pixels) {
    if (!pixels || LayerHeap::gone) return;
    LayerHeap& h = layerHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.heap.free(pixels);
}

size_t layerPixelBytesInUse() {
    LayerHeap& h = layerHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.heap.bytes_in_use();
}

size_t layerPixelBytesMapped() {
    LayerHeap& h = layerHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.heap.bytes_mapped();
}

bool isLayerPixelMemory(const void* p) {
    LayerHeap& h = layerHeap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.heap.holds(p);
}

}  // namespace zozodi
