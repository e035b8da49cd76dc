// The haze drawer: its registration, the background it paints under the
// haze, and the backdrop it paints while no map is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "navcore/store2/map_host.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/mapscreen/CHazeDrawer.h"

namespace zozodi {
namespace {

using frametest::RecordingGraphContext;
using Lines = std::vector<std::string>;

// Leaves a mark in the recording where it is drawn.
class MarkDrawer : public CDrawer {
public:
    // Records the rectangle it was asked to fill as a call named background, so the expected lists
    // show where the background ran relative to the haze calls.
    void draw(const CRectF& rect, CGraphContext& gc) override {
        static_cast<RecordingGraphContext&>(gc).record("background", {rect.x, rect.y, rect.width, rect.height});
    }
};

// Returns the exact text a recorded setFillColor call has for a colour, so expectations do not
// depend on how the recording formats numbers.
std::string fillOf(const ColorF& c) {
    RecordingGraphContext gc;
    gc.setFillColor(c.r, c.g, c.b, c.a);
    return gc.calls[0];
}

// The host's map flag for one scope, then back as it was.
struct MapOpenFlag {
    // exchange_map_opened sets the flag and returns the previous value, which the destructor
    // writes back.
    explicit MapOpenFlag(bool open) : saved(navcore::exchange_map_opened(open ? 1 : 0)) {}
    ~MapOpenFlag() { navcore::exchange_map_opened(saved); }
    int32_t saved;
};

// Haze colours of the active scheme for one test, at neutral brightness.
class HazeDrawerTest : public testing::Test {
protected:
    // Saves the active scheme's brightness and both haze colours for TearDown. It then sets the
    // alternate haze colour, which is painted as the backdrop when no map is open.
    void SetUp() override {
        ColorSettingsList& list = ColorSettingsList::instance();
        list.setActiveScheme(ColorSettings::kDayScheme);
        scheme = list.getActive();
        savedBrightness = scheme->brightness();
        savedHaze = scheme->m_HazeColor.get();
        savedAlt = scheme->m_HazeAltColor.get();
        list.setBrightness(ColorSettings::kNeutralBrightness);
        scheme->m_HazeAltColor.set({0.25f, 0.5f, 0.75f, 1});
    }
    void TearDown() override {
        scheme->m_HazeColor.set(savedHaze);
        scheme->m_HazeAltColor.set(savedAlt);
        ColorSettingsList::instance().setBrightness(savedBrightness);
    }

    ColorSettings* scheme = nullptr;
    uint8_t savedBrightness = 0;
    ColorF savedHaze, savedAlt;
};

// A drawer built by its registered name derives directly from CFillControlDrawer and starts with
// the haze on and no background.
TEST_F(HazeDrawerTest, IsAFillDrawerCreatedByName) {
    CRefPtr<CHazeDrawer> haze;
    assignCast(haze, BuildByName("zozodi.background.drawer.haze"));
    ASSERT_TRUE(haze);
    EXPECT_EQ(haze->getClass()->parent(), &CFillControlDrawer::classInfo());
    EXPECT_TRUE(haze->haze());
    EXPECT_FALSE(haze->background());
}

TEST_F(HazeDrawerTest, PaintsTheBackgroundUnderTheHazeOrTheBackdrop) {
    const ColorF hazeColor{0.5f, 0.25f, 0.125f, 0.5f};
    const std::string backdrop = fillOf({0.25f, 0.5f, 0.75f, 1});
    const std::string background = "background(1,2,30,40)", fill = "fillRect(1,2,30,40)";
    struct Case {
        const char* what;
        bool hazeOn;
        bool mapOpen;
        float alpha;
        Lines expected;
    };
    // With the haze on, the background is drawn first unless the haze alpha is at least a
    // threshold lying between 0.998 and 0.9995. The fill is the haze colour over an open map and
    // the alternate colour without one, and antialiasing is turned off before it. With the haze
    // off, only the background is drawn.
    const Case cases[] = {
        {"haze over the map", true, true, 0.5f, {background, "setAntialias(0)", fillOf({0.5f, 0.25f, 0.125f, 0.5f}), fill}},
        {"no map: the backdrop", true, false, 0.5f, {background, "setAntialias(0)", backdrop, fill}},
        {"opaque haze hides the background", true, true, 1.0f, {"setAntialias(0)", fillOf({0.5f, 0.25f, 0.125f, 1}), fill}},
        {"as good as opaque", true, true, 0.9995f, {"setAntialias(0)", fillOf({0.5f, 0.25f, 0.125f, 0.9995f}), fill}},
        {"just translucent", true, true, 0.998f, {background, "setAntialias(0)", fillOf({0.5f, 0.25f, 0.125f, 0.998f}), fill}},
        {"opaque and no map", true, false, 1.0f, {"setAntialias(0)", backdrop, fill}},
        {"haze off", false, true, 0.5f, {background}},
        {"haze off, opaque", false, false, 1.0f, {background}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scheme->m_HazeColor.set({hazeColor.r, hazeColor.g, hazeColor.b, c.alpha});
        // Restores the host's map flag at the end of each case.
        MapOpenFlag flag(c.mapOpen);
        CRefPtr<CHazeDrawer> haze(new CHazeDrawer);
        haze->setBackground(CRefPtr<CDrawer>(new MarkDrawer));
        haze->setHaze(c.hazeOn);
        RecordingGraphContext gc;
        haze->draw({1, 2, 30, 40}, gc);
        EXPECT_EQ(gc.calls, c.expected);
    }
}

TEST_F(HazeDrawerTest, WithoutABackgroundOnlyTheHazeIsPainted) {
    scheme->m_HazeColor.set({1, 1, 1, 0.5f});
    MapOpenFlag flag(true);
    CRefPtr<CHazeDrawer> haze(new CHazeDrawer);
    RecordingGraphContext gc;
    haze->draw({0, 0, 10, 10}, gc);
    EXPECT_EQ(gc.calls, (Lines{"setAntialias(0)", fillOf({1, 1, 1, 0.5f}), "fillRect(0,0,10,10)"}));
    // Without a background drawer nothing precedes the haze fill, and with the haze off as well
    // the drawer records no call at all.
    haze->setHaze(false);
    gc.calls.clear();
    haze->draw({0, 0, 10, 10}, gc);
    EXPECT_TRUE(gc.calls.empty());
}

}  // namespace
}  // namespace zozodi
