/*
 * Checks text drawing on 565 contexts against pixel counts, pen positions, engine counters and
 * captured log lines. The font engine is one shared instance whose font file and size choice
 * outlive each test and each context. For that reason the Text fixture resets the font file in
 * SetUp and TearDown, then paints a white 240x60 surface and sets black 5 mm Tahoma at (2, 10) mm.
 * Measurements are in millimetres and become pixels at 96 dpi as mm*96/25.4. inkIn turns a drawing
 * into a count of dark pixels, and CapturedLog lets a test count the warnings one call emits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/support/test_surfaces.h"
#include "platform/log.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

namespace {

using namespace graphtest;
using zozodi::CFontEngine;

// Collects every log line while it is alive. The destructor installs an empty observer so that
// later logging never reaches a destroyed object, and a second live capture would replace the
// first one's observer.
struct CapturedLog {
    std::vector<std::string> lines;
    CapturedLog() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~CapturedLog() { platform::set_log_observer({}); }
};

// Ink on a white 565 surface: pixels that are not white.
int inkIn(const Surface565& s, int x0, int y0, int x1, int y1) {
    // Covers the half-open box [x0,x1) x [y0,y1) in pixels, clamped to the surface. A pixel counts
    // when its widened red is below 200, so pale antialiased edges are not counted.
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, s.width); ++x) n += s.at(x, y).r < 200;
    return n;
}

class Text : public ::testing::Test {
protected:
    Surface565 s{240, 60};
    void SetUp() override {
        // Some tests switch to unusable font files, and the engine is shared, so the default is
        // restored before drawing.
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        s.gc->setFillColor(1, 1, 1, 1);
        s.gc->fillRect(s.gc->getDrawingArea());
        s.gc->setFillColor(0, 0, 0, 1);
        s.gc->setFontSize("Tahoma", 5.0f);
        s.gc->setTextPosition(2, 10);
    }
    void TearDown() override { CFontEngine::setFontFile(CFontEngine::kDefaultFontFile); }
    float width(const std::string& t) { return s.gc->getTextWidth(t.data(), t.size()); }
};

TEST_F(Text, SizeKeyIsTheEmHeightInWholePixels) {
    struct Case {
        float mm, dpi;
        int key;
    };
    // 5 mm at 96 dpi is 18.9 px, giving key 19; 3 mm is 11.34 px, giving 11; doubling the dpi
    // gives 38. 0.1 mm (0.38 px) and negative sizes give 0.
    for (const Case& c : std::vector<Case>{{5, 96, 19}, {3, 96, 11}, {5, 192, 38}, {0.1f, 96, 0}, {-2, 96, 0}}) {
        Surface565 t(100, 40, c.dpi);
        t.gc->setFontSize("Arial", c.mm);
        // The font stays loaded even for key 0, so a zero width comes from the size and not from a
        // missing font.
        ASSERT_TRUE(CFontEngine::instance().hasFont());
        EXPECT_EQ(CFontEngine::instance().sizeKey(), c.key) << c.mm << " mm at " << c.dpi;
        if (c.key == 0) {
            EXPECT_EQ(t.gc->getTextWidth("Hello", 5), 0.0f);
        }
    }
}

TEST_F(Text, WidthsAreRelativeToSizeAndLetters) {
    const float narrow = width("iiii"), wide = width("WWWW");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, 2 * narrow);
    // Exact equality relies on each advance being a whole pixel.
    EXPECT_FLOAT_EQ(width("iiiiWWWW"), narrow + wide);  // whole-pixel advances, no kerning
    s.gc->setFontSize("Tahoma", 10.0f);
    // Per-glyph whole-pixel rounding keeps the ratio from being exactly 2, hence 0.15.
    EXPECT_NEAR(width("WWWW") / wide, 2.0, 0.15);
    // The pen after the text is the width away from the start.
    s.gc->setTextPosition(2, 10);
    EXPECT_NEAR(s.gc->showText("WWWW", 4).x, 2 + width("WWWW"), 1e-3);
}

TEST_F(Text, GlyphIsRasterisedOncePerSize) {
    auto& engine = CFontEngine::instance();
    const uint32_t code = 0x416;  // Cyrillic capital Zhe, unlikely to be cached by earlier tests at these sizes
    const std::string zhe = "\xD0\x96";
    s.gc->setFontSize("Tahoma", 6.1f);
    // Only differences from this count are checked, so glyphs cached by earlier tests do not
    // matter.
    const auto before = engine.rasterisedCount();
    s.gc->showText(zhe.data(), zhe.size());
    EXPECT_EQ(engine.rasterisedCount(), before + 1);
    s.gc->showText(zhe.data(), zhe.size());
    width(zhe);
    EXPECT_EQ(engine.rasterisedCount(), before + 1);
    s.gc->setFontSize("Tahoma", 8.1f);
    width(zhe);
    EXPECT_EQ(engine.rasterisedCount(), before + 2);
    // Returning to 6.1 mm rasterises nothing, so the cache keeps glyphs for more than the current
    // size.
    s.gc->setFontSize("Tahoma", 6.1f);
    s.gc->showText(zhe.data(), zhe.size());
    EXPECT_EQ(engine.rasterisedCount(), before + 2);
    EXPECT_NE(engine.getGlyph(code), nullptr);
}

TEST_F(Text, InvalidUtf8DrawsTheValidPrefixAndLogsOnce) {
    // Draws only the valid prefix, so that the broken string's surface can be compared byte for
    // byte.
    Surface565 ref(240, 60);
    ref.gc->setFillColor(1, 1, 1, 1);
    ref.gc->fillRect(ref.gc->getDrawingArea());
    ref.gc->setFillColor(0, 0, 0, 1);
    ref.gc->setTextPosition(2, 10);
    ref.gc->showText("ab", 2);

    // Created after the reference drawing, so only the calls on the broken string are captured.
    CapturedLog log;
    const std::string bad = "ab\xE2\x28\xA1" "cd";  // the third byte starts a broken sequence
    const auto end = s.gc->showText(bad.data(), bad.size());
    EXPECT_EQ(s.pixels, ref.pixels);
    EXPECT_NEAR(end.x, 2 + width("ab"), 1e-3);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("::showText(ab"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("passed string is invalid UTF-8"), std::string::npos);
    // Measuring logs its own line naming getTextWidth, one line per call that meets invalid input.
    EXPECT_FLOAT_EQ(width(bad), width("ab"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("::getTextWidth("), std::string::npos);
}

TEST_F(Text, ZeroByteEndsTheText) {
    const std::string withZero("ab\0cd", 5);
    EXPECT_FLOAT_EQ(width(withZero), width("ab"));
    // A leading zero byte draws nothing, and the returned pen stays at the start (2, 10) mm.
    const auto start = s.gc->showText("\0abc", 4);
    EXPECT_NEAR(start.x, 2, 1e-4);
    EXPECT_NEAR(start.y, 10, 1e-4);
    EXPECT_EQ(inkIn(s, 0, 0, s.width, s.height), 0);
    zozodi::CString text("Map");
    EXPECT_NEAR(zozodi::show_text(*s.gc, text).x, 2 + width("Map"), 1e-3);
}

TEST_F(Text, ShowTextLeavesTheTextPositionAlone) {
    const auto a = s.gc->showText("Route", 5);
    const auto b = s.gc->showText("Route", 5);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    // Ink sits on the baseline at y = 10 mm, to the right of x = 2 mm.
    const int baseline = int(10 * 96 / 25.4);
    EXPECT_GT(inkIn(s, 7, baseline - 14, 7 + int(width("Route") * 96 / 25.4) + 1, baseline + 1), 50);
    EXPECT_EQ(inkIn(s, 0, 0, s.width, baseline - 20), 0);
    EXPECT_EQ(inkIn(s, 0, baseline + 3, s.width, s.height), 0);
}

TEST_F(Text, TextIsClipped) {
    // 4 mm is 15.1 px, so antialiased ink may reach column 16 but none at 17 or beyond.
    s.gc->setClipRect({0, 0, 4, 20});
    s.gc->showText("WWWWWW", 6);
    EXPECT_GT(inkIn(s, 0, 0, 16, s.height), 0);
    EXPECT_EQ(inkIn(s, 17, 0, s.width, s.height), 0);
}

TEST_F(Text, MissingCharacterDrawsTheMissingGlyph) {
    const std::string unassigned = "\xF4\x8F\xBF\xBD";  // U+10FFFD, private use
    EXPECT_GT(width(unassigned), 0);
    s.gc->showText(unassigned.data(), unassigned.size());
    EXPECT_GT(inkIn(s, 0, 0, s.width, s.height), 10);
}

TEST_F(Text, NoUsableFontDrawsNothingAndMeasuresZero) {
    // Covers a missing file and an existing non-font file. The whole sequence logs exactly one
    // line, and the pen does not move from 2 mm.
    for (const char* file : {"/nonexistent/font.ttf", NAV_SOURCE_DIR "/CMakeLists.txt"}) {
        CapturedLog log;
        CFontEngine::setFontFile(file);
        s.gc->setFontSize("Tahoma", 5.0f);
        EXPECT_FALSE(CFontEngine::instance().hasFont()) << file;
        EXPECT_EQ(width("Hello"), 0.0f) << file;
        const auto end = s.gc->showText("Hello", 5);
        EXPECT_NEAR(end.x, 2, 1e-4) << file;
        EXPECT_EQ(inkIn(s, 0, 0, s.width, s.height), 0) << file;
        EXPECT_EQ(log.lines.size(), 1u) << file;
    }
}

TEST_F(Text, FontSelectionIsSharedByAllContexts) {
    // Setting 10 mm on the layer's context doubles the window's own measurement, so the size
    // choice lives in the shared engine and not in each context.
    zozodi::CRefPtr<zozodi::CGraphContext_WinCE_GDI_AGG_565> window(new zozodi::CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(480, 272));
    window->setDPI(96, 96);
    window->setFontSize("Tahoma", 5.0f);
    const float small = window->getTextWidth("Bookmarks", 9);
    auto layer = window->createLayer({20, 10}, true);
    ASSERT_TRUE(layer);
    layer->getGraphContext()->setFontSize("Tahoma", 10.0f);
    EXPECT_NEAR(window->getTextWidth("Bookmarks", 9) / small, 2.0, 0.15);
}

}  // namespace

namespace {

TEST(TextScene, MixedTextAndShapesMatchReferenceImage) {
    // Outside the fixture, so the font file is reset here in case an earlier test changed it.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    zozodi::CRefPtr<zozodi::CGraphContext_WinCE_GDI_AGG_565> gc(new zozodi::CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(gc->init(480, 272));
    gc->setDPI(96, 96);
    gc->setFillColor(0.97f, 0.96f, 0.92f, 1);
    gc->fillRect(gc->getDrawingArea());

    // A caption bar with a rounded button, as screens draw them.
    gc->setFillColor(0.15f, 0.3f, 0.55f, 1);
    // 127 mm is the full width of 480 px at 96 dpi.
    gc->fillRect({0, 0, 127, 9});
    gc->setFillColor(0.9f, 0.5f, 0.1f, 1);
    gc->setStrokeColor(1, 1, 1, 1);
    gc->setLineWidth(0.3f);
    gc->addRoundedRect({104, 1.5f, 21, 6}, 0.2f, 0.3f);
    gc->drawCurrentPath(zozodi::kDrawFillStroke);
    gc->setFillColor(1, 1, 1, 1);
    gc->setFontSize("Tahoma", 4.5f);
    gc->setTextPosition(3, 6.5f);
    zozodi::show_text(*gc, "Route \xE2\x86\x92 Москва");
    const float back = gc->getTextWidth("Back", 4);
    // Centres the label in the button: 104 + 21/2 = 114.5 mm.
    gc->setTextPosition(114.5f - back / 2, 6);
    gc->showText("Back", 4);

    // Lines of text at several sizes, Latin and Cyrillic, in colours.
    struct Line {
        float size, y;
        float r, g, b;
        const char* text;
    };
    const Line lines[] = {
        {6.0f, 20, 0.1f, 0.1f, 0.1f, "Turn right onto Main Street"},
        {6.0f, 29, 0.1f, 0.1f, 0.1f, "Поверните направо, ул. Ленина"},
        {3.5f, 36, 0.5f, 0.1f, 0.1f, "1.2 km \xC2\xB7 ETA 14:35 \xC2\xB7 Осталось 12 мин"},
        {9.0f, 50, 0.0f, 0.4f, 0.1f, "120 км/ч"},
    };
    for (const auto& l : lines) {
        gc->setFontSize("Tahoma", l.size);
        gc->setFillColor(l.r, l.g, l.b, 1);
        gc->setTextPosition(4, l.y);
        gc->showText(l.text, std::strlen(l.text));
    }
    // A speed sign: ring, number centred in it.
    gc->setFillColor(1, 1, 1, 1);
    gc->setStrokeColor(0.85f, 0.1f, 0.1f, 1);
    gc->setLineWidth(1.6f);
    gc->addEllipse({95, 35, 24, 24});
    gc->drawCurrentPath(zozodi::kDrawFillStroke);
    gc->setFillColor(0, 0, 0, 1);
    gc->setFontSize("Tahoma", 8);
    const float w = gc->getTextWidth("60", 2);
    // Centres the number in the 24 mm ring at x 95: 95 + 12 = 107 mm.
    gc->setTextPosition(107 - w / 2, 50);
    gc->showText("60", 2);

    // Tolerance 32 and 1% of the pixels, against the defaults of 24 and 0.2%.
    const auto s = gc->getSurface();
    // Glyph edges depend on the FreeType build a little: allow more than for shapes.
    EXPECT_TRUE(matchesReference("text_scene_565", from565(s.pixels, s.width, s.height, s.stride), 32, 0.01));
}

}  // namespace
