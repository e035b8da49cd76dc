/*
 * Draws shared widgets onto 16-bit surfaces and compares each picture with a stored reference
 * through matchesReference: five scroll buttons in their states, a busy panel over a striped list,
 * and a text screen set as the drawer of a root frame. Rectangles use the millimetre sizes noted
 * beside each surface, so the 42 by 42 busy panel fills the 160-pixel square of about 42.3 mm.
 */
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CScrollButton.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/graphics/CFontEngine.h"

// Drawings of the shared widgets, compared with small references kept in
// tests/framework/reference (NAV_UPDATE_REFERENCE=1 rewrites them).
namespace {

using namespace graphtest;
using namespace zozodi;

TEST(WidgetImages, ScrollButtons) {
    Surface565 s(240, 120);  // 63.5 x 31.75 mm at 96 dpi
    fillBackground(*s.gc, 0.35f, 0.45f, 0.55f);
    CScrollButton up(CScrollButton::up), down(CScrollButton::down), plain(7), pressed(CScrollButton::up),
        disabled(CScrollButton::down);
    up.setRect({2, 2, 18, 12});
    down.setRect({2, 17, 18, 12});
    pressed.setRect({23, 2, 18, 12});
    pressed.setPressed(true, false);
    disabled.setRect({23, 17, 18, 12});
    disabled.setEnabled(false);
    plain.setRect({44, 2, 17, 12});
    for (const CScrollButton* b : {&up, &down, &plain, &pressed, &disabled}) b->draw(*s.gc);
    EXPECT_TRUE(matchesReference("scroll_buttons", s.image()));
}

TEST(WidgetImages, BusyPanelOverAList) {
    Surface565 s(160, 160);  // 42.3 mm square
    fillBackground(*s.gc, 0.95f, 0.95f, 0.9f);
    s.gc->setFillColor(0.2f, 0.2f, 0.2f, 1);
    // Six dark bars 7 apart, at y = 3, 10, and so on up to 38; the last ends at 39.5, inside the
    // 42-unit panel drawn over them.
    for (int row = 0; row < 6; ++row) s.gc->fillRect({3, 3 + 7.0f * row, 36, 1.5f});
    CRefPtr<CBusyPanel> busy(new CBusyPanel);
    busy->setActive(true);
    // A fixed start angle makes each run draw the same indicator as the reference.
    busy->indicator().m_StartAngle = 0.4f;
    busy->draw({0, 0, 42, 42}, *s.gc);
    EXPECT_TRUE(matchesReference("busy_panel", s.image()));
}

TEST(WidgetImages, TextScreenInAFrame) {
    // Selected before any text is laid out.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    Surface565 s(320, 160);  // 84.7 x 42.3 mm
    fillBackground(*s.gc, 1, 1, 1);
    CRefPtr<CRootFrame> root(new CRootFrame);
    root->setRect({0, 0, 84, 42});
    CRefPtr<CTextScreenDrawer> text(new CTextScreenDrawer);
    text->setCaption("Maps not found");
    text->setText("Tap the screen to choose a folder with maps, please");
    root->setDrawer(CRefPtr<CDrawer>(text));
    root->draw(*s.gc, s.gc->getClipRect());
    // Glyph edges depend on the FreeType build a little.
    EXPECT_TRUE(matchesReference("text_screen", s.image(), 32, 0.01));
}

}  // namespace
