// The trip computer: its texts and speed bar, the page's layout with and
// without a route, the redraw of single parts, the hit test, the state's
// listening to its five sources and its buttons, and the values written by
// other threads while the main thread paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/frame_fixtures.h"
#include "graphics/support/surface_image.h"
#include "location_screens_fixture.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/location/TripStat.h"
#include "zozodi/locationscreens/CRouteInfoDrawer.h"
#include "zozodi/locationscreens/CTripComputer.h"
#include "zozodi/locationscreens/TripComputerFormat.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace locationtest {

// Keeps the events posted to a queue for the classes it listens to.
class TripPostedEvents : public CEventHandler {
    ZOZODI_CLASS(TripPostedEvents)
public:
    // Every event handed to handle, in arrival order; rootChanges reads and then clears it, so
    // each look sees only the events since the one before.
    std::vector<CRefPtr<CEvent>> events;
    void handle(CRefPtr<CEvent>& event) override { events.push_back(event); }
};
ZOZODI_REGISTER_CLASS(TripPostedEvents, CEventHandler, "zozodi.test.locationscreens.trippostedevents")

namespace {

using frametest::RecordingGraphContext;
using frametest::RecordingSink;

// Multiplies in float and then widens, so the result carries float rounding; fixAt and the
// expectations both convert through here, which is why a latitude can be compared with EXPECT_EQ
// against radians(47.2).
double radians(double degrees) { return double(float(degrees) * 0.017453292f); }

// Short unit words, so the expected texts below read as plain number-and-unit strings.
const CString kM("m"), kKm("km"), kMin("min"), kH("h"), kD("d");

// Distances under 1000 m are whole metres, cut rather than rounded, so 999.9 gives 999 m. From
// 1000 m on they are kilometres with the metre remainder: 12345.6 gives 12 km 345 m. A negative
// distance stays in metres. 5.0e12 m comes out as 4294967 km 295 m, the same text
// remaining_distance_text gives for 4294967295u.
TEST(TripComputerFormat, TripAndRouteValuesAsWritten) {
    struct Distance {
        double metres;
        const char* text;
    } const distances[] = {{0.0, "0 m"},          {999.9, "999 m"},          {1000.0, "1 km 0 m"},
                           {12345.6, "12 km 345 m"}, {-3.0, "-3 m"},          {5.0e12, "4294967 km 295 m"}};
    for (const Distance& d : distances) EXPECT_EQ(trip_distance_text(d.metres, kM, kKm).str(), d.text) << d.metres;

    // Times are cut to whole minutes, so 59.9 s is 0 min. Hours appear from 3600 s and days from
    // 86400 s, and each lower unit is then shown even when 0: 90000 s is 1 d 1 h 0 min. A negative
    // time shows as 0 min.
    struct Time {
        double seconds;
        const char* text;
    } const times[] = {{0, "0 min"},          {59.9, "0 min"},           {60, "1 min"},
                       {3599, "59 min"},      {3600, "1 h 0 min"},       {86399, "23 h 59 min"},
                       {86400, "1 d 0 h 0 min"}, {90000, "1 d 1 h 0 min"}, {-5, "0 min"}};
    for (const Time& t : times) EXPECT_EQ(trip_time_text(t.seconds, kMin, kH, kD).str(), t.text) << t.seconds;

    // The remaining-time text takes only minutes and hours: 3660 s is 61 whole minutes, so 1 h 1
    // min.
    EXPECT_EQ(remaining_time_text(59, kMin, kH).str(), "0 min");
    EXPECT_EQ(remaining_time_text(3660, kMin, kH).str(), "1 h 1 min");
    EXPECT_EQ(remaining_distance_text(999, kM, kKm).str(), "999 m");
    EXPECT_EQ(remaining_distance_text(1000, kM, kKm).str(), "1 km 0 m");
    EXPECT_EQ(remaining_distance_text(4294967295u, kM, kKm).str(), "4294967 km 295 m");

    // Metres per second become whole km/h: 27.78 m/s is 100.008 km/h, giving 100; 13.9 m/s is
    // 50.04, giving 50.
    EXPECT_EQ(speed_kmh(27.78), 100);
    EXPECT_EQ(speed_kmh(0.0), 0);
    EXPECT_EQ(speed_kmh(13.9), 50);
}

// Inner rect x 10, y 20, width 50, height 30, and size S 4. The bar starts at 10 + 5 = 15, is 40
// wide and 2 high. Its top is 20 + 30 − 2 − 1.5 = 46.5, so its bottom sits 5% of the height above
// the inner bottom edge.
TEST(TripComputerFormat, SpeedBarLengthAndColour) {
    const CRectF inner{10, 20, 50, 30};
    const float S = 4;
    const SpeedBar at0 = speed_bar(inner, S, 0);
    // p is a 1% inset at each end of the bar, 0.4 here, so the line may run from 15.4 to 54.6.
    const float x1 = 10 + 0.1f * 50, w1 = 0.8f * 50, p = 0.01f * w1;
    EXPECT_FLOAT_EQ(at0.bar.x, x1);
    EXPECT_FLOAT_EQ(at0.bar.width, w1);
    EXPECT_FLOAT_EQ(at0.bar.height, S / 2);
    EXPECT_FLOAT_EQ(at0.bar.y, 20 + 30 - S / 2 - 0.05f * 30);
    EXPECT_FLOAT_EQ(at0.lineWidth, S / 4);
    // The line is S/4 thick and runs along the bar's vertical middle, S/4 below its top.
    EXPECT_FLOAT_EQ(at0.lineFrom.y, at0.bar.y + S / 4);
    // The line's end moves linearly over 0..200 km/h across the inset width of 39.2. At 100 km/h
    // it ends at 15.4 + 19.6 = 35.0, and at 200 km/h and above it stops at 54.6.
    struct Case {
        int kmh;
        float end;
    } const cases[] = {{0, x1 + p}, {100, x1 + p + (w1 - 2 * p) / 2}, {199, x1 + p + (w1 - 2 * p) * 0.995f},
                       {200, x1 + w1 - p}, {250, x1 + w1 - p}};
    for (const Case& c : cases) {
        const SpeedBar b = speed_bar(inner, S, c.kmh);
        EXPECT_FLOAT_EQ(b.lineFrom.x, x1 + p) << c.kmh;
        EXPECT_NEAR(b.lineTo.x, c.end, 1e-4f) << c.kmh;
    }
    // The colour changes just after 60, 90 and 120 km/h; each bound itself still takes the colour
    // of the band below it.
    struct Colour {
        int kmh;
        ColorF color;
    } const colours[] = {{60, {0.9f, 0.9f, 0.9f, 1}},  {61, {0.9f, 0.9f, 0.4f, 1}}, {90, {0.9f, 0.9f, 0.4f, 1}},
                         {91, {0.9f, 0.8f, 0.4f, 1}},  {120, {0.9f, 0.8f, 0.4f, 1}}, {121, {0.9f, 0.4f, 0.4f, 1}}};
    for (const Colour& c : colours) EXPECT_EQ(speed_bar_color(c.kmh), c.color) << c.kmh;
}

// The five sources the state listens to, as the test drives them: the
// registrations they hold and the values they answer.
struct FakeSources {
    // Net registration counts: each add raises one and each remove lowers it, so they return to 0
    // once the state has let go of every source.
    std::atomic<int> map{0}, guidance{0}, route{0};
    // These only ever rise, so a total above 3 would show that a source was registered again.
    std::atomic<int> mapAdds{0}, guidanceAdds{0}, routeAdds{0};
    // Guards the four answered values below, which test threads write while the state reads them
    // through the callbacks.
    std::mutex lock;
    RouteTotals totals;
    RouteRecord record;
    CString text;
    size_t points = 0;

    // The callbacks capture this and the trips reference, so the FakeSources and the TripStat must
    // outlive any state built from them; locations points at the shared fake manager.
    CRouteInfoState::Sources sources(TripStat& trips) {
        CRouteInfoState::Sources s;
        s.locations = &FakeProviders::manager();
        s.trips = &trips;
        s.addMapListener = [this](IMapDatasetListener*) { ++map, ++mapAdds; };
        s.removeMapListener = [this](IMapDatasetListener*) { --map; };
        s.addGuidanceListener = [this](IRouterMainListener*) { ++guidance, ++guidanceAdds; };
        s.removeGuidanceListener = [this](IRouterMainListener*) { --guidance; };
        s.addRouteListener = [this](IRouteListener*) { ++route, ++routeAdds; };
        s.removeRouteListener = [this](IRouteListener*) { --route; };
        // Each answer is copied out under the lock, so a reader never sees half-written totals,
        // records or texts.
        s.routeTotals = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return totals;
        };
        s.routeRecord = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return record;
        };
        s.routeText = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return text;
        };
        s.routePointCount = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return points;
        };
        return s;
    }
    // Setters take the same lock as the callbacks that read these values.
    void setTotals(int64_t distance, int64_t time) {
        std::lock_guard<std::mutex> guard(lock);
        totals.distance = distance;
        totals.time = time;
    }
    void setRecord(const char* banner, double distance) {
        std::lock_guard<std::mutex> guard(lock);
        record.bannerId = CString(banner);
        record.distance = distance;
    }
    void setText(const char* street) {
        std::lock_guard<std::mutex> guard(lock);
        text = CString(street);
    }
};

// Redraw requests from any thread, counted.
struct LockedSink : CRedrawSink {
    std::mutex lock;
    int count = 0;
    // Requests can come from any thread, so the count is only touched under the lock.
    void setNeedsDisplay(const CRectF&) override {
        std::lock_guard<std::mutex> guard(lock);
        ++count;
    }
    // A whole-screen request is counted once, as an empty rectangle.
    void setNeedsDisplay() override { setNeedsDisplay(CRectF()); }
    // Installs itself as the redraw sink for as long as it lives, and the destructor removes it
    // again, so the object's scope bounds the redirection.
    LockedSink() { set_redraw_sink(this); }
    ~LockedSink() override { set_redraw_sink(nullptr); }
};

// Class filter for the main-queue handler: only CChangeRootEvent instances reach TripPostedEvents.
const CClassInfo* const kRootChanges[] = {&CChangeRootEvent::classInfo()};

// The screen on a 160 x 96 mm root, its state fed by fake sources, a
// trip statistics of its own and the program's location manager over a
// fake provider.
class TripComputerTest : public testing::Test {
protected:
    // The same rect is both the root's size and the area every draw is given.
    const CRectF kScreen{0, 0, 160, 96};

    // Order matters here. The root gets its rect before the FSM, and the FSM is started before the
    // root takes it. That way a current state exists for the state and drawer lookups that follow.
    void SetUp() override {
        neutralTheme();
        root = CRefPtr<CRootFrame>(new CTripComputerRoot());
        root->setRect(kScreen);
        fsm = CRefPtr<CTripComputerFSM>(new CTripComputerFSM(fake.sources(trips)));
        ASSERT_TRUE(fsm->start());
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        state = queryAs<CRouteInfoState>(fsm->currentState());
        ASSERT_TRUE(state);
        drawer = queryAs<CRouteInfoDrawer>(state->getStateDrawer().get());
        ASSERT_TRUE(drawer);
        mainEQ().installHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
    }
    void TearDown() override {
        // A still-shown page is left first, so its per-visit work is undone while the FSM still
        // exists.
        if (state && state->isShown()) send(deactivate_root_event());
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes), 1, kRootChanges);
        // Drains whatever was posted to the main queue before the root and the FSM go.
        mainEQ().dispatch();
        // The root drops the FSM before the FSM itself is released.
        root->setFSM(nullptr);
        fsm.reset();
        root.reset();
    }
    void send(const CRefPtr<CEvent>& event) {
        // Posts and dispatches at once, so the event's effect is visible as soon as send returns.
        root->queue().post(event);
        root->queue().dispatch();
    }
    void run() {
        // Selects the GPS provider and starts the shared manager; tests that never call run keep a
        // stopped manager.
        FakeProviders::manager().selectProvider(providers.provider(kGpsApi));
        ASSERT_TRUE(FakeProviders::manager().start());
    }
    // Always draws the whole screen rect and varies only the clip, which is how partial repaints
    // are checked.
    std::vector<Call> paint(const CRectF& clip) {
        RecordingGraphContext gc;
        gc.clip = clip;
        drawer->draw(kScreen, gc);
        return parseCalls(gc.calls);
    }
    std::vector<std::string> texts(const CRectF& clip) { return shownTexts(paint(clip)); }
    bool showsStarting(const std::string& prefix) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        for (const std::string& t : texts(kScreen))
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    bool shows(const std::string& text) {
        const auto all = texts(kScreen);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Accuracy 5 marks the fix as usable, and angles go through radians so the expectations can
    // reuse the same conversion.
    static CLocationFix fixAt(double lat, double lon, double speed = 0, double headingDegrees = 0) {
        CLocationFix fix;
        fix.latitude = radians(lat);
        fix.longitude = radians(lon);
        fix.speed = speed;
        fix.heading = radians(headingDegrees);
        fix.horizontalAccuracy = 5;
        return fix;
    }
    // The redraw requests since the last look, as area numbers.
    std::vector<int> redraws() {
        std::vector<int> out;
        // Each recorded rect is matched to the first area of the current layout with an equal
        // rect. A request matching no area is dropped, and the sink is emptied so the next call
        // starts fresh.
        const auto l = drawer->layout();
        for (const CRectF& r : sink.rects)
            for (int a = 0; a < CRouteInfoDrawer::kAreaCount; ++a)
                if (rect_equal(r, l.area(a))) {
                    out.push_back(a);
                    break;
                }
        sink.rects.clear();
        return out;
    }
    std::vector<int32_t> rootChanges() {
        // The change events are posted to the main queue and only reach the handler on dispatch,
        // so it is dispatched first.
        mainEQ().dispatch();
        std::vector<int32_t> out;
        for (const CRefPtr<CEvent>& e : changes->events)
            if (auto* change = queryAs<CChangeRootEvent>(e.get())) {
                out.push_back(change->m_Action);
                // enteredRoots keeps growing across calls; only events naming a root class add to
                // it.
                if (change->m_RootClass) enteredRoots.push_back(change->m_RootClass->name);
            }
        changes->events.clear();
        return out;
    }
    // Sends mouse events 1 and then 2 at the centre of the item's cell, asserting that the root
    // takes each.
    void tapItem(int item) {
        const CRectF c = drawer->buttons().cellRect(item);
        const CPointF p{c.x + c.width / 2, c.y + c.height / 2};
        ASSERT_TRUE(root->dispatchMouse(1, p));
        ASSERT_TRUE(root->dispatchMouse(2, p));
    }

    // fake and trips are declared before fsm and root, so they are destroyed after both.
    FakeProviders providers{{kGpsApi}};
    TripStat trips{nullptr};
    FakeSources fake;
    RecordingSink sink;
    CRefPtr<CRootFrame> root;
    CRefPtr<CTripComputerFSM> fsm;
    CRouteInfoState* state = nullptr;
    CRouteInfoDrawer* drawer = nullptr;
    CRefPtr<TripPostedEvents> changes{new TripPostedEvents()};
    std::vector<std::string> enteredRoots;
};

// Heading sectors: 337.6° rounds to 338 and reads N, while 337.4° stays NW. 22.5° is still N, and
// 22.6° becomes NE with 023; degrees are always three digits.
TEST_F(TripComputerTest, HeadingAndCoordinatesAsThePageWritesThem) {
    run();
    send(activate_root_event());
    struct Heading {
        double degrees;
        const char* text;
    } const headings[] = {{337.6, "T_ID_GPS_COURSE_N 338T_ID_GPS_DEGREE"},
                          {337.4, "T_ID_GPS_COURSE_NW 337T_ID_GPS_DEGREE"},
                          {22.5, "T_ID_GPS_COURSE_N 022T_ID_GPS_DEGREE"},
                          {22.6, "T_ID_GPS_COURSE_NE 023T_ID_GPS_DEGREE"}};
    for (const Heading& h : headings) {
        drawer->setFix(fixAt(47.1, 9.5, 0, h.degrees));
        EXPECT_TRUE(shows(h.text)) << h.degrees;
    }
    // Exactly 0 takes the southern and the western letter; the decimal
    // point becomes a comma.
    drawer->setFix(fixAt(0, 0));
    EXPECT_TRUE(shows("S 0,000000T_ID_GPS_DEGREE"));
    EXPECT_TRUE(shows("W 0,000000T_ID_GPS_DEGREE"));
    // Coordinates show six decimals with a comma: 47.25 starts N 47,2, and a negative longitude
    // keeps its minus sign behind the W.
    drawer->setFix(fixAt(47.25, -9.5));
    EXPECT_TRUE(showsStarting("N 47,2"));
    EXPECT_TRUE(showsStarting("W -9,"));
    // Without a usable accuracy: no position, the north sector with the
    // heading held, and no needles.
    CLocationFix weak = fixAt(47.1, 9.5, 0, 90);
    weak.horizontalAccuracy = 0;
    drawer->setFix(weak);
    EXPECT_TRUE(shows("T_ID_GPS_COURSE_N 090T_ID_GPS_DEGREE"));
    // This is the text a usable fix at 47.1 would show after float rounding, and it must be
    // absent.
    EXPECT_FALSE(shows("N 47,099998T_ID_GPS_DEGREE"));
    const auto all = texts(kScreen);
    // With no position, exactly two "-" texts appear on the page.
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string("-")), 2);
}

TEST_F(TripComputerTest, SpeedLineAndNumberFollowTheFixWhileTheManagerRuns) {
    drawer->setFix(fixAt(47.1, 9.5, 27.78));
    // Stopped manager: 0 whatever the fix says.
    EXPECT_TRUE(shows("0"));
    // Once the manager runs, 27.78 m/s shows as 100 km/h.
    run();
    const auto calls = paint(kScreen);
    const Painted painted(calls);
    EXPECT_TRUE(painted.findText("100"));
    const auto l = drawer->layout();
    // The expected bar is rebuilt from the layout's speed rect with S = 96 / 21.
    const SpeedBar bar = speed_bar(l.speedInner, kScreen.height / 21, 100);
    // Only one segment has the bar's line width: the speed line.
    const auto lines = painted.segmentsOfWidth(bar.lineWidth);
    ASSERT_EQ(lines.size(), 1u);
    // At 100 km/h the line covers half of the inset width, which is the bar width less 1% at each
    // end.
    EXPECT_NEAR(lines[0].to.x - lines[0].from.x, (bar.bar.width * 0.98f) / 2, 1e-3f);
    // 100 km/h falls in the 91..120 colour band.
    EXPECT_TRUE(sameColor(lines[0].color, {0.9f, 0.8f, 0.4f, 1}));
}

TEST_F(TripComputerTest, WithoutARouteTheLeftColumnGoesAndTheRestIsCentred) {
    // Route mode is false before any visit, so this first paint lays the page out without the left
    // column.
    paint(kScreen);
    ASSERT_FALSE(drawer->routeMode());
    const auto without = drawer->layout();
    const auto with = CRouteInfoDrawer::computeLayout(kScreen, kScreen.height, true);
    // c is a quarter of the width inside the margins. Every part shifts left by half of that
    // column plus one margin, so what remains is centred.
    const float c = 0.25f * (kScreen.width - 2 * with.margin);
    const float dx = (c + with.margin) / 2;
    for (auto member : {&CRouteInfoDrawer::Layout::compass, &CRouteInfoDrawer::Layout::dial,
                        &CRouteInfoDrawer::Layout::headingBox, &CRouteInfoDrawer::Layout::coordinates,
                        &CRouteInfoDrawer::Layout::speed, &CRouteInfoDrawer::Layout::trip,
                        &CRouteInfoDrawer::Layout::street, &CRouteInfoDrawer::Layout::tripInner}) {
        EXPECT_FLOAT_EQ((without.*member).x, (with.*member).x - dx);
        EXPECT_FLOAT_EQ((without.*member).y, (with.*member).y);
    }
    // The route and first-widget rects are the same in both layouts.
    EXPECT_EQ(without.route, with.route);
    EXPECT_EQ(without.widget1, with.widget1);
    // The page is symmetric without the left column.
    EXPECT_NEAR(without.speed.x - kScreen.x, kScreen.width - (without.compass.x + without.compass.width), 1e-3f);
    // The dial is square, below the heading.
    EXPECT_FLOAT_EQ(with.dial.width, with.dial.height);
    EXPECT_GT(with.dial.y, with.headingArea.y + with.headingArea.height);

    // Two route points make the next activation choose route mode and ask for a new layout.
    fake.points = 2;
    run();
    send(activate_root_event());
    EXPECT_TRUE(drawer->routeMode());
    EXPECT_TRUE(drawer->needsLayout());
    // Once the route reports finished, 1500 m and 3660 s read as 1 km 500 m and 1 h 1 min.
    fake.setTotals(1500, 3660);
    state->onRouteEvent(IRouteListener::Finished, nullptr);
    // A manoeuvre record followed by ManoeuvresShown makes the newest banner the next manoeuvre.
    fake.setRecord("IDB_LEFT", 120);
    state->onRouterEvent(IRouterMainListener::ManoeuvreChanged, 0);
    state->onRouterEvent(IRouterMainListener::ManoeuvresShown, 0);
    EXPECT_TRUE(shows("1 T_ID_KM_SHORT 500 T_ID_METER_SHORT"));
    EXPECT_TRUE(shows("1 T_ID_HOURS_SHORT 1 T_ID_MINUTES_SHORT"));
    EXPECT_TRUE(shows("T_ID_TRIP_REMAIN"));
    EXPECT_EQ(drawer->layout().speed, with.speed);
    EXPECT_EQ(drawer->nextManoeuvre().bannerId().str(), "IDB_LEFT");

    // The route goes: the next visit lays out without it.
    send(deactivate_root_event());
    // With one point, the next activation leaves route mode. The remaining texts vanish and the
    // speed rect returns to its route-less place.
    fake.points = 1;
    send(activate_root_event());
    EXPECT_FALSE(shows("T_ID_TRIP_REMAIN"));
    EXPECT_FALSE(shows("1 T_ID_KM_SHORT 500 T_ID_METER_SHORT"));
    EXPECT_EQ(drawer->layout().speed, without.speed);
}

// After a first full layout, a paint clipped to the trip's inner rect must clear only that rect,
// once, and draw just the two values. 1234.5 m is 1 km 234 m; 3725 s is 62 whole minutes, so 1 h 2
// min.
TEST_F(TripComputerTest, ARedrawOfTheTripValuesClearsAndRepaintsOnlyThem) {
    paint(kScreen);
    TripStatRecord r;
    r.distance = 1234.5;
    r.time = 3725;
    drawer->setTrip(r);
    const CRectF inner = drawer->layout().tripInner;
    const auto calls = paint(inner);
    EXPECT_EQ(shownTexts(calls),
              (std::vector<std::string>{"1 T_ID_KM_SHORT 234 T_ID_METER_SHORT", "1 T_ID_HOURS_SHORT 2 T_ID_MINUTES_SHORT"}));
    int fills = 0, rounded = 0;
    for (const Call& c : calls) {
        if (c.name == "fillRect") {
            ++fills;
            ASSERT_EQ(c.args.size(), 4u);
            EXPECT_NEAR(c.args[0], inner.x, 1e-3f);
            EXPECT_NEAR(c.args[1], inner.y, 1e-3f);
            EXPECT_NEAR(c.args[2], inner.width, 1e-3f);
            EXPECT_NEAR(c.args[3], inner.height, 1e-3f);
        }
        if (c.name == "addRoundedRect") ++rounded;
    }
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(rounded, 0);
    // A larger clip paints the panel with its title.
    const auto whole = shownTexts(paint(drawer->layout().trip));
    EXPECT_NE(std::find(whole.begin(), whole.end(), "T_ID_TRIP_ELAPSED"), whole.end());
}

// A long distance and a long time, each shrunk to fit its half of the trip
// panel, keep a gap between them instead of meeting in the middle.
TEST_F(TripComputerTest, TheTripsDistanceAndTimeNeverMeet) {
    // 12345.6 m gives 12 km 345 m, a long distance text beside 1 h 2 min.
    paint(kScreen);
    TripStatRecord r;
    r.distance = 12345.6;
    r.time = 3725;
    drawer->setTrip(r);
    const CRectF inner = drawer->layout().tripInner;
    // Where each text of the repaint starts and ends, from the font size and
    // position it was drawn with (the recording context's advance is half
    // the font size a byte).
    std::vector<std::pair<float, float>> spans;
    float size = 0, x = 0;
    for (const Call& c : paint(inner)) {
        // The recorded name may carry more after setFontSize, hence the prefix match. The last
        // size and position before each showText are taken as that text's.
        if (c.name.rfind("setFontSize", 0) == 0 && !c.args.empty()) size = c.args[0];
        if (c.name == "setTextPosition" && !c.args.empty()) x = c.args[0];
        if (c.name == "showText") spans.emplace_back(x, x + float(c.text.size()) * size * 0.5f);
    }
    // Exactly the two values are drawn, and the distance's end must lie at least 4.9% of the inner
    // width before the time's start.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_GE(spans[1].first - spans[0].second, 0.049f * inner.width)
        << "the distance ends at " << spans[0].second << " mm, the time starts at " << spans[1].first << " mm";
}

TEST_F(TripComputerTest, HitTestEdges) {
    EXPECT_EQ(drawer->hitTest({1, 90}), -1);  // nothing before the first layout
    paint(kScreen);
    const auto l = drawer->layout();
    // Edge rules: a rect holds its left edge but not its right, and the top edge is out for both
    // rects. The trip rect's bottom edge is out too.
    const CRectF bar = l.bar, trip = l.tripInner;
    struct Case {
        CPointF point;
        int area;
    } const cases[] = {
        {{bar.x, bar.y + 1}, CRouteInfoDrawer::kButtonBar},
        {{bar.x + bar.width - 0.01f, bar.y + 1}, CRouteInfoDrawer::kButtonBar},
        {{bar.x + bar.width, bar.y + 1}, -1},
        {{bar.x + 1, bar.y}, -1},  // the top edge is out
        {{bar.x + 1, bar.y + 0.01f}, CRouteInfoDrawer::kButtonBar},
        {{trip.x, trip.y + 1}, CRouteInfoDrawer::kTripValues},
        {{trip.x - 0.01f, trip.y + 1}, -1},
        {{trip.x + 1, trip.y}, -1},
        {{trip.x + 1, trip.y + trip.height}, -1},
        {{l.title.x + 1, l.title.y + 1}, CRouteInfoDrawer::kTitle},
        {l.dial.center(), CRouteInfoDrawer::kCompassDial},
    };
    for (const Case& c : cases) EXPECT_EQ(drawer->hitTest(c.point), c.area) << c.point.x << "," << c.point.y;
}

// At FSM start the state registers once with each of the three sources and is not yet enabled.
TEST_F(TripComputerTest, ListensToEachSourceOnceAndOnlyWhileShown) {
    EXPECT_EQ(fake.map.load(), 1);
    EXPECT_EQ(fake.guidance.load(), 1);
    EXPECT_EQ(fake.route.load(), 1);
    EXPECT_FALSE(state->m_Enabled.load());
    paint(kScreen);
    // Entered while the manager is stopped: no positions this visit.
    send(activate_root_event());
    run();
    // The fix is dropped: latitude stays 0 for this visit, even though the manager now runs.
    FakeProviders::manager().onLocation(fixAt(47.1, 9.5, 5));
    EXPECT_EQ(drawer->fix().latitude, 0.0);
    send(deactivate_root_event());
    // These ten visits must not register again; the adds totals are checked below.
    for (int i = 0; i < 10; ++i) {
        send(activate_root_event());
        send(deactivate_root_event());
    }
    send(activate_root_event());
    send(activate_root_event());  // a second activation adds nothing
    EXPECT_TRUE(state->m_Enabled.load());
    // On a visit begun with the manager running, fixes reach the drawer.
    FakeProviders::manager().onLocation(fixAt(47.2, 9.5, 5));
    EXPECT_EQ(drawer->fix().latitude, radians(47.2));
    TripStatRecord r;
    r.distance = 50;
    state->onTripStat(r);
    send(deactivate_root_event());
    EXPECT_FALSE(state->m_Enabled.load());
    // Left: neither positions nor trip values arrive, guidance still does.
    FakeProviders::manager().onLocation(fixAt(47.3, 9.5, 5));
    EXPECT_EQ(drawer->fix().latitude, radians(47.2));
    // Resetting the trip statistics while the page is left leaves the drawer's 50 m in place.
    trips.reset(true);
    EXPECT_EQ(drawer->trip().distance, 50);
    fake.setText("Hauptstrasse");
    // The street text arrives even while the page is left.
    state->onRouterEvent(IRouterMainListener::FixInfoShown, 0);
    EXPECT_EQ(drawer->streetText().str(), "Hauptstrasse");
    // Position events of the host only while shown.
    fake.setTotals(700, 60);
    state->onMapDatasetEvent(IMapDatasetListener::PositionChanged);
    // The 700 m total is not read, so the drawer keeps 0.
    EXPECT_EQ(drawer->routeTotals().distance, 0);
    // There is still one registration per source, made once over all the visits.
    EXPECT_EQ(fake.map.load() + fake.guidance.load() + fake.route.load(), 3);
    EXPECT_EQ(fake.mapAdds.load() + fake.guidanceAdds.load() + fake.routeAdds.load(), 3);

    // Gone: every registration is removed.
    root->setFSM(nullptr);
    state = nullptr;
    fsm.reset();
    EXPECT_EQ(fake.map.load() + fake.guidance.load() + fake.route.load(), 0);
}

// Redraw requests are collected after each delivery. The first fix after the full paint changes
// speed and position but not the heading, which stays 0.
TEST_F(TripComputerTest, RedrawsOnlyWhatMovedEnough) {
    run();
    send(activate_root_event());
    paint(kScreen);
    redraws();
    using D = CRouteInfoDrawer;
    auto deliver = [&](const CLocationFix& f) {
        FakeProviders::manager().onLocation(f);
        return redraws();
    };
    EXPECT_EQ(deliver(fixAt(47.1, 9.5, 10.0, 0)), (std::vector<int>{D::kSpeedValues, D::kCoordinateValues}));
    // The steps fix these thresholds. A speed change of 0.9 m/s redraws nothing, and 1.1 m/s
    // redraws the speed. A heading change of 0.4° redraws nothing, and 0.6° redraws the dial and
    // heading box. A latitude move of 0.0004° redraws nothing, and 0.001° redraws the coordinates.
    struct Step {
        double speed, heading, lat;
        std::vector<int> areas;
    } const steps[] = {
        {10.9, 0, 47.1, {}},
        {11.1, 0, 47.1, {D::kSpeedValues}},
        {11.1, 0.4, 47.1, {}},
        {11.1, 0.6, 47.1, {D::kCompassDial, D::kHeadingBox}},
        {11.1, 0.6, 47.1004, {}},
        {11.1, 0.6, 47.101, {D::kCoordinateValues}},
    };
    // Each step from the shown values of the step before it (10.0 m/s and
    // 0 degrees until they change).
    for (const Step& s : steps) EXPECT_EQ(deliver(fixAt(s.lat, 9.5, s.speed, s.heading)), s.areas) << s.speed;

    // Trip values redraw when they differ; guidance output and route work
    // redraw their parts.
    TripStatRecord r;
    // The same trip record delivered twice redraws once.
    r.distance = 10;
    state->onTripStat(r);
    state->onTripStat(r);
    EXPECT_EQ(redraws(), (std::vector<int>{D::kTripValues}));
    // ManoeuvresShown and FixInfoHidden bring their parts. The route totals change twice, to 100 m
    // and then 90 m, and two route-value redraws are expected.
    state->onRouterEvent(IRouterMainListener::ManoeuvresShown, 0);
    state->onRouterEvent(IRouterMainListener::FixInfoHidden, 0);
    state->onRouterEvent(IRouterMainListener::BannerShown, 0);
    fake.setTotals(100, 10);
    state->onRouteEvent(IRouteListener::Finished, nullptr);
    state->onMapDatasetEvent(IMapDatasetListener::PositionChanged);
    fake.setTotals(90, 10);
    state->onMapDatasetEvent(IMapDatasetListener::PositionChanged);
    state->onMapDatasetEvent(IMapDatasetListener::MapOpened);
    EXPECT_EQ(redraws(), (std::vector<int>{D::kManoeuvres, D::kStreetValue, D::kRouteValues, D::kRouteValues}));

    // Suspended: values still arrive, no redraw; after suspend, leave and
    // a new visit it redraws again.
    send(suspend_root_activity_event());
    deliver(fixAt(47.2, 9.5, 20, 90));
    EXPECT_EQ(drawer->fix().latitude, radians(47.2));
    EXPECT_TRUE(redraws().empty());
    send(deactivate_root_event());
    send(activate_root_event());
    EXPECT_EQ(deliver(fixAt(47.3, 9.5, 30, 90)), (std::vector<int>{D::kSpeedValues, D::kCoordinateValues}));
}

// Three records in a row keep only two.
TEST_F(TripComputerTest, ManoeuvreRecordsHoldTwoUntilCleared) {
    for (const char* banner : {"IDB_LEFT", "IDB_RIGHT", "IDB_STRAIGHT"}) {
        fake.setRecord(banner, 100);
        state->onRouterEvent(IRouterMainListener::ManoeuvreChanged, 0);
    }
    EXPECT_EQ(drawer->manoeuvreCount(), 2);
    state->onRouterEvent(IRouterMainListener::ManoeuvresCleared, 0);
    EXPECT_EQ(drawer->manoeuvreCount(), 0);
    // After a clear, the still-answered IDB_STRAIGHT record becomes the only one held.
    state->onRouterEvent(IRouterMainListener::ManoeuvreChanged, 0);
    EXPECT_EQ(drawer->manoeuvreCount(), 1);

    // Painted only in route mode, with the manager running and shown:
    // the newest in the first widget, the one before in the second.
    fake.setRecord("IDB_RIGHT", 250);
    state->onRouterEvent(IRouterMainListener::ManoeuvreChanged, 0);
    state->onRouterEvent(IRouterMainListener::ManoeuvresShown, 0);
    // Three route points put the page in route mode on this activation.
    fake.points = 3;
    run();
    send(activate_root_event());
    paint(kScreen);
    EXPECT_EQ(drawer->nextManoeuvre().bannerId().str(), "IDB_RIGHT");
    EXPECT_EQ(drawer->previousManoeuvre().bannerId().str(), "IDB_STRAIGHT");
}

TEST_F(TripComputerTest, ButtonsLeaveUnwindResetAndEnterTheTracks) {
    send(activate_root_event());
    // The buttons need the first paint for their cells. The first rootChanges call below drains
    // anything posted by the activation.
    paint(kScreen);
    EXPECT_EQ(drawer->buttons().count(), 4);
    EXPECT_TRUE(drawer->buttons().isItemEnabled(CRouteInfoDrawer::itemTracks));
    rootChanges();
    // Back leaves, to-map unwinds and tracks enters the tracker root, each tap posting exactly one
    // root change.
    tapItem(CRouteInfoDrawer::itemBack);
    EXPECT_EQ(rootChanges(), std::vector<int32_t>{CChangeRootEvent::leave});
    tapItem(CRouteInfoDrawer::itemToMap);
    EXPECT_EQ(rootChanges(), std::vector<int32_t>{CChangeRootEvent::unwind});
    tapItem(CRouteInfoDrawer::itemTracks);
    EXPECT_EQ(rootChanges(), std::vector<int32_t>{CChangeRootEvent::enter});
    EXPECT_EQ(enteredRoots, std::vector<std::string>{"zozodi.root.tracker"});
    // After the release, no item stays pressed.
    EXPECT_EQ(drawer->buttons().pressedIndex(), -1);

    // Reset: the trip values are zero at once and their part is redrawn.
    TripStatRecord r;
    r.distance = 1234;
    r.time = 600;
    state->onTripStat(r);
    EXPECT_TRUE(shows("1 T_ID_KM_SHORT 234 T_ID_METER_SHORT"));
    redraws();
    // Reset zeroes the drawer's trip at once, redraws the trip values and posts no root change.
    tapItem(CRouteInfoDrawer::itemReset);
    EXPECT_EQ(drawer->trip().distance, 0);
    EXPECT_EQ(drawer->trip().time, 0);
    EXPECT_TRUE(shows("0 T_ID_METER_SHORT"));
    EXPECT_TRUE(shows("0 T_ID_MINUTES_SHORT"));
    const auto areas = redraws();
    EXPECT_NE(std::find(areas.begin(), areas.end(), int(CRouteInfoDrawer::kTripValues)), areas.end());
    EXPECT_TRUE(rootChanges().empty());
    // A press off the bar is taken and does nothing.
    const CPointF off = drawer->layout().dial.center();
    EXPECT_TRUE(root->dispatchMouse(1, off));
    EXPECT_TRUE(root->dispatchMouse(2, off));
    EXPECT_TRUE(rootChanges().empty());
}

// Each visit pushes one title level and pauses the dispatch of GPS position events; leaving pops
// the level and ends the pause.
TEST_F(TripComputerTest, TitleAndPauseFollowTheVisits) {
    const size_t depth = screen_title_depth();
    send(activate_root_event());
    EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 1);
    EXPECT_EQ(screen_title_depth(), depth + 1);
    send(deactivate_root_event());
    EXPECT_EQ(pause_dispatch_gps_pos_event()->m_bPause, 0);
    EXPECT_EQ(screen_title_depth(), depth);
}

// Positions, route totals, trip values and street texts written by other
// threads while the main thread paints: nothing is read while it changes
// (the sanitizers watch every build of this test).
TEST_F(TripComputerTest, ValuesWrittenByOtherThreadsWhileThePagePaints) {
    // Two points and a running manager put the page in route mode, so the paints read route values
    // too.
    fake.points = 2;
    run();
    send(activate_root_event());
    // Installed after the activation, it counts the requests made while the threads run, and it is
    // removed when it leaves scope at the end of the test.
    LockedSink lockedSink;
    std::atomic<bool> stop{false};
    // Writes fixes, route totals and position events in a loop until stop is set.
    std::thread gps([&] {
        for (int i = 0; !stop.load(); ++i) {
            FakeProviders::manager().onLocation(fixAt(47.0 + i % 100 * 0.001, 9.5, i % 40, i % 360));
            fake.setTotals(1000 + i % 500, 60 + i % 100);
            state->onMapDatasetEvent(IMapDatasetListener::PositionChanged);
        }
    });
    // Cycles street texts, manoeuvre records and clears, route starts and finishes, and trip
    // values.
    std::thread route([&] {
        for (int i = 0; !stop.load(); ++i) {
            fake.setText(i % 2 ? "Landstrasse with a long name that is made anew" : "Kirchstrasse");
            state->onRouterEvent(i % 2 ? IRouterMainListener::FixInfoShown : IRouterMainListener::FixInfoHidden, 0);
            fake.setRecord(i % 3 ? "IDB_LEFT" : "IDB_RIGHT", i % 1000);
            state->onRouterEvent(i % 5 ? IRouterMainListener::ManoeuvreChanged : IRouterMainListener::ManoeuvresCleared, 0);
            state->onRouterEvent(IRouterMainListener::ManoeuvresShown, 0);
            state->onRouteEvent(i % 2 ? IRouteListener::Finished : IRouteListener::Started, nullptr);
            TripStatRecord r;
            r.distance = i;
            r.time = i / 2;
            state->onTripStat(r);
        }
    });
    // The main thread paints a fixed 1000 times, then stops and joins both threads before
    // checking.
    for (int i = 0; i < 1000; ++i) {
        RecordingGraphContext gc;
        gc.clip = kScreen;
        drawer->draw(kScreen, gc);
    }
    stop.store(true);
    gps.join();
    route.join();
    // However the records raced, at most two are held, and at least one redraw was asked for.
    EXPECT_LE(drawer->manoeuvreCount(), 2);
    EXPECT_GT(lockedSink.count, 0);
}

// The page in English at 800 x 480 with the program's font and density,
// from fixed values, with and without a route.
// The guidance and the route call from their own threads as soon as they
// hold the state: its page is there by then, and what they tell it is
// kept (a source that calls at once stands for one that calls while the
// machine is still being built).
TEST(TripComputerState, ThePageIsThereWhenTheFirstSourceCalls) {
    TripStat trips{nullptr};
    FakeSources fake;
    CRouteInfoState::Sources sources = fake.sources(trips);
    fake.setText("Садовая");
    // This guidance source calls back during its own registration, inside start, and the street
    // text it reports must already reach the drawer.
    sources.addGuidanceListener = [](IRouterMainListener* l) {
        l->onRouterEvent(IRouterMainListener::FixInfoShown, 0);
    };
    // The sources are moved in. fake and trips are declared before fsm, so they outlive it.
    CRefPtr<CTripComputerFSM> fsm(new CTripComputerFSM(std::move(sources)));
    ASSERT_TRUE(fsm->start());
    CRouteInfoState* state = queryAs<CRouteInfoState>(fsm->currentState());
    ASSERT_TRUE(state);
    CRouteInfoDrawer* drawer = queryAs<CRouteInfoDrawer>(state->getStateDrawer().get());
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->streetText(), CString("Садовая"));
}

// Renders the page into an 800 x 480 RGB565 surface with English texts, for both route modes, and
// compares each with its stored reference image.
TEST(TripComputerImage, WithAndWithoutARoute) {
    neutralTheme();
    navtest::TempDir tmp;
    // The app directory points at a temporary folder, and the English language file is copied into
    // its langres folder.
    navtest::AppDirectoryGuard folder(tmp.str());
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    for (const bool routeMode : {true, false}) {
        SCOPED_TRACE(routeMode);
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
        ASSERT_TRUE(window->init(800, 480));
        // The pixel diagonal divided by 4.3, used for both axes.
        const float dpi = float(std::hypot(800.0, 480.0) / 4.3);
        window->setDPI(dpi, dpi);
        const CRectF screen = window->getDrawingArea();
        CRefPtr<CRouteInfoDrawer> drawer(new CRouteInfoDrawer());
        // Reporting the location as running lets the speed and position be drawn.
        drawer->setLocationRunning([] { return true; });
        drawer->setRouteMode(routeMode);
        CLocationFix fix;
        fix.latitude = radians(47.1412);
        fix.longitude = radians(9.5209);
        fix.horizontalAccuracy = 8;
        fix.speed = 19.5;
        fix.heading = radians(63.0);
        drawer->setFix(fix);
        drawer->setRouteTotals({12345, 1800});
        TripStatRecord trip;
        trip.distance = 45678;
        trip.time = 5000;
        drawer->setTrip(trip);
        drawer->setStreetText(CString("Landstrasse"));
        RouteRecord next, previous;
        next.bannerId = CString("IDB_LEFT");
        next.distance = 300;
        previous.bannerId = CString("IDB_RIGHT");
        previous.distance = 800;
        // The previous record is appended first, so IDB_LEFT is the newest and shows as the next
        // manoeuvre.
        drawer->appendManoeuvre(previous);
        drawer->appendManoeuvre(next);
        drawer->setManoeuvresVisible(true);
        // Over a grey screen; the first paint lays the page out.
        window->setFillColor(0.6f, 0.6f, 0.6f, 1);
        window->fillRect(screen);
        drawer->draw(screen, *window);
        drawer->draw(screen, *window);
        // The 565 surface is converted before it is compared with the reference for the current
        // mode.
        const CGraphBuffer s = window->getSurface();
        EXPECT_TRUE(graphtest::matchesReference(routeMode ? "trip_computer_route" : "trip_computer_no_route",
                                                graphtest::from565(s.pixels, s.width, s.height, s.stride)));
    }
    // Removing the language folder and running init again keeps the English texts from reaching
    // later tests.
    std::filesystem::remove_all(tmp.path() / "langres");
    CStrResMgr::instance().init("strres.db");
}

}  // namespace
}  // namespace locationtest
