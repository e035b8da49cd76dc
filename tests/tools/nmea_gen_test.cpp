// nmea-gen: streams that the program's parser reads without dropping a
// sentence, positions on the polyline at the given speed, options and bad
// input refused without writing, and the demo replay built with the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "navcore/geo_math.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "support/command_run.h"
#include "support/temp_dir.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/ILocationListener.h"

namespace {

using navtest::run_command;

// Multiplying by deg turns degrees into radians and dividing by it turns radians back into
// degrees. For example, 90 * deg is about 1.5708, the heading due east used below.
constexpr double deg = M_PI / 180.0;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Every record the parser reports, after any sentence type.
struct Records : zozodi::INMEAListener {
    // Setting everySentence makes the parser report a record for each sentence it accepts,
    // whatever its type, so the count can be compared with the '$' count.
    Records() { everySentence = true; }
    void onNMEAData(const zozodi::CNMEAData&) override { ++sentences; }
    int sentences = 0;
};

// Feeds the stream to a parser in chunks of `chunk` bytes, as a port would.
int countParsed(const std::string& stream, int chunk) {
    // The parser is local to each call, so every chunk size starts from an empty buffer.
    zozodi::CNMEAparser parser;
    Records records;
    parser.setListener(&records);
    for (size_t at = 0; at < stream.size();) {
        // The bytes go straight into the parser's buffer, so n is the smallest of the chunk, the
        // parser's free space and the bytes left. For example, 250 bytes in chunks of 100 are
        // written as 100, 100 and 50 when space allows.
        const int n = std::min<int>({chunk, parser.freeSpace(), int(stream.size() - at)});
        std::copy_n(stream.data() + at, n, parser.writePtr());
        // feed(n) hands over exactly the n bytes just copied to writePtr(), so the copy must come
        // before it.
        parser.feed(n);
        at += size_t(n);
    }
    return records.sentences;
}

// Each '$' is counted as the start of one sentence, which is the count the generated streams are
// checked against.
int countSentences(const std::string& stream) {
    int n = 0;
    for (char c : stream) n += c == '$';
    return n;
}

// Distance in metres from a point to the polyline (degrees), on a local
// flat projection, enough for a few kilometres.
double distanceToPolyline(const nmeagen::Geo_point& p, const std::vector<nmeagen::Geo_point>& line) {
    // These are metres per degree at p's latitude: 6371000 × π/180 ≈ 111195 m for latitude, scaled
    // by cos(lat) for longitude. At 47.14° that gives about 75,630 m.
    const double kx = 6371000.0 * deg * std::cos(p.lat * deg), ky = 6371000.0 * deg;
    // With fewer than two points no segment is checked, and the huge start value is returned.
    double best = 1e300;
    for (size_t i = 1; i < line.size(); ++i) {
        // Both segment ends are shifted so p is the origin, in metres, which makes the closest
        // point's length its distance from p.
        const double ax = (line[i - 1].lon - p.lon) * kx, ay = (line[i - 1].lat - p.lat) * ky;
        const double bx = (line[i].lon - p.lon) * kx, by = (line[i].lat - p.lat) * ky;
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        // t places the foot of the perpendicular from p along the segment, and clamping keeps it
        // on the segment. A zero-length segment gives t = 0, its single point. For example, a =
        // (-10, 5) and b = (10, 5) give t = 200/400 = 0.5, the point (0, 5), distance 5.
        double t = len2 > 0 ? -(ax * dx + ay * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(ax + t * dx, ay + t * dy));
    }
    return best;
}

// A fix's position in degrees.
nmeagen::Geo_point degrees(const zozodi::CLocationFix& fix) { return {fix.longitude / deg, fix.latitude / deg}; }

// Each position fix is kept in arrival order; satellite reports are ignored.
struct Fixes : zozodi::ILocationListener {
    void onLocation(const zozodi::CLocationFix& fix) override { fixes.push_back(fix); }
    void onSatellites(int, int, const int32_t*, const zozodi::CSatelliteInfo*) override {}
    std::vector<zozodi::CLocationFix> fixes;
};

// Plays a file through the file provider with no delay and returns its fixes.
std::vector<zozodi::CLocationFix> replay(const std::string& path) {
    zozodi::CRefPtr<zozodi::CNMEAfileProvider> provider(new zozodi::CNMEAfileProvider);
    provider->setFileAndSpeed(zozodi::CPath(path.c_str()), 1.0f);
    provider->setPauseHook([](uint32_t) {});
    Fixes heard;
    // The provider reports to the local `heard`, so reading is waited out and stopped before its
    // fixes are returned.
    provider->setListener(&heard);
    EXPECT_TRUE(provider->start());
    while (provider->isReading()) std::this_thread::yield();
    provider->stop(0);
    return heard.fixes;
}

TEST(NmeaGen, StreamsParseWithoutADroppedSentence) {
    nmeagen::Drive drive;
    drive.polyline = {{9.52, 47.14}, {9.53, 47.14}, {9.53, 47.15}};
    const std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, 50);
    struct Case {
        const char* name;
        unsigned types;
        int perSecond;
    };
    // perSecond is the number of sentences written per sample for that type set. For example, RMC
    // plus two GSV gives 3.
    const Case cases[] = {
        {"every type", nmeagen::all_types, 5},  // GGA, GSA, two GSV, RMC
        {"RMC only", nmeagen::rmc, 1},
        {"GGA only", nmeagen::gga, 1},
        {"RMC and GSV", nmeagen::rmc | nmeagen::gsv, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nmeagen::Options options;
        options.types = c.types;
        const std::string stream = nmeagen::write_stream(samples, options);
        EXPECT_EQ(countSentences(stream), c.perSecond * int(samples.size()));
        // Every line is one sentence, CR LF ended.
        std::istringstream lines(stream);
        // getline splits on '\n' and keeps the '\r', which is why each line must end in '\r'.
        for (std::string line; std::getline(lines, line);) {
            ASSERT_EQ(line.back(), '\r');
            ASSERT_EQ(line[0], '$');
        }
        // The chunk sizes run from single bytes to large blocks, so sentences are cut at many
        // different points across writes.
        for (int chunk : {1, 7, 100, 4096}) EXPECT_EQ(countParsed(stream, chunk), countSentences(stream)) << chunk;
        // Noise adds bytes the parser drops, and loses no real sentence.
        options.noise_seed = 42;
        const std::string noisy = nmeagen::write_stream(samples, options);
        EXPECT_GT(noisy.size(), stream.size());
        EXPECT_EQ(countParsed(noisy, 64), countSentences(stream));
    }
}

TEST(NmeaGen, PositionsLieOnThePolylineAtTheGivenSpeed) {
    navtest::TempDir tmp;
    const std::vector<nmeagen::Geo_point> line = {{9.52, 47.14}, {9.53, 47.14}, {9.53, 47.145}, {9.525, 47.145}};
    const std::string input = tmp.write("line.json",
                                        R"({"polyline": [[9.52, 47.14], [9.53, 47.14], [9.53, 47.145], [9.525, 47.145]],
                                            "speed": 30})").string();
    const std::string output = (tmp.path() / "line.nm").string();
    for (double speed : {30.0, 72.0}) {
        SCOPED_TRACE(speed);
        // The first run takes the speed of 30 from the JSON; the second overrides it with --speed
        // 72.
        const std::string option = speed == 30.0 ? "" : " --speed 72";
        const navtest::Command_run run =
            run_command(std::string(NMEA_GEN_PATH) + option + " " + quoted(input) + " " + quoted(output));
        ASSERT_EQ(run.status, 0) << run.out;
        const std::vector<zozodi::CLocationFix> fixes = replay(output);
        double length = 0;
        for (size_t i = 1; i < line.size(); ++i) length += nmeagen::distance_m(line[i - 1], line[i]);
        // speed / 3.6 is metres per second. There is one fix at each whole second along the line,
        // plus one at the end point. The line is about 756 + 556 + 378 ≈ 1690 m, so at 30 km/h
        // (8.33 m/s) that is 202 + 2 = 204 fixes, and at 72 km/h 84 + 2 = 86.
        ASSERT_EQ(fixes.size(), size_t(std::floor(length / (speed / 3.6))) + 2);
        for (size_t i = 0; i < fixes.size(); ++i) {
            SCOPED_TRACE(i);
            // A fix carries about seven significant digits of each angle.
            EXPECT_LT(distanceToPolyline(degrees(fixes[i]), line), 1.0);
            // Each fix reports the set speed in m/s, including the last, shorter step.
            EXPECT_NEAR(fixes[i].speed, speed / 3.6, 0.01);
            if (i + 1 < fixes.size()) {
                // One second apart along the line: a full step, shorter only
                // across a corner (a right angle) and into the end point.
                const double step = nmeagen::distance_m(degrees(fixes[i]), degrees(fixes[i + 1]));
                EXPECT_LT(step, speed / 3.6 + 1.0);
                if (i + 2 < fixes.size()) {
                    // The lower bound 0.7 comes from the corners. A path of length v bent at a
                    // right angle spans a straight line of at least v/√2 ≈ 0.707 v. At 30 km/h
                    // that is 5.89 m against a bound of 5.83 m. The last step, into the end point,
                    // is exempt.
                    EXPECT_GT(step, speed / 3.6 * 0.7);
                }
                // Fix times differ by exactly one second, even across the shorter last step.
                EXPECT_EQ(zozodi::CDateTime::diffSeconds(fixes[i].fixTime, fixes[i + 1].fixTime), 1);
            }
        }
        // A segment from the end point to itself makes this the distance to the end point alone.
        EXPECT_LT(distanceToPolyline(degrees(fixes.back()), {line.back(), line.back()}), 1.0);
        // East along the first leg, north along the second.
        EXPECT_NEAR(fixes[1].heading, 90 * deg, 0.01);
        // The first leg's length in steps, plus 2, indexes a fix clearly on the second leg. At 30
        // km/h, 756.4 / 8.33 gives 90, and fix 92 lies about 10 m past the corner, heading north,
        // 0 radians.
        EXPECT_NEAR(fixes[size_t(nmeagen::distance_m(line[0], line[1]) / (speed / 3.6)) + 2].heading, 0.0, 0.01);
    }
}

TEST(NmeaGen, OptionsAndInputsAreCheckedBeforeAnythingIsWritten) {
    navtest::TempDir tmp;
    const std::string good = tmp.write("good.json", R"({"polyline": [[9.52, 47.14], [9.521, 47.14]]})").string();
    struct Case {
        const char* name;
        std::string options;
        std::string input;
        bool ok;
        const char* says;
    };
    const Case cases[] = {
        {"defaults", "", good, true, ""},
        {"start and only", "--start 2025-12-31T23:59:58 --only RMC,GGA --noise 3", good, true, ""},
        {"unknown type", "--only RMC,XYZ", good, false, "unknown sentence type"},
        {"empty type list", "--only ,", good, false, "--only"},
        {"no such day", "--start 2026-02-30T10:00:00", good, false, "no such day"},
        {"bad time", "--start 2026-01-01 10:00", good, false, "--start"},
        {"zero speed", "--speed 0", good, false, "--speed"},
        {"speed not a number", "--speed fast", good, false, "--speed"},
        {"negative seed", "--noise -1", good, false, "--noise"},
        {"unknown option", "--fast", good, false, "unknown option"},
        {"a third file", "extra.json", good, false, "wants INPUT.json and OUTPUT.nm"},
        {"missing input", "", tmp.str() + "/none.json", false, "cannot read"},
        {"not JSON", "", tmp.write("bad.json", "{polyline").string(), false, "not JSON"},
        {"one point", "", tmp.write("one.json", R"({"polyline": [[9.5, 47.1]]})").string(), false, "two points"},
        {"no length", "", tmp.write("zero.json", R"({"polyline": [[9.5, 47.1], [9.5, 47.1]]})").string(), false,
         "no length"},
        {"off the map", "", tmp.write("far.json", R"({"polyline": [[200, 47.1], [9.5, 47.1]]})").string(), false,
         "outside the map"},
        {"bad speed in the input", "", tmp.write("slow.json", R"({"polyline": [[9.5, 47.1], [9.6, 47.1]], "speed": -4})").string(),
         false, "speed"},
        {"town plan with a diagonal drive", "",
         tmp.write("plan.json", R"({"town": {"origin": [9.5, 47.1]}, "drive": [[0, 0], [120, 120]]})").string(), false,
         "share x or y"},
        {"town plan without drive", "", tmp.write("nodrive.json", R"({"town": {"origin": [9.5, 47.1]}})").string(),
         false, "\"drive\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the output first means exists() reflects only this run.
        const std::filesystem::path out = tmp.path() / "out.nm";
        std::filesystem::remove(out);
        const navtest::Command_run run =
            run_command(std::string(NMEA_GEN_PATH) + " " + c.options + " " + quoted(c.input) + " " + quoted(out.string()));
        EXPECT_EQ(run.status == 0, c.ok) << run.out;
        // An output file must exist exactly when the run succeeded.
        EXPECT_EQ(std::filesystem::exists(out), c.ok);
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // No ".part" file may remain, whether the run succeeded or not.
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
    }
    // --start sets the first RMC's date and time; --only leaves types out.
    const std::filesystem::path out = tmp.path() / "timed.nm";
    ASSERT_EQ(run_command(std::string(NMEA_GEN_PATH) + " --start 2025-12-31T23:59:58 --only RMC " + quoted(good) + " " +
                          quoted(out.string()))
                  .status,
              0);
    const std::string text = navtest::read_text(out);
    // rfind with position 0 tests for a prefix: the first RMC is at 23:59:58.
    EXPECT_EQ(text.rfind("$GPRMC,235958.00,A,", 0), 0u) << text.substr(0, 80);
    // Two one-second steps later, the time wraps to 000000.
    EXPECT_NE(text.find("$GPRMC,000000.00,A,"), std::string::npos);
    EXPECT_NE(text.find(",010126,"), std::string::npos);  // past midnight: the next day
    // With --only RMC, no GGA text appears anywhere.
    EXPECT_EQ(text.find("GGA"), std::string::npos);
}

TEST(NmeaGen, TheDemoReplayDrivesThroughTheDemoTownOnceASecond) {
    const std::string text = navtest::read_text(DEMO_NMEA_PATH);
    ASSERT_FALSE(text.empty());
    // Every line carries a valid checksum; RMC times step by one second.
    std::istringstream lines(text);
    int rmc = 0, lastSecond = -1;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GE(line.size(), 6u);
        ASSERT_EQ(line.back(), '\r');
        // Dropping the '\r' leaves the line ending at its checksum, as sentence() expects its body
        // without framing.
        line.pop_back();
        const size_t star = line.rfind('*');
        ASSERT_NE(star, std::string::npos) << line;
        // The body lies between the leading '$' and the '*'. sentence() rebuilds "$", body, "*",
        // checksum and CR LF, so equality checks both the checksum and the line ending.
        EXPECT_EQ(nmeagen::sentence(line.substr(1, star - 1)), line + "\r\n");
        if (line.rfind("$GPRMC,", 0) == 0) {
            // The six characters after the seven-character "$GPRMC," are hhmmss.
            const int hhmmss = std::atoi(line.substr(7, 6).c_str());
            // These are seconds of the day. For example, 123456 gives 12·3600 + 34·60 + 56 =
            // 45296.
            const int second = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
            if (lastSecond >= 0) {
            EXPECT_EQ(second, lastSecond + 1) << line;
        }
            lastSecond = second;
            ++rmc;
        }
    }
    // The drive is a loop of a few kilometres at 40 km/h.
    EXPECT_GT(rmc, 300);
    EXPECT_LT(rmc, 1200);

    // Replayed: one fix per second, every one inside the town's streets'
    // rectangle (origin and size of the plan, laid out as the map builder
    // lays it out), both sides of the river.
    const std::vector<zozodi::CLocationFix> fixes = replay(DEMO_NMEA_PATH);
    EXPECT_EQ(int(fixes.size()), rmc);
    std::ifstream planFile(std::string(NAV_SOURCE_DIR) + "/resources/maps/demo-town.json");
    std::stringstream plan;
    plan << planFile.rdbuf();
    const nmeagen::Drive drive = nmeagen::read_drive(plan.str());
    const auto origin = navcore::geo_to_map_point_checked(37.5 * deg, 55.5 * deg);
    ASSERT_TRUE(origin);
    // units is map units per metre, the inverse of one map unit's length in metres, so metre
    // offsets from the plan become map offsets.
    const double units = 1.0 / navcore::map_point_distance(origin->x, origin->y, origin->x + 1, origin->y);
    const navcore::Geo_point low = navcore::map_point_to_geo(origin->x, origin->y);
    // The rectangle spans 3600 by 2400 m from the origin, converted into the same geographic units
    // as the fixes.
    const navcore::Geo_point high =
        navcore::map_point_to_geo(int32_t(origin->x + 3600 * units), int32_t(origin->y + 2400 * units));
    // The river is taken as the latitude 1260 m north of the origin.
    const navcore::Geo_point river = navcore::map_point_to_geo(origin->x, int32_t(origin->y + 1260 * units));
    int north = 0, south = 0;
    for (const zozodi::CLocationFix& fix : fixes) {
        EXPECT_GE(fix.longitude, low.lon - 1e-6);
        EXPECT_LE(fix.longitude, high.lon + 1e-6);
        EXPECT_GE(fix.latitude, low.lat - 1e-6);
        EXPECT_LE(fix.latitude, high.lat + 1e-6);
        (fix.latitude > river.lat ? north : south)++;
        EXPECT_LT(distanceToPolyline(degrees(fix), drive.polyline), 1.0);
    }
    // More than 60 fixes on each side show that the drive crosses the river rather than grazing
    // it.
    EXPECT_GT(north, 60);
    EXPECT_GT(south, 60);
    // A loop: it ends where it began.
    EXPECT_LT(nmeagen::distance_m(degrees(fixes.front()), degrees(fixes.back())), 1.0);
}

}  // namespace
