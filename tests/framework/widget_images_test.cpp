#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CTextView.h"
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

}  // namespace
