#include <gtest/gtest.h>

#include <cstring>

#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/graphics/LayerPixels.h"

namespace {

using zozodi::CGraphBuffer;
using zozodi::CGraphContext_WinCE_GDI_AGG_565;
using zozodi::CGraphLayer;
using zozodi::CPointF;
using zozodi::CRefPtr;

CRefPtr<CGraphContext_WinCE_GDI_AGG_565> makeLayerWindow(float w, float h) {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565());
    EXPECT_TRUE(gc->init(w, h, false));
    gc->setDPI(96, 96);
    return gc;
}

CGraphBuffer layerBuffer(CGraphLayer& layer) {
    CGraphBuffer b;
    layer.getBuffer(b);
    layer.endAccess();
    return b;
}

size_t blockBytes(size_t n) { return (n + 15) & ~size_t{15}; }

// Layers of both kinds take their pixels from the shared mapped heap and
// give them back when they go; a layer made again in the same size (the map
// view's two layers after a resize back) finds the same memory.
TEST(LayerPixels, FromTheMappedHeapAndBackOnDestruction) {
    auto window = makeLayerWindow(800, 480);
    const size_t before = zozodi::layerPixelBytesInUse();

    struct Case {
        CPointF sizeMm;
        bool transparent;
        int width, height, stride;
    };
    const Case cases[] = {
        {{10, 5}, true, 38, 19, 152},
        {{0, 0}, false, 800, 480, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparent ? "transparent" : "opaque");
        CRefPtr<CGraphLayer> layer = window->createLayer(c.sizeMm, c.transparent);
        ASSERT_TRUE(layer);
        const CGraphBuffer b = layerBuffer(*layer);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.stride, c.stride);
        EXPECT_TRUE(zozodi::isLayerPixelMemory(b.pixels));
        EXPECT_TRUE(zozodi::isLayerPixelMemory(b.pixels + size_t(b.stride) * b.height - 1));
        EXPECT_GE(zozodi::layerPixelBytesInUse(), before + blockBytes(size_t(c.stride) * c.height));
        std::memset(b.pixels, 0x5A, size_t(b.stride) * b.height);

        layer = nullptr;
        EXPECT_EQ(zozodi::layerPixelBytesInUse(), before);
        layer = window->createLayer(c.sizeMm, c.transparent);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layerBuffer(*layer).pixels, b.pixels);
    }
    EXPECT_EQ(zozodi::layerPixelBytesInUse(), before);
}

// The map view makes two window-sized layers on every resize and drops the
// old pair: going back and forth between window sizes maps no more than the
// pairs of the largest size and one spare.
TEST(LayerPixels, ResizesGiveThePairsBack) {
    auto wide = makeLayerWindow(800, 480);
    auto tall = makeLayerWindow(480, 800);
    auto large = makeLayerWindow(1280, 720);
    const size_t before = zozodi::layerPixelBytesInUse();
    CRefPtr<CGraphLayer> pair[2];
    for (int round = 0; round < 30; ++round) {
        CGraphContext_WinCE_GDI_AGG_565& window = round % 3 == 0 ? *wide : round % 3 == 1 ? *tall : *large;
        CRefPtr<CGraphLayer> first = window.createLayer({0, 0}, false);
        CRefPtr<CGraphLayer> second = window.createLayer({0, 0}, false);
        ASSERT_TRUE(first && second);
        pair[0] = first;
        pair[1] = second;
        const CGraphBuffer b = layerBuffer(*pair[0]);
        EXPECT_GE(zozodi::layerPixelBytesInUse(), before + 2 * blockBytes(size_t(b.stride) * b.height));
    }
    const size_t largest = 1280 * 2 * 720 + 16;
    EXPECT_LE(zozodi::layerPixelBytesMapped(), 5 * largest);
    pair[0] = pair[1] = nullptr;
    EXPECT_EQ(zozodi::layerPixelBytesInUse(), before);
}

}  // namespace
