// The result on the map: where a typed coordinate, a found object and a
// house are shown and at which scale, the wait for the first rendered frame
// and the cursor it hands to the routing context menu, taps against drags,
// giving the map view back over any order of enter, leave, suspend and
// resume, the strip's distance, the timer's repaints, the routing context
// menu's route to the shown point, and the point action of the screen
// beneath the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "host/host_fixture.h"
#include "navcore/router/route_request.h"
#include "route/route_fixture.h"
#include "search/logging_page.h"
#include "support/fake_map_view.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/MapViewScale.h"
#include "zozodi/route/COnMapCursorEvent.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/routescreens/CBaseCMState.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"
#include "zozodi/routescreens/ContextMenus.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchMapBrowseState.h"
#include "zozodi/search/CAddrSrchMapDrawer.h"
#include "zozodi/search/CAddressSearchFSM.h"
#include "zozodi/search/DistanceText.h"
#include "zozodi/search/IPointTarget.h"
#include "zozodi/search/ResultMapView.h"

namespace {

using namespace zozodi;
using P = CAddressSearchFSM;
using D = CAddrSrchMapDrawer;

// A fixed clock for the root frame: every reading gives 1000, so time never moves forward on its
// own inside a test.
int64_t testClock() { return 1000; }

// The page in millimetres, 100 wide and 60 high. The root, the fake view and every drawer are laid
// out on it, and all page positions below, such as the tap at 50, 35, use these units.
const CRectF kPage{0, 0, 100, 60};

// Map points in this file are built as kOriginX plus an offset and kOriginY minus an offset. So
// map y grows upward while page y grows downward. For example, the tap released at 51, 36 mm is
// expected at kOriginX + 5100, kOriginY - 3600.
constexpr int32_t kUnitsPerMm = navtest::kFakeUnitsPerMm;
constexpr int32_t kOriginX = navtest::kFakeOriginX;
constexpr int32_t kOriginY = navtest::kFakeOriginY;

// Fixes the fake view to the test page, so std::make_shared needs no argument.
struct FakeMapView : navtest::FakeMapView {
    FakeMapView() : navtest::FakeMapView(kPage) {}
};

// The result pages for real, the others only logging.
CRefPtr<CFrameState> resultPages(P::Page page) {
    // Only these four pages are laid out in SetUp and reached through state() and drawer(). Every
    // other page the machine walks through, such as found, only logs, and queryAs on it gives
    // null.
    switch (page) {
        case P::browse_found:
        case P::browse_found_house:
        case P::browse_nn_found:
        case P::browse_house: return CRefPtr<CFrameState>(new CAddrSrchMapBrowseState);
        default: return CRefPtr<CFrameState>(new searchtest::LoggingPage(P::pageName(page)));
    }
}

// Installed on the root's queue for two event classes. It records each frame shown or hidden as
// its class name plus " on" or " off", using "?" when no class is set. It also records each cursor
// box handed to the context menu.
struct Posted : CEventHandler {
    void handle(CRefPtr<CEvent>& event) override {
        // queryAs gives null for an event of another class, so each branch records only its own
        // kind.
        if (auto* show = queryAs<CShowFrameEvent>(event.get()))
            shown.push_back(std::string(show->m_TargetClass ? show->m_TargetClass->name : "?") +
                            (show->m_Show ? " on" : " off"));
        if (auto* cursor = queryAs<COnMapCursorEvent>(event.get())) cursors.push_back(cursor->m_Box);
    }
    std::vector<std::string> shown;
    std::vector<CCursorBox> cursors;
};

// Object ids for the fake places. kHouse is only ever passed as the house item, and the place
// source compares the item against it.
constexpr navcore::obj_id kStreet = 41;
constexpr navcore::obj_id kSquare = 42;
constexpr navcore::obj_id kHouse = 0x3000000000000007ull;

// The search's root over the fake view. `Base` gives the program folder
// and, for routing, the controller with its engine host.
template <class Base>
class ResultOnMapOver : public Base {
public:
    void SetUp() override {
        Base::SetUp();
        // The sources are saved before being overridden, so tearDownSearch can put back exactly
        // what the earlier fixture had.
        saved = result_map_sources();
        view = std::make_shared<FakeMapView>();
        ResultMapSources& s = result_map_sources();
        // Whatever drawer asks, the same fake view is returned, so one object records everything
        // the pages do to the map.
        s.view = [this](const CRefPtr<CDrawer>&) { return std::static_pointer_cast<IResultMapView>(view); };
        // Unknown objects give false. For the house item, the box is replaced by a 200 x 200-unit
        // box whose middle, kOriginX + 4100, kOriginY - 2900, is the centre the house case
        // expects. Its item paths 77 and 0 are added, and the expected highlights 11, 12, 77 carry
        // no zeros.
        s.place = [this](navcore::obj_id object, navcore::obj_id item, ResultPlace& out) {
            if (!places.count(object)) return false;
            out = places[object];
            if (item == kHouse) {
                out.box = {kOriginX + 4000, kOriginY - 3000, kOriginX + 4200, kOriginY - 2800};
                out.itemPaths = {77, 0};
            }
            return true;
        };
        // Every object gets the same ancestors, which is where a house's second line "Town,
        // Region" comes from.
        s.ancestorNames = [](navcore::obj_id) { return std::vector<CString>{CString("Town"), CString("Region")}; };
        // The position is the map origin and there is no router; ResultRouteTo replaces both.
        s.position = [] { return navcore::Map_point{0, 0}; };
        s.router = [] { return static_cast<CRouterMain*>(nullptr); };
        // A long street with houses, and a small square without any.
        places[kStreet] = {{kOriginX, kOriginY - 120000, kOriginX + 200000, kOriginY}, {11, 0, 12}, {}, true};
        places[kSquare] = {{kOriginX + 100, kOriginY - 200, kOriginX + 200, kOriginY - 100}, {13}, {}, false};

        // The root gets the fixed clock and the page rectangle before the machine is attached. The
        // machine is started with resultPages before the root takes it.
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kPage);
        machine = CRefPtr<CAddressSearchFSM>(new CAddressSearchFSM(&resultPages));
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        // The handler is installed for exactly these two classes, and the count passed is 2.
        const CClassInfo* classes[] = {&CShowFrameEvent::classInfo(), &COnMapCursorEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(posted.get()), 2, classes);
        // The drawers of the four real pages are laid out up front, so regions, the marker
        // rectangle and the bar have geometry before any event arrives.
        for (P::Page p : {P::browse_found, P::browse_found_house, P::browse_nn_found, P::browse_house})
            drawer(p)->layout(kPage);
    }
    // Tears the search down first, then lets the base fixture go.
    void TearDown() override {
        tearDownSearch();
        Base::TearDown();
    }
    // The FSM is detached from the root before the machine and the root are released, and the
    // sources are restored last. ResultRouteTo calls this itself, after removing its listener and
    // before releasing its scoped controller.
    void tearDownSearch() {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        result_map_sources() = saved;
    }
    // Null for any page that resultPages made a LoggingPage.
    CAddrSrchMapBrowseState* state(P::Page page = P::browse_found) const {
        return queryAs<CAddrSrchMapBrowseState>(machine->page(page));
    }
    D* drawer(P::Page page = P::browse_found) const { return queryAs<D>(machine->page(page)->getStateDrawer().get()); }
    // Posts the event and runs the queue twice, so events posted while this one is handled also
    // get a round before the test checks.
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        root->queue().dispatch();
    }
    // Builds the event from its registered name; queryAs yields null if that name does not build a
    // CEvent.
    void send(const char* key) { send(CRefPtr<CEvent>(queryAs<CEvent>(BuildByName(key)))); }
    // Walks request, found, select object and to address list, and requires the machine to end on
    // the found page.
    void toAddressList() {
        for (const char* step : {"zozodi.addrsrch.request.event", "zozodi.addrsrch.found.event",
                                 "zozodi.addrsrch.select_object.event", "zozodi.addrsrch.to_address_list.event"})
            send(step);
        ASSERT_EQ(machine->currentPage(), P::found);
    }
    // A request followed by a found coordinate lands on the browse page without going through the
    // address list.
    void showCoordinate(float lat, float lon) {
        send("zozodi.addrsrch.request.event");
        send(CRefPtr<CEvent>(new CAddrSrchCoordFoundEvent(lat, lon)));
        ASSERT_EQ(machine->currentPage(), P::browse_found);
    }
    // The item's label and text become the second line "Main street, Town", and its sortKey 250 is
    // what the strip's distance() reports in the fitting test.
    void showObject(navcore::obj_id id) {
        toAddressList();
        CRefPtr<CAddrSrchShowOnMapEvent> e(new CAddrSrchShowOnMapEvent);
        e->m_Item.id = id;
        e->m_Item.label = CString("Main street");
        e->m_Item.text = CString("Town");
        e->m_Item.sortKey = 250;
        send(CRefPtr<CEvent>(e.get()));
        ASSERT_EQ(machine->currentPage(), P::browse_found);
    }
    // Asks for house kHouse on street kStreet, so the place source's house branch supplies the box
    // and path 77.
    void showHouse() {
        toAddressList();
        CRefPtr<CHousesOnMapEvent> e(new CHousesOnMapEvent);
        e->m_Street = kStreet;
        e->m_House.id = kHouse;
        e->m_House.label = CString("15");
        send(CRefPtr<CEvent>(e.get()));
        ASSERT_EQ(machine->currentPage(), P::browse_found);
    }
    // Kinds as used below: 1 for press, 2 for release, 3 for move. One dispatch follows so that
    // posted cursors are recorded.
    void mouse(int32_t kind, CPointF p) {
        root->dispatchMouse(kind, p);
        root->queue().dispatch();
    }
    // The map view as the map screen left it.
    void expectViewGivenBack() {
        // These are the opposite of what the page sets while it holds the view: haze off, one
        // node, and anchor y 0.5.
        EXPECT_TRUE(view->haze);
        EXPECT_TRUE(view->nodes.empty());
        EXPECT_TRUE(view->highlights.empty());
        EXPECT_FLOAT_EQ(view->anchorAt.x, 0.5f);
        EXPECT_FLOAT_EQ(view->anchorAt.y, 0.8f);
    }

    // saved holds the sources from before SetUp. posted exists from construction and is installed
    // on the queue in SetUp.
    ResultMapSources saved;
    std::shared_ptr<FakeMapView> view;
    std::map<navcore::obj_id, ResultPlace> places;
    CRefPtr<CRootFrame> root;
    CRefPtr<CAddressSearchFSM> machine;
    CRefPtr<Posted> posted{new Posted};
};

using ResultOnMap = ResultOnMapOver<settingstest::SettingsTest>;

TEST_F(ResultOnMap, ATypedCoordinateIsCentredAt7500WithItsDegreesAsTheFirstLine) {
    showCoordinate(55.75f, 37.625f);
    // The first line is the typed degrees printed with six decimals; a coordinate has no second
    // line and no object id.
    EXPECT_EQ(drawer()->firstLine().str(), "55.750000 37.625000");
    EXPECT_TRUE(drawer()->secondLine().empty());
    EXPECT_FLOAT_EQ(view->scale, 7500);
    EXPECT_FLOAT_EQ(state()->scale(), 7500);
    // The centre is compared with the same floats converted to map units, so any rounding is the
    // same on both sides.
    const navcore::Map_point expected = CMapDataset::degreesToMap(55.75f, 37.625f);
    EXPECT_EQ(view->center.x, expected.x);
    EXPECT_EQ(view->center.y, expected.y);
    // The page holds the view: haze off, 2D, north up, middle anchor, its
    // node at the head of the chain, waiting for a frame.
    EXPECT_FALSE(view->haze);
    EXPECT_FALSE(view->is3D);
    EXPECT_FLOAT_EQ(view->heading, 0);
    EXPECT_FLOAT_EQ(view->anchorAt.x, 0.5f);
    EXPECT_FLOAT_EQ(view->anchorAt.y, 0.5f);
    ASSERT_EQ(view->nodes.size(), 1u);
    EXPECT_TRUE(state()->waiting());
    EXPECT_TRUE(drawer()->busy());
    // Entering the page asks for exactly one render, and the page waits, showing busy, until that
    // frame is reported.
    EXPECT_EQ(view->renders, 1);
    EXPECT_FALSE(drawer()->housesAvailable());
    EXPECT_EQ(state()->objectId(), navcore::invalid_obj_id);
}

TEST_F(ResultOnMap, ObjectsAreFittedNeverCloserThan10000AndHousesAt7500) {
    struct Case {
        const char* what;
        navcore::obj_id object;
        bool house;
        float scale;
        navcore::Map_point centre;
        bool houses;
        std::vector<navcore::obj_id> highlights;
    };
    const navcore::Map_rect street = places[kStreet].box;
    // The street's fit scale is taken on the 100 x 60 page and widened by half. It must exceed
    // 10000, or the floor would hide the fit. The small square's fit lies below that floor, so it
    // gets 10000.
    const float streetScale = 1.5f * fit_scale_for_map_rect(100, 60, 96, 96, 96, street.min_x, street.min_y,
                                                            street.max_x, street.max_y);
    ASSERT_GT(streetScale, 10000.0f);
    const Case cases[] = {
        {"a long street", kStreet, false, streetScale, {kOriginX + 100000, kOriginY - 60000}, true, {11, 12}},
        {"a small square", kSquare, false, 10000.0f, {kOriginX + 150, kOriginY - 150}, false, {13}},
        {"a house", kStreet, true, 7500.0f, {kOriginX + 4100, kOriginY - 2900}, false, {11, 12, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.house)
            showHouse();
        else
            showObject(c.object);
        EXPECT_FLOAT_EQ(view->scale, c.scale);
        EXPECT_FLOAT_EQ(state()->scale(), c.scale);
        EXPECT_EQ(view->center.x, c.centre.x);
        EXPECT_EQ(view->center.y, c.centre.y);
        EXPECT_EQ(drawer()->housesAvailable(), c.houses);
        EXPECT_EQ(view->highlights, c.highlights);
        // Houses are available only where a button would lead to them.
        const CRectF button = drawer()->region(D::housesButton);
        EXPECT_EQ(drawer()->hitRegion({button.x + button.width / 2, button.y + button.height / 2}),
                  c.houses ? D::housesButton : D::infoStrip);
        if (c.house) {
            EXPECT_EQ(drawer()->firstLine().str(), "15");
            EXPECT_EQ(drawer()->secondLine().str(), "Town, Region");
        } else {
            EXPECT_EQ(drawer()->secondLine().str(), "Main street, Town");
            EXPECT_DOUBLE_EQ(drawer()->distance(), 250);
        }
        // Back returns to the address list, and deactivating the root lets the next case start its
        // walk from request again.
        send(CRefPtr<CEvent>(new CSettingsBackEvent));
        ASSERT_EQ(machine->currentPage(), P::found);
        send(CRefPtr<CEvent>(new CDeactivateRootEvent));
    }
}

TEST_F(ResultOnMap, TheFirstRenderedFrameShowsThePanelsAndHandsTheMarkerToTheContextMenu) {
    showObject(kSquare);
    // Clears the frames shown while the page was entered, so only what the first frame causes
    // remains.
    posted->shown.clear();
    // Frames of other pages, or repeated, change nothing.
    view->fire(CNavcoreDrawer::ViewModeChanged);
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    EXPECT_FALSE(state()->waiting());
    EXPECT_FALSE(drawer()->busy());
    EXPECT_TRUE(drawer()->markerShown());
    EXPECT_EQ(posted->shown,
              (std::vector<std::string>{"zozodi.fsm.framefsm.mapscaler on", "zozodi.fsm.routing.contextmenu on"}));
    // The cursor is the marker square's inner half, in map units.
    const CRectF m = drawer()->markerRect();
    // The marker is 10 mm wide around 1.5, 1.5, so m.x is -3.5. The cursor is its inner half, 5
    // mm, or 500 units. box.x takes the left quarter, m.x + 2.5 = -1.0 mm. box.y takes the lower
    // quarter, m.y + 7.5 = 4.0 mm below the origin, because map y runs up.
    EXPECT_FLOAT_EQ(m.width, 10);
    EXPECT_FLOAT_EQ(m.x + m.width / 2, 1.5f);
    EXPECT_FLOAT_EQ(m.y + m.height / 2, 1.5f);
    ASSERT_EQ(posted->cursors.size(), 1u);
    const CCursorBox& box = posted->cursors[0];
    EXPECT_EQ(box.w, 500);
    EXPECT_EQ(box.h, 500);
    EXPECT_EQ(box.x, kOriginX + int32_t((m.x + 2.5f) * kUnitsPerMm));
    EXPECT_EQ(box.y, kOriginY - int32_t((m.y + 7.5f) * kUnitsPerMm));
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    EXPECT_EQ(posted->cursors.size(), 1u);
}

TEST_F(ResultOnMap, ATapMovesTheMarkerAndADragMovesOnlyTheMap) {
    showObject(kSquare);
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    posted->cursors.clear();
    const CPointF tap{50, 35};
    mouse(1, tap);
    // The move of 1 mm stays inside the 3 x 3 mm tap box, so the release counts as a tap. The
    // marker moves to the release point, 51, 36; one cursor is posted; and no drag is recorded.
    mouse(3, {51, 36});  // inside the 3 x 3 mm box
    mouse(2, {51, 36});
    CRectF m = drawer()->markerRect();
    EXPECT_FLOAT_EQ(m.x + m.width / 2, 51);
    EXPECT_FLOAT_EQ(m.y + m.height / 2, 36);
    EXPECT_EQ(posted->cursors.size(), 1u);
    EXPECT_TRUE(view->drags.empty());
    const GeoDegrees placed = drawer()->markerPosition();
    const GeoDegrees expected = CMapDataset::mapToDegrees({kOriginX + 5100, kOriginY - 3600});
    EXPECT_NEAR(placed.lat, expected.lat, 1e-4);
    EXPECT_NEAR(placed.lon, expected.lon, 1e-4);

    // A 5 mm move leaves the tap box, and the view reports a drag. The marker stays at 51, exactly
    // one drag is recorded, and dragging is off after the release.
    mouse(1, {60, 35});
    mouse(3, {65, 35});
    view->fire(CNavcoreDrawer::DragStarted);
    mouse(2, {65, 35});
    m = drawer()->markerRect();
    EXPECT_FLOAT_EQ(m.x + m.width / 2, 51);
    EXPECT_EQ(posted->cursors.size(), 1u);
    ASSERT_EQ(view->drags.size(), 1u);
    EXPECT_FALSE(view->isDragging);
    // The gesture pivoted on the map between the panels, and the anchor
    // comes back to the middle when it ends.
    view->fire(CNavcoreDrawer::DragFinished);
    EXPECT_FLOAT_EQ(view->anchorAt.y, 0.5f);
    EXPECT_TRUE(drawer()->markerShown());
}

TEST_F(ResultOnMap, EveryOrderOfEnterLeaveSuspendAndResumeGivesTheMapViewBack) {
    const std::vector<std::vector<const char*>> orders = {
        {"leave"},
        {"suspend", "leave"},
        {"suspend", "resume", "leave"},
        {"resume", "leave"},
        {"suspend", "suspend", "resume", "resume", "leave"},
        {"suspend", "resume", "suspend", "leave"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        showObject(kStreet);
        // step is a std::string, so == compares the text, not the literal's address.
        for (const std::string step : order) {
            if (step == "suspend") {
                // Suspending gives the view back at once: node removed, haze on. Resuming takes it
                // again, and suspending twice in a row still leaves one node after resuming.
                send(CRefPtr<CEvent>(new CSuspendRootActivityEvent));
                EXPECT_TRUE(view->nodes.empty());
                EXPECT_TRUE(view->haze);
                EXPECT_FALSE(state()->holdsView());
            } else if (step == "resume") {
                send(CRefPtr<CEvent>(new CResumeRootActivityEvent));
                EXPECT_EQ(view->nodes.size(), 1u);
                EXPECT_FALSE(view->haze);
            } else {
                send(CRefPtr<CEvent>(new CSettingsBackEvent));
                ASSERT_EQ(machine->currentPage(), P::found);
            }
        }
        expectViewGivenBack();
        EXPECT_FALSE(drawer()->timer().isRunning());
        // Deactivating between orders lets each order start again from showObject.
        send(CRefPtr<CEvent>(new CDeactivateRootEvent));
    }
    // Back asked the map screen's own place back each time.
    EXPECT_EQ(view->restores, int(orders.size()));
}

TEST_F(ResultOnMap, ARenderNoticeAfterLeavingTouchesNothing) {
    showObject(kStreet);
    ASSERT_EQ(view->nodes.size(), 1u);
    // The node is kept from while the page held the view, so its callback can be called after
    // Back, as a late notice would.
    MapViewNotification* node = view->nodes[0];
    send(CRefPtr<CEvent>(new CSettingsBackEvent));
    posted->shown.clear();
    // A frame that finished after the page let go, delivered late.
    node->callback(CNavcoreDrawer::DragFinished);
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    expectViewGivenBack();
    EXPECT_TRUE(posted->shown.empty());
    EXPECT_TRUE(posted->cursors.empty());
}

// A screen beneath the search that takes points: it records them.
struct RecordingPointTarget : IPointTarget {
    // Its title is what the tips cell shows in place of T_ID_TIPS while this target is published.
    CString getTitle() override { return CString("T_ID_USE"); }
    void usePoint(RoutePoint point) override { used.push_back(point); }
    std::vector<RoutePoint> used;
};

TEST_F(ResultOnMap, TheThirdCellHandsTheMarkedPointToTheScreenBeneathWhileOneIsPublished) {
    RecordingPointTarget target;
    // Clears slot 1 of route_to_link when the test body ends, even after a failed ASSERT returns
    // early, so later tests do not find this stack object there.
    struct Unpublish {
        ~Unpublish() { route_to_link()[1].store(nullptr); }
    } unpublish;
    showObject(kSquare);
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    // The middle of the bar's tips cell, pressed and released in each case.
    const CPointF cell = drawer()->bar().cellRect(D::tips).center();
    // Painting into a recording context refreshes the bar's text and enabled state from what is
    // published at that moment.
    const auto paint = [this] {
        frametest::RecordingGraphContext gc;
        drawer()->draw(kPage, gc);
    };
    const GeoDegrees marked = drawer()->markerPosition();
    struct Case {
        const char* what;
        bool published;
        bool paintFirst;
        const char* text;
        size_t used;
    };
    // A screen that appears or goes while the page is shown counts from
    // the next press, painted or not.
    const Case cases[] = {
        {"nothing published", false, true, "T_ID_TIPS", 0},
        {"published and painted", true, true, "T_ID_USE", 1},
        {"gone, not repainted", false, false, "T_ID_TIPS", 1},
        {"published, not repainted", true, false, "T_ID_USE", 2},
    };
    // used counts up across the cases. Pressing with nothing published adds nothing. Publishing
    // adds 1 even without a repaint. After the target goes, the cell reads T_ID_TIPS after the
    // press and the count stays at 1. The last case makes it 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        route_to_link()[1].store(c.published ? &target : nullptr);
        if (c.paintFirst) {
            paint();
            EXPECT_EQ(drawer()->bar().itemText(D::tips).str(), c.text);
            EXPECT_EQ(drawer()->bar().isItemEnabled(D::tips), c.published);
        }
        mouse(1, cell);
        mouse(2, cell);
        EXPECT_EQ(drawer()->bar().itemText(D::tips).str(), c.text);
        ASSERT_EQ(target.used.size(), c.used);
        // Handing the point over leaves the search on its browse page.
        EXPECT_EQ(machine->currentPage(), P::browse_found);
    }
    // Every handed point is the marker's position at float precision.
    for (const RoutePoint& p : target.used) {
        EXPECT_FLOAT_EQ(p.lat, float(marked.lat));
        EXPECT_FLOAT_EQ(p.lon, float(marked.lon));
    }
}

// The routing context menu beside the page, with the program's controller
// over a test host; its route work is queued for the test to look at.
class ResultRouteTo : public ResultOnMapOver<routetest::RouterTest> {
protected:
    void SetUp() override {
        ResultOnMapOver::SetUp();
        // The scoped controller is installed after the base SetUp. Then the router and position
        // sources are pointed at it and at the host, the context menu is added as the root's child
        // at 0, 9, 19, 42, and the listener is attached.
        scoped = std::make_unique<ScopedRouteController>(controller());
        ResultMapSources& s = result_map_sources();
        s.router = [this] { return &controller(); };
        s.position = [this] { return host->currentPosition(); };
        root->addChild(createRoutingContextMenu({0, 9, 19, 42}));
        controller().addRouteListener(&heard);
    }
    // Undoes SetUp in reverse: listener, search, controller, then the route fixture.
    void TearDown() override {
        controller().removeRouteListener(&heard);
        tearDownSearch();
        scoped.reset();
        RouterTest::TearDown();
    }
    CContextMenuDrawer* menuRows() const {
        // The first child is the menu added in SetUp. Null is returned when its current state is
        // not a CBaseCMState.
        CFrameFSM* menu = root->firstChild()->getFSM().get();
        auto* rows = queryAs<CBaseCMState>(menu->currentState());
        return rows ? rows->menu() : nullptr;
    }

    std::unique_ptr<ScopedRouteController> scoped;
    routetest::RecordingRouteListener heard;
};

TEST_F(ResultRouteTo, RouteToEndsTheRouteAtTheShownPointNamedByTheStrip) {
    // A fix from the host sets the vehicle position, which becomes the route's first point.
    deliver(hosttest::makeFix(47.05, 9.45, 0, 0, 6));
    const GeoDegrees here = CMapDataset::mapToDegrees(host->currentPosition());
    showHouse();
    state()->onMapViewEvent(CNavcoreDrawer::RenderShown);
    root->queue().dispatch();
    CContextMenuDrawer* rows = menuRows();
    ASSERT_NE(rows, nullptr);
    // The menu has two rows, the second being Route to. The press and release hit the middle of
    // that row.
    ASSERT_EQ(rows->rowCount(), 2);
    ASSERT_EQ(rows->row(1).text()->key.str(), "T_ID_ROUTE_TO");
    const CPointF at = rows->row(1).rect().center();
    mouse(1, at);
    mouse(2, at);

    // From the vehicle to the middle of the house's box.
    const GeoDegrees shown = CMapDataset::mapToDegrees({kOriginX + 4100, kOriginY - 2900});
    const CRoutePlan plan = controller().routePlan();
    ASSERT_EQ(plan.points.size(), 2u);
    EXPECT_NEAR(plan.points[0].lat, here.lat, 1e-4);
    EXPECT_NEAR(plan.points[0].lon, here.lon, 1e-4);
    EXPECT_NEAR(plan.points[1].lat, shown.lat, 1e-4);
    EXPECT_NEAR(plan.points[1].lon, shown.lon, 1e-4);
    // The title joins the strip's two lines with a comma: "15" and "Town, Region" give "15, Town,
    // Region".
    EXPECT_EQ(controller().destinationTitle().str(), drawer()->firstLine().str() + ", " + drawer()->secondLine().str());
    EXPECT_EQ(controller().destinationTitle().str(), "15, Town, Region");

    // The queued request is a new route whose last key point is the shown one.
    const auto queued = pending();
    ASSERT_EQ(queued.size(), 1u);
    auto* request = dynamic_cast<navcore::Route_request_base*>(queued[0].get());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->key_points.size(), 2u);
    // The finish key point is the plan's end converted back to map units and must match exactly.
    // Then the queue runs, and the listener's first call has kind 1.
    const navcore::Map_point end = CMapDataset::degreesToMap(plan.points[1].lat, plan.points[1].lon);
    EXPECT_EQ(request->key_points.back().x, end.x);
    EXPECT_EQ(request->key_points.back().y, end.y);
    EXPECT_EQ(request->key_points.back().kind, navcore::Key_point::finish);
    runQueue();
    const auto calls = heard.callsCopy();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().kind, 1);
}

TEST(ResultOnMapDrawer, TheStripsDistanceDecidesItsUnitOnTheWholeMetres) {
    struct Case {
        double metres;
        const char* shown;
    };
    // The unit is chosen from the metres with the fraction dropped. 999.6 has 999 whole metres, so
    // it stays in metres and prints rounded as 1000 m. 0.7 has none and gives empty text.
    // Kilometres show one decimal after a comma.
    for (const Case& c : {Case{0.7, ""}, Case{1.0, "1 m"}, Case{999.6, "1000 m"}, Case{1000.0, "1,0 km"},
                          Case{12345.0, "12,3 km"}})
        EXPECT_EQ(map_distance_text(c.metres, CString("m"), CString("km")).str(), c.shown) << c.metres;
}

struct Repaints : CRedrawSink {
    // Registers itself as the global redraw sink for its lifetime, recording each rectangle asked
    // for and counting full repaints.
    Repaints() { set_redraw_sink(this); }
    ~Repaints() override { set_redraw_sink(nullptr); }
    void setNeedsDisplay(const CRectF& r) override { rects.push_back(r); }
    void setNeedsDisplay() override { ++full; }
    std::vector<CRectF> rects;
    int full = 0;
};

TEST(ResultOnMapDrawer, TheTimerRepaintsOnlyTheBusyIndicatorOrTheMarkerSquare) {
    navtest::AffineProjection affine(kPage);
    CRefPtr<D> d(new D);
    d->layout(kPage);
    d->setProjection(&affine);
    // Through the affine projection, this map point lies at 30, 20 on the page. So the marker
    // square of side kMarkerSide is expected at 25, 15.
    d->setMarkerFromMapPoint({kOriginX + 3000, kOriginY - 2000});
    Repaints repaints;
    d->onTimer();  // neither busy nor marked: nothing moves
    EXPECT_TRUE(repaints.rects.empty());

    d->setBusy(true);
    // Busy switches the timer to the busy period. Each tick adds one trail and one angle step:
    // after two ticks the trail is 5, up from 3, and the angle is two steps.
    EXPECT_EQ(d->timer().period(), D::kBusyPeriodMs);
    d->onTimer();
    d->onTimer();
    EXPECT_EQ(d->busyIndicator().m_TrailCount, 5);
    EXPECT_NEAR(d->busyIndicator().m_StartAngle, 2 * 0.08727f, 1e-5);
    ASSERT_EQ(repaints.rects.size(), 2u);
    // Only the indicator's area is repainted, never more than the page's width.
    EXPECT_LE(repaints.rects[0].width, kPage.width);

    d->setBusy(false);
    // Idle with the marker shown, each tick changes the pulse and repaints only the marker square,
    // with no full repaint.
    EXPECT_EQ(d->timer().period(), D::kIdlePeriodMs);
    d->showMarker(true);
    repaints.rects.clear();
    const float before = d->pulseLevel();
    d->onTimer();
    d->onTimer();
    EXPECT_NE(d->pulseLevel(), before);
    ASSERT_EQ(repaints.rects.size(), 2u);
    for (const CRectF& r : repaints.rects) {
        EXPECT_NEAR(r.x, 25, 0.02);
        EXPECT_NEAR(r.y, 15, 0.02);
        EXPECT_FLOAT_EQ(r.width, D::kMarkerSide);
        EXPECT_FLOAT_EQ(r.height, D::kMarkerSide);
    }
    EXPECT_EQ(repaints.full, 0);
    // Switching on again starts the indicator over.
    d->setBusy(true);
    EXPECT_EQ(d->busyIndicator().m_TrailCount, 3);
    EXPECT_FLOAT_EQ(d->busyIndicator().m_StartAngle, 0);
}

TEST(ResultOnMapDrawer, RegionsFollowTheLayoutAndTheirEdges) {
    CRefPtr<D> d(new D);
    d->layout(kPage);
    d->setHousesAvailable(true);
    struct Case {
        CPointF p;
        int32_t region;
    };
    // Top strip 0..5.4, information strip 5.4..14.4, bar 52.8..60; the
    // Houses button the right fifth of the strip, inset by 0.6.
    for (const Case& c : {Case{{0, 1}, D::topStrip}, Case{{50, 0}, D::none},
                          Case{{10, 10}, D::infoStrip}, Case{{90, 10}, D::housesButton},
                          Case{{80.65f, 10}, D::housesButton}, Case{{80.5f, 10}, D::infoStrip},
                          Case{{50, 30}, D::none}, Case{{50, 55}, D::buttonBar}, Case{{100, 55}, D::none}})
        EXPECT_EQ(d->hitRegion(c.p), c.region) << c.p.x << " " << c.p.y;
}

}  // namespace
