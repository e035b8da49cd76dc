// The clock panel over a root whose queue, and the main queue the tick
// circulates on, run on the test's clock, with the local time in the
// test's hands: the face and its time text, the one-second tick while the
// screen is active and while it is not, the taps that open the emerging
// menu, and the other panels that make the clock ignore taps.
#include <gtest/gtest.h>

#include <vector>

#include "framework/frame_fixtures.h"
#include "mapscreen/widget_contexts.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CClockPanelFSM.h"
#include "zozodi/mapscreen/CEmergingMenuEvent.h"

namespace {

using namespace zozodi;
using widgettest::WidgetContext;

int64_t g_clockNow = 1000;
int64_t clockNow() { return g_clockNow; }

CDateTime at(int hour, int minute, int second = 0) {
    CDateTime t;
    t.set(2026, 12, 14, hour, minute, second);
    return t;
}

// A call as the recording context writes it.
std::string call(const char* name, std::initializer_list<float> args) {
    frametest::RecordingGraphContext r;
    r.record(name, args);
    return r.calls.back();
}
std::string colorCall(const char* name, const ColorF& c) { return call(name, {c.r, c.g, c.b, c.a}); }

// The menu events the clock posts into the root's queue.
struct MenuEvents : CEventHandler {
    std::vector<std::pair<int, int>> seen;  // show, sequence
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* e = queryAs<CEmergingMenuEvent>(event.get())) seen.push_back({e->m_Show, e->m_Sequence});
    }
};

TEST(ClockPanelFace, TimeTextHasNoLeadingZeroOnTheHour) {
    const struct Row {
        int h, m;
        const char* text;
    } rows[] = {{9, 5, "9:05"}, {23, 59, "23:59"}, {0, 0, "0:00"}, {12, 30, "12:30"}, {0, 7, "0:07"}};
    for (const Row& r : rows) EXPECT_EQ(CClockPanelDrawer::timeText(at(r.h, r.m)), r.text);
}

class ClockPanel : public testing::Test {
protected:
    void SetUp() override {
        g_clockNow = 1000;
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        root->setRect({0, 0, 96, 72});
        frame = createClockPanel(rect, &mainQueue, [this] { return time; });
        root->addChild(frame);
        fsm.reset(queryAs<CClockPanelFSM>(frame->getFSM().get()));
        drawer.reset(queryAs<CClockPanelDrawer>(frame->getOwnDrawer().get()));
        const CClassInfo* classes[] = {&CEmergingMenuEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(menu.get()), 1, classes);
        frame->draw(gc, gc.getClipRect());
        ASSERT_EQ(gc.layers.size(), 1u);
        face = gc.layers[0]->gc.get();
    }
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(menu.get()), 0, nullptr);
        mainQueue.uninstallHandler(CRefPtr<CEventHandler>(fsm.get()), 0, nullptr);
    }
    // Moves both clocks on by `ms` and runs what came due.
    void step(int64_t ms) {
        g_clockNow += ms;
        mainQueue.dispatch();
        root->queue().dispatch();
    }
    std::vector<std::string> shownTexts() const { return face->named("showText"); }
    std::string lastText() const {
        const auto texts = shownTexts();
        return texts.empty() ? "" : texts.back();
    }
    void post(CEvent* event) {
        root->queue().post(CRefPtr<CEvent>(event));
        root->queue().dispatch();
    }
    void hidePanels(int32_t flag, CRectF r, intptr_t value) {
        CRefPtr<CHideEmergingMapPanelsEvent> e(new CHideEmergingMapPanelsEvent);
        const float a[4] = {r.x, r.y, r.width, r.height};
        e->arm(uint64_t(g_clockNow), 0, flag, a, value);
        post(e.get());
    }

    const CRectF rect{81, 0, 15, 7};
    CDateTime time = at(9, 5);
    frametest::RecordingSink redraws;
    CEventQueue mainQueue{&clockNow};
    CRefPtr<CRootFrame> root{new CRootFrame(&clockNow)};
    CRefPtr<MenuEvents> menu{new MenuEvents};
    CRefPtr<CFrame> frame;
    CRefPtr<CClockPanelFSM> fsm;
    CRefPtr<CClockPanelDrawer> drawer;
    WidgetContext gc;
    WidgetContext* face = nullptr;
};

TEST_F(ClockPanel, FirstPaintBuildsTheFaceAndLaterPaintsOnlyBlendIt) {
    const float t = theme_line_width(true);
    EXPECT_EQ(gc.named("createLayer"), std::vector<std::string>{"createLayer(15,7,1)"});
    ASSERT_EQ(face->drawnPaths.size(), 1u);
    EXPECT_TRUE(widgettest::samePath(widgettest::opsOf(face->drawnPaths[0]),
                                     {{'R', {t, t, 15 - 2 * t, 7 - 2 * t, 0.15f, 0.3f}}}));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"showText:9:05"});
    // The corner mark: a quarter arc closed along the bottom-left corner.
    const float u = t * 0.5f;
    EXPECT_EQ(face->named("arc"), std::vector<std::string>{call("arc", {3.5f, 3.5f, 3.5f - u, float(M_PI / 2),
                                                                         float(M_PI), 0})});

    face->calls.clear();
    frame->draw(gc, gc.getClipRect());
    EXPECT_TRUE(face->calls.empty());
    EXPECT_EQ(gc.named("blendLayer"), (std::vector<std::string>{"blendLayer(81,0,-0,-0)", "blendLayer(81,0,-0,-0)"}));
    // A paint that does not reach the clock leaves it alone.
    WidgetContext other;
    other.clip = {0, 20, 40, 40};
    frame->draw(other, other.clip);
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(ClockPanel, TicksOnceASecondAndShowsMidnightWithinOneTick) {
    time = at(23, 59, 59);
    step(999);
    EXPECT_TRUE(redraws.rects.empty());
    step(1);
    EXPECT_EQ(lastText(), "showText:23:59");
    EXPECT_EQ(redraws.rects.size(), 1u);
    time = at(0, 0, 0);
    step(1000);
    EXPECT_EQ(lastText(), "showText:0:00");
    // One tick waits at any time: five seconds, five faces, each redrawn at
    // the clock's rectangle.
    redraws.rects.clear();
    for (int i = 0; i < 10; ++i) step(500);
    EXPECT_EQ(redraws.rects.size(), 5u);
    for (const CRectF& r : redraws.rects) EXPECT_TRUE(r == rect);
}

TEST_F(ClockPanel, AClockWhoseScreenIsGoneHandsTheTickOn) {
    // A second clock on the same queue, then the first one's screen goes.
    CRefPtr<CRootFrame> other(new CRootFrame(&clockNow));
    other->setRect({0, 0, 96, 72});
    const CRectF otherRect{0, 0, 15, 7};
    CRefPtr<CFrame> second = createClockPanel(otherRect, &mainQueue, [this] { return time; });
    other->addChild(second);
    WidgetContext otherGc;
    second->draw(otherGc, otherGc.getClipRect());
    root->removeChild(frame);
    frame.reset();
    for (int i = 0; i < 3; ++i) step(1000);
    EXPECT_EQ(redraws.rects.size(), 3u);
    for (const CRectF& r : redraws.rects) EXPECT_TRUE(r == otherRect);
    mainQueue.uninstallHandler(second->getFSM(), 0, nullptr);
}

TEST_F(ClockPanel, TicksGoOnWithoutPaintingWhileAnotherScreenIsActive) {
    post(new CSuspendRootActivityEvent);
    EXPECT_FALSE(fsm->active());
    const size_t faces = shownTexts().size();
    time = at(10, 0);
    for (int i = 0; i < 3; ++i) step(1000);
    EXPECT_EQ(shownTexts().size(), faces);
    EXPECT_TRUE(redraws.rects.empty());
    post(new CResumeRootActivityEvent);
    time = at(10, 4);
    step(1000);
    EXPECT_EQ(lastText(), "showText:10:04");
    EXPECT_EQ(redraws.rects.size(), 1u);
}

TEST_F(ClockPanel, APressShowsThePressedFaceAndOnlyAReleaseInsideOpensTheMenu) {
    face->calls.clear();
    EXPECT_FALSE(root->dispatchMouse(1, {50, 3}));  // not on the clock
    EXPECT_TRUE(face->calls.empty());
    EXPECT_TRUE(root->dispatchMouse(1, {88, 3}));
    EXPECT_TRUE(fsm->pressed());
    EXPECT_EQ(face->named("setFillColor")[0], colorCall("setFillColor", theme_fill_color(true)));
    EXPECT_EQ(face->named("setLineWidth")[0], call("setLineWidth", {theme_line_width(true)}));
    face->calls.clear();
    EXPECT_TRUE(root->dispatchMouse(2, {50, 30}));  // released outside
    EXPECT_FALSE(fsm->pressed());
    EXPECT_FALSE(frame->isCapturing());
    EXPECT_EQ(face->named("setFillColor")[0], colorCall("setFillColor", theme_fill_color(false)));
    root->queue().dispatch();
    EXPECT_TRUE(menu->seen.empty());
    EXPECT_EQ(redraws.rects.size(), 2u);

    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(root->dispatchMouse(1, {88, 3}));
        EXPECT_TRUE(root->dispatchMouse(2, {90, 5}));
        root->queue().dispatch();
    }
    EXPECT_EQ(menu->seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}}));
    // A release without a press on the clock is not the clock's.
    EXPECT_FALSE(root->dispatchMouse(2, {88, 3}));
}

TEST_F(ClockPanel, TapsWaitWhileAPanelEmergedOverTheClock) {
    const intptr_t own = CHideEmergingMapPanelsEvent::senderTag(&CClockPanelFSM::classInfo());
    const intptr_t menuTag = 12345;
    const struct Row {
        int32_t flag;
        CRectF r;
        intptr_t value;
        bool enabled;
    } rows[] = {
        {2, {60, 5, 20, 30}, own, true},        // the clock's own announcement
        {2, {10, 20, 20, 30}, menuTag, true},   // far from the clock
        {2, {70, 5, 20, 30}, menuTag, false},   // over it
        {3, {0, 0, 0, 0}, menuTag, false},      // a press elsewhere changes nothing
        {1, {70, 5, 20, 30}, menuTag, true},    // the panel closed
        {2, {70, 5, 20, 30}, menuTag, false},
        {0, {0, 0, 0, 0}, 0, true},             // every panel hidden
    };
    for (const Row& row : rows) {
        hidePanels(row.flag, row.r, row.value);
        EXPECT_EQ(fsm->tapsEnabled(), row.enabled) << row.flag << " " << row.r.x;
    }
    hidePanels(2, {70, 5, 20, 30}, menuTag);
    EXPECT_FALSE(root->dispatchMouse(1, {88, 3}));
    EXPECT_FALSE(fsm->pressed());
}

TEST(ClockPanelRegistry, ClassesAreFoundByTheirKeys) {
    for (const char* key : {"zozodi.event.updatetime", "zozodi.drawer.clockpanel", "zozodi.fsm.framefsm.clockpanel",
                            "zozodi.event.menu.emerging"})
        EXPECT_TRUE(findClass(key)) << key;
    CRefPtr<CObject> event(findClass("zozodi.event.menu.emerging")->createInstance());
    auto* menu = queryAs<CEmergingMenuEvent>(event.get());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->m_Show, 1);
    EXPECT_EQ(menu->m_Sequence, 0);
    EXPECT_TRUE(menu->isStateMachineEvent());
    EXPECT_EQ(updateTimeEvent().get(), updateTimeEvent().get());
}

}  // namespace
