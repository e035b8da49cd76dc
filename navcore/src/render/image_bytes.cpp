#include "navcore/render/image_bytes.h"

#include <atomic>

namespace navcore {
namespace {

// Constant-initialised: images in static objects may count before main.
std::atomic<int64_t> g_image_bytes{0};

}  // namespace

int64_t image_bytes_in_use() { return g_image_bytes.load(std::memory_order_relaxed); }

void add_image_bytes(int64_t bytes) { g_image_bytes.fetch_add(bytes, std::memory_order_relaxed); }

}  // namespace navcore
