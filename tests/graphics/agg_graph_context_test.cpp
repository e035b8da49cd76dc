/*
 * Tests the AGG-based drawing context on off-screen RGB565 and RGBA surfaces. Drawing coordinates
 * are millimetres, converted by the surface's resolution. Most surfaces here run at 96 dpi, so
 * px() turns a millimetre position into the pixel to sample; one test uses 25.4 dpi, for one pixel
 * per millimetre. Each test paints, draws through the context, then samples pixels within near()
 * tolerances. A shared scene is drawn in both formats, compared between them and matched against
 * stored reference images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "graphics/support/test_surfaces.h"

namespace {

using namespace graphtest;
using zozodi::CGraphImage;
using zozodi::CGraphPath;
using zozodi::CRectF;
using zozodi::CRefPtr;

// 3.7795 pixels per millimetre. px() truncates, so px(10) is 37 and px(40) is 151.
constexpr float kPxPerMm = 96.0f / 25.4f;
int px(float mm) { return int(mm * kPxPerMm); }

const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

template <class Surface>
void paintWhite(Surface& s) {
    // Fills the whole drawing area white, so that any pixel a test expects untouched reads kWhite.
    s.gc->setFillColor(1, 1, 1, 1);
    s.gc->fillRect(s.gc->getDrawingArea());
}

TEST(AggGraphContext, MillimetreGeometryAt96Dpi) {
    // A resolution of 0 leaves the context working in pixels until setDPI is called.
    Surface565 s(480, 272, 0);
    // Before the resolution is known millimetres are pixels.
    EXPECT_FLOAT_EQ(s.gc->mmToPixel(3, 4).x, 3);
    const CRectF initialClip = s.gc->getClipRect();
    EXPECT_FLOAT_EQ(initialClip.width, 480);
    EXPECT_FLOAT_EQ(initialClip.height, 272);

    s.gc->setDPI(96, 96);
    const CRectF area = s.gc->getDrawingArea();
    // 480 px / 96 dpi * 25.4 = 127 mm wide; 272 px gives 71.967 mm.
    EXPECT_NEAR(area.width, 127.0, 1e-3);
    EXPECT_NEAR(area.height, 71.967, 1e-3);
    EXPECT_FLOAT_EQ(s.gc->getDpiX(), 96);
    EXPECT_FLOAT_EQ(s.gc->getDpiY(), 96);
    EXPECT_NEAR(s.gc->mmToPixel(1, 1).x, 3.7795, 1e-3);
    const auto mm = s.gc->pixelToMm(240, 136);
    // The centre pixel (240, 136) maps to 63.5 mm and 35.983 mm.
    EXPECT_NEAR(mm.x, 63.5, 1e-3);
    EXPECT_NEAR(mm.y, 35.983, 1e-3);
    EXPECT_FLOAT_EQ(s.gc->getSize().x, 480);

    // setDPI leaves the clip alone (in pixel units); resetClip gives the world box.
    EXPECT_FLOAT_EQ(s.gc->getClipRect().width, 480);
    s.gc->resetClip();
    // Only after resetClip is the clip re-expressed in millimetres as the whole drawing area.
    EXPECT_NEAR(s.gc->getClipRect().width, 127.0, 1e-3);
    EXPECT_NEAR(s.gc->getClipRect().height, 71.967, 1e-3);
    EXPECT_EQ(s.gc->getScreenPixelFormat(), 3);
}

TEST(AggGraphContext, OneMillimetreLineStrokesAbout378Pixels) {
    Surface565 s(200, 100);
    paintWhite(s);
    s.gc->setLineWidth(1.0f);
    s.gc->setStrokeColor(0, 0, 0, 1);
    s.gc->moveTo(20, 2);
    s.gc->lineTo(20, 20);
    s.gc->drawCurrentPath(zozodi::kDrawStroke);
    // Sum of coverage across the line, in pixels.
    double coverage = 0;
    // A vertical 1 mm line at x 20 mm lies near pixel 75.6. Row 40 (10.6 mm) is within its 2 to 20
    // mm span, and the coverage summed over pixels 60 to 89 should total about 3.78.
    for (int x = 60; x < 90; ++x) coverage += (255 - s.at(x, 40).r) / 255.0;
    EXPECT_NEAR(coverage, 3.78, 0.5);
}

// Lines wider than the anti-aliased outline renderer can draw (its tables
// end at 64 pixels of half width, and beyond them it writes past its stack)
// are stroked and filled: as wide as asked, and a width of any size ends.
TEST(AggGraphContext, LinesWiderThanTheOutlineRendererAreStrokedAndFilled) {
    // 15 mm is expected to cover 56.7 px and 30 mm 113.4 px. 1e30 and infinity are expected to
    // cover the whole 320 px row, and NaN to draw nothing.
    const struct {
        float widthMm;
        double coveredPx;  // across the row; the surface is 320 wide
    } cases[] = {{15.0f, 15.0 * kPxPerMm}, {30.0f, 30.0 * kPxPerMm}, {1e30f, 320},
                 {std::numeric_limits<float>::infinity(), 320}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthMm);
        Surface565 s(320, 240);
        paintWhite(s);
        s.gc->setLineWidth(c.widthMm);
        s.gc->setStrokeColor(0, 0, 0, 1);
        s.gc->moveTo(40, 2);
        s.gc->lineTo(40, 60);
        s.gc->drawCurrentPath(zozodi::kDrawStroke);
        double coverage = 0;
        // Row 120 px is 31.75 mm, inside the line's 2 to 60 mm span.
        for (int x = 0; x < 320; ++x) coverage += (255 - s.at(x, 120).r) / 255.0;
        EXPECT_NEAR(coverage, c.coveredPx, 1.0);
        // Centred on the line.
        if (c.coveredPx > 0 && c.coveredPx < 300) {
            // Checks two pixels inside and two outside each expected edge around px(40) = 151. The
            // full-width and empty cases have no edges to check.
            const int centre = px(40), half = int(c.coveredPx / 2);
            EXPECT_TRUE(near(s.at(centre - half + 2, 120), kBlack));
            EXPECT_TRUE(near(s.at(centre + half - 2, 120), kBlack));
            EXPECT_TRUE(near(s.at(centre - half - 2, 120), kWhite));
            EXPECT_TRUE(near(s.at(centre + half + 2, 120), kWhite));
        }
    }
}

TEST(AggGraphContext, FilledShapesCoverInsideAndNotOutside) {
    struct Case {
        const char* what;
        void (*draw)(zozodi::CGraphContext&);
        float inX, inY, outX, outY;  // mm
    };
    // Each case names one sample inside the shape and one outside. 10.3, 10.3 falls in the rounded
    // corner. The arc's quarter runs from angle 0 to pi/2, which with y growing downwards is below
    // and right of the centre. The cubic's middle point is at y (20 + 15 + 15 + 20) / 8 = 8.75, so
    // 12 is inside and 8 is outside.
    const std::vector<Case> cases = {
        {"rect", [](zozodi::CGraphContext& g) { g.fillRect({10, 10, 20, 10}); }, 29, 19, 31, 19},
        {"ellipse", [](zozodi::CGraphContext& g) { g.fillEllipse({10, 10, 20, 10}); }, 28, 15, 11, 11},
        {"rounded rect",
         [](zozodi::CGraphContext& g) {
             g.addRoundedRect({10, 10, 20, 10}, 0.2f, 0.3f);
             g.drawCurrentPath(zozodi::kDrawFill);
         },
         12, 15, 10.3f, 10.3f},
        {"arc sector",
         [](zozodi::CGraphContext& g) {
             g.moveTo(20, 15);
             g.arc(20, 15, 8, 0, std::numbers::pi_v<float> / 2, false);  // lower right quarter
             g.closePath();
             g.drawCurrentPath(zozodi::kDrawFill);
         },
         23, 18, 17, 18},
        {"cubic curve",
         [](zozodi::CGraphContext& g) {
             g.moveTo(10, 20);
             g.curveTo(10, 5, 30, 5, 30, 20);
             g.drawCurrentPath(zozodi::kDrawFill);
         },
         20, 12, 20, 8},
    };
    for (const auto& c : cases) {
        for (bool aa : {true, false}) {
            Surface565 s(200, 100);
            paintWhite(s);
            s.gc->setAntialias(aa);
            s.gc->setFillColor(1, 0, 0, 1);
            c.draw(*s.gc);
            EXPECT_TRUE(near(s.at(px(c.inX), px(c.inY)), kRed)) << c.what << " aa=" << aa;
            EXPECT_TRUE(near(s.at(px(c.outX), px(c.outY)), kWhite)) << c.what << " aa=" << aa;
        }
    }
}

TEST(AggGraphContext, DrawModes) {
    struct Case {
        int mode;
        bool filled, stroked;
    };
    // Pairs each mode value with whether the context is expected to fill the rectangle and stroke
    // its edge, including values outside the named constants.
    const std::vector<Case> cases = {{1, true, false}, {2, false, true}, {3, true, true}, {9, true, false},
                                     {19, true, true}, {5, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        Surface565 s(200, 100);
        paintWhite(s);
        s.gc->setFillColor(1, 0, 0, 1);
        s.gc->setStrokeColor(0, 0, 1, 1);
        s.gc->setLineWidth(1.0f);
        s.gc->addRect({10, 10, 20, 10});
        s.gc->drawCurrentPath(c.mode);
        const Rgb centre = s.at(px(20), px(15));
        // px(10) - 1 is the pixel just left of the rectangle, where only the half of the stroke
        // lying outside shows, hence the wider tolerance of 64.
        const Rgb justOutside = s.at(px(10) - 1, px(15));
        EXPECT_TRUE(near(centre, c.filled ? kRed : kWhite)) << "mode " << c.mode << " centre " << centre;
        EXPECT_TRUE(near(justOutside, c.stroked ? kBlue : kWhite, 64)) << "mode " << c.mode << " edge " << justOutside;

        // Whatever the mode, the current path is empty afterwards.
        s.gc->drawCurrentPath(zozodi::kDrawFill);
        // The first draw flushes anything left over. After repainting, the second draw must add
        // nothing.
        paintWhite(s);
        s.gc->drawCurrentPath(zozodi::kDrawFill);
        EXPECT_TRUE(near(s.at(px(20), px(15)), kWhite)) << "mode " << c.mode;
    }
}

TEST(AggGraphContext, FillRulesNonZeroAndEvenOdd) {
    for (int mode : {zozodi::kDrawFill, zozodi::kDrawFillEvenOdd}) {
        Surface565 s(200, 100);
        paintWhite(s);
        s.gc->setFillColor(1, 0, 0, 1);
        s.gc->addRect({10, 10, 20, 20});
        // Both rectangles wind the same way, so the inner square has winding 2: filled under
        // non-zero, a hole under even-odd.
        s.gc->addRect({15, 15, 10, 10});  // same direction: a hole only for even-odd
        s.gc->drawCurrentPath(mode);
        EXPECT_TRUE(near(s.at(px(12), px(12)), kRed));
        EXPECT_TRUE(near(s.at(px(20), px(20)), mode == zozodi::kDrawFill ? kRed : kWhite)) << mode;
    }
}

TEST(AggGraphContext, DrawPathKeepsThePathAndEmptiesTheCurrentOne) {
    Surface565 s(200, 100);
    paintWhite(s);
    CRefPtr<CGraphPath> path = s.gc->createPath();
    path->addRect({10, 10, 10, 10});
    const unsigned vertices = path->storage().total_vertices();
    s.gc->addRect({40, 10, 10, 10});  // under construction
    s.gc->setFillColor(1, 0, 0, 1);
    s.gc->drawPath(path, zozodi::kDrawFill);
    EXPECT_EQ(path->storage().total_vertices(), vertices);
    // drawPath neither consumes the path's vertices nor keeps a reference to the path.
    EXPECT_EQ(path->refCount(), 1);  // the context released its reference
    EXPECT_TRUE(near(s.at(px(15), px(15)), kRed));
    EXPECT_TRUE(near(s.at(px(45), px(15)), kWhite));  // not drawn by drawPath...
    s.gc->drawCurrentPath(zozodi::kDrawFill);
    EXPECT_TRUE(near(s.at(px(45), px(15)), kWhite));  // ...and emptied by it

    // The same path drawn twice, fill then stroke, as screens do.
    s.gc->setStrokeColor(0, 0, 1, 1);
    s.gc->drawPath(path, zozodi::kDrawStroke);
    // The same stored path can be drawn again with a stroke, putting blue on its left edge at x
    // 10.
    EXPECT_TRUE(near(s.at(px(10), px(15)), kBlue, 80));
}

TEST(AggGraphContext, AntialiasedShapeDrawsThePathUnderConstruction) {
    Surface565 s(200, 100);
    paintWhite(s);
    s.gc->setFillColor(1, 0, 0, 1);
    s.gc->addRect({40, 10, 10, 10});
    s.gc->fillRect({10, 10, 10, 10});
    // An anti-aliased fillRect also fills the rectangle at 40 that was already in the current
    // path, and empties that path.
    EXPECT_TRUE(near(s.at(px(45), px(15)), kRed));
    s.gc->drawCurrentPath(zozodi::kDrawFill);  // emptied: nothing new
    s.gc->setAntialias(false);
    s.gc->addRect({70, 10, 10, 10});
    s.gc->fillRect({10, 10, 10, 10});  // aliased shapes bypass the path
    // With anti-aliasing off, fillRect draws the rectangle directly and the rectangle at 70 is not
    // drawn.
    EXPECT_TRUE(near(s.at(px(75), px(15)), kWhite));
}

TEST(AggGraphContext, AntialiasedEdgesBlendAliasedEdgesDoNot) {
    for (bool aa : {true, false}) {
        Surface565 s(120, 120);
        paintWhite(s);
        s.gc->setAntialias(aa);
        s.gc->setFillColor(0, 0, 0, 1);
        s.gc->fillEllipse({2, 2, 25, 25});
        s.gc->setStrokeColor(0, 0, 0, 1);
        s.gc->moveTo(2, 29);
        s.gc->lineTo(29, 31);
        s.gc->drawCurrentPath(zozodi::kDrawStroke);
        int intermediate = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const int v = s.at(x, y).g;
                // Counts pixels whose green lies strictly between 16 and 239, that is, partly
                // covered edge pixels between black and white.
                if (v > 16 && v < 239) ++intermediate;
            }
        if (aa) {
            EXPECT_GT(intermediate, 100);
        } else {
            EXPECT_EQ(intermediate, 0);
        }
    }
}

TEST(AggGraphContext, AliasedStrokesAreOnePixelWhateverTheWidth) {
    Surface565 s(200, 100);
    paintWhite(s);
    s.gc->setAntialias(false);
    s.gc->setLineWidth(3.0f);
    s.gc->setStrokeColor(0, 0, 0, 1);
    s.gc->strokeRect({10, 10, 20, 10});
    s.gc->moveTo(40, 10);
    s.gc->lineTo(40, 20);
    s.gc->drawCurrentPath(zozodi::kDrawStroke);
    for (int x0 : {px(10), px(40)}) {
        int dark = 0;
        // Counts dark pixels within 6 px of the rectangle's left edge and of the line: exactly one
        // each, despite the 3 mm width.
        for (int x = x0 - 6; x <= x0 + 6; ++x) dark += s.at(x, px(15)).r < 128;
        EXPECT_EQ(dark, 1) << x0;
    }
}

TEST(AggGraphContext, ZeroWidthRectangle) {
    for (bool aa : {true, false}) {
        Surface565 s(100, 50);
        paintWhite(s);
        s.gc->setAntialias(aa);
        s.gc->setFillColor(0, 0, 0, 1);
        s.gc->fillRect({10, 2, 0, 5});
        int dark = 0;
        for (int x = 0; x < 100; ++x) dark += s.at(x, px(4)).r < 128;
        // Anti-aliased, a zero-width box covers no pixel.
        EXPECT_EQ(dark, aa ? 0 : 1) << "aa=" << aa;  // box corners are included when aliased
    }
}

TEST(AggGraphContext, AliasedFillBlendsTranslucentColours) {
    SurfaceRgba s(100, 50);
    s.gc->setAntialias(false);
    s.gc->setFillColor(0, 0, 1, 1);
    s.gc->fillRect({0, 0, 20, 10});
    s.gc->setFillColor(1, 0, 0, 0.5f);
    s.gc->fillRect({0, 0, 10, 10});
    const uint8_t* p = s.at(px(5), px(5));
    // Half-transparent red over opaque blue gives about 128 red and 127 blue, with the alpha
    // staying fully opaque.
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_NEAR(p[2], 127, 2);
    EXPECT_EQ(p[3], 255);
    s.gc->setFillColor(1, 0, 0, 1);  // opaque: copied
    s.gc->fillRect({0, 0, 10, 10});
    // An opaque fill replaces the pixel outright, leaving no blue behind.
    EXPECT_EQ(s.rgb(px(5), px(5)).r, 255);
    EXPECT_EQ(s.rgb(px(5), px(5)).b, 0);
}

TEST(AggGraphContext, ClipLimitsEveryKindOfDrawing) {
    for (bool aa : {true, false}) {
        Surface565 s(200, 100);
        paintWhite(s);
        s.gc->setAntialias(aa);
        s.gc->setClipRect({10, 10, 10, 10});
        EXPECT_FLOAT_EQ(s.gc->getClipRect().x, 10);
        s.gc->setFillColor(1, 0, 0, 1);
        s.gc->fillRect({0, 0, 50, 25});
        s.gc->setStrokeColor(0, 0, 1, 1);
        s.gc->moveTo(0, 15);
        s.gc->lineTo(50, 15);
        s.gc->drawCurrentPath(zozodi::kDrawStroke);
        // The clip covers 10 to 20 mm. 15, 12 is inside it; 5, 5 lies before it, and 30, 22 is in
        // the fill but past the clip.
        EXPECT_TRUE(near(s.at(px(15), px(12)), kRed)) << aa;
        EXPECT_TRUE(near(s.at(px(5), px(5)), kWhite)) << aa;
        EXPECT_TRUE(near(s.at(px(25), px(15)), kWhite)) << aa;  // the line stops at the clip
        EXPECT_TRUE(near(s.at(px(30), px(22)), kWhite)) << aa;

        // A clip that lies entirely off the 200 x 100 px surface lets nothing through.
        s.gc->setClipRect({100, 100, 10, 10});  // wholly outside: nothing is drawn
        s.gc->fillRect({0, 0, 50, 25});
        EXPECT_TRUE(near(s.at(px(5), px(5)), kWhite)) << aa;

        s.gc->resetClip();
        // After resetClip, the same fill reaches areas that both earlier clips excluded.
        s.gc->fillRect({0, 0, 50, 25});
        EXPECT_TRUE(near(s.at(px(5), px(5)), kRed)) << aa;
        EXPECT_TRUE(near(s.at(px(30), px(22)), kRed)) << aa;
    }
}

TEST(AggGraphContext, ClearIgnoresTheClip) {
    SurfaceRgba s(40, 20);
    s.gc->setFillColor(1, 1, 1, 1);
    s.gc->fillRect(s.gc->getDrawingArea());
    s.gc->setClipRect({0, 0, 1, 1});
    s.gc->clear();
    // Checks both bottom corners, far outside the 1 x 1 mm clip: clear() zeroed their alpha.
    for (int x : {0, 39}) EXPECT_EQ(s.at(x, 19)[3], 0);
}

TEST(AggGraphContext, ColoursAreRoundedToEightBits) {
    SurfaceRgba s(20, 20);
    s.gc->setFillColor(0.5f, 0.2f, 1.0f / 255 * 0.49f, 1);
    s.gc->fillRect(s.gc->getDrawingArea());
    // 0.5 * 255 = 127.5 becomes 128 and 0.2 * 255 = 51, while 0.49 of a step becomes 0, so
    // channels are rounded rather than truncated.
    EXPECT_EQ(s.at(3, 3)[0], 128);  // 127.5 rounds up
    EXPECT_EQ(s.at(3, 3)[1], 51);
    EXPECT_EQ(s.at(3, 3)[2], 0);
    EXPECT_EQ(s.at(3, 3)[3], 255);
}

// Allocates a w x h image and sets every pixel to the same four bytes, in the order r, g, b, a.
CRefPtr<CGraphImage> makeImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    CRefPtr<CGraphImage> img(new CGraphImage());
    img->allocate(w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = img->getPixels() + i * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    return img;
}

TEST(AggGraphContext, ImagesAreBlendedUnscaled) {
    Surface565 s(200, 100);
    paintWhite(s);
    auto opaque = makeImage(10, 6, 255, 0, 0, 255);
    // The image keeps its own 10 x 6 pixel size, placed with its top left at pixel (37, 37).
    s.gc->drawImage(opaque, {10, 10});
    EXPECT_EQ(opaque->refCount(), 1);
    const int x0 = px(10), y0 = px(10);
    EXPECT_TRUE(near(s.at(x0, y0), kRed));
    EXPECT_TRUE(near(s.at(x0 + 9, y0 + 5), kRed));
    // Pixels one past the image's width and height stay white, so the image draws exactly 10 x 6
    // pixels.
    EXPECT_TRUE(near(s.at(x0 + 10, y0 + 5), kWhite));
    EXPECT_TRUE(near(s.at(x0 + 5, y0 + 6), kWhite));

    // A fully transparent image leaves the red beneath it untouched.
    s.gc->drawImage(makeImage(4, 4, 0, 0, 0, 0), {10, 10});  // transparent: nothing
    EXPECT_TRUE(near(s.at(x0, y0), kRed));
    s.gc->drawImage(makeImage(4, 4, 0, 0, 255, 128), {10, 10});  // half: blended
    // Blue with alpha 128 over red gives about 127 red and 128 blue.
    EXPECT_TRUE(near(s.at(x0, y0), {127, 0, 128}, 10)) << s.at(x0, y0);

    // An image with no pixels and a null image both draw nothing.
    s.gc->drawImage(CRefPtr<CGraphImage>(new CGraphImage()), {0, 0});  // empty: nothing
    s.gc->drawImage(nullptr, {0, 0});
}

TEST(AggGraphContext, CentredImageWiderThanItsRectangleOverhangsBothSides) {
    Surface565 s(200, 100);
    paintWhite(s);
    // 40 px wide (10.58 mm) in a 5 mm wide rectangle at x = 20 mm.
    s.gc->drawImageCentered(makeImage(40, 4, 0, 0, 0, 255), {20, 10, 5, 2});
    // The 4 px image is centred on the 10 to 12 mm rectangle, so row px(11) = 41 crosses it.
    const int y = px(11);
    int left = -1, right = -1;
    for (int x = 0; x < 200; ++x)
        if (s.at(x, y).r < 128) {
            if (left < 0) left = x;
            right = x;
        }
    EXPECT_LT(left, px(20));
    EXPECT_GT(right, px(25));
    EXPECT_EQ(right - left + 1, 40);
    // The ink's centre is at 22.5 mm, about 85 px: the middle of the rectangle, with the image
    // overhanging both sides by equal amounts.
    EXPECT_NEAR((left + right + 1) / 2.0, 22.5 * kPxPerMm, 1.0);
}

// A layer over memory owned by the test.
class MemoryLayer : public zozodi::CGraphLayer {
public:
    // Rounds each row's stride up to a multiple of 4 bytes; for example 3 pixels of 2 bytes take 6
    // bytes and get a stride of 8. All pixels start at zero.
    MemoryLayer(int w, int h, int bytesPerPixel)
        : m_Buf{w, h, (w * bytesPerPixel + 3) & ~3, nullptr}, m_Pixels(size_t(m_Buf.stride) * h, 0) {
        m_Buf.pixels = m_Pixels.data();
    }
    CRefPtr<zozodi::CGraphContext> getGraphContext() override { return nullptr; }
    // Hands out a view of the layer's own memory; the vector stays the owner of the pixels.
    void getBuffer(zozodi::CGraphBuffer& out) override { out = m_Buf; }
    uint8_t* row(int y) { return m_Pixels.data() + size_t(y) * m_Buf.stride; }

private:
    zozodi::CGraphBuffer m_Buf;
    std::vector<uint8_t> m_Pixels;
};

TEST(AggGraphContext, CopyAndBlendLayers) {
    Surface565 s(200, 100, 25.4f);  // one pixel per millimetre keeps the arithmetic plain
    paintWhite(s);
    CRefPtr<MemoryLayer> opaque(new MemoryLayer(20, 10, 2));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            reinterpret_cast<uint16_t*>(opaque->row(y))[x] = x < 10 ? 0xF800 : 0x001F;  // red | blue

    s.gc->copyLayer(opaque, {50, 50}, {0, 0, 0, 0});  // empty source: the whole layer
    // After copying, the context holds no reference to the layer.
    EXPECT_EQ(opaque->refCount(), 1);
    EXPECT_TRUE(near(s.at(50, 50), kRed));
    // Layer pixel (19, 9) lands at (69, 59). The pixels one past it in each direction stay white,
    // so the copy is exactly 20 x 10.
    EXPECT_TRUE(near(s.at(69, 59), kBlue));
    EXPECT_TRUE(near(s.at(70, 59), kWhite));
    EXPECT_TRUE(near(s.at(69, 60), kWhite));

    s.gc->copyLayer(opaque, {5, 5}, {10, 2, 4, 3});  // the blue part only, at (5, 5)
    EXPECT_TRUE(near(s.at(5, 5), kBlue));
    // The source rectangle covers layer columns 10 to 13 and rows 2 to 4, so its last pixel lands
    // at (5 + 3, 5 + 2).
    EXPECT_TRUE(near(s.at(8, 7), kBlue));
    EXPECT_TRUE(near(s.at(4, 5), kWhite));

    // A 4-byte layer with alpha in the fourth byte, for blendLayer.
    CRefPtr<MemoryLayer> clear(new MemoryLayer(4, 4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = clear->row(y) + x * 4;
            p[1] = 255, p[3] = x < 2 ? 255 : 0;  // green on the left, transparent on the right
        }
    s.gc->blendLayer(clear, {50, 50}, {0, 0, 0, 0});
    EXPECT_TRUE(near(s.at(50, 50), {0, 255, 0}));
    // Layer column 3 is transparent, so pixel (53, 50) keeps the red from the first copy, which
    // reached there from layer column 3.
    EXPECT_TRUE(near(s.at(53, 50), kRed));  // transparent pixels keep what was there
}

TEST(AggGraphContext, AbsurdGeometryIsClippedAway) {
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    for (bool aa : {true, false}) {
        Surface565 s(100, 50);
        paintWhite(s);
        s.gc->setAntialias(aa);
        s.gc->setFillColor(1, 0, 0, 1);
        s.gc->setStrokeColor(1, 0, 0, 1);
        // A zero resolution is ignored for both axes: x keeps 96.
        s.gc->setDPI(0, 96);  // ignored
        EXPECT_FLOAT_EQ(s.gc->getDpiX(), 96);
        s.gc->fillRect({huge, huge, 10, 10});
        s.gc->fillRect({nan, 0, 10, 10});
        s.gc->strokeRect({-huge, -huge, 1, 1});
        s.gc->fillEllipse({huge, 0, 10, 10});
        s.gc->strokeEllipse({-1e6f, -1e6f, 2e6f, 2e6f});  // far beyond the surface
        s.gc->drawImage(CRefPtr<CGraphImage>(new CGraphImage()), {huge, huge});
        CRefPtr<MemoryLayer> layer(new MemoryLayer(4, 4, 2));
        s.gc->copyLayer(layer, {huge, -huge}, {0, 0, huge, huge});
        // None of the huge, NaN or far-off shapes, images or layers above reached the surface's
        // centre.
        EXPECT_TRUE(near(s.at(50, 25), kWhite)) << aa;
        s.gc->setClipRect({-huge, -huge, 2 * huge, 2 * huge});
        s.gc->fillRect({0, 0, 5, 5});  // the clip still works
        EXPECT_TRUE(near(s.at(2, 2), kRed)) << aa;
        s.gc->moveTo(-huge, 0);
        s.gc->lineTo(huge, 10);
        s.gc->lineTo(0, huge);
        // Must finish even though its vertices lie far outside any surface.
        s.gc->drawCurrentPath(zozodi::kDrawFillStroke);
        // A line reaching far beyond the surface still shows where it crosses it.
        paintWhite(s);
        s.gc->setLineWidth(1);
        s.gc->moveTo(-1e5f, 8);
        s.gc->lineTo(1e5f, 8);
        s.gc->drawCurrentPath(zozodi::kDrawStroke);
        // Samples the left edge, the middle and the right edge of the surface along the 8 mm line.
        for (int x : {0, 50, 99}) EXPECT_TRUE(near(s.at(x, px(8)), kRed, 40)) << aa << " " << x;
        EXPECT_TRUE(near(s.at(50, px(8) + 5), kWhite)) << aa;
    }
}

// The same drawing, exercising every path feature, in either pixel format.
void drawScene(zozodi::CGraphContext& g, bool antialias = true) {
    // 127 x 72 mm covers the whole 480 x 272 px surfaces at 96 dpi.
    g.setAntialias(antialias);
    g.setFillColor(0.95f, 0.95f, 0.9f, 1);
    g.fillRect({0, 0, 127, 72});
    g.setFillColor(0.2f, 0.4f, 0.8f, 1);
    g.setStrokeColor(0.1f, 0.1f, 0.1f, 1);
    g.setLineWidth(0.5f);
    g.addRoundedRect({5, 5, 40, 20}, 0.2f, 0.3f);
    g.drawCurrentPath(zozodi::kDrawFillStroke);
    g.setFillColor(0.9f, 0.3f, 0.1f, 0.7f);
    g.fillEllipse({30, 15, 30, 25});
    g.setStrokeColor(0.0f, 0.5f, 0.0f, 1);
    g.setLineWidth(1.2f);
    g.moveTo(70, 10);
    g.quadTo(90, 0, 110, 20);
    g.curveTo(120, 40, 80, 60, 70, 40);
    g.drawCurrentPath(zozodi::kDrawStroke);
    g.setFillColor(0.5f, 0.1f, 0.6f, 1);
    g.moveTo(20, 45);
    // Closing the arc back to the centre makes a sector. Under even-odd, the part where it
    // overlaps the added rectangle is left unfilled.
    g.arc(20, 45, 15, -std::numbers::pi_v<float> / 4, std::numbers::pi_v<float>, false);
    g.closePath();
    g.addRect({10, 50, 20, 15});
    g.drawCurrentPath(zozodi::kDrawFillEvenOdd);
    // Aliased from here on whatever the argument, so the last two shapes test aliased drawing in
    // every scene.
    g.setAntialias(false);
    g.setFillColor(0.1f, 0.7f, 0.7f, 1);
    g.fillRect({90, 50, 15, 10});
    g.setStrokeColor(0.8f, 0.0f, 0.0f, 1);
    g.strokeEllipse({85, 45, 25, 20});
}

TEST(AggGraphContext, Rgb565AndRgbaDrawingsAgree) {
    Surface565 a(480, 272);
    SurfaceRgba b(480, 272);
    drawScene(*a.gc);
    drawScene(*b.gc);
    // RGB565 keeps 5 or 6 bits per channel; allow for that and for blending
    // rounding, and for a few edge pixels where coverage lands differently.
    const RgbaImage ia = a.image(), ib = b.image();
    // At most 480 * 272 / 500 = 261 pixels may differ by more than 12 in a channel.
    EXPECT_LE(countDiffering(ia, ib, 12), size_t(480 * 272 / 500));
}

TEST(AggGraphContext, ScenesMatchReferenceImages) {
    Surface565 smooth(480, 272), aliased(480, 272);
    SurfaceRgba rgba(480, 272);
    drawScene(*smooth.gc);
    drawScene(*aliased.gc, false);
    drawScene(*rgba.gc);
    // Three references cover anti-aliased RGB565, aliased RGB565 and anti-aliased RGBA.
    EXPECT_TRUE(matchesReference("scene_565", smooth.image()));
    EXPECT_TRUE(matchesReference("scene_aliased_565", aliased.image()));
    EXPECT_TRUE(matchesReference("scene_rgba", rgba.image()));
}

}  // namespace
