// guidance-replay on a scene whose route is unique: along a main street,
// left into a side street and right into the next one before the finish,
// crossing two streets on the way. What guidance shows and plays, with the
// distances of the voice messages inside their windows at 50 km/h, and bad
// input refused with nothing on stdout. Two drives on the Liechtenstein
// map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "navcore/geo_math.h"
#include "support/command_run.h"
#include "support/temp_dir.h"

namespace {

using navtest::run_command;

constexpr double deg = M_PI / 180.0;

// "LAT,LON" of a point of the scene, metres east and north of its origin
// (9.5 E, 47.1 N).
std::string scene_point(double east, double north) {
    const navcore::Map_point o = navcore::geo_to_map_point(9.5 * deg, 47.1 * deg);
    const double units = 1.0 / navcore::map_point_distance(o.x, o.y, o.x + 1, o.y);
    const navcore::Geo_point g = navcore::map_point_to_geo(int32_t(std::lround(o.x + east * units)),
                                                           int32_t(std::lround(o.y + north * units)));
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%.6f", g.lat / deg, g.lon / deg);
    return text;
}

struct Line {
    int seconds = 0;
    int distance = 0;
    std::string what;  // "voice in200 turn_right_1", "text Elm Street", ...
};

class GuidanceReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        map_ = new navtest::TempDir;
        const std::string build = run_command(std::string(MAPGEN_PATH) + " " + NAV_TOOLS_DATA +
                                              "/guidance_scene.json " + map_->str() + "/scene.ndb")
                                      .out;
        ASSERT_TRUE(std::ifstream(map_->str() + "/scene.ndb").good()) << build;
    }
    static void TearDownTestSuite() {
        delete map_;
        map_ = nullptr;
    }

    // The command's status, with stdout in `out` and stderr kept apart.
    static int replay(const std::string& args, std::string& out) {
        const std::string err = map_->str() + "/err.txt";
        const navtest::Command_run run = run_command("{ " + std::string(GUIDANCE_REPLAY_PATH) + " --appdir " +
                                                     NAV_PROGRAM_DIR + " " + args + " 2>" + err + "; }");
        out = run.out;
        return run.status;
    }
    static std::string scene_map() { return map_->str() + "/scene.ndb"; }
    static std::string route_args() {
        return "--map " + scene_map() + " --from " + scene_point(-800, 0) + " --to " + scene_point(1200, 600);
    }

    static navtest::TempDir* map_;
};

navtest::TempDir* GuidanceReplay::map_ = nullptr;

TEST_F(GuidanceReplay, TwoTurnsAndTheFinishAreShownAndSpokenInsideTheirWindows) {
    std::string out;
    ASSERT_EQ(replay(route_args(), out), 0) << out;
    std::vector<Line> lines;
    std::string summary;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("summary: ", 0) == 0) {
            summary = text;
            continue;
        }
        Line l;
        std::istringstream fields(text);
        fields >> l.seconds >> l.distance;
        std::getline(fields >> std::ws, l.what);
        lines.push_back(l);
    }
    // What is shown and played, in order, without the hidings and the
    // street under the car; each voice message once.
    std::vector<std::string> shown;
    int voices = 0;
    for (const Line& l : lines) {
        if (l.what.rfind("hide ", 0) == 0 || l.what.rfind("street ", 0) == 0) continue;
        std::string what = l.what;
        if (what.rfind("voice ", 0) == 0) {
            ++voices;
            // The spoken distance depends on where the fix fell.
            if (what.rfind("voice in250 ", 0) == 0 || what.rfind("voice in200 ", 0) == 0)
                what = "voice IN " + what.substr(what.find(' ', 6) + 1);
        }
        shown.push_back(what);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "text Oak Street", "image BAN_TURN_90MNS", "voice IN turn_left_1", "voice turn_left_2",
                         "text Elm Street", "image BAN_TURN_90", "voice IN turn_right_1", "voice turn_right_2",
                         "image BAN_FINISH", "voice IN destination_0", "voice destination_1"}))
        << out;
    // The windows at 50 km/h: the announcement between 234 m and 70 m,
    // the call at the turn within 77 m, arrival within 58 m.
    for (const Line& l : lines) {
        const std::string& w = l.what;
        if (w.rfind("voice in", 0) == 0) {
            EXPECT_LE(l.distance, 234) << w;
            EXPECT_GE(l.distance, 70) << w;
        } else if (w == "voice turn_left_2" || w == "voice turn_right_2") {
            EXPECT_LE(l.distance, 77) << w;
        } else if (w == "voice destination_1") {
            EXPECT_LE(l.distance, 58) << w;
        }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().what, "voice destination_1") << "arrival is the last thing said";
    // The street under the car follows the route.
    std::vector<std::string> streets;
    for (const Line& l : lines)
        if (l.what.rfind("street ", 0) == 0) streets.push_back(l.what.substr(7));
    EXPECT_EQ(streets, (std::vector<std::string>{"Main Street", "Oak Street", "Elm Street"}));
    EXPECT_EQ(summary.substr(0, summary.find(", step")),
              "summary: 6 key points, 3 announced manoeuvres, " + std::to_string(voices) +
                  " voice messages, 0 missing clips");
}

TEST_F(GuidanceReplay, AnNmeaFileGivesTheFixes) {
    // The same drive written by nmea-gen along the route's corners.
    const std::string nmea = map_->str() + "/drive.nm";
    std::string generated;
    ASSERT_EQ(replay(route_args(), generated), 0);
    const std::string json = map_->str() + "/drive.json";
    std::string polyline;
    for (auto [east, north] : {std::pair{-800, 0}, {500, 0}, {500, 600}, {1200, 600}}) {
        const std::string lat_lon = scene_point(east, north);
        const size_t comma = lat_lon.find(',');
        polyline += (polyline.empty() ? "[" : ", [") + lat_lon.substr(comma + 1) + ", " + lat_lon.substr(0, comma) + "]";
    }
    std::ofstream(json) << R"({"polyline": [)" << polyline << R"(], "speed": 50})";
    ASSERT_EQ(run_command(std::string(NMEA_GEN_PATH) + " " + json + " " + nmea).status, 0);
    std::string replayed;
    ASSERT_EQ(replay(route_args() + " --nmea " + nmea, replayed), 0) << replayed;
    auto voices = [](const std::string& out) {
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(" voice ");
            if (at != std::string::npos && line.rfind("summary: ", 0) != 0) v.push_back(line.substr(at + 7));
        }
        return v;
    };
    EXPECT_EQ(voices(replayed).size(), 6u) << replayed;
    EXPECT_EQ(voices(replayed).back(), "destination_1");
    EXPECT_EQ(voices(generated).size(), voices(replayed).size());
}

TEST_F(GuidanceReplay, BadInputExitsOneWithNothingOnStdout) {
    const std::string garbage = map_->str() + "/garbage.ndb";
    std::ofstream(garbage) << std::string(5000, 'x');
    const std::string points = " --from " + scene_point(-800, 0) + " --to " + scene_point(1200, 600);
    const std::string cases[] = {
        "--map " + map_->str() + "/missing.ndb" + points,
        "--map " + garbage + points,
        "--map " + scene_map() + " --from 47.3,9.8 --to " + scene_point(1200, 600),  // no road near
        route_args() + " --nmea " + map_->str() + "/missing.nm",
        route_args() + " --nmea " + garbage,  // no fix in it
        route_args() + " --colour red",
        route_args() + " --speed fast",
        "--map " + scene_map() + " --from " + scene_point(-800, 0),
    };
    for (const std::string& args : cases) {
        std::string out;
        EXPECT_EQ(replay(args, out), 1) << args;
        EXPECT_EQ(out, "") << args;
    }
}

}  // namespace

namespace {

// Drives on the Liechtenstein map, built once for the suite.
class GuidanceReplayLiechtenstein : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string osm = std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf";
        if (!std::ifstream(osm).good()) return;
        dir_ = new navtest::TempDir;
        const navtest::Command_run built = run_command(std::string(MAPGEN_PATH) + " " + osm + " " + map());
        ASSERT_EQ(built.status, 0) << built.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "no extract in " << NAV_OSM_DIR;
    }
    static std::string map() { return dir_->str() + "/liechtenstein.ndb"; }
    // guidance-replay's run from `from` to `to` ("LAT,LON").
    static navtest::Command_run drive(const std::string& from, const std::string& to) {
        return run_command("{ " + std::string(GUIDANCE_REPLAY_PATH) + " --appdir " + NAV_PROGRAM_DIR + " --map " +
                           map() + " --from " + from + " --to " + to + " 2>" + dir_->str() + "/err.txt; }");
    }

    static navtest::TempDir* dir_;
};

navtest::TempDir* GuidanceReplayLiechtenstein::dir_ = nullptr;

// What guidance shows and says before the finish on short drives across
// real junctions, as words: "image ..." and "voice ..." without distances
// and pauses.
std::vector<std::string> words_before_the_finish(const std::string& out) {
    std::vector<std::string> words;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string seconds, distance, kind;
        fields >> seconds >> distance >> kind;
        if (kind != "image" && kind != "voice") continue;
        std::string said = kind;
        for (std::string word; fields >> word;)
            if (!(word.rfind("in", 0) == 0 && word.size() > 2 && std::isdigit(static_cast<unsigned char>(word[2]))) &&
                word.rfind("pause:", 0) != 0)
                said += " " + word;
        if (said.rfind("image BAN_FINISH", 0) == 0) break;
        words.push_back(said);
    }
    return words;
}

// A hairpin is said as a sharp turn, a turn off a road that goes straight
// on as a turn, and a road that goes on where another joins it from behind
// is passed in silence; a split into three roads is a fork. (Without the
// first three, mapgen's fork flags had each said as "keep left/right".)
TEST_F(GuidanceReplayLiechtenstein, HairpinsAndTurnsAreNoForksButASplitIs) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Rüteltistrasse onto Bergstrasse down its hairpin", "47.113039,9.545014", "47.112322,9.544376",
         {"image BAN_TURN_45MNS", "voice turn_left_2"}},
        {"Bergstrasse up past Rüteltistrasse joining from behind", "47.112322,9.544376", "47.116295,9.543993", {}},
        {"Gschindstrasse, going straight on, turned off into Rietlistrasse", "47.119950,9.542180",
         "47.120044,9.542511", {"image BAN_TURN_90", "voice turn_right_2"}},
        // Triesenberg: off Bergstrasse into Sütigerwisstrasse, past a road
        // joining from behind, and up the two hairpins of Wangerberg.
        {"Bergstrasse to Wangerberg", "47.112322,9.544376", "47.107261,9.545743",
         {"image BAN_TURN_45MNS", "voice turn_left_2", "image BAN_TURN_90", "voice turn_right_1",
          "voice turn_right_2", "image BAN_TURN_90 BAN_TURN_45MNS", "voice turn_left_2 THEN turn_right_1",
          "image BAN_TURN_45", "voice turn_right_2"}},
        {"a road splitting into two of its own class", "47.111549,9.548068", "47.108231,9.548069",
         {"image BAN_BIFURCATION_LEFT", "voice keep_left_1", "voice keep_left_1"}},
    };
    for (const Case& c : cases) {
        const navtest::Command_run run = drive(c.from, c.to);
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.out;
        EXPECT_EQ(words_before_the_finish(run.out), c.words) << c.what << "\n" << run.out;
    }
}

// Vaduz to Schaan: Landstrasse goes on as Churerstrasse, and 30 m on an
// unclassified road leaves it to the left and bends to run beside it. The
// road does not split there: a driver going on hears no "keep" and sees the
// new street's name.
// Kreisel Landtag, a small roundabout in Vaduz, driven from the north: one
// manoeuvre, said once. Taking its second exit the exit is named before
// the entrance, and leaving it is shown but not said again; its first exit
// is said as the car leaves the ring.
TEST_F(GuidanceReplayLiechtenstein, ARoundaboutIsAnnouncedOncePerManoeuvre) {
    struct Case {
        const char* what;
        const char* to;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"the second exit, south", "47.1340,9.52207",
         {"image BAN_ROUND_RIGHT_2", "voice ring_1 2_1 exit_1 right_1", "voice ring_1 2_1 exit_1 right_1",
          "image BAN_TURN_90"}},
        {"the first exit, Kirchstrasse", "47.136805,9.521524",
         {"image BAN_TURN_90", "voice exit_1 from_ring_2 right_1"}},
    };
    for (const Case& c : cases) {
        const navtest::Command_run run = drive("47.1394,9.52157", c.to);
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.out;
        EXPECT_EQ(words_before_the_finish(run.out), c.words) << c.what << "\n" << run.out;
    }
}

TEST_F(GuidanceReplayLiechtenstein, GoingOnPastASideRoadIsNoForkAndShowsTheNewStreet) {
    const navtest::Command_run run = drive("47.141,9.521", "47.166,9.509");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> streets;
    std::istringstream in(run.out);
    for (std::string text; std::getline(in, text);) {
        EXPECT_EQ(text.find("keep_"), std::string::npos) << text;
        EXPECT_EQ(text.find("BIFURCATION"), std::string::npos) << text;
        const size_t at = text.find(" street ");
        if (at != std::string::npos) streets.push_back(text.substr(at + 8));
    }
    // The route does go on from Landstrasse into Churerstrasse.
    const auto landstrasse = std::find(streets.begin(), streets.end(), "Landstrasse");
    ASSERT_NE(landstrasse, streets.end()) << run.out;
    EXPECT_NE(std::find(landstrasse, streets.end(), "Churerstrasse"), streets.end()) << run.out;
}

// Vaduz to Balzers on the Liechtenstein map at 50 km/h: roundabouts, forks
// and turns in a row before the finish.
TEST_F(GuidanceReplayLiechtenstein, EveryAnnouncedKeyPointGetsItsLastCallBeforeThePassingAndArrivalIsLast) {
    const navtest::Command_run run = drive("47.1410,9.5209", "47.0667,9.5025");
    ASSERT_EQ(run.status, 0) << run.out;
    // A key point's lines follow each other with falling distances; a
    // larger distance starts the next key point.
    struct Key_point_run {
        int first_distance = 0;
        int last_voice_distance = -1;
        std::string last_voice;
    };
    std::vector<Key_point_run> runs;
    std::string summary, last_voice;
    int previous = -1;
    std::istringstream in(run.out);
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("summary: ", 0) == 0) {
            summary = text;
            continue;
        }
        int seconds = 0, distance = 0;
        std::string what;
        std::istringstream fields(text);
        fields >> seconds >> distance;
        std::getline(fields >> std::ws, what);
        if (runs.empty() || distance > previous) {
            runs.emplace_back();
            runs.back().first_distance = distance;
        }
        previous = distance;
        if (what.rfind("voice ", 0) == 0) {
            runs.back().last_voice_distance = distance;
            runs.back().last_voice = last_voice = what;
        }
    }
    EXPECT_NE(summary.find(" 0 missing clips"), std::string::npos) << summary;
    EXPECT_EQ(last_voice, "voice destination_1");
    int announced = 0;
    for (const Key_point_run& r : runs) {
        if (r.first_distance < 300 || r.last_voice_distance < 0) continue;
        ++announced;
        // The call at the manoeuvre itself, not only its announcement.
        EXPECT_LE(r.last_voice_distance, 120) << r.last_voice << " of a key point " << r.first_distance << " m out";
        EXPECT_EQ(r.last_voice.find("voice in"), std::string::npos) << r.last_voice;
    }
    EXPECT_GE(announced, 5) << run.out;
}

}  // namespace
