// The map's scale control: the preset steps and labels, the column's and
// the list's layout, the hit tests, and the machine over a map drawer with
// the root queue's clock in the test's hands (taps, press and hold, the
// list and its timer, auto-zoom, the hide-panels coordination, the view
// settings written after a render and read back at a change of view mode,
// colour changes and destruction).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "framework/frame_fixtures.h"
#include "mapscreen/widget_contexts.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/mapscreen/CMapScalerFSM.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace {

using namespace zozodi;
using widgettest::WidgetContext;

std::atomic<int64_t> g_now{1000};
int64_t testClock() { return g_now.load(); }

CString metre() { return text_of_id("T_ID_METER_SHORT"); }
CString km() { return text_of_id("T_ID_KM_SHORT"); }
CString label(const char* number, const CString& unit) { return CString(number) + unit; }

void expectRect(const CRectF& got, const CRectF& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-4f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-4f) << what;
}

// ---- steps and labels

TEST(MapScalerSteps, ZoomStepsAlongThePresets) {
    const struct Row {
        bool zoomIn;
        float scale, target;
    } rows[] = {
        {true, 10000, 5000},      // v = 7691: the largest preset below it
        {false, 10000, 25000},    // v = 13001: the smallest preset above it
        {true, 500, 500},         // nothing below: stays
        {false, 50000000, 50000000},
        {true, 6600, 5000},       // v = 5075: 5000 lies below it
        {false, 3800, 5000},      // v = 4941
        {true, 50000000, 25000000},
        {false, 400, 2500},       // v = 521, above 500
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(zoomStepFactor(row.zoomIn, row.scale) * row.scale, row.target)
            << (row.zoomIn ? "in at " : "out at ") << row.scale;
}

TEST(MapScalerSteps, TheMapDrawerKeepsTheZoomWithinItsScales) {
    CRefPtr<CNavcoreDrawer> map(new CNavcoreDrawer);
    map->view().mapOpen = [] { return false; };
    const struct Row {
        float base, factor, shown;
    } rows[] = {{1000, 0.1f, 500}, {40000000, 2.0f, 50000000}, {10000, zoomStepFactor(true, 10000), 5000}};
    for (const Row& row : rows) {
        map->setScale(row.base);
        map->beginZoom();
        map->setZoomFactor(row.factor);
        EXPECT_FLOAT_EQ(map->zoomBaseScale() * map->zoomFactor(), row.shown) << row.base;
        map->endZoom();
    }
}

TEST(MapScalerSteps, LabelsRoundToTheirStepAndSwitchToKilometres) {
    const struct Row {
        double d, rounded;
    } rounding[] = {{24.4, 24}, {37, 35}, {49, 50}, {123, 120}, {260, 250}, {1260, 1300}, {9960, 10000}, {12600, 13000}};
    for (const Row& row : rounding) EXPECT_DOUBLE_EQ(roundScaleLabel(row.d), row.rounded) << row.d;

    const CString m("m"), k("km");
    EXPECT_EQ(middleScaleLabel(50, m, k), "50 m");
    EXPECT_EQ(middleScaleLabel(1000, m, k), "1 km");
    EXPECT_EQ(middleScaleLabel(37, m, k), "35 m");
    EXPECT_EQ(middleScaleLabel(1260, m, k), "1 km");
    EXPECT_EQ(middleScaleLabel(997, m, k), "1 km");  // rounds to 1000 first
    EXPECT_EQ(middleScaleLabel(26400, m, k), "26 km");
    const char* list[] = {"50 m", "100 m", "250 m", "500 m", "1 km", "5 km"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(listScaleLabel(kScalerListDistances[i], m, k), list[i]);
}

// ---- layout and hit tests

TEST(MapScalerLayout, ColumnOfATallAndOfAShortRectangle) {
    CRefPtr<CMapScalerDrawer> d(new CMapScalerDrawer(true));
    CRectF tall{100, 20, 12, 60};
    d->layout(tall, 0);
    // b = 8; c = w since 2w < h - b.
    expectRect(d->partRect(0), {100, 34, 12, 12}, "zoom-in");
    expectRect(d->partRect(2), {100, 46, 12, 8}, "middle");
    expectRect(d->partRect(1), {100, 54, 12, 12}, "zoom-out");
    // Seven rows of 0.8 b centred on the middle part, left of the column.
    expectRect(d->partRect(3), {88, 27.6f, 12, 6.4f}, "list anchor");
    expectRect(tall, {88, 27.6f, 24, 44.8f}, "frame");
    EXPECT_FLOAT_EQ(d->barOrigin().x, 1);
    EXPECT_FLOAT_EQ(d->barOrigin().y, 6);

    CRectF low{100, 20, 12, 30};
    d->layout(low, 0);
    // c = (h - b) / 2 = 11.
    expectRect(d->partRect(0), {100, 20, 12, 11}, "zoom-in");
    expectRect(d->partRect(2), {100, 31, 12, 8}, "middle");
    expectRect(d->partRect(1), {100, 39, 12, 11}, "zoom-out");
}

TEST(MapScalerLayout, TheListOpensRightAtTheLeftEdgeAndShortOnALowScreen) {
    CRefPtr<CMapScalerDrawer> d(new CMapScalerDrawer(true));
    CRectF edge{5, 20, 12, 60};
    d->layout(edge, 0);
    EXPECT_FLOAT_EQ(d->partRect(3).x, 17);
    expectRect(edge, {5, 27.6f, 24, 44.8f}, "frame at the edge");

    // Seven rows (44.8) do not fit 40: six rows, the automatic one first,
    // then 100 m to 5 km.
    CRectF r{100, 0, 12, 40};
    d->layout(r, 40);
    EXPECT_TRUE(d->shortList());
    EXPECT_EQ(d->drawnRows(), 6);
    EXPECT_FLOAT_EQ(d->partRect(3).height, 6.4f);
    EXPECT_FLOAT_EQ(r.height, 38.4f);
    EXPECT_FLOAT_EQ(d->rowDistance(1), 100);
    EXPECT_FLOAT_EQ(d->rowDistance(5), 5000);

    d->setListVisible(true, false);
    const CRectF& a = d->partRect(3);
    auto rowPoint = [&](float row) { return CPointF{a.x + 6, a.y + (row + 0.5f) * a.height}; };
    // Below the sixth drawn row: inside the hit area, no row.
    EXPECT_EQ(d->hitTest(rowPoint(6)), CMapScalerDrawer::kList);
    d->pickListRow(rowPoint(6), true);
    EXPECT_EQ(d->pressedRow(), -1);
    EXPECT_FLOAT_EQ(d->pickListRow(rowPoint(6), false), -1.0f);
    d->pickListRow(rowPoint(1), true);
    EXPECT_FLOAT_EQ(d->pickListRow(rowPoint(1), false), 10000.0f);
    d->pickListRow(rowPoint(0), true);
    EXPECT_FLOAT_EQ(d->pickListRow(rowPoint(0), false), 0.0f);

    // Not even six rows fit: the list takes the screen less a thick line
    // at either end.
    CRefPtr<CMapScalerDrawer> plain(new CMapScalerDrawer(false));
    CRectF small{100, 0, 12, 30};
    plain->layout(small, 30);
    const float t = theme_line_width(true);
    EXPECT_FLOAT_EQ(plain->partRect(3).y, t);
    EXPECT_FLOAT_EQ(plain->partRect(3).height * 6, 30 - 2 * t);
}

TEST(MapScalerLayout, HitTestsAndRowsInBrowseMode) {
    CRefPtr<CMapScalerDrawer> d(new CMapScalerDrawer(true));
    CRectF r{100, 20, 12, 60};
    d->layout(r, 0);
    const struct Row {
        CPointF p;
        int part;
    } hits[] = {
        {{100, 40}, 0},    {{111.9f, 40}, 0}, {{112, 40}, 5},  // right edge is outside
        {{106, 34}, 5},    // top edge of the zoom-in button is outside
        {{106, 50}, 2},    {{106, 60}, 1},    {{94, 40}, 5},   // the list is closed
    };
    for (const Row& h : hits) EXPECT_EQ(d->hitTest(h.p), h.part) << h.p.x << "," << h.p.y;
    d->setListVisible(true, false);
    EXPECT_EQ(d->hitTest({94, 40}), 3);
    EXPECT_EQ(d->hitTest({88, 27.6f}), 3);

    // Rows: the automatic row, then 50 m to 5 km; browsing hides the
    // automatic row and the distances move up.
    EXPECT_EQ(d->drawnRows(), 7);
    EXPECT_FLOAT_EQ(d->rowDistance(1), 50);
    d->setBrowseMode(true);
    EXPECT_EQ(d->drawnRows(), 6);
    EXPECT_FLOAT_EQ(d->rowDistance(0), 50);
    const CPointF row0{94, 27.6f + 3.2f};
    d->pickListRow(row0, true);
    EXPECT_FLOAT_EQ(d->pickListRow(row0, false), 5000.0f);
}

// ---- paint

class MapScalerPaint : public testing::Test {
protected:
    void SetUp() override {
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        map->view().mapOpen = [] { return false; };
        CRectF r{100, 20, 12, 60};
        d->layout(r, 0);
    }
    void TearDown() override { theme_set_brightness(ColorSettings::kNeutralBrightness); }
    // The texts shown, in order.
    static std::vector<std::string> texts(const WidgetContext& gc) {
        std::vector<std::string> out;
        for (const std::string& c : gc.named("showText:")) out.push_back(c.substr(9));
        return out;
    }
    CRefPtr<CNavcoreDrawer> map{new CNavcoreDrawer};
    CRefPtr<CMapScalerDrawer> d{new CMapScalerDrawer(true)};
};

TEST_F(MapScalerPaint, TheMiddlePartShowsTheMapsScaleOrThePinnedOne) {
    const struct Row {
        float scale;
        CString text;
    } rows[] = {{5000, label("50 ", metre())}, {100000, label("1 ", km())}, {3700, label("35 ", metre())},
                {126000, label("1 ", km())}};
    for (const Row& row : rows) {
        map->setScale(row.scale);
        WidgetContext gc;
        d->draw({}, gc);
        EXPECT_EQ(texts(gc), std::vector<std::string>{row.text.c_str()}) << row.scale;
    }
    // A pinned distance shows once, then the map's scale again.
    d->setDisplayedScale(25000, true);
    WidgetContext pinned, next;
    d->draw({}, pinned);
    d->draw({}, next);
    EXPECT_EQ(texts(pinned), std::vector<std::string>{label("250 ", metre()).c_str()});
    EXPECT_EQ(texts(next), std::vector<std::string>{label("1 ", km()).c_str()});
}

TEST_F(MapScalerPaint, PathsLayersAndTheOpenList) {
    WidgetContext gc;
    map->setScale(5000);
    d->setListVisible(true, false);
    d->draw({}, gc);
    EXPECT_EQ(texts(gc).back(), label("50 ", metre()).c_str());
    ASSERT_FALSE(d->pathsMissing());
    const float t = theme_line_width(true), n = theme_line_width(false);
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(d->path(0)), {{'R', {t, t, 12 - 2 * t, 12 - 2 * t, 0.15f, 0.3f}}}));
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(d->path(1)),
                                     {{'R', {t - n, t - n, 12 - 2 * t + 2 * n, 12 - 2 * t + 2 * n, 0.15f, 0.3f}}}));
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(d->path(4)), {{'R', {t, t, 12 - 2 * t, 8 - 2 * t, 0.15f, 0.3f}}}));
    // The glyph box: 15 % in from the frame; the arms 10 % of it.
    const float X = t + 0.15f * 11, W = 0.7f * 11;
    const std::vector<widgettest::PathOp> minus = {{'M', {X, X + 0.45f * W}},
                                                   {'L', {X + W, X + 0.45f * W}},
                                                   {'L', {X + W, X + 0.55f * W}},
                                                   {'L', {X, X + 0.55f * W}},
                                                   {'Z', {}}};
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(d->path(3)), minus));
    const auto plus = widgettest::opsOf(d->path(2));
    ASSERT_EQ(plus.size(), 13u);
    EXPECT_TRUE(widgettest::samePath({plus[0], plus[3], plus[6]},
                                     {{'M', {X + 0.45f * W, X}}, {'L', {X + W, X + 0.45f * W}}, {'L', {X + 0.55f * W, X + W}}}));

    // Four layers of the parts' sizes; three blended at their parts, the
    // row background at the six rows not highlighted (the automatic row
    // is lit while auto-zoom is on).
    ASSERT_EQ(gc.layers.size(), 4u);
    EXPECT_EQ(gc.named("createLayer"),
              (std::vector<std::string>{"createLayer(12,12,1)", "createLayer(12,12,1)", "createLayer(12,8,1)",
                                        "createLayer(12,6.4,1)"}));
    const auto blends = gc.named("blendLayer");
    ASSERT_EQ(blends.size(), 3u + 6u);
    EXPECT_EQ(blends[0], "blendLayer(100,34,-0,-0)");
    EXPECT_EQ(blends[3], "blendLayer(88,34,-0,-0)");
    EXPECT_EQ(gc.count("setFillColor(0.1,0.8,0.1,0.5)"), 1u);
    const std::vector<std::string> labels = {text_of_id("T_ID_AUTO_MODE").c_str(), label("50 ", metre()).c_str(),
                                             label("100 ", metre()).c_str(), label("250 ", metre()).c_str(),
                                             label("500 ", metre()).c_str(), label("1 ", km()).c_str(),
                                             label("5 ", km()).c_str(),     label("50 ", metre()).c_str()};
    EXPECT_EQ(texts(gc), labels);
    // Row labels at 0.65 of each row, at half the row height.
    EXPECT_EQ(gc.count("setFontSize:Tahoma(3.2)"), 1u);
    EXPECT_EQ(gc.count("setTextPosition"), 8u);

    // The automatic row's green: the middle frame drawn with the outline.
    const auto middle = d->layer(2);
    auto* layer = static_cast<widgettest::RecordingLayer*>(middle.get());
    EXPECT_EQ(layer->gc->count("setStrokeColor(0.1,0.8,0.1,1)"), 1u);
    d->setAutomaticOn(false);
    d->refreshMiddle();
    EXPECT_EQ(layer->gc->count("setStrokeColor(0.1,0.8,0.1,1)"), 1u);
    EXPECT_EQ(layer->gc->count("clear"), 2u);
}

TEST_F(MapScalerPaint, ABrightnessChangeRendersTheLayersAtTheNextPaint) {
    WidgetContext gc;
    d->draw({}, gc);
    auto* zoomIn = static_cast<widgettest::RecordingLayer*>(d->layer(0).get());
    ASSERT_NE(zoomIn, nullptr);
    const size_t rendered = zoomIn->gc->count("clear");
    d->draw({}, gc);
    EXPECT_EQ(zoomIn->gc->count("clear"), rendered);
    theme_set_brightness(90);
    // Only the middle part is repainted: the others are rendered when they
    // are repainted themselves.
    gc.clip = {102, 48, 4, 4};
    d->draw({}, gc);
    EXPECT_EQ(zoomIn->gc->count("clear"), rendered);
    gc.clip = {0, 0, 1000, 1000};
    d->draw({}, gc);
    EXPECT_EQ(zoomIn->gc->count("clear"), rendered + 1);
}

// ---- the machine

// Records the hide-panels events as they are dispatched.
struct PanelEvents : CEventHandler {
    struct Seen {
        int32_t flag;
        CRectF rect;
        intptr_t value;
    };
    std::vector<Seen> seen;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* e = queryAs<CHideEmergingMapPanelsEvent>(event.get()))
            seen.push_back({e->m_Flag, {e->m_Rect[0], e->m_Rect[1], e->m_Rect[2], e->m_Rect[3]}, e->m_Value});
    }
    std::vector<int> flags() const {
        std::vector<int> out;
        for (const Seen& s : seen) out.push_back(s.flag);
        return out;
    }
};

class MapScalerMachine : public testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        MainSettings::instance().setAutoZoomMask(3);
        Nav2Dsettings().m_Scale.set(10000);
        Nav3Dsettings().m_Scale.set(5000);
        map->view().mapOpen = [] { return false; };
        map->view().setView3D(false);
        map->setScale(10000);
        map->autoZoom().enabled = true;
        root->setRect({0, 0, 200, 120});
        frame = createMapScaler({100, 20, 12, 60}, map, true);
        root->addChild(frame);
        fsm.reset(queryAs<CMapScalerFSM>(frame->getFSM().get()));
        drawer.reset(queryAs<CMapScalerDrawer>(frame->getOwnDrawer().get()));
        const CClassInfo* classes[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(panels.get()), 1, classes);
    }
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(panels.get()), 0, nullptr);
        MainSettings::instance().setAutoZoomMask(3);
    }
    void at(int64_t t) {
        g_now = t;
        root->queue().dispatch();
    }
    void press(CPointF p) { EXPECT_TRUE(root->dispatchMouse(1, p)); }
    void release(CPointF p) { EXPECT_TRUE(root->dispatchMouse(2, p)); }
    void tap(CPointF p) {
        press(p);
        release(p);
    }
    CPointF rowPoint(int row) const {
        const CRectF& a = drawer->partRect(3);
        return {a.x + a.width / 2, a.y + (float(row) + 0.5f) * a.height};
    }
    intptr_t ownTag() const { return CHideEmergingMapPanelsEvent::senderTag(&CMapScalerFSM::classInfo()); }

    static constexpr CPointF zoomIn{106, 40}, middle{106, 50}, zoomOut{106, 60};
    frametest::RecordingSink redraws;
    CRefPtr<CNavcoreDrawer> map{new CNavcoreDrawer};
    CRefPtr<CRootFrame> root{new CRootFrame(&testClock)};
    CRefPtr<CFrame> frame;
    CRefPtr<CMapScalerFSM> fsm;
    CRefPtr<CMapScalerDrawer> drawer;
    CRefPtr<PanelEvents> panels{new PanelEvents};
};

TEST_F(MapScalerMachine, CreatedFromTheSettingsAndWidenedToTheFrame) {
    expectRect(frame->getRect(), {88, 27.6f, 24, 44.8f}, "frame");
    EXPECT_FLOAT_EQ(drawer->displayedDistance(), 100);
    EXPECT_TRUE(drawer->automaticOn());
    EXPECT_EQ(fsm->mapDrawer().get(), map.get());
}

TEST_F(MapScalerMachine, ATapStepsOnceAtTheReleaseAndSwitchesAutoZoomOff) {
    press(zoomIn);
    EXPECT_EQ(drawer->pressedPart(), 0);
    EXPECT_TRUE(map->zooming());
    EXPECT_EQ(MainSettings::instance().getAutoZoomMask(), 0);
    EXPECT_FALSE(map->autoZoom().enabled);
    EXPECT_FALSE(drawer->automaticOn());
    release(zoomIn);
    EXPECT_FLOAT_EQ(map->getScale(), 5000);
    EXPECT_FLOAT_EQ(drawer->displayedDistance(), 50);
    EXPECT_TRUE(drawer->pinned());
    EXPECT_EQ(drawer->pressedPart(), 5);
    EXPECT_TRUE(fsm->scaleChangedByUser());
    EXPECT_FALSE(frame->isCapturing());
    at(1000);
    ASSERT_EQ(panels->flags(), std::vector<int>{3});
    EXPECT_EQ(panels->seen[0].value, 0);
    // The hold timer comes due after the release: no step.
    at(1300);
    EXPECT_FLOAT_EQ(map->getScale(), 5000);

    tap(zoomOut);
    EXPECT_FLOAT_EQ(map->getScale(), 10000);
    // A release without a press is not taken.
    EXPECT_FALSE(root->dispatchMouse(2, zoomOut));
}

TEST_F(MapScalerMachine, HoldingZoomsByTheRepeatEventsAndAddsNoStep) {
    press(zoomOut);
    at(1249);
    EXPECT_FLOAT_EQ(map->zoomFactor(), 1.0f);
    at(1250);
    EXPECT_FLOAT_EQ(map->zoomFactor(), 1.1f);
    EXPECT_NEAR(drawer->displayedDistance(), 110, 1e-3);
    EXPECT_TRUE(drawer->pinned());
    at(1251);
    at(1252);
    EXPECT_NEAR(map->zoomFactor(), 1.331f, 1e-5);
    release(zoomOut);
    EXPECT_NEAR(map->getScale(), 13310, 0.1);
    at(1260);
    EXPECT_NEAR(map->getScale(), 13310, 0.1);

    // Zooming in: 0.9 per event; a second press before the first hold
    // timer came due still steps once per event.
    press(zoomIn);
    release(zoomIn);
    const float stepped = map->getScale();
    g_now = 1400;
    press(zoomIn);
    at(1650);
    EXPECT_FLOAT_EQ(map->zoomFactor(), 0.9f);
    at(1651);
    EXPECT_FLOAT_EQ(map->zoomFactor(), 0.81f);
    release(zoomIn);
    EXPECT_NEAR(map->getScale(), stepped * 0.81f, 0.1);
}

TEST_F(MapScalerMachine, BrowseModeLeavesAutoZoomAlone) {
    root->queue().post(CRefPtr<CEvent>(new CToggleAutoSwitchMapEvent));
    at(1000);
    EXPECT_TRUE(fsm->browseMode());
    EXPECT_TRUE(drawer->browseMode());
    tap(zoomIn);
    EXPECT_EQ(MainSettings::instance().getAutoZoomMask(), 3);
    EXPECT_TRUE(map->autoZoom().enabled);
    root->queue().post(CRefPtr<CEvent>(new CToggleNavModeEvent));
    at(1000);
    EXPECT_FALSE(drawer->browseMode());
}

TEST_F(MapScalerMachine, TheListOpensClosesAndTimesOut) {
    tap(middle);
    EXPECT_TRUE(drawer->listVisible());
    at(1000);
    ASSERT_EQ(panels->flags(), (std::vector<int>{3, 2}));
    expectRect(panels->seen[1].rect, drawer->listRect(), "announced");
    EXPECT_EQ(panels->seen[1].value, ownTag());
    // Its own announcement does not close it.
    EXPECT_TRUE(drawer->listVisible());

    g_now = 3000;
    tap(middle);
    EXPECT_FALSE(drawer->listVisible());
    at(3000);
    EXPECT_EQ(panels->seen.back().flag, 1);

    // Opened again at 4000: the timer of the first opening no longer counts.
    g_now = 4000;
    tap(middle);
    at(6000);
    EXPECT_TRUE(drawer->listVisible());
    at(8999);
    EXPECT_TRUE(drawer->listVisible());
    panels->seen.clear();
    at(9000);
    EXPECT_FALSE(drawer->listVisible());
    at(9000);
    ASSERT_EQ(panels->flags(), std::vector<int>{1});
    EXPECT_EQ(panels->seen[0].value, ownTag());

    // A zoom press closes it.
    tap(middle);
    press(zoomIn);
    EXPECT_FALSE(drawer->listVisible());
    release(zoomIn);
}

TEST_F(MapScalerMachine, PickingADistanceOrTheAutomaticRow) {
    MainSettings::instance().setAutoZoomMask(0);
    map->autoZoom().enabled = false;
    drawer->setAutomaticOn(false);

    tap(middle);
    tap(rowPoint(3));  // 250 m
    EXPECT_FLOAT_EQ(map->getScale(), 25000);
    EXPECT_FALSE(drawer->listVisible());
    EXPECT_FLOAT_EQ(drawer->displayedDistance(), 250);
    EXPECT_TRUE(fsm->scaleChangedByUser());
    at(1000);
    EXPECT_EQ(panels->seen.back().flag, 1);

    tap(middle);
    tap(rowPoint(0));
    EXPECT_EQ(MainSettings::instance().getAutoZoomMask(), 3);
    EXPECT_TRUE(map->autoZoom().enabled);
    EXPECT_TRUE(drawer->automaticOn());
    EXPECT_FLOAT_EQ(map->getScale(), 25000);

    // Pressed on one row, released on another: nothing picked, auto-zoom off.
    tap(middle);
    press(rowPoint(2));
    EXPECT_EQ(drawer->pressedRow(), 2);
    release(rowPoint(4));
    EXPECT_EQ(MainSettings::instance().getAutoZoomMask(), 0);
    EXPECT_FALSE(map->autoZoom().enabled);
    EXPECT_FLOAT_EQ(map->getScale(), 25000);
}

TEST_F(MapScalerMachine, OtherPanelsCloseTheList) {
    auto send = [&](int32_t flag, CRectF r, intptr_t value) {
        CRefPtr<CHideEmergingMapPanelsEvent> e(new CHideEmergingMapPanelsEvent);
        const float rect[4] = {r.x, r.y, r.width, r.height};
        e->arm(0, 0, flag, rect, value);
        root->queue().post(CRefPtr<CEvent>(e.get()));
        at(g_now);
    };
    const struct Row {
        int32_t flag;
        CRectF rect;
        bool own;
        bool closes;
    } rows[] = {
        {0, {0, 0, 0, 0}, false, true},
        {2, {90, 30, 10, 10}, false, true},    // overlaps the frame
        {2, {90, 30, 10, 10}, true, false},    // this control's own
        {2, {150, 100, 10, 10}, false, false}, // elsewhere
        {1, {90, 30, 10, 10}, false, false},
        {3, {0, 0, -0.0f, -0.0f}, false, false},
    };
    for (const Row& row : rows) {
        drawer->setListVisible(true, false);
        send(row.flag, row.rect, row.own ? ownTag() : 12345);
        EXPECT_EQ(drawer->listVisible(), !row.closes) << row.flag << " own " << row.own;
    }
}

TEST_F(MapScalerMachine, TheScaleIsStoredOnTheMainThreadAfterARender) {
    tap(zoomOut);
    ASSERT_FLOAT_EQ(map->getScale(), 25000);
    std::thread renderer([&] { fsm->onMapNotify(CNavcoreDrawer::RenderShown); });
    renderer.join();
    EXPECT_FALSE(fsm->scaleChangedByUser());
    EXPECT_EQ(Nav2Dsettings().m_Scale.get(), 10000.0);  // not yet: the main queue writes it
    mainEQ().dispatch();
    EXPECT_EQ(Nav2Dsettings().m_Scale.get(), 25000.0);
    // Without a user's change a render stores nothing.
    map->setScale(40000);
    fsm->onMapNotify(CNavcoreDrawer::RenderShown);
    mainEQ().dispatch();
    EXPECT_EQ(Nav2Dsettings().m_Scale.get(), 25000.0);

    // In 3D the 3D settings take it.
    map->view().setView3D(true);
    tap(zoomIn);
    fsm->onMapNotify(CNavcoreDrawer::RenderShown);
    mainEQ().dispatch();
    EXPECT_EQ(Nav3Dsettings().m_Scale.get(), 25000.0);
    EXPECT_EQ(Nav2Dsettings().m_Scale.get(), 25000.0);
}

TEST_F(MapScalerMachine, AChangeOfViewModeBringsBackThatModesScale) {
    Nav3Dsettings().m_Scale.set(2500);
    map->setViewMode(true);  // told through the map drawer's chain
    EXPECT_FLOAT_EQ(map->getScale(), 2500);
    EXPECT_FLOAT_EQ(drawer->displayedDistance(), 25);
    map->setViewMode(false);
    EXPECT_FLOAT_EQ(map->getScale(), 10000);
    // Within 0.001 the scale is left as it is.
    Nav2Dsettings().m_Scale.set(500);
    map->setScale(500.0005f);
    map->setViewMode(false);
    EXPECT_FLOAT_EQ(map->getScale(), 500.0005f);
    EXPECT_FLOAT_EQ(drawer->displayedDistance(), 5);
}

TEST_F(MapScalerMachine, NothingIsCalledAfterTheControlIsGone) {
    root->removeChild(frame);
    frame.reset();
    fsm.reset();
    drawer.reset();
    Nav3Dsettings().m_Scale.set(2500);
    // The chain and the colour list no longer reach the control (ASan
    // would see a call into freed memory).
    map->setViewMode(true);
    EXPECT_FLOAT_EQ(map->getScale(), 10000);
    theme_set_brightness(90);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
}

TEST_F(MapScalerMachine, WithoutAMapDrawerNothingIsTaken) {
    CRefPtr<CFrame> lone = createMapScaler({20, 20, 12, 60}, CRefPtr<CNavcoreDrawer>(), true);
    root->addChild(lone);
    EXPECT_FALSE(root->dispatchMouse(1, {26, 40}));
    root->removeChild(lone);
}

}  // namespace
