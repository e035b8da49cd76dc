// The route tab beside the route screen's map: the plan page's rows, badges
// and coordinates, its paging and scroll buttons, the centring a tapped row
// asks for, a plan that shrinks under the page, the tab machine's pages, and
// the strip that switches them only while the tab is asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "route/route_fixture.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CoordinateSourcePage.h"
#include "zozodi/routescreens/RouteScreenEvents.h"
#include "zozodi/routescreens/RouteTab.h"

namespace routetab {
namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;
using routetest::makePlan;
using D = CRoutePlanTabDrawer;

// Keeps the centring events the page posts, and the names of the route
// events the coordinate source page posts.
struct Centred : CEventHandler {
    std::vector<RoutePoint> points;
    std::vector<std::string> others;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* c = queryAs<CRouteCenteringEvent>(event.get()))
            points.push_back(c->m_Point);
        else
            others.push_back(event->getClass()->name);
    }
};

RoutePoint pointNo(int i) { return {47.0f + 0.01f * float(i), 9.5f + 0.01f * float(i)}; }

class RouteTabTest : public routetest::RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        root = CRefPtr<CRootFrame>(new CRootFrame(&RouterTest::testClock));
        root->setRect({0, 0, 160, 96});
        tab = createRouteTab(kTab);
        root->addChild(tab);
        const CClassInfo* watched[] = {&CRouteCenteringEvent::classInfo(), &CRouteCoordinateNewEvent::classInfo(),
                                       &CRouteSearchEvent::classInfo(), &CRouteCoordinateEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(centred.get()), 4, watched);
    }
    void TearDown() override {
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(centred.get()), 0, nullptr);
        tab.reset();
        root.reset();
        scoped.reset();
        RouterTest::TearDown();
    }
    CRouteTabFSM* machine() const { return static_cast<CRouteTabFSM*>(tab->getFSM().get()); }
    D* drawer() const { return queryAs<D>(machine()->planPage()->getStateDrawer().get()); }
    void setPlan(int count) {
        CRoutePlan plan;
        for (int i = 0; i < count; ++i) plan.points.pushBack(pointNo(i));
        controller().route(plan);
    }
    // The texts of one paint of the tab's page (the strip's left out).
    std::vector<std::string> paint() {
        RecordingGraphContext gc;
        root->draw(gc, gc.getClipRect());
        std::vector<std::string> texts;
        for (const std::string& c : gc.calls) {
            if (c.rfind("showText:", 0) != 0) continue;
            const std::string text = c.substr(9);
            if (text != "T_ID_ROUTE_PLAN" && text != "T_ID_ROUTE_TO" && text != "T_ID_SETTINGS") texts.push_back(text);
        }
        return texts;
    }
    std::vector<std::string> badges() {
        std::vector<std::string> out;
        for (const std::string& t : paint())
            if (t.rfind("N ", 0) != 0) out.push_back(t);
        return out;
    }
    void send(CEvent* event) {
        root->queue().post(CRefPtr<CEvent>(event));
        root->queue().dispatch();
        root->queue().dispatch();
    }
    void tap(CPointF press, CPointF release) {
        root->dispatchMouse(1, press);
        root->dispatchMouse(2, release);
        root->queue().dispatch();
    }
    CPointF rowCentre(int32_t onPage) const {
        const CRectF r = drawer()->list().rowRect(onPage);
        return {r.x + 0.3f * r.width, r.y + r.height / 2};
    }
    CPointF scrollCentre(int32_t which) const { return drawer()->scrollButton(which).getRect().center(); }

    const CRectF kTab{96, 8, 64, 76};
    std::unique_ptr<ScopedRouteController> scoped;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> tab;
    CRefPtr<Centred> centred{new Centred};
};

TEST_F(RouteTabTest, RowsBadgesAndScrollButtonsFollowThePlan) {
    struct Case {
        int points;
        std::vector<std::string> pageOne, pageTwo;
        bool paging;
    };
    const Case cases[] = {
        {1, {"S"}, {"S"}, false},
        {2, {"S", "F"}, {"S", "F"}, false},
        {4, {"S", "1", "2", "F"}, {"S", "1", "2", "F"}, false},
        {5, {"S", "1", "2", "3"}, {"F"}, true},
        {9, {"S", "1", "2", "3"}, {"4", "5", "6", "7"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        setPlan(c.points);
        drawer()->list().setFirstRow(0);
        EXPECT_EQ(badges(), c.pageOne);
        EXPECT_EQ(drawer()->scrollButton(D::up).isEnabled(), c.paging);
        EXPECT_EQ(drawer()->scrollButton(D::down).isEnabled(), c.paging);
        tap(scrollCentre(D::down), scrollCentre(D::down));
        EXPECT_EQ(badges(), c.pageTwo);
    }
    // Down from the last page and up from the first keep their page.
    tap(scrollCentre(D::down), scrollCentre(D::down));
    tap(scrollCentre(D::down), scrollCentre(D::down));
    EXPECT_EQ(drawer()->list().firstRow(), 8);
    EXPECT_EQ(badges(), std::vector<std::string>{"F"});
    for (int i = 0; i < 3; ++i) tap(scrollCentre(D::up), scrollCentre(D::up));
    EXPECT_EQ(drawer()->list().firstRow(), 0);
}

TEST_F(RouteTabTest, AnEmptyPlanShowsItsTextAndNoRowTakesATap) {
    const std::vector<std::string> texts = paint();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0], "S");
    EXPECT_FALSE(drawer()->scrollButton(D::up).isEnabled());
    EXPECT_FALSE(drawer()->scrollButton(D::down).isEnabled());
    tap(rowCentre(0), rowCentre(0));
    tap(scrollCentre(D::down), scrollCentre(D::down));
    EXPECT_TRUE(centred->points.empty());
    EXPECT_EQ(drawer()->list().firstRow(), 0);
}

TEST_F(RouteTabTest, TheRowUnderTheReleaseIsCentred) {
    setPlan(5);
    paint();
    tap(rowCentre(0), rowCentre(2));
    ASSERT_EQ(centred->points.size(), 1u);
    EXPECT_EQ(centred->points[0], pointNo(2));
    EXPECT_EQ(drawer()->list().selectedRow(), -1);
    // On page two the row is counted from the page's first point.
    tap(scrollCentre(D::down), scrollCentre(D::down));
    tap(rowCentre(0), rowCentre(0));
    ASSERT_EQ(centred->points.size(), 2u);
    EXPECT_EQ(centred->points[1], pointNo(4));
    // Below the last point of the page nothing is centred.
    tap(rowCentre(1), rowCentre(1));
    EXPECT_EQ(centred->points.size(), 2u);
}

TEST_F(RouteTabTest, APlanThatShrinksUnderThePageIsShownFromItsLastPage) {
    setPlan(5);
    paint();
    tap(scrollCentre(D::down), scrollCentre(D::down));
    ASSERT_EQ(badges(), std::vector<std::string>{"F"});
    // Another screen cuts the plan to two points meanwhile.
    controller().route(makePlan({pointNo(0), pointNo(1)}));
    tap(rowCentre(1), rowCentre(1));
    ASSERT_EQ(centred->points.size(), 1u);
    EXPECT_EQ(centred->points[0], pointNo(1));
    EXPECT_EQ(badges(), (std::vector<std::string>{"S", "F"}));
    EXPECT_EQ(drawer()->list().firstRow(), 0);
    tap(rowCentre(2), rowCentre(2));
    EXPECT_EQ(centred->points.size(), 1u);
}

// A point's line stays in its row: on the narrow tab of a portrait screen
// the coordinates take a smaller font, or a line each for latitude and
// longitude, and nothing of them reaches left of the tab over the map.
// Judged on the pixels at the three screen sizes.
TEST_F(RouteTabTest, EachPointsLineStaysInTheTabAtEveryScreenSize) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    setPlan(4);
    for (const auto& [w, h] : {std::pair{800, 480}, std::pair{480, 800}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // A 4.3-inch screen; the tab takes the right 0.4 of it below the title.
        const float mmPerPixel = float(4.3 * 25.4 / std::hypot(double(w), double(h)));
        const float W = float(w) * mmPerPixel, H = float(h) * mmPerPixel;
        const CRectF tabRect{0.6f * W, 0.09f * H, 0.4f * W, 0.79f * H};
        CRefPtr<CFrame> other = createRouteTab(tabRect);
        root->addChild(other);
        graphtest::Surface565 s(w, h, 25.4f / mmPerPixel);
        graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
        other->draw(*s.gc, s.gc->getClipRect());
        // The rows of the plan page (the strip of page tabs above them left out).
        auto* tabMachine = static_cast<CRouteTabFSM*>(other->getFSM().get());
        const CRectF rows = queryAs<D>(tabMachine->planPage()->getStateDrawer().get())->list().getRect();
        const graphtest::Rgb plain = s.at(0, 0);
        int outside = 0;
        for (int y = int(rows.y / mmPerPixel); y < int((rows.y + rows.height) / mmPerPixel); ++y)
            for (int x = 0; x < int(tabRect.x / mmPerPixel) - 1; ++x) outside += graphtest::near(s.at(x, y), plain) ? 0 : 1;
        EXPECT_EQ(outside, 0) << "pixels drawn left of the tab";
        root->removeChild(other);
    }
}

TEST(RoutePlanTabText, CoordinatesKeepTheirLettersWhateverTheSign) {
    struct Case {
        RoutePoint point;
        const char* text;
    } cases[] = {
        {{-12.345671f, -0.001f}, "N -12.34567\xC2\xB0  E -0.00100\xC2\xB0"},
        {{55.75f, 37.625f}, "N 55.75000\xC2\xB0  E 37.62500\xC2\xB0"},
    };
    for (const Case& c : cases) EXPECT_EQ(D::coordinates(c.point).str(), c.text);
}

TEST_F(RouteTabTest, TheMachinesPagesAndTheShowEvent) {
    struct Step {
        CEvent* event;
        const char* page;
    };
    CRouteTabFSM* m = machine();
    const auto pageName = [m] { return std::string(m->currentState()->getClass()->name); };
    EXPECT_EQ(pageName(), "zozodi.state.route.tab.plan");
    const Step steps[] = {
        {new CRouteTabSourceEvent, "zozodi.state.route.coordinate_source"},
        {new CRouteTabSettingsEvent, "zozodi.state.route.tab.settings"},
        {new CRouteTabSourceEvent, "zozodi.state.route.coordinate_source"},
        {new CRouteTabPlanEvent, "zozodi.state.route.tab.plan"},
        {new CRouteTabSettingsEvent, "zozodi.state.route.tab.settings"},
        {new CRouteTabPlanEvent, "zozodi.state.route.tab.plan"},
        {new CRouteTabPlanEvent, "zozodi.state.route.tab.plan"},
    };
    for (const Step& s : steps) {
        send(s.event);
        EXPECT_EQ(pageName(), s.page);
    }
    send(new CRouteTabShowEvent(0));
    EXPECT_FALSE(tab->isVisible());
    EXPECT_FALSE(drawer()->visible());
    send(new CRouteTabShowEvent(1));
    EXPECT_TRUE(tab->isVisible());
    EXPECT_TRUE(drawer()->visible());
    // Shown only on the plan page.
    send(new CRouteTabSourceEvent);
    send(new CRouteTabShowEvent(0));
    EXPECT_TRUE(tab->isVisible());
}

TEST_F(RouteTabTest, TheStripShowsEachPageAndMarksIt) {
    paint();
    CRouteTabStrip& strip = machine()->strip();
    const auto page = [this] { return std::string(machine()->currentState()->getClass()->name); };
    const auto tabCentre = [&strip](int32_t tab) { return strip.button(tab).getRect().center(); };
    struct Case {
        int32_t tab;
        const char* page;
    } cases[] = {
        {CRouteTabStrip::source, "zozodi.state.route.coordinate_source"},
        {CRouteTabStrip::settings, "zozodi.state.route.tab.settings"},
        {CRouteTabStrip::plan, "zozodi.state.route.tab.plan"},
        {CRouteTabStrip::settings, "zozodi.state.route.tab.settings"},
        {CRouteTabStrip::source, "zozodi.state.route.coordinate_source"},
        {CRouteTabStrip::plan, "zozodi.state.route.tab.plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        tap(tabCentre(c.tab), tabCentre(c.tab));
        root->queue().dispatch();
        EXPECT_EQ(page(), c.page);
        EXPECT_EQ(strip.active(), c.tab);
        for (int32_t t = 0; t < CRouteTabStrip::count; ++t) EXPECT_EQ(strip.button(t).isActive(), t == c.tab);
    }
    // A release on another tab switches nothing.
    tap(tabCentre(CRouteTabStrip::source), tabCentre(CRouteTabStrip::settings));
    root->queue().dispatch();
    EXPECT_EQ(page(), "zozodi.state.route.tab.plan");
    EXPECT_EQ(strip.pressed(), -1);

    // The coordinate source page below the strip posts its entries' events.
    tap(tabCentre(CRouteTabStrip::source), tabCentre(CRouteTabStrip::source));
    root->queue().dispatch();
    paint();
    auto* source = queryAs<CCoordinateSourceDrawer>(machine()->sourcePage()->getStateDrawer().get());
    ASSERT_NE(source, nullptr);
    EXPECT_GE(source->listRect().y, strip.rect().y + strip.rect().height);
    for (int32_t entry : {CCoordinateSourceDrawer::onMap, CCoordinateSourceDrawer::search,
                          CCoordinateSourceDrawer::coordinate}) {
        const CPointF at = source->button(entry).getRect().center();
        tap(at, at);
    }
    EXPECT_EQ(centred->others, (std::vector<std::string>{"zozodi.event.route.coordinate.new",
                                                         "zozodi.event.route.search", "zozodi.event.route.coordinate"}));
}

// The route screen shows the frames over its map in every mode once the map
// is drawn: while it does not ask for the tab, neither the tab nor its strip
// shows, and a tap where the strip would be switches no page.
TEST_F(RouteTabTest, TheStripIsDrawnAndTappedOnlyWhileTheTabIsAskedFor) {
    paint();
    CRouteTabStrip& strip = machine()->strip();
    const CPointF sourceTab = strip.button(CRouteTabStrip::source).getRect().center();
    const auto page = [this] { return std::string(machine()->currentState()->getClass()->name); };
    const auto stripTexts = [this] {
        RecordingGraphContext gc;
        root->draw(gc, gc.getClipRect());
        int n = 0;
        for (const std::string& c : gc.calls)
            for (const char* text : {"T_ID_ROUTE_PLAN", "T_ID_ROUTE_TO", "T_ID_SETTINGS"})
                n += c == std::string("showText:") + text ? 1 : 0;
        return n;
    };
    const auto mapShown = [this] { send(new CShowFrameEvent(&CRouteTabFSM::classInfo(), true, true)); };

    struct Step {
        const char* name;
        int show;  // the tab asked for (1) or not (0)
        bool visible, strip;
    } const steps[] = {
        {"on the map", 0, false, false},
        {"route plan", 1, true, true},
        {"pick a point", 0, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        send(new CRouteTabShowEvent(s.show));
        mapShown();
        EXPECT_EQ(tab->isVisible(), s.visible);
        EXPECT_EQ(stripTexts(), s.strip ? 3 : 0);
        // Even over a frame shown by other means the hidden strip takes no tap.
        tab->setVisible(true, false);
        EXPECT_EQ(stripTexts(), s.strip ? 3 : 0);
        tap(sourceTab, sourceTab);
        root->queue().dispatch();
        EXPECT_EQ(page(), s.strip ? "zozodi.state.route.coordinate_source" : "zozodi.state.route.tab.plan");
        send(new CRouteTabPlanEvent);
        tab->setVisible(s.visible, false);
    }
}

}  // namespace
}  // namespace routetab
