#pragma once
// Fills a fresh CGraphImage from PNG bytes, a PNG file or a raw RGBA
// buffer. Nothing is reported to the caller: whatever cannot be decoded
// (unsupported kind or colour type, damaged or truncated data, an image too
// large) leaves the image empty, which draws nothing.
#include <cstddef>
#include <cstdint>

#include "navcore/render/png_decoder.h"
#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphImage.h"

namespace zozodi {

// Larger images are refused before any pixel memory is taken: the screens
// draw icons and markers, never pictures of this size.
constexpr uint32_t kMaxImageSide = navcore::png_max_side;

// kind 1: the bytes of a PNG file; kind 2: `data` points to a CGraphBuffer
// whose rows are taken as packed (width * 4 bytes each). Only truecolour
// PNGs (RGB, RGB with alpha) are accepted; 16-bit samples are scaled to 8.
void decodeImageData(CGraphImage& image, const void* data, size_t size, int kind);

// kind 1 only. A relative path is taken below the program folder.
void loadImageFile(CGraphImage& image, const CString& path, int kind);

}  // namespace zozodi
