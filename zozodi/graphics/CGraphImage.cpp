/*
 * Manages the heap pixels of a CGraphImage: allocate() frees first and only then checks the size
 * and takes memory, so an empty request or a throwing allocation leaves a 0 x 0 image.
 */
#include "zozodi/graphics/CGraphImage.h"

#include <new>

#include "navcore/heap.h"

namespace zozodi {

CGraphImage::~CGraphImage() { freePixels(); }

void CGraphImage::freePixels() {
    navcore_delete_impl(m_pPixels);
    m_pPixels = nullptr;
    m_Width = m_Height = m_Stride = 0;
}

void CGraphImage::allocate(int32_t width, int32_t height) {
    freePixels();
    if (width <= 0 || height <= 0) return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    m_pPixels = static_cast<uint8_t*>(navcore_new_impl(bytes));
    m_Width = width;
    m_Height = height;
    m_Stride = width * 4;
}

}  // namespace zozodi
