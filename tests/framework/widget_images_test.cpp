#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CTextView.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"

// Drawings of the list widgets, compared with small references kept in
// tests/framework/reference (NAV_UPDATE_REFERENCE=1 rewrites them).
namespace {

using namespace graphtest;
using namespace zozodi;

TEST(WidgetImages, ItemBarWithAPressedAndADisabledItem) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    Surface565 s(320, 48);  // 84.7 x 12.7 mm
    fillBackground(*s.gc, 0.3f, 0.4f, 0.5f);
    CItemList bar;
    bar.addItem("Back");
    bar.addItem("");
    bar.addItem("Search");
    bar.addItem("Menu");
    bar.setItemEnabled(3, false);
    bar.setRect({0, 2, 84, 10});
    bar.setPressed(2, false);
    bar.draw(*s.gc);
    EXPECT_TRUE(matchesReference("item_bar", s.image(), 32, 0.01));
}

TEST(WidgetImages, TextViewWithScrollButtons) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    Surface565 s(320, 200);  // 84.7 x 52.9 mm
    fillBackground(*s.gc, 1, 1, 1);
    CTextView view;
    std::vector<CString> lines;
    for (const char* l : {"Licence", "", "This program is free to use on the roads of the demo town",
                          "Maps: contributors of the open map data", "Voices: recorded for this product",
                          "Fonts: the free fonts of the system", "Thank you for driving safely",
                          "Second page", "Third page"})
        lines.emplace_back(l);
    view.setup({2, 2, 80, 48}, lines, 6, true);
    view.draw(*s.gc);
    EXPECT_TRUE(matchesReference("text_view", s.image(), 32, 0.01));
}

// The density of a 4.3-inch screen of 800 x 480 (or 480 x 800) pixels.
const float kScreenDpi = float(std::hypot(800.0, 480.0) / 4.3);

// A box of pixels; empty while x1 < x0.
struct PixelBox {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < x0; }
};

bool dark(const Rgb& c) { return c.r < 100 && c.g < 100 && c.b < 100; }

// A button of the settings' main page with its icon at the left, in the
// shapes the page gives it: wide on a landscape screen, taller than wide on
// a portrait one. The label is drawn beside the icon, never on it.
TEST(WidgetImages, AButtonsLabelStandsBesideItsIconInEveryShape) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    struct Shape {
        const char* name;
        float width, height;  // millimetres
    };
    for (const Shape& shape : {Shape{"landscape", 31.8f, 9.7f}, Shape{"portrait", 13.1f, 16.1f}}) {
        SCOPED_TRACE(shape.name);
        Surface565 s(int(std::ceil((shape.width + 2) * kScreenDpi / 25.4f)),
                     int(std::ceil((shape.height + 2) * kScreenDpi / 25.4f)), kScreenDpi);
        fillBackground(*s.gc, 1, 1, 1);
        // A plain blue square of the program's icon size.
        CRefPtr<CGraphImage> icon(new CGraphImage);
        icon->allocate(48, 48);
        for (int i = 0; i < 48 * 48; ++i) std::memcpy(icon->getPixels() + 4 * i, "\x00\x00\xff\xff", 4);
        CButton button(CString("Traffic"), icon);
        button.layout({1, 1, shape.width, shape.height}, CButton::iconLeft, false);
        button.draw(*s.gc);
        PixelBox blue, label;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const Rgb c = s.at(x, y);
                if (c.b > 200 && c.r < 60 && c.g < 60) blue.add(x, y);
                // The band of the label's letters, clear of the frame.
                const float mm = 25.4f / kScreenDpi;
                const bool inside = x * mm > 1.6f && x * mm < shape.width + 0.4f && y * mm > 1 + 0.3f * shape.height &&
                                    y * mm < 1 + 0.8f * shape.height;
                if (inside && dark(c)) label.add(x, y);
            }
        ASSERT_FALSE(blue.empty()) << "no icon drawn";
        ASSERT_FALSE(label.empty()) << "no label drawn";
        EXPECT_GT(label.x0, blue.x1) << "the label starts at x " << label.x0 << ", on the icon (to x " << blue.x1
                                     << ")";
        EXPECT_EQ(blue.x1 - blue.x0, 47) << "the icon is not drawn whole";
    }
}

// An option selector in the shapes of the route page's strategy row: wide
// on a landscape screen, tall and narrow on a portrait one, where arrows
// sized by the height alone left the label a few millimetres. The label's
// letters in the middle of the row are at least 0.15 of the row's height.
TEST(WidgetImages, ASelectorLeavesItsLabelRoomInATallNarrowRow) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    struct Shape {
        const char* name;
        float width, height;  // millimetres
    };
    for (const Shape& shape : {Shape{"landscape", 42.1f, 8.4f}, Shape{"portrait", 25.3f, 14.0f}}) {
        SCOPED_TRACE(shape.name);
        Surface565 s(int(std::ceil(shape.width * kScreenDpi / 25.4f)),
                     int(std::ceil(shape.height * kScreenDpi / 25.4f)), kScreenDpi);
        fillBackground(*s.gc, 1, 1, 1);
        CSpinSelector selector;
        selector.addItem(CString("Fastest"), 0);
        selector.setSelection(0);
        selector.draw({0, 0, shape.width, shape.height}, *s.gc, false);
        // The middle tenth of the row inside its frame: the label's letters,
        // clear of the arrows.
        PixelBox middle;
        for (int y = int(0.1f * s.height); y < int(0.9f * s.height); ++y)
            for (int x = int(0.45f * s.width); x < int(0.55f * s.width); ++x)
                if (dark(s.at(x, y))) middle.add(x, y);
        ASSERT_FALSE(middle.empty()) << "no label drawn";
        const float inkMm = float(middle.y1 - middle.y0 + 1) * 25.4f / kScreenDpi;
        EXPECT_GE(inkMm, 0.15f * shape.height) << "the label's letters are " << inkMm << " mm tall";
    }
}

}  // namespace
