#pragma once
// guidance-replay: a route computed on a map and driven fix by fix through
// map matching, route following and one guidance step each, with the
// program's rule base; what guidance shows and plays is written as lines
// (see replay_sinks.h) with the seconds since the first fix and the
// distance to the key point ahead, then a summary line. Tests and
// benchmarks use it to see guidance end to end without timing in the way.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "nmea_gen/lib/nmea_stream.h"

namespace navcore {
struct Route;
class Map_objects;
}  // namespace navcore

namespace greplay {

struct Lat_lon {
    double lat = 0, lon = 0;  // degrees
};

struct Options {
    std::string map;
    Lat_lon from, to;
    std::vector<Lat_lon> via;
    double speed_kmh = 50;
    std::string nmea;    // fixes of this file instead of a generated drive
    std::string voice;   // voice set folder; default audio/Russian of the program folder
    std::string props;   // product properties
    std::string appdir;  // program folder; default the executable's folder
};

// The options of a command line (argv[0] left out); an empty string, or
// what is wrong.
std::string parse_options(const std::vector<std::string>& args, Options& options);

struct Summary {
    int32_t key_points = 0;
    int32_t announced = 0;  // key points that played at least one voice message
    int32_t voice_messages = 0;
    int32_t missing_clips = 0;
    double step_median_ms = 0, step_p95_ms = 0, step_max_ms = 0;
    int32_t fixes = 0;
};

// What a benchmark reads of a replay, in milliseconds: one rule pass of
// each key point, recalc_all of the route, and each fix's route following
// with its guidance step; the Lisp heap in use after a collection before
// and after the drive.
struct Measurements {
    std::vector<double> pass_ms;
    double recalc_all_ms = 0;
    std::vector<double> fix_ms;
    uint64_t lisp_heap_before = 0, lisp_heap_after = 0;
};

// The route as one polyline in degrees from its start point to its
// finish: its roads in driving order, cut where the start and the finish
// lie on them; the line a generated drive follows.
std::vector<nmeagen::Geo_point> route_polyline(const navcore::Route& route, navcore::Map_objects& objects);

// Runs the replay: output lines and the summary line to `out`; on bad
// input a message to `err`, nothing to `out`, and false. Starts the Lisp
// run time, so it runs on the process's main thread, once per process.
bool run(const Options& options, std::ostream& out, std::ostream& err, Summary* summary = nullptr,
         Measurements* measurements = nullptr);

}  // namespace greplay
