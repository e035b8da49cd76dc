#pragma once
// A counted 32-bit picture: red, green, blue, alpha per pixel (alpha not
// premultiplied), rows top to bottom, width * 4 bytes per row. An empty
// image (0 x 0) draws nothing; loaders give one when they cannot decode.
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/graphics/CPointF.h"

namespace zozodi {

class CGraphImage : public CObjectBase {
public:
    CGraphImage() = default;
    ~CGraphImage() override;
    CGraphImage(const CGraphImage&) = delete;
    CGraphImage& operator=(const CGraphImage&) = delete;

    virtual int32_t getWidth() const { return m_Width; }
    virtual int32_t getHeight() const { return m_Height; }
    virtual CPointF getSize() const { return {float(m_Width), float(m_Height)}; }
    virtual uint8_t* getPixels() { return m_pPixels; }
    // Hooks around reading the pixels while drawing; nothing to do for
    // images held in memory.
    virtual void endAccess() {}
    virtual void beginAccess(bool rotated, CPointF point) {}
    // Sets the size and allocates uncleared pixels, replacing any held.
    // Throws std::bad_alloc when the memory cannot be had.
    virtual void allocate(int32_t width, int32_t height);

    int32_t getStride() const { return m_Stride; }

private:
    void freePixels();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    uint8_t* m_pPixels = nullptr;
};

}  // namespace zozodi
