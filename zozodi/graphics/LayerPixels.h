#pragma once
// The pixel memory of layers: one mapped block heap shared by all layers,
// made on first use and given back at exit, so that screen-sized buffers
// come from page mappings and never fragment the engine heap. Layers are
// made and dropped on the main thread and the renderer's thread (which may
// drop the last reference), so the heap is used under a lock.
#include <cstddef>
#include <cstdint>

namespace zozodi {

// Not cleared. Throws std::bad_alloc when no mapping can be added.
uint8_t* allocateLayerPixels(size_t bytes);
// Null is ignored, and so is any pixel memory after the heap has gone at exit.
void freeLayerPixels(uint8_t* pixels);

// For tests and diagnostics: the bytes layers hold now, the bytes mapped for
// them, and whether p is layer pixel memory.
size_t layerPixelBytesInUse();
size_t layerPixelBytesMapped();
bool isLayerPixelMemory(const void* p);

}  // namespace zozodi
