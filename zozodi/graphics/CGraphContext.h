#pragma once
// The drawing interface every screen paints through.
//
// Geometry is in millimetres of the physical screen (origin top-left, x to
// the right, y down), angles in radians from +x towards +y, colours four
// floats 0..1 (rounded to 8-bit channels when drawn), text UTF-8 given as
// bytes and a length (drawing stops at a zero byte). A context converts to
// pixels with its resolution: pixels = mm * dpi / 25.4.
//
// Objects that travel through the interface (paths, layers, images) are
// counted: operations hand out a CRefPtr and take one by value, so the
// reference they were given is released when they return.
#include <cstddef>
#include <cstdint>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphImage.h"
#include "zozodi/graphics/CGraphLayer.h"
#include "zozodi/graphics/CGraphPath.h"
#include "zozodi/graphics/CPointF.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

// Modes of drawCurrentPath() and drawPath(); any other value draws nothing
// (the current path is emptied all the same).
enum EGraphDrawMode : int {
    kDrawFill = 1,              // non-zero winding rule
    kDrawStroke = 2,
    kDrawFillStroke = 3,
    kDrawFillEvenOdd = 9,
    kDrawFillEvenOddStroke = 19,
};

// Kinds of decodeImage() and loadImage().
enum EGraphImageKind : int {
    kImagePng = 1,      // the bytes of a PNG file
    kImageRawRgba = 2,  // a CGraphBuffer record of packed RGBA rows
};

// What getScreenPixelFormat() answers for 16-bit contexts.
constexpr int kScreenPixelFormat565 = 3;

class CGraphContext : public CObjectBase {
public:
    // Sets every byte of the surface to 0 (black, or transparent), ignoring the clip.
    virtual void clear() = 0;
    // The surface size in pixels.
    virtual CPointF getSize() = 0;
    virtual float getDpiX() = 0;
    virtual float getDpiY() = 0;
    virtual int getScreenPixelFormat() = 0;
    // Surface pixel position <-> logical millimetres (rotation included).
    virtual CPointF pixelToMm(float x, float y) = 0;
    virtual CPointF mmToPixel(float x, float y) = 0;

    virtual void setClipRect(const CRectF& r) = 0;
    virtual CRectF getClipRect() = 0;
    virtual void resetClip() = 0;
    // Anti-aliased path rendering (true, the default) or fast aliased primitives.
    virtual void setAntialias(bool on) = 0;
    virtual void setLineWidth(float mm) = 0;
    virtual void setStrokeColor(float r, float g, float b, float a) = 0;
    // Colour of fills and of text.
    virtual void setFillColor(float r, float g, float b, float a) = 0;

    // The current path; every drawing of it empties it.
    virtual void beginPath() = 0;
    virtual void closePath() = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void quadTo(float cx, float cy, float x, float y) = 0;
    virtual void curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void arc(float cx, float cy, float radius, float start, float end, bool anticlockwise) = 0;
    virtual void addEllipse(const CRectF& r) = 0;
    virtual void addRect(const CRectF& r) = 0;
    virtual void addRoundedRect(const CRectF& r, float radiusFraction, float controlFraction) = 0;

    // Images are drawn unscaled.
    virtual void drawImageCentered(CRefPtr<CGraphImage> image, const CRectF& r) = 0;
    virtual void drawImage(CRefPtr<CGraphImage> image, CPointF topLeft) = 0;
    // Window context: copies (and scales) an opaque layer into the window.
    virtual void blitLayerToWindow(CRefPtr<CGraphLayer> layer, const CRectF& dst, const CRectF& src) = 0;
    // 16-bit contexts: copies an opaque layer's pixels with the source
    // rectangle's top-left at the point (an empty source: the whole layer).
    virtual void copyLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) = 0;
    // Draws another path with the current state; the path is left as it was,
    // the context's current path is emptied.
    virtual void drawPath(CRefPtr<CGraphPath> path, int mode) = 0;
    virtual void drawCurrentPath(int mode) = 0;
    virtual void fillRect(const CRectF& r) = 0;
    virtual void fillEllipse(const CRectF& r) = 0;
    virtual void strokeRect(const CRectF& r) = 0;
    virtual void strokeEllipse(const CRectF& r) = 0;
    virtual CRefPtr<CGraphPath> createPath() = 0;

    // Text. The font selection is shared by all contexts.
    virtual void setFontSize(const char* faceName, float emHeightMm) = 0;
    // Left end of the baseline for the next showText().
    virtual void setTextPosition(float x, float y) = 0;
    // Draws in the fill colour and answers the pen position after the text;
    // the stored text position does not move.
    virtual CPointF showText(const char* text, size_t length) = 0;
    virtual float getTextWidth(const char* text, size_t length) = 0;

    virtual bool queryFlag() = 0;
    // Window context only; the others answer null.
    virtual CRefPtr<CGraphLayer> createLayer(CPointF sizeMm, bool transparent) = 0;
    // How the device and the user hold the screen (1 to 4), 0 when the
    // context does not say; the map view turns its map by them.
    virtual int deviceOrientation() { return 0; }
    virtual int userOrientation() { return 0; }
    // 16-bit contexts: blends a transparent layer at the point.
    virtual void blendLayer(CRefPtr<CGraphLayer> layer, CPointF dst, const CRectF& src) = 0;
    // Window context only; the others answer null.
    virtual CRefPtr<CGraphImage> decodeImage(const void* data, size_t size, int kind) = 0;
    // Window context only (kind kImagePng); the others answer null.
    virtual CRefPtr<CGraphImage> loadImage(const CString& path, int kind) = 0;

    // An opaque word that frames compare to notice a change of drawing target.
    uint32_t getTargetWord() const { return m_TargetWord; }
    void setTargetWord(uint32_t word) { m_TargetWord = word; }

private:
    uint32_t m_TargetWord = 0;
};

// Shows a whole string at the context's text position (stopping at its
// terminating zero) and answers the pen position after it.
inline CPointF show_text(CGraphContext& gc, const CString& text) {
    return gc.showText(text.c_str(), text.byteSize());
}

}  // namespace zozodi
