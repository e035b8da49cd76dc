// A recorded drive replayed through the location manager onto an open
// map: the GPS thread tells the listeners, and after an orderly close the
// settings file holds where the drive ended.
#include <algorithm>
#include <chrono>
#include <thread>

#include "host/map_fixture.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "zozodi/location/CNMEAfileProvider.h"

namespace hosttest {
namespace {

TEST_F(MapHostTest, AReplayedDriveMovesTheHostAndItsLastPositionIsSaved) {
    profile->Init(CPath("settings.db"));
    const std::string map = writeMap("town.ndb", R"({"map-id": "town"})");
    // Along the east-west road of the town, 400 m either side of its centre.
    nmeagen::Drive drive;
    drive.polyline = {{9.4948, 47.1}, {9.5052, 47.1}};
    const std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, 50);
    tmp.write("drive.nm", nmeagen::write_stream(samples, {}));

    CMapDataset& h = makeMapHost(true);
    std::vector<std::string> log;
    RecordingListener listener("l", 0, &log);
    h.addListener(&listener);
    ASSERT_TRUE(h.openMapDataset(CString(map.c_str())));
    listener.events.clear();

    CRefPtr<CNMEAfileProvider> provider(new CNMEAfileProvider);
    provider->setFileAndSpeed(CPath((tmp.str() + "/drive.nm").c_str()), 20.0f);
    provider->setListener(locationManager.get());
    ASSERT_TRUE(provider->start());
    while (provider->isReading()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    provider->stop(0);

    // The GPS thread catches up with the last fix.
    const CLocationFix last = locationManager->currentFix();
    const navcore::Map_point lastPoint = navcore::geo_to_map_point(float(last.longitude), float(last.latitude));
    for (int i = 0; i < 500 && h.fixPosition() != lastPoint; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(h.fixPosition(), lastPoint);
    // The drive follows the town's main road: the matcher snaps the fix
    // onto it, a few metres at most.
    const navcore::Map_point matched = h.matchedPosition();
    EXPECT_LT(navcore::map_point_distance(matched.x, matched.y, lastPoint.x, lastPoint.y), 5.0);

    std::vector<int32_t> events;
    {
        navcore::Mutex_guard guard(listener.lock);
        events = listener.events;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), 3), 1);
    const auto moves = std::count(events.begin(), events.end(), 2);
    EXPECT_EQ(moves + 1, std::ptrdiff_t(events.size()));
    EXPECT_GE(moves, 1);
    EXPECT_LE(size_t(moves), samples.size());

    // The orderly close, then the settings as they are on disk.
    h.close();
    h.shutdown();
    h.removeListener(&listener);
    ASSERT_TRUE(profile->saveAll());
    const navtest::Command_run row = navtest::run_command(
        "sqlite3 -readonly '" + tmp.str() + "/settings.db' 'SELECT Field0, Field3, Field4 FROM MapSettings WHERE Field1 = 1'");
    ASSERT_EQ(row.status, 0) << row.out;
    EXPECT_EQ(row.out, map + "|" + std::to_string(matched.x) + "|" + std::to_string(matched.y) + "\n");
}

}  // namespace
}  // namespace hosttest
