// Opening and closing maps on the engine host: what listeners hear, what
// the engine binds, where a map starts, and what failures leave behind.
#include <cmath>
#include <functional>
#include <latch>
#include <thread>

#include "host/map_fixture.h"
#include "navcore/named_mutex.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "support/log_capture.h"

namespace hosttest {
namespace {

// A listener that runs a check when it hears an event.
struct CheckingListener : IMapDatasetListener {
    explicit CheckingListener(std::function<void(int32_t)> check) : check(std::move(check)) { m_Enabled = 1; }
    void onMapDatasetEvent(int32_t event) override { check(event); }
    std::function<void(int32_t)> check;
};

navcore::Map_point mapPointOfDegrees(float lat, float lon) {
    return navcore::geo_to_map_point(lon * M_PI / 180, lat * M_PI / 180);
}

TEST_F(MapHostTest, OpeningTellsZeroThenOneBindsTheMapAndJoinsTheLocationManager) {
    const std::string path = writeMap("town.ndb", R"({"map-id": "town-1", "base-map-id": "base-7"})");
    CMapDataset& h = makeMapHost();
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    h.addListener(&listener);
    int handOvers = 0;
    h.setVoiceGuidanceHandOver([&] { ++handOvers; });

    // The manager's current fix is taken over when its accuracy is above 0.
    const CLocationFix before = makeFix(47.11, 9.51, 5, 0.5, 8);
    locationManager->onLocation(before);
    // The host is not yet a listener of the location manager, so the fix has not reached it and
    // its latitude still reads 0.
    EXPECT_EQ(h.currentLocationFix().latitude, 0.0);

    // One successful opening: listeners hear 0 and then 1, the engine counts one open map, and the
    // voice guidance hand-over runs once.
    ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    EXPECT_EQ(listener.events, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(navcore::map_opened(), 1);
    EXPECT_EQ(handOvers, 1);
    // The opening took over the fix the manager already held, because that fix's last argument,
    // its accuracy, is 8 and so above 0.
    EXPECT_DOUBLE_EQ(h.currentLocationFix().latitude, before.latitude);
    // find_db gives the pager slot of this file, and 0 means no slot, hence the check below.
    const uint32_t slot = navcore::Env_ref::get().pager->find_db(path);
    ASSERT_NE(slot, 0u);
    // This slot is the only open one, and the host, the pager and the route manager all name it.
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{slot});
    EXPECT_EQ(uint32_t(h.currentDbIndex()), slot);
    EXPECT_EQ(navcore::Env_ref::get().route_manager->map_db(), slot);
    EXPECT_EQ(h.mapId(), "town-1");
    EXPECT_EQ(h.baseMapId(), "base-7");
    ASSERT_NE(h.getMapFixedPos(), nullptr);
    // The active settings record is the one kept for this path.
    EXPECT_EQ(h.activeMapSettings()->m_Path.get().str(), path);

    // Now a listener: the next fix reaches the host.
    const CLocationFix next = makeFix(47.12, 9.52, 5, 0.5, 8);
    locationManager->onLocation(next);
    EXPECT_DOUBLE_EQ(h.currentLocationFix().latitude, next.latitude);

    // A fix without accuracy is not taken over by an opening.
    h.close();
    // After close the host no longer listens, so this fix with accuracy 0 reaches only the
    // manager; the reopening does not take it over, and the latitude stays at 47.12 from the
    // earlier fix.
    locationManager->onLocation(makeFix(47.13, 9.53, 5, 0.5, 0));
    ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    EXPECT_DOUBLE_EQ(h.currentLocationFix().latitude, next.latitude);
    // The second opening runs the hand-over again, which makes the count 2.
    EXPECT_EQ(handOvers, 2);
    h.removeListener(&listener);
}

TEST_F(MapHostTest, AMapWithoutAPositionStartsAtItsDefaultPositionOrTheFallback) {
    struct Case {
        const char* name;
        std::string props;
        float lat, lon;
    };
    // Only the "lat lon 1:scale" text with all three parts is read. A missing scale, a number
    // instead of text, a missing key or empty props all fall back to 55.755775, 37.617725.
    const Case cases[] = {
        {"position with scale", R"({"dataset:default-position": "47.25 9.75 1:20000"})", 47.25f, 9.75f},
        {"no scale part", R"({"dataset:default-position": "47.25 9.75"})", 55.755775f, 37.617725f},
        {"not a text", R"({"dataset:default-position": 47.25})", 55.755775f, 37.617725f},
        {"no key", R"({"map-id": "x"})", 55.755775f, 37.617725f},
        {"no props", "", 55.755775f, 37.617725f},
    };
    CMapDataset& h = makeMapHost();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name: a map seen for the first time.
        const std::string path = writeMap("map" + std::to_string(n++) + ".ndb", c.props);
        ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
        const navcore::Map_point expected = mapPointOfDegrees(c.lat, c.lon);
        MapSettings* settings = h.activeMapSettings();
        // The record, the fix position and the matched position all start at the same map point,
        // and they are compared exactly.
        EXPECT_EQ(settings->m_MapX.get(), expected.x);
        EXPECT_EQ(settings->m_MapY.get(), expected.y);
        EXPECT_EQ(h.fixPosition(), expected);
        EXPECT_EQ(h.matchedPosition(), expected);
        // mapToGeo returns radians; dividing by pi/180 turns them back into degrees, which must
        // land within 1e-4 of the case.
        GeoPointF back = CMapDataset::mapToGeo(expected);
        EXPECT_NEAR(back.lat / 0.017453292519943295, c.lat, 1e-4);
        EXPECT_NEAR(back.lon / 0.017453292519943295, c.lon, 1e-4);
    }

    // A record that holds a position keeps it; the headings start at 0.
    const std::string path = writeMap("kept.ndb", R"({"dataset:default-position": "47.25 9.75 1:20000"})");
    ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    // The position is set before and again after the fix and GPS step below. That way the record
    // holds 123456 and 654321 whatever that step wrote into it.
    h.activeMapSettings()->m_MapX.set(123456);
    h.activeMapSettings()->m_MapY.set(654321);
    // The host is given a fix, and the GPS thread handles it once at 1000, so the reopening starts
    // from a host that has already seen a fix.
    h.onLocation(makeFix(47.1, 9.5, 10, 1.0, 5));
    h.gpsThread().step(CGPSThreadProc::Wake::Fix, 1000);
    h.activeMapSettings()->m_MapX.set(123456);
    h.activeMapSettings()->m_MapY.set(654321);
    // The same path again finds its record kept, so the stored position stays and is not reset to
    // the default position.
    ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    EXPECT_EQ(h.activeMapSettings()->m_MapX.get(), 123456);
    EXPECT_EQ(h.fixPosition(), (navcore::Map_point{123456, 654321}));
    // All three headings read 0 after this opening.
    EXPECT_EQ(h.currentHeading(), 0.0f);
    EXPECT_EQ(h.gpsHeading(), 0.0f);
    EXPECT_EQ(h.movingHeading(), 0.0f);
}

TEST_F(MapHostTest, CorridorAndMapIdsComeFromEachMapAndTheMatcherIsKept) {
    struct Case {
        const char* props;
        float corridor;
        const char* mapId;
        const char* baseMapId;
    };
    // The corridor is one value shared by all maps and it carries over. The value 0 is ignored, so
    // 60 stays; 25.5 is taken; a missing key or the text "40" leaves 25.5; 80 is taken. A numeric
    // map id reads as empty, and a map without an id gives the scene's own "town".
    const Case cases[] = {
        {R"({"dataset:default-mm-corridor": 0, "map-id": "a"})", 60.0f, "a", ""},
        {R"({"dataset:default-mm-corridor": 25.5, "map-id": "b", "base-map-id": "base"})", 25.5f, "b", "base"},
        {R"({"map-id": "c"})", 25.5f, "c", ""},
        {R"({"dataset:default-mm-corridor": "40", "map-id": 7})", 25.5f, "", ""},
        {R"({"dataset:default-mm-corridor": 80})", 80.0f, "town", ""},  // the scene's own id
    };
    // This sets the starting corridor, which the first case keeps because its own value is 0.
    navcore::MapFixedPos_t::set_corridor(60.0f);
    CMapDataset& h = makeMapHost();
    navcore::MapFixedPos_t* matcher = nullptr;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        const std::string path = writeMap("c" + std::to_string(n++) + ".ndb", c.props);
        ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
        EXPECT_FLOAT_EQ(navcore::MapFixedPos_t::corridor(), c.corridor);
        EXPECT_EQ(h.mapId(), c.mapId);
        EXPECT_EQ(h.baseMapId(), c.baseMapId);
        // The matcher from the first opening is kept, so every later opening returns the same
        // pointer.
        if (!matcher) matcher = h.getMapFixedPos();
        EXPECT_EQ(h.getMapFixedPos(), matcher);
    }
}

TEST_F(MapHostTest, ASecondMapClosesEveryDatabaseButNotTheRouteWork) {
    // The guidance flag and route_nav live in the global environment. They are changed here and
    // put back at the end.
    bool savedGuidance = navcore::Env_ref::get().guidance_thread_enabled;
    navcore::Shared_ptr<navcore::Route_nav> nav(new navcore::Route_nav);
    {
        navcore::Env_write_lock lock;
        lock.env().guidance_thread_enabled = true;
        lock.env().route_nav = nav;
    }
    // The dispatch thread needs the guidance flag set above; with the flag cleared
    // start_dispatch_thread fails, as the RouteNav case shows.
    ASSERT_TRUE(nav->start_dispatch_thread());
    const std::string a = writeMap("a.ndb", R"({"map-id": "a"})");
    const std::string beside = writeMap("beside.ndb", R"({"map-id": "beside"})");
    const std::string b = writeMap("b.ndb", R"({"map-id": "b"})");
    CMapDataset& h = makeMapHost();
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    // This database is opened straight through the engine, beside the host's map, so two slots are
    // open.
    navcore::open_map_database(beside);
    EXPECT_EQ(openSlots().size(), 2u);

    // Opening b closes both a and beside, leaving only b's slot. Even so, neither the route
    // manager nor the dispatch thread is stopped, and no exit is acknowledged.
    ASSERT_TRUE(h.openMapDataset(CString(b.c_str())));
    navcore::Store2_pager& pager = *navcore::Env_ref::get().pager;
    EXPECT_EQ(openSlots(), std::vector<uint32_t>{pager.find_db(b)});
    EXPECT_FALSE(navcore::Env_ref::get().route_manager->stopped());
    EXPECT_NE(nav->state(), navcore::Route_nav::state_stopped);
    EXPECT_EQ(nav->exits_acknowledged(), 0);

    // The same file again: the entry clears the flag, so it is opened anew.
    const uint32_t first = pager.find_db(b);
    ASSERT_TRUE(h.openMapDataset(CString(b.c_str())));
    EXPECT_EQ(navcore::map_opened(), 1);
    EXPECT_EQ(openSlots().size(), 1u);
    EXPECT_NE(pager.find_db(b), first);
    EXPECT_EQ(h.mapId(), "b");
    // While a map is open, open() alone changes nothing.
    EXPECT_TRUE(h.open(CString(a.c_str())));
    EXPECT_EQ(h.mapId(), "b");

    // Only close stops the dispatch thread, which then acknowledges one exit.
    h.close();
    EXPECT_EQ(nav->exits_acknowledged(), 1);
    // The lock is held to the end of the scope while the environment is put back.
    navcore::Env_write_lock lock;
    lock.env().guidance_thread_enabled = savedGuidance;
    lock.env().route_nav = nullptr;
}

// An opening closes the maps the current route was made on: the route
// manager hands out no route over their roads any more, and the router
// keeps none of that route's edges.
TEST_F(MapHostTest, AnOpeningForgetsTheRouteMadeOnTheMapsItCloses) {
    const std::string a = writeMap("a.ndb", R"({"map-id": "a"})");
    CMapDataset& h = makeMapHost();
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    const navcore::Env& env = navcore::Env_ref::get();
    ASSERT_TRUE(env.route_manager && env.router);
    // An empty route and one default edge stand for route work made on map a.
    env.route_manager->set_current_route(navcore::Shared_ptr<navcore::Route>(new navcore::Route));
    env.router->last_edges().emplace_back();

    // Reopening a closes the database the route was made on, so both the route and the edge are
    // dropped.
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    EXPECT_FALSE(env.route_manager->get_route());
    EXPECT_TRUE(env.router->last_edges().empty());
}

TEST_F(MapHostTest, FailedOpeningsTellWhatHappenedAndLeaveNoMap) {
    const std::string good = writeMap("good.ndb", R"({"map-id": "good"})");
    mapbuild::Built_database foreign = buildScene(townScene(""));
    // The header gets a format number one above the engine's own.
    foreign.image.header().format_number = navcore::db_format_number + 1;
    const std::string foreignPath = tmp.write("foreign.ndb", foreign.image.bytes()).string();
    // Page 1 (the metadata chain) with bytes that no longer match its sum.
    std::string damaged = buildScene(townScene("")).image.bytes();
    // XOR with 0x5A flips bits in the 32 bytes from 64 to 95 past the header, so page 1 no longer
    // matches its sum.
    for (size_t i = navcore::Db_header_fmt::size + 64; i < navcore::Db_header_fmt::size + 96; ++i) damaged[i] ^= 0x5A;
    const std::string damagedPath = tmp.write("damaged.ndb", damaged).string();

    struct Case {
        std::string path;
        bool throws;
        const char* logLine;  // after "CMapDataset::open( path )" when it returns false
    };
    // A missing file makes openMapDataset return false and log a line; the other two cases throw.
    const Case cases[] = {
        {tmp.str() + "/missing.ndb", false, ": unable to open file"},
        {foreignPath, true, ""},
        {damagedPath, true, ""},
    };
    CMapDataset& h = makeMapHost();
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    h.addListener(&listener);
    int handOvers = 0;
    h.setVoiceGuidanceHandOver([&] { ++handOvers; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from a good map, so the check sees that the failing opening still
        // closes it.
        ASSERT_TRUE(h.openMapDataset(CString(good.c_str())));
        const int32_t goodSlot = h.currentDbIndex();
        // The events of the good opening are cleared, so only those of the failing one are
        // compared.
        listener.events.clear();
        navtest::LogCapture lines;
        if (c.throws) {
            EXPECT_ANY_THROW(h.openMapDataset(CString(c.path.c_str())));
            // A throwing opening sends only event 0, while a false return still sends 0 and then
            // 1.
            EXPECT_EQ(listener.events, std::vector<int32_t>{0});
        } else {
            EXPECT_FALSE(h.openMapDataset(CString(c.path.c_str())));
            EXPECT_EQ(listener.events, (std::vector<int32_t>{0, 1}));
            EXPECT_TRUE(lines.contains("CMapDataset::open( " + c.path + " )" + c.logLine));
        }
        // Either way no map and no slot is left open, yet currentDbIndex still returns the good
        // map's slot.
        EXPECT_EQ(navcore::map_opened(), 0);
        EXPECT_TRUE(openSlots().empty());
        EXPECT_EQ(h.currentDbIndex(), goodSlot);
    }
    // Three hand-overs, one for each good opening; the failing openings add none.
    EXPECT_EQ(handOvers, 3);
    h.removeListener(&listener);
}

TEST_F(MapHostTest, TheFirstOpeningReadsTheProgramsPropsOnceAndNamesResolveWhileAMapIsOpen) {
    tmp.write("default.props", R"j([{"System": [{"Language": "de_DE"}]}])j");
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", "");
    CMapDataset& h = makeMapHost();
    // No map is open yet, so a name finds no id and 0 comes back.
    EXPECT_EQ(h.findIdByName("ru_RU"), 0u);
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    // The props path is the device's app directory followed by "\\default.props".
    const navcore::String expectedPath =
        navcore::String(platform::app_directory_device().c_str()) + "\\default.props";
    EXPECT_EQ(h.propsPath(), expectedPath);
    EXPECT_EQ(h.props().system.language.peek(), "de_DE");
    EXPECT_EQ(h.props().load_count(), 1u);

    // The file is rewritten, but the second opening does not read it again: the load count stays 1
    // and the language stays de_DE.
    tmp.write("default.props", R"j([{"System": [{"Language": "fr_FR"}]}])j");
    ASSERT_TRUE(h.openMapDataset(CString(b.c_str())));
    EXPECT_EQ(h.props().load_count(), 1u);
    EXPECT_EQ(h.props().system.language.peek(), "de_DE");

    // While a map is open, findIdByName gives the same id as the engine's dataset. An unknown name
    // gives 0, and after close every name gives 0.
    const navcore::obj_id ru = navcore::Env_ref::get().dataset->find_id_by_name("ru_RU");
    EXPECT_NE(ru, 0u);
    EXPECT_EQ(h.findIdByName("ru_RU"), ru);
    EXPECT_EQ(h.findIdByName("xx_XX"), 0u);
    h.close();
    EXPECT_EQ(h.findIdByName("ru_RU"), 0u);
}

// The remote open command calls in holding "db_open_close"; the map
// opening worker calls without it. Racing, they read the program's props
// once between them, never into the one record at the same time.
TEST_F(MapHostTest, TwoOpeningsRacingReadTheProgramsPropsOnce) {
    tmp.write("default.props", R"j([{"System": [{"Language": "de_DE"}]}])j");
    const std::string a = writeMap("a.ndb", "");
    const std::string b = writeMap("b.ndb", "");
    // Four rounds give the two threads more chances to meet inside the opening.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Each round closes and drops the previous host and sets the open count back to 0, so the
        // new host makes a first opening again.
        if (host) {
            host->close();
            host.reset();
        }
        navcore::exchange_map_opened(0);
        CMapDataset& h = makeMapHost();
        // The latch of 2 releases both threads together. The remote thread takes db_open_close
        // before it waits and holds it through its whole call.
        std::latch start(2);
        bool remoteOpened = false, workerOpened = false;
        std::thread remote([&] {
            navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
            start.arrive_and_wait();
            remoteOpened = h.openMapDataset(CString(a.c_str()));
        });
        std::thread worker([&] {
            start.arrive_and_wait();
            workerOpened = h.openMapDataset(CString(b.c_str()));
        });
        remote.join();
        worker.join();
        EXPECT_TRUE(remoteOpened);
        EXPECT_TRUE(workerOpened);
        // However the two calls met, the props were read exactly once.
        EXPECT_EQ(h.props().load_count(), 1u);
        EXPECT_EQ(h.props().system.language.peek(), "de_DE");
    }
}

TEST_F(MapHostTest, WithoutAPropsFileThePathStaysEmpty) {
    const std::string a = writeMap("a.ndb", "");
    CMapDataset& h = makeMapHost();
    navtest::LogCapture lines;
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    // No default.props is written, so the path stays empty, yet the load is still counted once.
    EXPECT_TRUE(h.propsPath().empty());
    EXPECT_EQ(h.props().load_count(), 1u);
}

TEST_F(MapHostTest, ClosingStopsRouteWorkThenTellsZeroAndLetsGoOfEverything) {
    bool savedGuidance = navcore::Env_ref::get().guidance_thread_enabled;
    navcore::Shared_ptr<navcore::Route_nav> nav(new navcore::Route_nav);
    {
        navcore::Env_write_lock lock;
        lock.env().guidance_thread_enabled = true;
        lock.env().route_nav = nav;
    }
    ASSERT_TRUE(nav->start_dispatch_thread());
    const std::string a = writeMap("a.ndb", "");
    CMapDataset& h = makeMapHost(true);
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    navcore::Shared_ptr<navcore::Route_manager> manager = navcore::Env_ref::get().route_manager;

    std::vector<std::string> order;
    // Each event is recorded together with whether the route manager and the dispatch thread were
    // already stopped when the listener heard it.
    CheckingListener listener([&](int32_t event) {
        order.push_back("event " + std::to_string(event) + (manager->stopped() ? " manager stopped" : "") +
                        (nav->state() == navcore::Route_nav::state_stopped ? " nav stopped" : ""));
    });
    h.addListener(&listener);
    // The GPS thread has begun its loop before the close.
    while (!h.gpsThread().isRunning()) std::this_thread::yield();
    h.close();
    // Close sends a single event 0, and by then both the route manager and the dispatch thread are
    // stopped.
    EXPECT_EQ(order, std::vector<std::string>{"event 0 manager stopped nav stopped"});
    EXPECT_EQ(nav->exits_acknowledged(), 1);
    EXPECT_EQ(navcore::map_opened(), 0);
    EXPECT_TRUE(openSlots().empty());
    EXPECT_EQ(h.getMapFixedPos(), nullptr);
    // The GPS thread keeps running after close.
    EXPECT_TRUE(h.gpsThread().isRunning());
    // No longer a location listener.
    const double latitude = h.currentLocationFix().latitude;
    locationManager->onLocation(makeFix(47.2, 9.6, 5, 0.5, 8));
    EXPECT_EQ(h.currentLocationFix().latitude, latitude);

    // A second close does nothing; the route manager stays stopped after
    // a later opening.
    h.close();
    // The second close sends no event.
    EXPECT_EQ(order.size(), 1u);
    ASSERT_TRUE(h.openMapDataset(CString(a.c_str())));
    // The route manager stopped by close stays stopped after a new opening.
    EXPECT_TRUE(manager->stopped());
    h.removeListener(&listener);
    navcore::Env_write_lock lock;
    lock.env().guidance_thread_enabled = savedGuidance;
    lock.env().route_nav = nullptr;
}

TEST(RouteNav, StoppingTheDispatchThreadInEachOfItsStates) {
    bool savedGuidance = navcore::Env_ref::get().guidance_thread_enabled;
    {
        navcore::Env_write_lock lock;
        lock.env().guidance_thread_enabled = true;
    }
    struct Case {
        const char* name;
        std::function<void(navcore::Route_nav&)> prepare;
        int32_t state;     // afterwards
        int acknowledged;  // exit commands the thread acknowledged
    };
    // Stopping with no thread leaves state 0 and no acknowledgement. A created, running or already
    // stopped thread ends at state 3 with one acknowledgement, so a second stop acknowledges
    // nothing more.
    const Case cases[] = {
        {"no thread", [](navcore::Route_nav&) {}, 0, 0},
        {"created, never started", [](navcore::Route_nav& n) { ASSERT_TRUE(n.create_dispatch_thread()); }, 3, 1},
        {"running", [](navcore::Route_nav& n) { ASSERT_TRUE(n.start_dispatch_thread()); }, 3, 1},
        {"already stopped",
         [](navcore::Route_nav& n) {
             ASSERT_TRUE(n.start_dispatch_thread());
             n.stop_dispatch_thread();
         },
         3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navcore::Route_nav nav;
        c.prepare(nav);
        // Stop is called in each state, and afterwards there is never a thread left.
        nav.stop_dispatch_thread();
        EXPECT_EQ(nav.state(), c.state);
        EXPECT_FALSE(nav.has_dispatch_thread());
        EXPECT_EQ(nav.exits_acknowledged(), c.acknowledged);
    }
    // Without the environment's leave there is no thread to start.
    {
        navcore::Env_write_lock lock;
        // With the flag cleared, start_dispatch_thread returns false and makes no thread.
        lock.env().guidance_thread_enabled = false;
    }
    navcore::Route_nav nav;
    EXPECT_FALSE(nav.start_dispatch_thread());
    EXPECT_FALSE(nav.has_dispatch_thread());
    navcore::Env_write_lock lock;
    lock.env().guidance_thread_enabled = savedGuidance;
}

}  // namespace
}  // namespace hosttest
