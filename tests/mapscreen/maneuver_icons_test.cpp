/*
 * Checks how get_maneuver_icon turns a maneuver id into a graphics layer: it asks the caller's
 * context for one layer the size of the target, renders the id's drawing into that layer's own
 * recording context, and keeps the result in a ManeuverIconCache keyed by the id. Expected
 * coordinates are derived from the target with glyphFrame and with fractions of the frame, then
 * compared with the calls the recording context logged, read back through named, count, argsOf and
 * shown. The fifth argument leaves out the blue plate and the sixth forces a new rendering; a
 * cached entry keeps the size and plate choice of its first request.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "guidance_fixture.h"
#include "zozodi/mapscreen/ManeuverIcons.h"

namespace {

using namespace guidancetest;
using widgettest::RecordingLayer;
using widgettest::WidgetContext;

// The glyph frame of a banner icon: the rectangle without its top fifth,
// squared.
CRectF glyphFrame(const CRectF& r) {
    // The top fifth is dropped, then the longer side is trimmed symmetrically to make a square;
    // for (0, 0, 50, 40), f is (0, 8, 50, 32), d is 9 and the frame is (9, 8, 32, 32).
    CRectF f{r.x, r.y + 0.2f * r.height, r.width, 0.8f * r.height};
    const float d = (f.width - f.height) / 2;
    // Wider than tall: keep the top and move right by half the excess width.
    if (d > 0) return {f.x + d, f.y, f.height, f.height};
    // Taller than wide: d is negative, so the square moves down by half the excess; a 40 x 80
    // rectangle gives (0, 28, 40, 40).
    return {f.x, f.y - d, f.width, f.width};
}

// The recording context an icon was rendered into.
WidgetContext& iconContext(const CRefPtr<CGraphLayer>& layer) {
    // The reference form of dynamic_cast throws std::bad_cast if the layer is not a
    // RecordingLayer; its gc holds the icon's drawing, while the caller's context logs only
    // createLayer.
    return *dynamic_cast<RecordingLayer&>(*layer).gc;
}

// Points as fractions of the glyph frame, so the expected values scale with any target; in the
// turn, bear and roundabout pairs the x fractions of the two sides add up to 1.
struct Glyph {
    float moveX, moveY;    // the first point, fractions of the frame
    float curveX, curveY;  // the end of the first curve
};

// Ids ending in MNS or naming the left side pick left glyphs; roundabouts have three sub-paths and
// show their exit number unless it is 0; BAN_MIDDLE_ with a number and BAN_FINISH draw a ring with
// text; the remaining ids get only the plate.
TEST_F(GuidanceWidgets, BannerIdsPickTheirGlyph) {
    struct Case {
        const char* id;
        std::optional<Glyph> glyph;  // none: no outline
        size_t subPaths;
        std::string text;  // drawn in the icon
        bool ring;
    };
    const Glyph rightTurn{0.064f, 0.9f, 0.49f, 0.3f}, leftTurn{0.936f, 0.9f, 0.51f, 0.3f};
    const Glyph bearRight{0.064f, 0.9f, 0.161f, 0.586f}, bearLeft{0.936f, 0.9f, 0.839f, 0.586f};
    const Glyph leftUTurn{0.811f, 0.821f, 0.23f, 0.38f}, rightUTurn{0.23f, 0.821f, 0.811f, 0.38f};
    const Glyph roundabout{0.251f, 0.286f, 0.625f, 0.193f}, mirroredRoundabout{0.749f, 0.286f, 0.375f, 0.193f};
    const Case cases[] = {
        {"BAN_TURN_90", rightTurn, 1, "", false},
        {"BAN_TURN_45", rightTurn, 1, "", false},
        {"BAN_EXIT_RIGHT_STEEP", rightTurn, 1, "", false},
        {"BAN_TURN_90MNS", leftTurn, 1, "", false},
        {"BAN_EXIT_LEFT_STEEP", leftTurn, 1, "", false},
        {"BAN_EXIT_RIGHT", bearRight, 1, "", false},
        {"BAN_TURN_135", bearRight, 1, "", false},
        {"BAN_KEEP_RIGHT", bearRight, 1, "", false},
        {"BAN_BIFURCATION_LEFT", bearLeft, 1, "", false},
        {"BAN_TURN_135MNS", bearLeft, 1, "", false},
        {"BAN_UTURN_LEFT", leftUTurn, 1, "", false},
        {"BAN_UTURN_RIGHT", rightUTurn, 1, "", false},
        {"BAN_ROUND_LEFT_4", roundabout, 3, "4", false},
        {"BAN_ROUND_RIGHT_0", mirroredRoundabout, 3, "", false},
        {"BAN_ROUND_RIGHT_2", mirroredRoundabout, 3, "2", false},
        {"BAN_MIDDLE_2", std::nullopt, 0, "2", true},
        {"BAN_MIDDLE_", std::nullopt, 0, "", false},
        {"BAN_FINISH", std::nullopt, 0, "F", true},
        {"BAN_TURN_105", std::nullopt, 0, "", false},
        {"BAN_TURN_90X", std::nullopt, 0, "", false},
        {"BAN_START", std::nullopt, 0, "", false},
        {"BAN_EMPTY", std::nullopt, 0, "", false},
    };
    // The target is offset to (3, 4), but the frame is computed from the origin, because the icon
    // is drawn in its own layer's coordinates.
    const CRectF target{3, 4, 50, 40};
    const CRectF frame = glyphFrame({0, 0, target.width, target.height});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ManeuverIconCache cache;
        WidgetContext gc;
        // A new cache and context per case, so every id is rendered fresh at this target.
        CRefPtr<CGraphLayer> layer = get_maneuver_icon(cache, CString(c.id), gc, target, false, false);
        ASSERT_TRUE(layer);
        EXPECT_EQ(gc.named("createLayer"), (std::vector<std::string>{"createLayer(50,40,1)"}));
        WidgetContext& icon = iconContext(layer);
        // Every banner icon lies on the blue plate.
        EXPECT_EQ(icon.named("addRoundedRect"), (std::vector<std::string>{"addRoundedRect(0,0,50,40,0.15,0.3)"}));
        // The first fill is the plate's; glyph colours, if any, come later.
        EXPECT_EQ(icon.named("setFillColor")[0], "setFillColor(0.1,0.1,1,1)");
        const std::vector<std::string> moves = icon.named("moveTo");
        EXPECT_EQ(moves.size(), c.subPaths);
        if (c.glyph) {
            ASSERT_FALSE(moves.empty());
            const std::vector<float> move = argsOf(moves[0]);
            // For BAN_TURN_90 with frame (9, 8, 32, 32), the first point is x = 9 + 0.064 * 32 =
            // 11.048, y = 8 + 0.9 * 32 = 36.8.
            EXPECT_NEAR(move[0], frame.x + c.glyph->moveX * frame.width, 1e-4);
            EXPECT_NEAR(move[1], frame.y + c.glyph->moveY * frame.height, 1e-4);
            // Arguments 4 and 5 of the first curveTo are its end point, after the two control
            // points.
            const std::vector<float> curve = argsOf(icon.named("curveTo").at(0));
            EXPECT_NEAR(curve[4], frame.x + c.glyph->curveX * frame.width, 1e-4);
            EXPECT_NEAR(curve[5], frame.y + c.glyph->curveY * frame.height, 1e-4);
            EXPECT_EQ(icon.named("drawCurrentPath").back(), "drawCurrentPath(3)");
        }
        const std::vector<std::string> texts = shown(icon);
        // At most one text is shown, and an empty expected text means none at all.
        EXPECT_EQ(texts.empty() ? std::string() : texts[0], c.text);
        EXPECT_EQ(texts.size(), c.text.empty() ? 0u : 1u);
        EXPECT_EQ(icon.count("addEllipse"), c.ring ? 1u : 0u);
    }
}

TEST_F(GuidanceWidgets, RoundaboutExitAndRingTextsSitInTheGlyphFrame) {
    ManeuverIconCache cache;
    WidgetContext gc;
    const CRectF target{0, 0, 50, 50};
    const CRectF frame = glyphFrame(target);  // (5, 10, 40, 40)
    WidgetContext& round = iconContext(get_maneuver_icon(cache, CString("BAN_ROUND_LEFT_4"), gc, target, false, false));
    // The exit number's font size is 0.37 of the frame height: 0.37 * 40 = 14.8.
    EXPECT_EQ(round.named("setFontSize").back(), "setFontSize:Tahoma(" + WidgetContext::num(0.37f * frame.height) + ")");
    // The text starts at (5 + 0.42 * 40, 10 + 0.63 * 40) = (21.8, 35.2).
    EXPECT_EQ(round.named("setTextPosition").back(),
              "setTextPosition(" + WidgetContext::num(frame.x + 0.42f * frame.width) + "," +
                  WidgetContext::num(frame.y + 0.63f * frame.height) + ")");

    // The finish ring: the frame less 0.2 of it on every side, stroked
    // only, at 0.07 of its width; "F" at 0.7 of its height, centred.
    WidgetContext& finish = iconContext(get_maneuver_icon(cache, CString("BAN_FINISH"), gc, target, false, false));
    // The frame (5, 10, 40, 40) less 0.2 * 40 = 8 on each side gives (13, 18, 24, 24).
    EXPECT_EQ(finish.named("addEllipse"), (std::vector<std::string>{"addEllipse(13,18,24,24)"}));
    EXPECT_EQ(finish.named("setLineWidth").back(), "setLineWidth(" + WidgetContext::num(0.07f * 24) + ")");
    EXPECT_EQ(finish.named("drawCurrentPath"),
              (std::vector<std::string>{"drawCurrentPath(1)", "drawCurrentPath(2)"}));
    // One character at 0.5 of the font size: size 16.8, width 8.4, so x = 13 + (24 - 8.4) / 2 =
    // 20.8 and the text's y is 18 + 0.72 * 24 = 35.28.
    const float size = 0.7f * 24, width = size * 0.5f;
    EXPECT_EQ(finish.named("setTextPosition").back(), "setTextPosition(" + WidgetContext::num(13 + (24 - width) / 2) +
                                                          "," + WidgetContext::num(18 + 0.72f * 24) + ")");
}

// The number after IDB_TOROUTE_ is an angle in degrees, clockwise from up; 450 and 360000000090
// land where 90 does, and the second lies beyond the 32-bit range, so it must be read as a larger
// number.
TEST_F(GuidanceWidgets, ToRouteIconIsADiscWithAnArrowTurnedByTheDirection) {
    const CRectF target{0, 0, 50, 50};
    // The disc: the square less 0.1 of its side.
    const CRectF disc{5, 5, 40, 40};
    // For the 40-unit disc the centre is (5 + 0.492 * 40, 5 + 0.519 * 40) = (24.68, 25.76).
    const CPointF centre{disc.x + 0.492f * disc.width, disc.y + 0.519f * disc.height};
    // The tip lies 0.404 * 40 = 16.16 from the centre, so an angle of 90 puts it at (40.84,
    // 25.76).
    const float tipDistance = (0.519f - 0.115f) * disc.height;
    struct Case {
        const char* id;
        bool arrow;
        CPointF tip;
    };
    // A bare id, an id with an empty angle, or another prefix draws the disc without an arrow.
    const Case cases[] = {
        {"IDB_TOROUTE", false, {}},
        {"IDB_TOROUTE_", false, {}},
        {"IDB_TOROUTE_0", true, {centre.x, centre.y - tipDistance}},
        {"IDB_TOROUTE_90", true, {centre.x + tipDistance, centre.y}},
        {"IDB_TOROUTE_-90", true, {centre.x - tipDistance, centre.y}},
        {"IDB_TOROUTE_180", true, {centre.x, centre.y + tipDistance}},
        {"IDB_TOROUTE_450", true, {centre.x + tipDistance, centre.y}},
        {"IDB_TOROUTE_360000000090", true, {centre.x + tipDistance, centre.y}},
        {"IDB_OTHER_90", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ManeuverIconCache cache;
        WidgetContext gc;
        WidgetContext& icon = iconContext(get_maneuver_icon(cache, CString(c.id), gc, target, false, false));
        // No plate: a blue disc with a yellow ring.
        EXPECT_EQ(icon.count("addRoundedRect"), 0u);
        EXPECT_EQ(icon.named("addEllipse"), (std::vector<std::string>{"addEllipse(5,5,40,40)"}));
        EXPECT_EQ(icon.named("setFillColor")[0], "setFillColor(0.1,0.1,1,0.9)");
        EXPECT_EQ(icon.named("setStrokeColor")[0], "setStrokeColor(1,1,0,0.9)");
        const std::vector<std::string> lines = icon.named("lineTo");
        EXPECT_EQ(icon.count("moveTo"), c.arrow ? 1u : 0u);
        if (!c.arrow) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // The arrow is one sub-path of six lineTo calls, and the third of them ends at the tip.
        ASSERT_EQ(lines.size(), 6u);
        const std::vector<float> tip = argsOf(lines[2]);
        EXPECT_NEAR(tip[0], c.tip.x, 1e-3);
        EXPECT_NEAR(tip[1], c.tip.y, 1e-3);
        // The arrow is filled last, in the ring's yellow.
        EXPECT_EQ(icon.named("setFillColor").back(), "setFillColor(1,1,0,0.9)");
    }
}

TEST_F(GuidanceWidgets, TallAndWideIconAreasGiveCentredSquares) {
    struct Case {
        const char* id;
        CRectF target;
        std::string ellipse;
    };
    // Non-square targets are squared on the shorter side and centred: a 40 x 80 area gives a 40
    // square at y 20, less 0.1 * 40 = 4 per side, which is (4, 24, 32, 32).
    const Case cases[] = {
        {"IDB_TOROUTE", {0, 0, 40, 80}, "addEllipse(4,24,32,32)"},
        {"IDB_TOROUTE", {0, 0, 80, 40}, "addEllipse(24,4,32,32)"},
        // The glyph frame of a 40 x 80 plate is (0, 28, 40, 40).
        {"BAN_FINISH", {0, 0, 40, 80}, "addEllipse(8,36,24,24)"},
        // Of an 80 x 40 plate (24, 8, 32, 32).
        {"BAN_FINISH", {0, 0, 80, 40}, "addEllipse(30.4,14.4,19.2,19.2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ellipse);
        ManeuverIconCache cache;
        WidgetContext gc;
        WidgetContext& icon = iconContext(get_maneuver_icon(cache, CString(c.id), gc, c.target, false, false));
        EXPECT_EQ(icon.named("addEllipse"), (std::vector<std::string>{c.ellipse}));
    }
}

TEST_F(GuidanceWidgets, AnIconKeepsItsFirstSizeAndBackgroundAndIsRenderedAgainOnlyWhenForced) {
    ManeuverIconCache cache;
    WidgetContext gc;
    const CString turn("BAN_TURN_90");
    CRefPtr<CGraphLayer> first = get_maneuver_icon(cache, turn, gc, {0, 0, 30, 20}, false, false);
    ASSERT_TRUE(first);
    WidgetContext& icon = iconContext(first);
    // A copy of the first rendering's log, kept to compare later calls with.
    const std::vector<std::string> rendering = icon.calls;
    // A new layer starts transparent.
    EXPECT_EQ(rendering.front(), "clear()");

    // Asked again at another size, without the plate: the same layer, as
    // it was.
    CRefPtr<CGraphLayer> again = get_maneuver_icon(cache, turn, gc, {5, 5, 60, 40}, true, false);
    // The cached layer is returned with no new rendering and no second createLayer, whatever size
    // or plate choice is asked for.
    EXPECT_EQ(again, first);
    EXPECT_EQ(icon.calls, rendering);
    EXPECT_EQ(gc.count("createLayer"), 1u);
    // The entry still records the first request: the 30 x 20 rect and a plate.
    const IconCacheEntry& entry = cache.at(turn);
    EXPECT_EQ(entry.rect.width, 30);
    EXPECT_EQ(entry.rect.height, 20);
    EXPECT_FALSE(entry.noBackground);
    EXPECT_EQ(entry.bannerId, turn);

    // Forced: cleared, then the same drawing, plate included.
    icon.calls.clear();
    // A forced call re-renders at the stored settings, so the log matches the first rendering,
    // starting with clear() and including the plate, despite the new size and plate argument.
    EXPECT_EQ(get_maneuver_icon(cache, turn, gc, {0, 0, 60, 40}, true, true), first);
    EXPECT_EQ(icon.calls, rendering);

    // Another id takes the size it is first asked at, and its own choice of
    // background.
    CRefPtr<CGraphLayer> bare = get_maneuver_icon(cache, CString("BAN_TURN_45"), gc, {0, 0, 60, 40}, true, false);
    // A new id creates its own layer at the size of its first request.
    EXPECT_EQ(gc.named("createLayer").back(), "createLayer(60,40,1)");
    // Its first request left out the plate, so there is no rounded rect but one glyph sub-path.
    EXPECT_EQ(iconContext(bare).count("addRoundedRect"), 0u);
    EXPECT_EQ(iconContext(bare).count("moveTo"), 1u);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(GuidanceWidgets, IconsThatCannotBeDrawnLeaveAnEmptyLayerOrNone) {
    ManeuverIconCache cache;
    WidgetContext gc;
    // An empty id: a transparent layer with nothing on it.
    CRefPtr<CGraphLayer> empty = get_maneuver_icon(cache, CString(), gc, {0, 0, 20, 20}, false, false);
    // An empty id still yields a layer, and its log holds only the clear.
    ASSERT_TRUE(empty);
    EXPECT_EQ(iconContext(empty).calls, (std::vector<std::string>{"clear()"}));

    // A target without area fixes no size; a later one does.
    const CString finish("BAN_FINISH");
    // A zero width fails without fixing a size for the id.
    EXPECT_FALSE(get_maneuver_icon(cache, finish, gc, {0, 0, 0, 20}, false, false));
    // A NaN width fails the same way.
    EXPECT_FALSE(get_maneuver_icon(cache, finish, gc, {0, 0, std::nanf(""), 20}, false, false));
    // The first usable target then fixes the size, here 20 x 20.
    EXPECT_TRUE(get_maneuver_icon(cache, finish, gc, {0, 0, 20, 20}, false, false));
    EXPECT_EQ(gc.named("createLayer").back(), "createLayer(20,20,1)");

    // A context without layers.
    gc.makesLayers = false;
    // When the context makes no layers, no icon is returned.
    EXPECT_FALSE(get_maneuver_icon(cache, CString("BAN_START"), gc, {0, 0, 20, 20}, false, false));
    // No layer: rendering does nothing.
    IconCacheEntry none;
    none.bannerId = finish;
    // An entry without a layer: rendering it must return without drawing anything.
    render_maneuver_icon(none);
}

}  // namespace
