/*
 * Draws the generic drawers, the busy panel and the busy indicator into a RecordingGraphContext
 * and compares the call strings it records. Each drawer is built by registry key or directly, set
 * up through its setters, then drawn into a rectangle; a test asserts either the whole call list
 * or only the calls of one name picked out with named(). Most expectations are derived numbers,
 * such as text widths, centred positions, corner curves and angles around a circle, traced in the
 * comments beside them, so a change to layout arithmetic shows up as a changed string.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/CBusyPanel.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/Theme.h"

namespace frametest {
namespace {

using Lines = std::vector<std::string>;

// Formats a colour exactly as the recording context does, by recording one setFillColor call and
// returning its string, so expectations follow the context's number formatting.
std::string color(const ColorF& c) {
    RecordingGraphContext gc;
    gc.setFillColor(c.r, c.g, c.b, c.a);
    return gc.calls[0];
}

TEST(GenericDrawers, AreCreatedByNameAndAnswerForTheirParents) {
    struct Case {
        const char* key;
        const CClassInfo* parent;
    };
    // Each key is paired with the class its drawer must name as parent; only the with-text panel
    // derives from the rounded-rect drawer.
    const Case cases[] = {
        {"zozodi.drawer.fillcontrol", &CDrawer::classInfo()},
        {"zozodi.drawer.roundedrect", &CDrawer::classInfo()},
        {"zozodi.drawer.roundedrect.withtext", &CRoundedRectDrawer::classInfo()},
        {"zozodi.drawer.roundedrect.allpurposetest", &CDrawer::classInfo()},
        {"zozodi.drawer.textscreen", &CDrawer::classInfo()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CRefPtr<CDrawer> drawer;
        assignCast(drawer, BuildByName(c.key));
        ASSERT_TRUE(drawer);
        EXPECT_EQ(drawer->getClass()->parent(), c.parent);
        EXPECT_TRUE(isKindOf(drawer.get(), &CObject::classInfo()));
    }
    // The busy panel has no record of its own.
    CRefPtr<CBusyPanel> busy(new CBusyPanel);
    // A busy panel reports the fill drawer's class info as its own class.
    EXPECT_EQ(busy->getClass(), &CFillControlDrawer::classInfo());
}

TEST(GenericDrawers, FillAndRoundedPanel) {
    RecordingGraphContext gc;
    CRefPtr<CFillControlDrawer> fill(new CFillControlDrawer);
    fill->setColor(0.1f, 0.2f, 0.3f, 0.4f);
    fill->draw({1, 2, 3, 4}, gc);
    // The fill drawer turns antialiasing off, sets its colour, then fills exactly the given
    // rectangle.
    EXPECT_EQ(gc.calls, (Lines{"setAntialias(0)", "setFillColor(0.1,0.2,0.3,0.4)", "fillRect(1,2,3,4)"}));

    // The panel keeps the rectangle of its first draw.
    CRefPtr<CRoundedRectDrawer> panel(new CRoundedRectDrawer);
    gc.calls.clear();
    panel->draw({0, 0, 20, 10}, gc);
    // The second draw at (5,5) is still expected at (0,0): the panel keeps the rectangle from its
    // first draw.
    panel->draw({5, 5, 20, 10}, gc);
    EXPECT_EQ(gc.named("addRoundedRect"),
              (Lines{"addRoundedRect(0,0,20,10,0.05,0.03)", "addRoundedRect(0,0,20,10,0.05,0.03)"}));
    EXPECT_EQ(gc.named("setLineWidth")[0], "setLineWidth(2)");
    EXPECT_EQ(gc.named("setFillColor")[0], "setFillColor(0.6,0.6,0.6,0.6)");
    EXPECT_EQ(gc.named("setStrokeColor")[0], "setStrokeColor(0.9,0.9,0.9,0.9)");
    EXPECT_EQ(gc.named("drawCurrentPath")[0], "drawCurrentPath(3)");
    // Reset by its owner, it takes the next rectangle.
    panel->setRect({});
    gc.calls.clear();
    panel->draw({5, 5, 20, 10}, gc);
    EXPECT_EQ(gc.named("addRoundedRect"), (Lines{"addRoundedRect(5,5,20,10,0.05,0.03)"}));
}

TEST(GenericDrawers, TextPanelCentresItsTextAndDerivesTheSizeAfterEachSetText) {
    CRefPtr<CRoundedRectWithTextDrawer> panel(new CRoundedRectWithTextDrawer);
    RecordingGraphContext gc;
    panel->draw({0, 0, 100, 10}, gc);
    // "T_ID_CHANGE_ME" (14 bytes) at 10 * 0.5 = 5 mm is 35 mm wide.
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:T_ID_CHANGE_ME"}));
    // x is (100 - 35) / 2 = 32.5, with a text width of 14 × 5 × 0.5 = 35.
    EXPECT_EQ(gc.named("setTextPosition"), (Lines{"setTextPosition(32.5,7)"}));
    EXPECT_FLOAT_EQ(panel->fontSize(), 5);

    // Later draws keep the size; setText derives it anew from the next one.
    gc.calls.clear();
    // The taller frame does not change the size fixed by the first draw; setText sets it to 0, and
    // the next draw derives 20 × 0.5 = 10.
    panel->draw({0, 0, 100, 20}, gc);
    EXPECT_FLOAT_EQ(panel->fontSize(), 5);
    TextId ok = nullptr;
    make_text_id(ok, "T_ID_OK");
    panel->setText(ok);
    EXPECT_EQ(panel->fontSize(), 0);
    gc.calls.clear();
    panel->draw({0, 0, 100, 20}, gc);
    EXPECT_FLOAT_EQ(panel->fontSize(), 10);
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:T_ID_OK"}));
    // The text is filled last in opaque black.
    EXPECT_EQ(gc.named("setFillColor").back(), "setFillColor(0,0,0,1)");
}

TEST(GenericDrawers, TextPanelAsATabFillsInsideItsEdgeAndOtherShapesHaveNoBackground) {
    CRefPtr<CRoundedRectWithTextDrawer> panel(new CRoundedRectWithTextDrawer);
    panel->setShape(CRoundedRectWithTextDrawer::tab);
    RecordingGraphContext gc;
    panel->draw({0, 0, 40, 8}, gc);
    // The fill path starts one theme line width below the top, inside the edge, and the edge path
    // starts at the corner.
    const float u = theme_line_width(false);
    const std::string n = RecordingGraphContext::num(u);
    const Lines moves = gc.named("moveTo");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], "moveTo(0," + n + ")");
    EXPECT_EQ(moves[1], "moveTo(0,0)");
    EXPECT_EQ(gc.named("drawCurrentPath"), (Lines{"drawCurrentPath(1)", "drawCurrentPath(2)"}));
    // t = 2: the edge's corner curve ends 2 mm down the right side.
    EXPECT_EQ(gc.named("curveTo")[1], "curveTo(39.4,0,40,0.6,40,2)");

    // Shape 3 is expected to draw no path at all, only the text.
    panel->setShape(3);
    gc.calls.clear();
    panel->draw({0, 0, 40, 8}, gc);
    EXPECT_TRUE(gc.named("drawCurrentPath").empty());
    EXPECT_EQ(gc.named("showText").size(), 1u);
}

TEST(GenericDrawers, TextScreenWithoutTextDrawsOnlyTheCaptionAtTheCentre) {
    CRefPtr<CTextScreenDrawer> screen(new CTextScreenDrawer);
    screen->setCaption("Wait");
    RecordingGraphContext gc;
    screen->draw({0, 0, 100, 50}, gc);
    // Size 4: "Wait" is 8 mm wide.
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:Wait"}));
    // Caption size 4 makes "Wait" 4 × 4 × 0.5 = 8 mm wide: x = (100 - 8) / 2 = 46, and y = 25 is
    // the middle of 50.
    EXPECT_EQ(gc.named("setTextPosition"), (Lines{"setTextPosition(46,25)"}));
    EXPECT_EQ(gc.named("setFillColor"), (Lines{color(theme_text_color(false))}));

    // With a text: a second line two sizes lower; both centred in a frame
    // that is not at the left edge.
    screen->setText("No maps");
    gc.calls.clear();
    screen->draw({10, 0, 100, 50}, gc);
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:Wait", "showText:No maps"}));
    // Frame x 10 shifts the caption to 56; "No maps" is 7 × 2 = 14 mm wide, so x = 10 + (100 - 14)
    // / 2 = 53, and y = 25 + 2 × 4 = 33.
    EXPECT_EQ(gc.named("setTextPosition"), (Lines{"setTextPosition(56,25)", "setTextPosition(53,33)"}));
}

TEST(BusyPanel, DrawsNothingWhileInactiveThenHazeAndIndicatorInItsMiddleThird) {
    CRefPtr<CBusyPanel> busy(new CBusyPanel);
    RecordingGraphContext gc;
    // An inactive panel records no calls at all.
    busy->draw({0, 0, 30, 60}, gc);
    EXPECT_TRUE(gc.calls.empty());

    busy->setActive(true);
    busy->draw({0, 0, 30, 60}, gc);
    // The indicator takes the middle third of the panel: 30 / 3 = 10 wide at x 10, and 60 / 3 = 20
    // high at y 20.
    EXPECT_EQ(busy->indicatorRect(), (CRectF{10, 20, 10, 20}));
    ColorF haze = theme_haze_color();
    haze.a *= 0.5f;
    ASSERT_GE(gc.calls.size(), 4u);
    EXPECT_EQ(gc.calls[0], "setAntialias(1)");
    EXPECT_EQ((Lines{gc.calls[1], gc.calls[2], gc.calls[3]}),
              (Lines{"setAntialias(0)", color(haze), "fillRect(0,0,30,60)"}));
    // The indicator keeps its place when the panel is drawn elsewhere.
    busy->draw({0, 0, 90, 90}, gc);
    EXPECT_EQ(busy->indicatorRect(), (CRectF{10, 20, 10, 20}));
}

TEST(BusyIndicator, ThreeHeadsAThirdOfATurnApartEachWithAFadingTrail) {
    CBusyIndicator indicator;
    indicator.m_HeadColor = {1, 0, 0, 1};
    indicator.m_EdgeColor = {0, 0, 1, 1};
    RecordingGraphContext gc;
    // Each addEllipse is turned into an angle about the centre, with y flipped because screen y
    // grows downward.
    indicator.draw(gc, {0, 0, 30, 30});  // centre (15, 15), radius 9.99, dot 3 mm

    std::vector<std::pair<std::string, std::string>> dots;  // fill colour, mode
    std::vector<float> angles;
    std::string fill;
    for (size_t i = 0; i < gc.calls.size(); ++i) {
        const std::string& c = gc.calls[i];
        if (c.rfind("setFillColor", 0) == 0) fill = c;
        if (c.rfind("addEllipse", 0) == 0) {
            float x, y, w, h;
            ASSERT_EQ(std::sscanf(c.c_str(), "addEllipse(%f,%f,%f,%f)", &x, &y, &w, &h), 4);
            const float cx = x + w / 2 - 15, cy = 15 - (y + h / 2);
            angles.push_back(std::atan2(cy, cx) * 180 / 3.14159265f);
            EXPECT_NEAR(std::hypot(cx, cy), 9.99f, 1e-3);
            // Pairs the fill colour in force when a dot was added with the call right after it,
            // the path draw.
            dots.emplace_back(fill, gc.calls[i + 1]);
        }
    }
    ASSERT_EQ(angles.size(), 12u);
    // std::remainder folds a difference into [-180, 180], so 360 and 0 compare as equal.
    auto turn = [](float degrees) { return std::remainder(degrees, 360.0f); };
    const float heads[] = {0, 120, 240};
    const char* trailFills[] = {"setFillColor(1,0,0,0.7)", "setFillColor(1,0,0,0.52)", "setFillColor(1,0,0,0.34)"};
    for (int arm = 0; arm < 3; ++arm) {
        for (int i = 0; i < 3; ++i) {
            // The trail dots i = 0, 1, 2 sit 1, 11 and 21 degrees behind their head, and their
            // alpha falls by 0.18 per step from 0.7.
            EXPECT_NEAR(turn(angles[arm * 4 + i] - (heads[arm] - 10 * i - 1)), 0, 1e-2) << arm << " " << i;
            EXPECT_EQ(dots[arm * 4 + i], std::make_pair(std::string(trailFills[i]), std::string("drawCurrentPath(1)")));
        }
        EXPECT_NEAR(turn(angles[arm * 4 + 3] - heads[arm]), 0, 1e-2);
        EXPECT_EQ(dots[arm * 4 + 3], std::make_pair(std::string("setFillColor(1,0,0,1)"), std::string("drawCurrentPath(3)")));
    }
    // Drawing leaves the start angle as it was.
    EXPECT_EQ(indicator.m_StartAngle, 0);
}

}  // namespace
}  // namespace frametest
