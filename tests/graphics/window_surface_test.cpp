#include <gtest/gtest.h>

#include <vector>

#include "graphics/support/test_surfaces.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace {

using namespace graphtest;
using zozodi::CGraphBuffer;
using zozodi::CGraphContext_WinCE_GDI_AGG_565;
using zozodi::CPointF;
using zozodi::CRefPtr;

CRefPtr<CGraphContext_WinCE_GDI_AGG_565> makeWindow(float w, float h, float dpi = 96, bool turned = false) {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565());
    EXPECT_TRUE(gc->init(w, h, turned));
    gc->setDPI(dpi, dpi);
    gc->setFlag(false);
    return gc;
}

uint16_t pixelAt(const CGraphBuffer& b, int x, int y) {
    return reinterpret_cast<const uint16_t*>(b.pixels + size_t(y) * b.stride)[x];
}

TEST(WindowSurface, LandscapePortraitAndTurnedScreens) {
    auto land = makeWindow(480, 272);
    EXPECT_FALSE(land->isRotated());
    EXPECT_EQ(land->getSurface().stride, 960);
    EXPECT_NEAR(land->getDrawingArea().width, 127.0, 1e-3);

    // A portrait window is upright: its callers lay out a portrait area.
    auto upright = makeWindow(272, 480);
    EXPECT_FALSE(upright->isRotated());
    EXPECT_EQ(upright->userOrientation(), upright->deviceOrientation());
    EXPECT_NEAR(upright->getDrawingArea().width, 71.967, 1e-3);
    EXPECT_NEAR(upright->getDrawingArea().height, 127.0, 1e-3);
    EXPECT_NEAR(upright->mmToPixel(10, 2).x, 37.795, 1e-3);
    EXPECT_NEAR(upright->mmToPixel(10, 2).y, 7.559, 1e-3);

    // A turned surface (a panel mounted sideways) shows its callers the
    // other shape.
    auto portrait = makeWindow(272, 480, 96, true);
    ASSERT_TRUE(portrait->isRotated());
    const auto area = portrait->getDrawingArea();
    EXPECT_NEAR(area.width, 127.0, 1e-3);  // callers see landscape
    EXPECT_NEAR(area.height, 71.967, 1e-3);
    const auto topLeft = portrait->mmToPixel(0, 0);
    EXPECT_NEAR(topLeft.x, 272, 1e-3);  // the surface's top-right corner
    EXPECT_NEAR(topLeft.y, 0, 1e-3);
    const auto back = portrait->pixelToMm(topLeft.x, topLeft.y);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);

    // A square at the logical top-left shows at the surface's top-right;
    // logical x runs down the surface.
    portrait->setFillColor(1, 1, 1, 1);
    portrait->fillRect({0, 0, 10, 2});
    const CGraphBuffer b = portrait->getSurface();
    EXPECT_EQ(pixelAt(b, 270, 2), 0xFFFF);
    EXPECT_EQ(pixelAt(b, 270, 30), 0xFFFF);  // 10 mm down = 37.8 px
    EXPECT_EQ(pixelAt(b, 270, 40), 0);
    EXPECT_EQ(pixelAt(b, 260, 2), 0);  // 2 mm across = 7.6 px
    EXPECT_EQ(pixelAt(b, 1, 2), 0);
}

TEST(WindowSurface, RotatedTextRunsDownTheSurface) {
    auto portrait = makeWindow(272, 480, 96, true);
    portrait->setFillColor(1, 1, 1, 1);
    portrait->setFontSize("Tahoma", 5);
    portrait->setTextPosition(5, 10);
    const auto end = portrait->showText("IIII", 4);
    EXPECT_GT(end.x, 5);
    EXPECT_NEAR(end.y, 10, 1e-3);
    const CGraphBuffer b = portrait->getSurface();
    // The baseline at logical y = 10 mm is the surface column 272 - 37.8;
    // logical up is surface right, so glyphs stand to the right of it.
    int inkLeft = 0, inkRight = 0, top = 480, bottom = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 272; ++x)
            if (pixelAt(b, x, y)) {
                (x >= 272 - 38 ? inkRight : inkLeft) += 1;
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(inkRight, 20);
    EXPECT_EQ(inkLeft, 0);
    EXPECT_GE(top, 18);  // from logical x = 5 mm (18.9 px) down the surface
    EXPECT_LE(bottom, int(end.x * 96 / 25.4) + 1);
}

TEST(WindowSurface, NoSurfaceForAnEmptySize) {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565());
    EXPECT_FALSE(gc->init(0, 272));
    gc->setDPI(96, 96);
    gc->fillRect({0, 0, 10, 10});
    gc->clear();
    EXPECT_FALSE(gc->createLayer({10, 10}, false));
    EXPECT_EQ(gc->getSurface().pixels, nullptr);
}

TEST(WindowSurface, LayerSizesAndStrides) {
    struct Case {
        float screenW, screenH;
        float mmW, mmH;
        bool transparent;
        int width, height, stride;
    };
    const std::vector<Case> cases = {
        {480, 272, 1, 1, false, 480, 272, 960},   // opaque: the window's size whatever is asked
        {479, 272, 50, 50, false, 479, 272, 960},  // rows rounded up to 4 bytes
        {480, 272, 10, 5, true, 38, 19, 152},      // 37.8 and 18.9, + 0.5, truncated
        {272, 480, 10, 5, true, 38, 19, 152},      // layers are never turned
    };
    for (const auto& c : cases) {
        auto gc = makeWindow(c.screenW, c.screenH, 96, c.screenW < c.screenH);
        auto layer = gc->createLayer({c.mmW, c.mmH}, c.transparent);
        ASSERT_TRUE(layer);
        CGraphBuffer b;
        layer->getBuffer(b);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.stride, c.stride);
        EXPECT_NE(b.pixels, nullptr);
        auto lc = layer->getGraphContext();
        EXPECT_NEAR(lc->getDpiX(), 96, 1e-3);
        EXPECT_EQ(lc->getScreenPixelFormat(), 3);
        EXPECT_FALSE(lc->createLayer({10, 10}, true));  // only the window makes layers
        EXPECT_FALSE(lc->queryFlag());
    }
    auto gc = makeWindow(480, 272);
    EXPECT_FALSE(gc->createLayer({0, 5}, true));
    EXPECT_FALSE(gc->createLayer({1e9f, 5}, true));
}

TEST(WindowSurface, OpaqueLayerKeepsItsContextTransparentLayerStartsAfresh) {
    auto gc = makeWindow(480, 272);
    gc->setTargetWord(7);
    auto opaque = gc->createLayer({0, 0}, false);
    auto a = opaque->getGraphContext();
    EXPECT_EQ(a.get(), opaque->getGraphContext().get());
    EXPECT_EQ(a->getTargetWord(), 7u);

    auto clear = gc->createLayer({10, 10}, true);
    auto first = clear->getGraphContext();
    first->setFillColor(1, 0, 0, 1);
    first->fillRect({0, 0, 10, 10});
    CGraphBuffer b;
    clear->getBuffer(b);
    EXPECT_EQ(b.pixels[3], 255);
    auto second = clear->getGraphContext();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(b.pixels[3], 0);  // wiped
    EXPECT_EQ(second->getTargetWord(), 7u);
}

TEST(WindowSurface, LayersComeIntoTheWindow) {
    auto gc = makeWindow(480, 272, 25.4f);  // one pixel per millimetre
    auto opaque = gc->createLayer({0, 0}, false);
    auto oc = opaque->getGraphContext();
    oc->setFillColor(1, 0, 0, 1);
    oc->fillRect({0, 0, 480, 272});
    auto clear = gc->createLayer({20, 20}, true);
    auto cc = clear->getGraphContext();
    cc->setFillColor(0, 0, 1, 1);
    cc->fillRect({0, 0, 10, 20});  // left half blue, right half transparent

    gc->setFillColor(1, 1, 1, 1);
    gc->fillRect({0, 0, 480, 272});
    gc->copyLayer(opaque, {100, 100}, {0, 0, 20, 20});
    gc->blendLayer(clear, {100, 100}, {0, 0, 0, 0});
    const CGraphBuffer b = gc->getSurface();
    EXPECT_EQ(pixelAt(b, 105, 105), 0x001F);  // blue over red
    EXPECT_EQ(pixelAt(b, 115, 105), 0xF800);  // red shows through
    EXPECT_EQ(pixelAt(b, 99, 105), 0xFFFF);

    // A layer of the wrong kind is refused rather than read past its rows.
    gc->blendLayer(opaque, {0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(pixelAt(b, 0, 0), 0xFFFF);
}

TEST(WindowSurface, TranslucentDrawingsOnATransparentLayerKeepTheirColourOnTheWindow) {
    // Each case draws on a clear layer, blends it over a grey window and
    // reads the colour the window shows: what drawing the same straight onto
    // the window would give (source over, 8-bit channels, 565 rounding).
    struct Fill {
        float r, g, b, a;
    };
    struct Case {
        const char* what;
        std::vector<Fill> fills;  // drawn in order over the layer's middle
        Rgb want;
    } cases[] = {
        {"half red on clear", {{1, 0, 0, 0.5f}}, {223, 96, 96}},
        {"quarter white on clear", {{1, 1, 1, 0.25f}}, {208, 208, 208}},
        {"opaque blue", {{0, 0, 1, 1}}, {0, 0, 255}},
        {"half red over opaque blue", {{0, 0, 1, 1}, {1, 0, 0, 0.5f}}, {128, 0, 128}},
        {"half red over half green", {{0, 1, 0, 0.5f}, {1, 0, 0, 0.5f}}, {175, 112, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto gc = makeWindow(64, 64, 25.4f);  // one pixel per millimetre
        gc->setAntialias(false);
        gc->setFillColor(0.753f, 0.753f, 0.753f, 1);  // 192 grey
        gc->fillRect({0, 0, 64, 64});
        auto layer = gc->createLayer({20, 20}, true);
        auto lc = layer->getGraphContext();
        for (const Fill& f : c.fills) {
            lc->setFillColor(f.r, f.g, f.b, f.a);
            lc->fillRect({5, 5, 10, 10});
        }
        lc.reset();
        gc->blendLayer(layer, {10, 10}, {0, 0, 0, 0});
        // The middle of the fill, and the clear part of the layer.
        const auto window = [&](int x, int y) {
            const uint16_t p = pixelAt(gc->getSurface(), x, y);
            const int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            return Rgb{(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
        };
        EXPECT_TRUE(near(window(20, 20), c.want, 10)) << window(20, 20) << " want " << c.want;
        EXPECT_TRUE(near(window(12, 12), {192, 192, 192}, 6)) << window(12, 12);
    }
}

TEST(WindowSurface, OpaqueLayersOfATurnedWindowTurnAlike) {
    // What an opaque layer's context draws at a point shows at that point
    // of the window once copied, whole or moved, on a turned portrait, an
    // upright portrait and a landscape surface.
    for (const int shape : {0, 1, 2}) {
        SCOPED_TRACE(shape);
        auto gc = shape == 2 ? makeWindow(480, 272, 25.4f) : makeWindow(272, 480, 25.4f, shape == 0);
        const auto area = gc->getDrawingArea();
        auto layer = gc->createLayer({0, 0}, false);
        auto lc = layer->getGraphContext();
        lc->setAntialias(false);
        lc->setFillColor(0, 0, 0, 1);
        lc->fillRect(area);
        lc->setFillColor(1, 1, 1, 1);
        lc->fillRect({10, 20, 6, 4});
        struct Case {
            CPointF moved;  // how far the image moves
            bool whole;
        } cases[] = {{{0, 0}, true}, {{0, 0}, false}, {{5, 2}, false}, {{-3, 7}, false}};
        for (const Case& c : cases) {
            gc->setFillColor(0, 0, 0, 1);
            gc->fillRect(area);
            if (c.whole)
                gc->copyLayer(layer, {0, 0}, {0, 0, 0, 0});
            else
                gc->copyLayer(layer, {area.x, area.y}, {area.x - c.moved.x, area.y - c.moved.y, area.width, area.height});
            const CGraphBuffer b = gc->getSurface();
            auto at = [&](float x, float y) {
                const auto p = gc->mmToPixel(x + c.moved.x, y + c.moved.y);
                return pixelAt(b, int(p.x), int(p.y));
            };
            // Probed a pixel or more away from the edges.
            EXPECT_EQ(at(11.5f, 21.5f), 0xFFFF) << c.moved.x;
            EXPECT_EQ(at(14.5f, 22.5f), 0xFFFF) << c.moved.x;
            EXPECT_EQ(at(7.5f, 21.5f), 0) << c.moved.x;
            EXPECT_EQ(at(12.5f, 17.5f), 0) << c.moved.x;
            EXPECT_EQ(at(12.5f, 25.5f), 0) << c.moved.x;
            EXPECT_EQ(at(18.5f, 21.5f), 0) << c.moved.x;
        }
    }
}

TEST(WindowSurface, BlitStretchesTheLayer) {
    auto gc = makeWindow(480, 272, 25.4f);
    auto layer = gc->createLayer({0, 0}, false);
    CGraphBuffer lb;
    layer->getBuffer(lb);
    for (int y = 0; y < lb.height; ++y)
        for (int x = 0; x < lb.width; ++x)
            reinterpret_cast<uint16_t*>(lb.pixels + size_t(y) * lb.stride)[x] = uint16_t((x + y) & 1 ? 0xFFFF : 0);
    gc->blitLayerToWindow(layer, {10, 20, 8, 8}, {0, 0, 4, 4});
    EXPECT_EQ(layer->refCount(), 1);
    const CGraphBuffer b = gc->getSurface();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixelAt(b, 10 + x, 20 + y), ((x / 2 + y / 2) & 1) ? 0xFFFF : 0) << x << "," << y;
    EXPECT_EQ(pixelAt(b, 18, 20), 0);  // nothing beyond the destination (the surface started black)
    EXPECT_EQ(pixelAt(b, 19, 21), 0);

    // Partly off screen and beyond the layer: clipped, no fault.
    gc->blitLayerToWindow(layer, {470, 260, 40, 40}, {470, 260, 40, 40});
    EXPECT_EQ(pixelAt(b, 479, 271), 0);
}

}  // namespace
