// The emerging menu over a root whose queue runs on the test's clock, with
// routing strategies, the router, the voice and the map's render of the
// test's own: opening and closing (show events, the 5000 ms timer and its
// stale predecessors, the other panels), the three taps, the labels and
// icons that follow the main settings, and the layout and hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/frame_fixtures.h"
#include "mapscreen/widget_contexts.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CClockPanelFSM.h"
#include "zozodi/mapscreen/CEmergingMenuFSM.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/mapscreen/CMapScalerFSM.h"

namespace {

using namespace zozodi;
using widgettest::WidgetContext;

// The clock the root's queue reads through menuNow; tests move it by hand and SetUp puts it back
// to 1000, so the 5000 ms timer of an opening at 1000 falls due at 6000.
int64_t g_menuNow = 1000;
int64_t menuNow() { return g_menuNow; }

struct HideSeen {
    int32_t flag;
    CRectF rect;
    intptr_t value;
};

// Installed on the root queue for hide-panel events only; it keeps the flag, rect and value of
// each in arrival order, so tests can check what the menu announced (2 on opening, 1 on closing in
// these tests).
struct PanelWatcher : CEventHandler {
    std::vector<HideSeen> seen;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* e = queryAs<CHideEmergingMapPanelsEvent>(event.get()))
            seen.push_back({e->m_Flag, {e->m_Rect[0], e->m_Rect[1], e->m_Rect[2], e->m_Rect[3]}, e->m_Value});
    }
};

class EmergingMenu : public testing::Test {
protected:
    // Starts each test in 2D with sound on, so the labels read 2D and sound on; the saved values
    // go back in TearDown. The services route strategy loading, recalculation, voice volume and
    // map rendering into journal, so each test sees which of them the menu called and in what
    // order.
    void SetUp() override {
        g_menuNow = 1000;
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        MainSettings& s = MainSettings::instance();
        savedView = s.getView3D();
        savedSoundOff = s.getSoundOff();
        s.setView3D(0);
        s.setSoundOff(0);
        root->setRect({0, 0, 96, 72});
        frame = createEmergingMenu(rect, map);
        root->addChild(frame);
        fsm.reset(queryAs<CEmergingMenuFSM>(frame->getFSM().get()));
        drawer.reset(queryAs<CEmergingMenuDrawer>(frame->getOwnDrawer().get()));
        EmergingMenuServices services;
        services.loadStrategies = [this](RouteStrategyList& list) {
            // The menu reads its list from strategyRows; with current "eco", the current strategy
            // is index 2.
            for (const auto& [title, name] : strategyRows) list.entries.pushBack({CString(title), CString(name)});
            list.current = current;
        };
        services.currentStrategy = [this] { return current; };
        services.setStrategy = [this](RouteStrategyList&, const CString& name) {
            current = name;
            journal.push_back("strategy " + name.str());
        };
        services.requestRecalc = [this] { journal.push_back("recalc"); };
        services.setVoiceVolume = [this](uint8_t v) { journal.push_back("volume " + std::to_string(v)); };
        services.renderMap = [this](CNavcoreDrawer&) { journal.push_back("render"); };
        fsm->setServices(services);
        const CClassInfo* classes[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(panels.get()), 1, classes);
    }
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(panels.get()), 0, nullptr);
        MainSettings::instance().setView3D(savedView);
        MainSettings::instance().setSoundOff(savedSoundOff);
    }
    // The clock moves before the dispatches, so timers due at t fire in them.
    void at(int64_t t) {
        g_menuNow = t;
        root->queue().dispatch();
        root->queue().dispatch();
    }
    // Each show event toggles the menu: the first opens it, the next closes it.
    void show() {
        root->queue().post(CRefPtr<CEvent>(new CEmergingMenuEvent));
        at(g_menuNow);
    }
    // Clears the record first, so counts such as lineTo and arc cover this one draw only.
    void paint() {
        gc.calls.clear();
        frame->draw(gc, gc.getClipRect());
    }
    CPointF centre(int button) const {
        const CRectF& r = drawer->buttonRect(button);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Press (1) and release (2) on the button's centre, then a dispatch so that what the tap
    // posted is handled.
    void tap(int button) {
        EXPECT_TRUE(root->dispatchMouse(1, centre(button)));
        EXPECT_TRUE(root->dispatchMouse(2, centre(button)));
        at(g_menuNow);
    }
    std::vector<int> flags() const {
        std::vector<int> out;
        for (const HideSeen& s : panels->seen) out.push_back(s.flag);
        return out;
    }
    // The value the menu's own hide events carry; it tells them apart from those of other panels.
    intptr_t ownTag() const { return CHideEmergingMapPanelsEvent::senderTag(&CEmergingMenuFSM::classInfo()); }

    // Menu rect inside the 96 x 72 root: x runs from 50 to 70, y from 8 to 38.
    const CRectF rect{50, 8, 20, 30};
    std::vector<std::pair<const char*, const char*>> strategyRows = {
        {"T_ID_TEST_FAST", "fast"}, {"T_ID_TEST_SHORT", "short"}, {"T_ID_TEST_ECO", "eco"}};
    CString current{"eco"};
    std::vector<std::string> journal;
    int savedView = 1, savedSoundOff = 0;
    frametest::RecordingSink redraws;
    CRefPtr<CNavcoreDrawer> map{new CNavcoreDrawer};
    CRefPtr<CRootFrame> root{new CRootFrame(&menuNow)};
    CRefPtr<PanelWatcher> panels{new PanelWatcher};
    CRefPtr<CFrame> frame;
    CRefPtr<CEmergingMenuFSM> fsm;
    CRefPtr<CEmergingMenuDrawer> drawer;
    WidgetContext gc;
};

TEST_F(EmergingMenu, ShowEventsOpenAndCloseAndOpeningAsksTheOtherPanelsToClose) {
    EXPECT_FALSE(frame->isVisible());
    show();
    EXPECT_TRUE(frame->isVisible());
    // The opening announcement carries flag 2, the menu's own rect and its own tag.
    ASSERT_EQ(panels->seen.size(), 1u);
    EXPECT_EQ(panels->seen[0].flag, 2);
    EXPECT_TRUE(panels->seen[0].rect == rect);
    EXPECT_EQ(panels->seen[0].value, ownTag());
    // The strategy button shows the current strategy's title.
    EXPECT_EQ(fsm->strategyIndex(), 2);
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kStrategy).label(), text_of_id("T_ID_TEST_ECO"));
    show();
    EXPECT_FALSE(frame->isVisible());
    // Closed by a show event: no closing announcement, nothing changed.
    EXPECT_EQ(flags(), std::vector<int>{2});
    EXPECT_TRUE(journal.empty());
    // The timer of the first opening is stale by now.
    g_menuNow = 3000;
    show();
    // Reopened at 3000, so it closes at 3000 + 5000 = 8000; the 6000 set by the opening at 1000 no
    // longer counts.
    at(6000);
    EXPECT_TRUE(frame->isVisible());
    at(8000);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(EmergingMenu, OpeningClosesTheScaleList) {
    map->view().mapOpen = [] { return false; };
    CRefPtr<CFrame> scaler = createMapScaler({72, 10, 12, 60}, map, true);
    root->addChild(scaler);
    auto* list = queryAs<CMapScalerDrawer>(scaler->getOwnDrawer().get());
    ASSERT_TRUE(list);
    ASSERT_TRUE(CRectF::intersects(scaler->getRect(), rect));
    // The scale list starts open; the opening of the menu must shut it.
    list->setListVisible(true, false);
    show();
    EXPECT_FALSE(list->listVisible());
    root->removeChild(scaler);
}

TEST_F(EmergingMenu, LeftAloneItClosesAfterFiveSeconds) {
    show();
    at(1000 + 4999);
    EXPECT_TRUE(frame->isVisible());
    // Closing at 1000 + 5000 sends one more announcement, flag 1, with the same tag.
    at(1000 + 5000);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(flags(), (std::vector<int>{2, 1}));
    EXPECT_EQ(panels->seen[1].value, ownTag());
}

TEST_F(EmergingMenu, StrategyTapsWrapApplyAndPutOffTheClosing) {
    show();
    paint();
    // Taps at 3000 and 4000 each restart the 5000 ms timer, so the close moves to 9000.
    g_menuNow = 3000;
    tap(CEmergingMenuDrawer::kStrategy);  // eco is last: wraps to fast
    EXPECT_EQ(fsm->strategyIndex(), 0);
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kStrategy).label(), text_of_id("T_ID_TEST_FAST"));
    // A tap applies the strategy at once and asks for one recalculation.
    EXPECT_EQ(journal, (std::vector<std::string>{"strategy fast", "recalc"}));
    g_menuNow = 4000;
    tap(CEmergingMenuDrawer::kStrategy);
    EXPECT_EQ(current, "short");
    // The opening's timer (6000) and the first tap's (8000) are stale.
    at(6000);
    at(8000);
    EXPECT_TRUE(frame->isVisible());
    at(8999);
    EXPECT_TRUE(frame->isVisible());
    at(9000);
    EXPECT_FALSE(frame->isVisible());
    // The strategy shown was applied already: closing applies nothing more.
    EXPECT_EQ(journal, (std::vector<std::string>{"strategy fast", "recalc", "strategy short", "recalc"}));
}

TEST_F(EmergingMenu, AStrategyListWithoutTheCurrentOneLeavesTheButton) {
    current = CString("unknown");
    // A label set beforehand shows whether the opening touched the button.
    drawer->updateLabels(CEmergingMenuDrawer::kStrategy, CString("Before"));
    show();
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kStrategy).label(), "Before");
    EXPECT_EQ(fsm->strategyIndex(), 0);
}

TEST_F(EmergingMenu, ViewModeTapTogglesClosesAndRendersOnce) {
    show();
    paint();
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kViewMode).label(), text_of_id("T_ID_2D"));
    // The icon shows what the label says: a flat square in 2D, a cube (its
    // four edges besides) in 3D.
    const size_t flatLines = gc.count("lineTo");
    tap(CEmergingMenuDrawer::kViewMode);
    // The tap flips the setting, closes the menu with a flag-1 announcement and renders the map
    // once.
    EXPECT_EQ(MainSettings::instance().getView3D(), 1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(journal, std::vector<std::string>{"render"});
    EXPECT_EQ(flags(), (std::vector<int>{2, 1}));
    show();
    paint();
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kViewMode).label(), text_of_id("T_ID_3D"));
    EXPECT_EQ(gc.count("lineTo"), flatLines + 4);
    tap(CEmergingMenuDrawer::kViewMode);
    EXPECT_EQ(MainSettings::instance().getView3D(), 0);
    // A closing for another reason renders nothing.
    show();
    show();
    EXPECT_EQ(journal, (std::vector<std::string>{"render", "render"}));
}

TEST_F(EmergingMenu, SoundTapSwitchesTheVoiceAndTheLabelAndIconFollow) {
    MainSettings& s = MainSettings::instance();
    // Read before muting: unmuting must restore this volume, while muting sets volume 0.
    const int volume = s.getVolume();
    show();
    paint();
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kSound).label(), text_of_id("T_ID_SOUND_ON"));
    // Sound on: the speaker with its waves, no red cross.
    EXPECT_EQ(gc.count("arc"), 3u);
    EXPECT_EQ(gc.count("setStrokeColor(1,0,0,1)"), 0u);
    tap(CEmergingMenuDrawer::kSound);
    EXPECT_EQ(s.getSoundOff(), 1);
    EXPECT_FALSE(frame->isVisible());
    show();
    paint();
    EXPECT_EQ(drawer->button(CEmergingMenuDrawer::kSound).label(), text_of_id("T_ID_SOUND_OFF"));
    // Sound off: the speaker crossed out in red.
    EXPECT_EQ(gc.count("arc"), 0u);
    EXPECT_EQ(gc.count("setStrokeColor(1,0,0,1)"), 1u);
    tap(CEmergingMenuDrawer::kSound);
    EXPECT_EQ(s.getSoundOff(), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"volume 0", "volume " + std::to_string(volume)}));
}

TEST_F(EmergingMenu, AReleaseOnAnotherButtonOnlyUnpresses) {
    show();
    paint();
    // Press on the view-mode button, which is button 0 here: it turns pressed, and its rect is the
    // last one asked to redraw.
    EXPECT_TRUE(root->dispatchMouse(1, centre(CEmergingMenuDrawer::kViewMode)));
    EXPECT_EQ(drawer->pressedButton(), 0);
    EXPECT_TRUE(drawer->button(0).isPressed());
    EXPECT_TRUE(redraws.rects.back() == drawer->buttonRect(0));
    // Released on the sound button: the press is dropped, nothing is applied and the menu stays
    // open.
    EXPECT_TRUE(root->dispatchMouse(2, centre(CEmergingMenuDrawer::kSound)));
    at(g_menuNow);
    EXPECT_EQ(drawer->pressedButton(), -1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(drawer->button(i).isPressed());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(MainSettings::instance().getView3D(), 0);
    // Disabled, it takes no input.
    fsm->setEnabled(false);
    EXPECT_FALSE(root->dispatchMouse(1, centre(CEmergingMenuDrawer::kViewMode)));
}

TEST_F(EmergingMenu, OtherPanelsCloseIt) {
    const struct Row {
        int32_t flag;
        intptr_t value;
        bool closes;
    } rows[] = {{0, 0, true}, {2, 777, true}, {2, 0, true}, {1, 777, false}, {3, 777, false}};
    for (const Row& row : rows) {
        show();
        ASSERT_TRUE(frame->isVisible());
        CRefPtr<CHideEmergingMapPanelsEvent> e(new CHideEmergingMapPanelsEvent);
        const float r[4] = {0, 0, 10, 10};
        e->arm(uint64_t(g_menuNow), 0, row.flag, r, row.value);
        root->queue().post(CRefPtr<CEvent>(e.get()));
        at(g_menuNow);
        EXPECT_EQ(frame->isVisible(), !row.closes) << row.flag << " " << row.value;
        // An event that left it open is followed by a show that closes it, so each row starts from
        // a closed menu.
        if (frame->isVisible()) show();
    }
    // Its own announcement leaves it open.
    show();
    at(g_menuNow);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(EmergingMenu, TheClockOpensAndClosesIt) {
    CEventQueue mainQueue(&menuNow);
    // The panel is tied to mainQueue, and its FSM is uninstalled from it at the end, before
    // mainQueue goes out of scope.
    CRefPtr<CFrame> clock = createClockPanel({81, 0, 15, 7}, &mainQueue);
    root->addChild(clock);
    for (bool open : {true, false}) {
        // (88, 3) lies inside the clock's rect, x 81 to 96 and y 0 to 7; the first tap opens the
        // menu, the second closes it.
        EXPECT_TRUE(root->dispatchMouse(1, {88, 3}));
        EXPECT_TRUE(root->dispatchMouse(2, {88, 3}));
        at(g_menuNow);
        EXPECT_EQ(frame->isVisible(), open);
    }
    mainQueue.uninstallHandler(clock->getFSM(), 0, nullptr);
}

TEST(EmergingMenuDrawer, LayoutHitTestAndIconExtents) {
    CRefPtr<CEmergingMenuDrawer> d(new CEmergingMenuDrawer);
    const float a = theme_line_width(true);
    d->layoutButtons({50, 8, 20, 30});
    // Three stacked buttons share the 30-high rect, inset by the line width a at the top and sides
    // and a apart. Worked with a = 1: c = 9, the button tops are at 9, 19 and 29, and the last
    // ends at 38, the rect's bottom.
    const float c = (30 - 3 * a) / 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(d->buttonRect(i) == (CRectF{50 + a, 8 + a + i * (c + a), 20 - 2 * a, c})) << i;
    // With nothing pressed, the pressed rect is zero-sized at the origin.
    EXPECT_TRUE(d->pressedButtonRect() == (CRectF{0, 0, -0.0f, -0.0f}));
    const CRectF& b1 = d->buttonRect(1);
    const struct Row {
        CPointF p;
        int hit;
    } rows[] = {{{b1.x, b1.y + 1}, 1},  {{b1.x + b1.width, b1.y + 1}, -1}, {{b1.x + 1, b1.y}, -1},
                {{b1.x + 1, b1.y + 0.01f}, 1}, {{10, 10}, -1}};
    for (const Row& r : rows) EXPECT_EQ(d->hitTest(r.p), r.hit) << r.p.x << "," << r.p.y;
    d->setPressedButton(2);
    EXPECT_TRUE(d->pressedButtonRect() == d->buttonRect(2));
    EXPECT_TRUE(d->button(2).isPressed() && !d->button(0).isPressed());

    // Icon extents: wide buttons get a square (or 0.7 h) icon, narrow ones
    // a share of the width.
    const struct Icon {
        void (*draw)(CRectF&, CGraphContext*, const CRectF&);
        CRectF button;
        float width;
    } icons[] = {
        {drawViewModeIcon, {0, 0, 40, 10}, 10}, {drawViewModeIcon, {0, 0, 15, 10}, 4.5f},
        {drawSoundIcon, {0, 0, 40, 10}, 7},     {drawSoundIcon, {0, 0, 20, 10}, 6},
        {drawStrategyIcon, {0, 0, 40, 10}, 7},  {drawStrategyIcon, {0, 0, 20, 10}, 4},
    };
    for (const Icon& icon : icons) {
        CRectF out;
        // The call gets no graph context and is checked only for the extent it writes to out.
        icon.draw(out, nullptr, icon.button);
        EXPECT_FLOAT_EQ(out.width, icon.width);
        EXPECT_FLOAT_EQ(out.height, 10);
    }
}

// Each registry key resolves to the class info of the menu's machine, drawer and show event.
TEST(EmergingMenuRegistry, TheMenuMachineIsTheClassOfItsKey) {
    EXPECT_EQ(findClass("zozodi.fsm.panel.jam"), &CEmergingMenuFSM::classInfo());
    EXPECT_EQ(findClass("zozodi.drawer.panel.emergingmenu"), &CEmergingMenuDrawer::classInfo());
    EXPECT_EQ(findClass("zozodi.event.menu.emerging"), &CEmergingMenuEvent::classInfo());
}

}  // namespace
