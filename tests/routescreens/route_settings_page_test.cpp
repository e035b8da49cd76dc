// The route settings page: its layout, the strategy and option selectors,
// the changes it counts and when it applies them (stored choices and the
// recalculation of the route), and the caption it pushes and pops. The page
// sits in a machine of the test's own with the settings screen's
// transitions: in on the page's event, out on Back and deactivateroot, back
// into itself on the update event.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "graphics/support/surface_image.h"
#include "route/route_env_fixture.h"
#include "route/route_fixture.h"
#include "support/log_capture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CRouteSettingsPage.h"
#include "zozodi/routescreens/RouteSettingsEvents.h"

namespace routesettingspage {
namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;
using D = CRouteSettingsDrawer;

struct Waiting : CFrameState {
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

// The settings screen's transitions around the page; the page's state and
// drawer are made from their class names, as that screen makes them.
struct HostFSM : CFrameFSM {
    HostFSM() {
        page = CRefPtr<CFSMState>(static_cast<CFSMState*>(
            dynamic_cast<CRouteSettingsState*>(findClass("zozodi.state.settings.route")->createInstance())));
        static_cast<CFrameState*>(page.get())
            ->setDrawer(CRefPtr<CDrawer>(dynamic_cast<CDrawer*>(findClass("zozodi.drawer.settings.route")->createInstance())));
        addTransition(waiting, &CRouteSettingsEvent::classInfo(), page);
        addTransition(page, &CSettingsBackEvent::classInfo(), waiting);
        addTransition(page, &CDeactivateRootEvent::classInfo(), waiting);
        addTransition(page, &CRouteSettingsUpdateEvent::classInfo(), page);
    }
    void getInitialState(CRefPtr<CFSMState>& state) override { state = waiting; }
    CRefPtr<CFSMState> waiting{new Waiting};
    CRefPtr<CFSMState> page;
};

// Keeps the Back events the page posts.
struct Backs : CEventHandler {
    int count = 0;
    void handle(CRefPtr<CEvent>&) override { ++count; }
};

class RouteSettingsPageTest : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        rows = std::make_unique<RouteSettingsList>(*profile);
        set_route_settings_page_rows(rows.get());
        clear_screen_titles();
        resetUpdate();
        root = CRefPtr<CRootFrame>(new CRootFrame(&RouterTest::testClock));
        root->setRect(kPage);
        frame = CRefPtr<CFrame>(new CFrame());
        frame->setRect(kPage);
        host = CRefPtr<HostFSM>(new HostFSM);
        host->start();
        frame->setFSM(CRefPtr<CFrameFSM>(host.get()));
        root->addChild(frame);
        const CClassInfo* watched[] = {&CSettingsBackEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(backs.get()), 1, watched);
    }
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(backs.get()), 0, nullptr);
        frame.reset();
        root.reset();
        host.reset();
        set_route_settings_page_rows(nullptr);
        rows.reset();
        clear_screen_titles();
        resetUpdate();
        scoped.reset();
        RouterTest::TearDown();
    }
    static void resetUpdate() {
        auto* u = static_cast<CRouteSettingsUpdateEvent*>(route_settings_update_event().get());
        u->m_StrategyChanged = u->m_OptionChanged = 0;
    }

    // Three strategies, one of them untitled (not listed), and one option
    // of three values.
    void installRouter(bool strategies = true) {
        using routetest::Named;
        navcore::Router_props props;
        if (strategies)
            for (const Named& s : {Named{"fast", "T_ID_ROUTE_FASTEST", ""}, Named{"hidden", "", ""},
                                   Named{"short", "T_ID_ROUTE_SHORTEST", ""}})
                props.strategies[s.id] = routetest::setting(s);
        props.current_strategy = props.default_strategy = strategies ? "fast" : "";
        props.options["tolls"] =
            routetest::option({"tolls", "", ""}, "avoid", {{"avoid", "", ""}, {"allow", "", ""}, {"prefer", "", ""}});
        manager->update_router_props(props, false);
    }
    std::string current() { return manager->get_router_props().current_strategy; }
    std::string tolls() { return manager->get_router_props().options.at("tolls").value; }

    CRouteSettingsState* state() const { return static_cast<CRouteSettingsState*>(host->page.get()); }
    D* drawer() const { return queryAs<D>(state()->getStateDrawer().get()); }
    std::string stateName() const { return host->currentState()->getClass()->name; }

    void send(CEvent* event) {
        root->queue().post(CRefPtr<CEvent>(event));
        root->queue().dispatch();
    }
    void open() {
        send(new CRouteSettingsEvent);
        paint();
    }
    std::vector<std::string> paint() {
        RecordingGraphContext gc;
        root->draw(gc, gc.getClipRect());
        std::vector<std::string> texts;
        for (const std::string& c : gc.calls)
            if (c.rfind("showText:", 0) == 0) texts.push_back(c.substr(9));
        return texts;
    }
    // Press and release without the queue's turn; dispatch() hands the
    // update events back.
    void tap(CPointF point) {
        root->dispatchMouse(1, point);
        root->dispatchMouse(2, point);
    }
    void dispatch() { root->queue().dispatch(); }
    static CPointF arrow(const CRectF& r, int32_t side) {
        const float x = side < 0 ? r.x + r.width / 6 : side > 0 ? r.x + r.width * 5 / 6 : r.x + r.width / 2;
        return {x, r.y + r.height / 2};
    }
    CPointF strategyArrow(int32_t side) const { return arrow(drawer()->areaRect(D::strategyArea), side); }
    CPointF optionArrow(int32_t row, int32_t side) const { return arrow(drawer()->optionRowRect(row), side); }
    // The recalculations sent to the route manager (a pending one is
    // superseded by the next, so the queue alone cannot count them).
    size_t recalcs() const {
        size_t n = 0;
        for (const std::string& line : log->lines())
            if (line.find("Work_queue::send(") != std::string::npos && line.find("): priority 1") != std::string::npos) ++n;
        return n;
    }

    const CRectF kPage{4, 2, 96, 72};
    std::unique_ptr<navtest::LogCapture> log = std::make_unique<navtest::LogCapture>();
    std::unique_ptr<ScopedRouteController> scoped;
    std::unique_ptr<RouteSettingsList> rows;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRefPtr<HostFSM> host;
    CRefPtr<Backs> backs{new Backs};
};

TEST_F(RouteSettingsPageTest, TheLayoutAt96By72Millimetres) {
    installRouter();
    open();
    ASSERT_TRUE(drawer()->laidOut());
    struct Case {
        int32_t area;
        CRectF rect;
    } cases[] = {
        {D::titleArea, {4, 2, 96, 6.48f}},
        {D::barArea, {4, 65.36f, 96, 8.64f}},
        {D::strategyArea, {56.8f, 10.64f, 43.2f, 10.8f}},
        {D::optionsArea, {56.8f, 21.44f, 43.2f, 43.92f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        const CRectF& r = drawer()->areaRect(c.area);
        EXPECT_NEAR(r.x, c.rect.x, 1e-3);
        EXPECT_NEAR(r.y, c.rect.y, 1e-3);
        EXPECT_NEAR(r.width, c.rect.width, 1e-3);
        EXPECT_NEAR(r.height, c.rect.height, 1e-3);
    }
    EXPECT_NEAR(drawer()->rowHeight(), 10.8f, 1e-3);
    EXPECT_EQ(drawer()->visibleRows(), 4);
    EXPECT_EQ(drawer()->itemBar().count(), 2);
    EXPECT_EQ(drawer()->itemBar().itemText(D::barBack), CString("T_ID_BACK"));
    EXPECT_EQ(drawer()->itemBar().itemText(D::barToMap), CString("T_ID_TO_MAP"));
    // The first area holding the point wins; the title's bottom edge is
    // not the title's.
    EXPECT_EQ(drawer()->areaAt({60, 8}), D::titleArea);
    EXPECT_EQ(drawer()->areaAt({60, 10.64f}), D::noArea);
    EXPECT_EQ(drawer()->areaAt({10, 30}), D::noArea);
    EXPECT_EQ(drawer()->areaAt({99.9f, 30}), D::optionsArea);
    EXPECT_EQ(drawer()->areaAt({100, 30}), D::noArea);
}

TEST_F(RouteSettingsPageTest, ThePageListsTitledStrategiesAndTheOptionsRows) {
    installRouter();
    // A stored value the router no longer offers selects the last value.
    rows->set(CString("tolls"), CString("withdrawn"));
    send(new CRouteSettingsEvent);
    const std::vector<std::string> texts = paint();
    std::set<std::string> names;
    for (const auto& item : drawer()->strategySelector().items()) names.insert(item.value.str());
    EXPECT_EQ(names, (std::set<std::string>{"fast", "short"}));
    ASSERT_TRUE(drawer()->strategySelector().selectedItem());
    EXPECT_EQ(drawer()->strategySelector().selectedValue(), CString("fast"));
    ASSERT_EQ(drawer()->optionSelectors().size(), 1u);
    EXPECT_EQ(drawer()->optionSelectors()[0].items().size(), 3u);
    EXPECT_EQ(drawer()->optionSelectors()[0].selection(), 2);
    for (const char* shown : {"T_ID_STRATEGY", "T_ID_ROUTE_FASTEST"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;

    // Applying the untouched row writes the value it shows.
    tap(optionArrow(0, 0));
    EXPECT_EQ(state()->pendingChanges(), 1);
    send(new CSettingsBackEvent);
    EXPECT_EQ(rows->get(CString("tolls")), CString("prefer"));
    EXPECT_EQ(tolls(), "prefer");
    EXPECT_EQ(recalcs(), 0u);
}

TEST_F(RouteSettingsPageTest, StrategyStepsAreAppliedOnLeaving) {
    struct Case {
        const char* name;
        std::vector<int32_t> steps;
        CEvent* (*leaving)();
        const char* stored;
    } cases[] = {
        {"away and back", {1, -1}, []() -> CEvent* { return new CSettingsBackEvent; }, ""},
        {"changed", {1}, []() -> CEvent* { return new CSettingsBackEvent; }, "short"},
        {"changed, deactivated", {-1}, []() -> CEvent* { return new CDeactivateRootEvent; }, "short"},
    };
    installRouter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing stored, the router on its first strategy.
        rows = std::make_unique<RouteSettingsList>(*profile);
        set_route_settings_page_rows(rows.get());
        manager->update_router_props(
            [&] {
                auto p = manager->get_router_props();
                p.current_strategy = "fast";
                return p;
            }(),
            false);
        open();
        const size_t before = recalcs();
        ASSERT_EQ(stateName(), "zozodi.state.settings.route");
        for (int32_t side : c.steps) tap(strategyArrow(side));
        EXPECT_EQ(state()->pendingChanges(), int32_t(c.steps.size()));
        EXPECT_EQ(recalcs(), before);
        // Another event leaves nothing applied and keeps the count.
        CRefPtr<CEvent> other(new CRouteSettingsEvent);
        state()->leave(other);
        EXPECT_EQ(state()->pendingChanges(), int32_t(c.steps.size()));
        EXPECT_EQ(screen_title_depth(), 1u);
        EXPECT_EQ(recalcs(), before);

        // Leaving before the updates come back applies at once, once.
        CRefPtr<CEvent> leaving(c.leaving());
        root->queue().post(leaving);
        dispatch();
        EXPECT_EQ(host->currentState(), host->waiting.get());
        EXPECT_EQ(state()->pendingChanges(), 0);
        EXPECT_EQ(screen_title_depth(), 0u);
        EXPECT_EQ(recalcs(), before + 1);
        EXPECT_EQ(rows->get(CString("strategy")).str(), c.stored);
        EXPECT_EQ(rows->m_Count, *c.stored ? 1 : 0);
        EXPECT_EQ(current(), *c.stored ? c.stored : "fast");
        // The updates still under way find nothing outstanding.
        dispatch();
        EXPECT_EQ(recalcs(), before + 1);
    }
}

TEST_F(RouteSettingsPageTest, UpdatesApplyOnlyWhenTheCountIsBackAtZero) {
    installRouter();
    open();
    EXPECT_EQ(screen_title_depth(), 1u);
    tap(strategyArrow(1));
    tap(strategyArrow(1));
    tap(optionArrow(0, 1));
    EXPECT_EQ(state()->pendingChanges(), 3);
    auto* update = static_cast<CRouteSettingsUpdateEvent*>(route_settings_update_event().get());
    EXPECT_EQ(update->m_StrategyChanged, 1);
    EXPECT_EQ(update->m_OptionChanged, 1);
    CRefPtr<CEvent> one(route_settings_update_event());
    state()->onReenter(one);
    state()->onReenter(one);
    EXPECT_EQ(state()->pendingChanges(), 1);
    EXPECT_EQ(recalcs(), 0u);
    EXPECT_TRUE(rows->get(CString("tolls")).empty());
    // The three posted updates: the first brings the count to 0.
    dispatch();
    EXPECT_EQ(stateName(), "zozodi.state.settings.route");
    EXPECT_EQ(state()->pendingChanges(), 0);
    EXPECT_EQ(recalcs(), 1u);
    EXPECT_EQ(update->m_StrategyChanged, 0);
    EXPECT_EQ(update->m_OptionChanged, 0);
    // Two steps round a list of two: back at the first strategy.
    EXPECT_TRUE(rows->get(CString("strategy")).empty());
    EXPECT_EQ(rows->get(CString("tolls")), CString("prefer"));
    EXPECT_EQ(tolls(), "prefer");
    // Leaving with nothing outstanding applies nothing more.
    send(new CSettingsBackEvent);
    EXPECT_EQ(recalcs(), 1u);
    EXPECT_EQ(screen_title_depth(), 0u);
}

TEST_F(RouteSettingsPageTest, TapsThatChangeNothing) {
    installRouter();
    open();
    // Below the last option row, in the title, left of the rows.
    const CRectF& options = drawer()->areaRect(D::optionsArea);
    for (CPointF p : {CPointF{options.x + 1, options.y + drawer()->rowHeight() * 1.5f}, CPointF{50, 5}, CPointF{10, 30}}) {
        tap(p);
        EXPECT_EQ(state()->pendingChanges(), 0);
    }
    // A press on an arrow released on the other arrow steps nothing, but
    // counts as a tap on the selector.
    root->dispatchMouse(1, strategyArrow(1));
    root->dispatchMouse(2, strategyArrow(-1));
    EXPECT_EQ(drawer()->strategySelector().selectedValue(), CString("fast"));
    EXPECT_EQ(drawer()->strategySelector().pressedArrow(), 0);
    dispatch();
    EXPECT_EQ(recalcs(), 1u);
    EXPECT_TRUE(rows->get(CString("strategy")).empty());
    EXPECT_TRUE(rows->get(CString("tolls")).empty());
    EXPECT_EQ(backs->count, 0);
    // Back posts the screen's Back; the page is left with it.
    tap(drawer()->itemBar().cellRect(D::barBack).center());
    EXPECT_EQ(drawer()->itemBar().pressedIndex(), -1);
    dispatch();
    EXPECT_EQ(backs->count, 1);
    EXPECT_EQ(host->currentState(), host->waiting.get());
}

TEST_F(RouteSettingsPageTest, WithoutStrategiesAChangeStillRecalculates) {
    installRouter(false);
    open();
    EXPECT_TRUE(drawer()->strategySelector().items().empty());
    EXPECT_EQ(drawer()->strategySelector().selection(), -1);
    tap(strategyArrow(1));
    EXPECT_EQ(state()->pendingChanges(), 1);
    send(new CDeactivateRootEvent);
    EXPECT_EQ(recalcs(), 1u);
    EXPECT_EQ(rows->m_Count, 0);
    EXPECT_EQ(current(), "");
}

// The page on an 800 x 480 pixel screen at 96 dpi in the English texts.
TEST_F(RouteSettingsPageTest, ReferenceImage) {
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(800, 480));
    window->setDPI(96, 96);
    const CRectF mm{0, 0, 800 * 25.4f / 96, 480 * 25.4f / 96};
    root->setRect(mm);
    frame->setRect(mm);
    installRouter();
    send(new CRouteSettingsEvent);
    window->setFillColor(0.6f, 0.6f, 0.6f, 1);
    window->fillRect(mm);
    root->draw(*window, window->getClipRect());
    const CGraphBuffer b = window->getSurface();
    EXPECT_TRUE(graphtest::matchesReference("route_settings", graphtest::from565(b.pixels, b.width, b.height, b.stride)));
}

}  // namespace
}  // namespace routesettingspage
