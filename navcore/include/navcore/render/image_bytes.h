#pragma once
// The engine-wide count of image pixel bytes: every image of the renderer and
// of the product properties adds its pixel bytes when it gets pixels and
// takes them off when it lets them go. Memory reports read it.
#include <cstdint>

namespace navcore {

int64_t image_bytes_in_use();
// Interlocked; `bytes` may be negative.
void add_image_bytes(int64_t bytes);

}  // namespace navcore
