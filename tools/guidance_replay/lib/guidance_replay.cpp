/*
 * Drives a route through guidance and prints what guidance shows and plays, with timings. `run`
 * reads fixes from an NMEA file, or makes them from the route's own roads through the NMEA
 * generator. It then sets up navcore, the props and the map, starts Lisp, publishes a route
 * manager, follower and guidance in Env, asks for a route and rejects it when a given point lies
 * far from its roads. `Drive` then runs on a thread with the Lisp stack size, feeding one fix per
 * simulated second and printing each recorded event with its fix index and key-point distance.
 * After Env is filled, every way out of `run` calls `finish` to shut the manager down and clear
 * Env.
 */
#include "guidance_replay/lib/guidance_replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

#include "guidance_replay/lib/replay_sinks.h"
#include "navcore/ecl.h"
#include "navcore/env.h"
#include "navcore/gc_stats.h"
#include "navcore/geo_math.h"
#include "navcore/lisp_runtime.h"
#include "navcore/msg_sink_provider.h"
#include "navcore/navcore_init.h"
#include "navcore/render/product_props.h"
#include "navcore/render/props_reader.h"
#include "navcore/route_nav.h"
#include "navcore/route_nav_fix.h"
#include "navcore/router/key_point.h"
#include "navcore/router/map_fixed_pos.h"
#include "navcore/router/route.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/store_pager.h"
#include "nmea_gen/lib/nmea_stream.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/INMEAListener.h"

namespace greplay {

namespace {

// Degrees to radians: navcore's geo functions take radians, so results of map_point_to_geo are
// divided by it to get degrees back.
constexpr double deg = std::numbers::pi / 180;
// A point further than this from the roads of its route has no road near.
constexpr double max_road_distance_m = 200;

// Splits at the first comma; each half must parse entirely as a number, and the result must lie
// within ±90 and ±180. For example, "55.75,37.62" passes, "55.75,37.62x" and "91,0" fail; `out`
// may be partly written on failure.
bool parse_lat_lon(const std::string& text, Lat_lon& out) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    const std::string lat = text.substr(0, comma), lon = text.substr(comma + 1);
    out.lat = std::strtod(lat.c_str(), &end);
    // An empty half leaves `end` on its terminating zero, so `*end` alone would accept it; hence
    // the explicit empty test.
    if (lat.empty() || *end) return false;
    out.lon = std::strtod(lon.c_str(), &end);
    if (lon.empty() || *end) return false;
    return std::abs(out.lat) <= 90 && std::abs(out.lon) <= 180;
}

// A fix as the NMEA parser reads it.
struct Fix {
    double lat = 0, lon = 0;  // degrees
    double speed_mps = 0;
    double course_deg = 0;
};

// Folds the parser's sentences into fixes, one per time of day, keeping only valid ones.
class Fix_collector : public zozodi::INMEAListener {
public:
    std::vector<Fix> fixes;
    void onNMEAData(const zozodi::CNMEAData& d) override {
        // Sentences with a status other than 'A', or without both hemispheres, add nothing.
        if (d.status != 'A' || !d.latitude.hemisphere || !d.longitude.hemisphere) return;
        // One fix per second: each sentence of the second completes the
        // record (the course and speed come with its RMC, the last one).
        const double stamp = d.hour * 3600.0 + d.minute * 60.0 + d.seconds;
        // A new record starts unless this sentence has the same stamp as the one before. For
        // example, GGA and RMC both at 12:00:01 give one fix, and 12:00:02 starts the next; each
        // sentence overwrites all four fields.
        if (!(have_ && stamp == last_stamp_)) fixes.emplace_back();
        have_ = true;
        last_stamp_ = stamp;
        Fix& f = fixes.back();
        // Degrees plus minutes over 60, negated for S or W: 55° 45.0' N gives 55.75.
        f.lat = (d.latitude.degrees + d.latitude.minutes / 60.0) * (d.latitude.hemisphere == 'S' ? -1 : 1);
        f.lon = (d.longitude.degrees + d.longitude.minutes / 60.0) * (d.longitude.hemisphere == 'W' ? -1 : 1);
        // Knots to metres per second: 10 kn gives 5.144 m/s.
        f.speed_mps = d.speedKnots * 1852.0 / 3600.0;
        f.course_deg = d.course;
    }

private:
    bool have_ = false;
    double last_stamp_ = 0;
};

// The parser takes bytes into its own buffer, so the input goes in rounds of at most its free
// space, each fed before the next copy.
std::vector<Fix> parse_nmea(const std::string& bytes) {
    zozodi::CNMEAparser parser;
    Fix_collector collector;
    parser.setListener(&collector);
    size_t at = 0;
    while (at < bytes.size()) {
        const int n = int(std::min<size_t>(size_t(parser.freeSpace()), bytes.size() - at));
        std::copy_n(bytes.data() + at, n, parser.writePtr());
        parser.feed(n);
        at += size_t(n);
    }
    // The collector is declared after the parser and is destroyed first, so the parser must not
    // keep pointing at it.
    parser.setListener(nullptr);
    return collector.fixes;
}

// Where along `line` the point nearest to `p` lies: the piece and the
// fraction of it.
std::pair<size_t, double> nearest_on(const std::vector<navcore::Map_point>& line, navcore::Map_point p) {
    // Projects `p` on each piece with the fraction clamped to 0..1 (t = 0 for a piece of zero
    // length) and keeps the smallest squared distance. Ties keep the earlier piece, and fewer than
    // two points give {0, 0}. For example, piece (0,0)-(10,0) with p (4,3) gives t 0.4 and a
    // squared distance of 9.
    std::pair<size_t, double> best{0, 0};
    double best_d = -1;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / len2, 0.0, 1.0) : 0;
        const double ex = ax + t * dx - p.x, ey = ay + t * dy - p.y;
        const double d = ex * ex + ey * ey;
        if (best_d < 0 || d < best_d) best_d = d, best = {i, t};
    }
    return best;
}

// Interpolates on the piece and rounds to whole map units: {0, 0.4} on (0,0)-(10,0) gives (4,0).
// The `min` keeps the last index in range.
navcore::Map_point along(const std::vector<navcore::Map_point>& line, std::pair<size_t, double> at) {
    const navcore::Map_point a = line[at.first], b = line[std::min(at.first + 1, line.size() - 1)];
    return {int32_t(std::lround(a.x + (b.x - a.x) * at.second)), int32_t(std::lround(a.y + (b.y - a.y) * at.second))};
}

// The route's roads as one line of map points, in driving order.
std::vector<navcore::Map_point> route_roads(const navcore::Route& route, navcore::Map_objects& objects) {
    // Segments run backwards are reversed, and a point equal to the previous one is dropped, so a
    // joint between segments appears once.
    std::vector<navcore::Map_point> line;
    for (const navcore::Route_segment& s : route.segments) {
        std::vector<navcore::Map_point> pts = s.path->points(objects);
        if (!s.direction) std::reverse(pts.begin(), pts.end());
        for (navcore::Map_point p : pts)
            if (line.empty() || !(line.back() == p)) line.push_back(p);
    }
    return line;
}

// How far `p` lies from the route's roads, metres.
double distance_from(const std::vector<navcore::Map_point>& line, navcore::Map_point p) {
    // No roads gives 1e9 metres, which is beyond max_road_distance_m, so the point counts as
    // having no road near.
    if (line.empty()) return 1e9;
    if (line.size() == 1) return navcore::map_point_distance(p.x, p.y, line[0].x, line[0].y);
    const navcore::Map_point q = along(line, nearest_on(line, p));
    return navcore::map_point_distance(p.x, p.y, q.x, q.y);
}

// Takes the element at index floor(q·n), clamped to the last one. With ten values, q 0.5 picks
// index 5, and q 0.95 or 1.0 picks index 9, the largest. The vector is a copy, so the caller's
// order stays.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// The drive itself, on a thread with the stack Lisp needs.
struct Drive {
    // Filled by `run` before the thread starts. `now_ms` points at the clock the follower reads,
    // and `announced` holds the key points whose voice was played.
    navcore::Shared_ptr<navcore::Route_nav> nav;
    navcore::Shared_ptr<navcore::Route_nav_fix> following;
    navcore::Shared_ptr<navcore::Route> route;
    std::vector<Fix> fixes;
    Replay_record* record = nullptr;
    int64_t* now_ms = nullptr;
    std::ostringstream lines;
    std::vector<double> step_ms;
    std::set<int32_t> announced;
    std::string failure;
    uint32_t db_slot = 0;
    Measurements* measurements = nullptr;

    using Clock = std::chrono::steady_clock;
    static double ms_since(Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    // Runs a collection before reading the statistics, so the figure is the heap size minus its
    // free bytes after it.
    static uint64_t lisp_heap_in_use() {
        navcore::Ecl::instance().gc(true);
        const navcore::Gc_stats s = navcore::gc_stats();
        return s.heap_size - s.free_bytes;
    }

    // `stage` names the step in progress, so an exception is reported as the step it ended, stored
    // in `failure` rather than thrown across the thread.
    void run() {
        const char* stage = "booting guidance";
        try {
            nav->boot_lisp();
            if (!nav->lisp_booted()) throw std::runtime_error("the Lisp run time did not boot");
            stage = "handing the route to guidance";
            // Guidance reads the map of the route on this thread.
            nav->drop_route(db_slot);
            if (navcore::Shared_ptr<navcore::Store2_pager> pager = navcore::Env_ref::get().pager)
                pager->set_current_db(db_slot);
            nav->update_route(route);
            nav->reload_rules();
            if (measurements) {
                // With measurements, each key point from 1 on is timed alone after its passes are
                // reset. All passes are reset afterwards, so recalc_all starts from scratch.
                for (size_t kp = 1; kp < nav->manoeuvres.size(); ++kp) {
                    nav->manoeuvres[kp].reset_passes();
                    const auto t0 = Clock::now();
                    nav->recalc_one_point(int32_t(kp), 0, 1);
                    measurements->pass_ms.push_back(ms_since(t0));
                }
                for (navcore::Manoeuvre& m : nav->manoeuvres) m.reset_passes();
            }
            const auto recalc_start = Clock::now();
            nav->recalc_all();
            if (measurements) {
                measurements->recalc_all_ms = ms_since(recalc_start);
                measurements->lisp_heap_before = lisp_heap_in_use();
            }
            stage = "driving";
            // A set, so several voice messages for one key point count it once.
            record->on_voice = [this] { announced.insert(nav->last_commited_kp()); };
            navcore::MapFixedPos_t matcher({});
            for (size_t i = 0; i < fixes.size(); ++i) {
                const Fix& f = fixes[i];
                *now_ms = int64_t(i) * 1000;
                const navcore::Map_point p = navcore::geo_to_map_point(f.lon * deg, f.lat * deg);
                const double compass = f.course_deg * deg;
                // Course is clockwise from north; the matcher takes an angle counter-clockwise
                // from east, hence pi/2 minus it: a course of 90° (east) gives 0.
                matcher.update(p.x, p.y, float(std::numbers::pi / 2 - compass), float(f.speed_mps), 0.55f, true);
                const auto t0 = Clock::now();
                following->update_gps_data(p.x, p.y, compass, f.speed_mps, 1, 5, &matcher, matcher.current_match());
                const auto t1 = Clock::now();
                // step_ms, from t1, times only the guidance step; fix_ms, from t0, also includes
                // the follower's update.
                nav->post_command(navcore::Route_nav::cmd_step);
                nav->run_iteration();
                step_ms.push_back(ms_since(t1));
                if (measurements) measurements->fix_ms.push_back(ms_since(t0));
                const std::vector<std::string> events = record->take_events();
                if (events.empty()) continue;
                // Read from Lisp only when the fix produced events; each event line is the fix
                // index, that distance and the event.
                const std::string distance = key_point_distance();
                for (const std::string& e : events) lines << i << ' ' << distance << ' ' << e << '\n';
            }
            if (measurements) measurements->lisp_heap_after = lisp_heap_in_use();
        } catch (const std::exception& e) {
            failure = std::string(stage) + ": " + e.what();
        }
    }

    // Prints the Lisp variable and rounds it to a whole number. Text that does not parse entirely
    // as a number gives "-".
    static std::string key_point_distance() {
        navcore::Ecl& ecl = navcore::Ecl::instance();
        const std::string text = ecl.princ_to_string(ecl.eval("*current-key-point-distance*")).c_str();
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) return "-";
        return std::to_string(std::lround(d));
    }

    // Thread entry: the `void*` is the Drive passed to thread_create.
    static int body(void* self) {
        static_cast<Drive*>(self)->run();
        return 0;
    }
};

// Always false, so callers write `return fail(...)`.
bool fail(std::ostream& err, const std::string& message) {
    err << "guidance-replay: " << message << '\n';
    return false;
}

}  // namespace

// Cuts the roads to the stretch between the first and last key points, and returns it in degrees
// without consecutive repeats, as the path for a generated drive.
std::vector<nmeagen::Geo_point> route_polyline(const navcore::Route& route, navcore::Map_objects& objects) {
    std::vector<navcore::Map_point> line = route_roads(route, objects);
    if (line.size() >= 2 && route.key_points.size() >= 2) {
        const navcore::Key_point& start = route.key_points.front();
        const navcore::Key_point& finish = route.key_points.back();
        auto from = nearest_on(line, {start.x, start.y});
        auto to = nearest_on(line, {finish.x, finish.y});
        // The finish is looked for after the start only, for a route that
        // passes its finish's road earlier.
        {
            // `rest` starts at the start's piece, so its piece 0 is the start's piece.
            std::vector<navcore::Map_point> rest(line.begin() + long(from.first), line.end());
            to = nearest_on(rest, {finish.x, finish.y});
            // A finish on the start's piece but before the start is moved onto the start: from {3,
            // 0.6} and finish {0, 0.2} in `rest` gives {3, 0.6}, and the cut never runs backwards.
            if (to.first == 0 && to.second < from.second) to.second = from.second;
            to.first += from.first;
        }
        // The start's point, the vertices after its piece up to the finish's piece, then the
        // finish's point.
        std::vector<navcore::Map_point> cut{along(line, from)};
        for (size_t i = from.first + 1; i <= to.first; ++i) cut.push_back(line[i]);
        cut.push_back(along(line, to));
        line.swap(cut);
    }
    std::vector<nmeagen::Geo_point> out;
    for (navcore::Map_point p : line) {
        const navcore::Geo_point g = navcore::map_point_to_geo(p.x, p.y);
        if (!out.empty() && out.back().lon == g.lon / deg && out.back().lat == g.lat / deg) continue;
        out.push_back({g.lon / deg, g.lat / deg});
    }
    return out;
}

// Each option takes the next argument as its value. It returns an empty string on success or the
// reason otherwise. A repeated --from or --to overwrites; --via adds in order.
std::string parse_options(const std::vector<std::string>& args, Options& o) {
    bool from = false, to = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone last argument fails here, whether it is a known option without a value or an
        // unknown one.
        if (i + 1 >= args.size()) return "option " + a + " needs a value or is unknown";
        const std::string& v = args[++i];
        if (a == "--map") {
            o.map = v;
        } else if (a == "--from" || a == "--to" || a == "--via") {
            Lat_lon p;
            if (!parse_lat_lon(v, p)) return "bad point for " + a + ": " + v + " (LAT,LON in degrees)";
            if (a == "--from") o.from = p, from = true;
            else if (a == "--to") o.to = p, to = true;
            else o.via.push_back(p);
        } else if (a == "--speed") {
            char* end = nullptr;
            o.speed_kmh = std::strtod(v.c_str(), &end);
            // The negated test also rejects NaN; speeds must lie above 0 and at most 300 km/h.
            if (v.empty() || *end || !(o.speed_kmh > 0 && o.speed_kmh <= 300)) return "bad speed: " + v;
        } else if (a == "--nmea") {
            o.nmea = v;
        } else if (a == "--voice") {
            o.voice = v;
        } else if (a == "--props") {
            o.props = v;
        } else if (a == "--appdir") {
            o.appdir = v;
        } else {
            return "unknown option " + a;
        }
    }
    if (o.map.empty() || !from || !to) return "--map, --from and --to are required";
    return "";
}

bool run(const Options& o, std::ostream& out, std::ostream& err, Summary* summary, Measurements* measurements) {
    namespace fs = std::filesystem;
    if (!o.appdir.empty()) platform::set_app_directory(fs::absolute(o.appdir).string());
    const std::string appdir = platform::app_directory();
    // Without --voice, the voices come from audio/Russian under the program folder.
    const std::string voice = o.voice.empty() ? (fs::path(appdir) / "audio" / "Russian").string() : o.voice;

    std::vector<Fix> nmea_fixes;
    if (!o.nmea.empty()) {
        std::ifstream in(o.nmea, std::ios::binary);
        if (!in) return fail(err, "cannot read the NMEA file " + o.nmea);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        nmea_fixes = parse_nmea(bytes.str());
        if (nmea_fixes.empty()) return fail(err, "no valid fix in the NMEA file " + o.nmea);
    }

    // navcore is set up once per process, so `run` can be called again.
    if (!navcore::navcore_initialised()) navcore::navcore_init();
    // Static so the pointer left in Env outlives this call; it is installed only when no props are
    // there yet.
    static navcore::Product_props default_props;
    if (!o.props.empty()) {
        if (!navcore::install_product_props(navcore::String(fs::absolute(o.props).string().c_str())))
            return fail(err, "cannot read the props file " + o.props);
    } else {
        navcore::Env_write_lock lock;
        if (!lock.env().product_props) lock.env().product_props = &default_props;
    }

    uint32_t slot = 0;
    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    try {
        // Exceptions from installing the dataset or opening the map are both reported as a failure
        // to open the map.
        if (!fs::is_regular_file(o.map)) return fail(err, "no map file " + o.map);
        dataset = navcore::install_map_dataset();
        slot = navcore::open_map_database(fs::absolute(o.map).string());
    } catch (const std::exception& e) {
        return fail(err, "cannot open the map " + o.map + ": " + e.what());
    }

    if (!navcore::start_lisp_runtime()) return fail(err, "the Lisp run time did not start");

    int64_t now_ms = 0;
    navcore::Shared_ptr<navcore::Router> router = navcore::Router::create(0);
    navcore::Shared_ptr<navcore::Route_manager> manager(new navcore::Route_manager("", false));
    // The follower's clock reads this `now_ms` by reference; Drive advances it per fix.
    navcore::Shared_ptr<navcore::Route_nav_fix> following(new navcore::Route_nav_fix([&] { return now_ms; }));
    navcore::Shared_ptr<navcore::Route_nav> nav(new navcore::Route_nav);
    manager->set_route_follower(navcore::Shared_ptr<navcore::Router_route_listener>(following));
    manager->set_map_db(slot);
    {
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        env.route_manager = manager;
        env.route_nav = nav;
        env.nav_fix = following;
    }
    Replay_record record;
    navcore::connect_message_sinks(
        navcore::Shared_ptr<navcore::Msg_sink_provider>(new Recording_sink_provider(&record, voice)));

    // Shuts the manager down and empties the Env entries set above; called before every return
    // from here on.
    auto finish = [&] {
        manager->shutdown();
        navcore::Env_write_lock lock;
        navcore::Env& env = lock.env();
        env.route_manager = navcore::Shared_ptr<navcore::Route_manager>();
        env.route_nav = navcore::Shared_ptr<navcore::Route_nav>();
        env.nav_fix = navcore::Shared_ptr<navcore::Route_nav_fix>();
    };

    std::vector<navcore::Geo_point> points{{o.from.lon, o.from.lat}};
    for (const Lat_lon& v : o.via) points.push_back({v.lon, v.lat});
    points.push_back({o.to.lon, o.to.lat});
    manager->send(navcore::Shared_ptr<navcore::Work_item>(
        navcore::make_new_route_request(navcore::new_route_key_points(points))));
    // The route is read right after this one step of the manager; no route or no segments means
    // failure.
    manager->step(false);
    navcore::Shared_ptr<navcore::Route> route = manager->get_route();
    if (!route || route->segments.empty()) {
        finish();
        return fail(err, "no route between the points");
    }
    {
        // The router links a point to the nearest road however far away;
        // a point that far from the route has no road of its own.
        const std::vector<navcore::Map_point> roads = route_roads(*route, dataset->objects());
        // Checks the start, every via point and the finish, in that order.
        for (const Lat_lon& p : [&] {
                 std::vector<Lat_lon> all{o.from};
                 all.insert(all.end(), o.via.begin(), o.via.end());
                 all.push_back(o.to);
                 return all;
             }()) {
            if (distance_from(roads, navcore::geo_to_map_point(p.lon * deg, p.lat * deg)) > max_road_distance_m) {
                finish();
                return fail(err, "no road near " + std::to_string(p.lat) + "," + std::to_string(p.lon));
            }
        }
    }

    Drive drive;
    drive.nav = nav;
    drive.following = following;
    drive.route = route;
    drive.record = &record;
    drive.now_ms = &now_ms;
    drive.db_slot = slot;
    drive.measurements = measurements;
    // An NMEA file's fixes are used as they are. Otherwise the cut route is sampled at the
    // requested speed, written as RMC and GGA, and parsed back, so both ways go through the same
    // parser.
    if (!nmea_fixes.empty()) {
        drive.fixes = std::move(nmea_fixes);
    } else {
        nmeagen::Drive d;
        d.polyline = route_polyline(*route, dataset->objects());
        d.speed_kmh = o.speed_kmh;
        nmeagen::Options nmea_options;
        nmea_options.types = nmeagen::rmc | nmeagen::gga;
        drive.fixes = parse_nmea(nmeagen::write_stream(nmeagen::sample_drive(d, o.speed_kmh), nmea_options));
    }

    // Lisp needs lisp_thread_stack_size, so the drive runs on its own thread; `finish` waits until
    // it has ended.
    platform::Handle thread =
        platform::thread_create(&Drive::body, &drive, "guidance-replay", navcore::lisp_thread_stack_size, false);
    platform::wait_forever(thread);
    platform::close_handle(thread);
    finish();
    if (!drive.failure.empty()) return fail(err, drive.failure);

    Summary s;
    s.key_points = int32_t(nav->manoeuvres.size());
    s.announced = int32_t(drive.announced.size());
    s.voice_messages = record.voice_messages;
    s.missing_clips = int32_t(record.missing_clips.size());
    s.step_median_ms = percentile(drive.step_ms, 0.5);
    s.step_p95_ms = percentile(drive.step_ms, 0.95);
    // Quantile 1.0 clamps to the last index, so this is the largest step.
    s.step_max_ms = percentile(drive.step_ms, 1.0);
    s.fixes = int32_t(drive.fixes.size());
    // Every clip the record could not find is named on `err`; the count goes into the summary.
    for (const std::string& clip : record.missing_clips) err << "guidance-replay: no clip file " << clip << '\n';
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "summary: %d key points, %d announced manoeuvres, %d voice messages, %d missing clips, "
                  "step median %.2f ms, p95 %.2f ms\n",
                  s.key_points, s.announced, s.voice_messages, s.missing_clips, s.step_median_ms, s.step_p95_ms);
    // Event lines come first, then the summary line.
    out << drive.lines.str() << buffer;
    if (summary) *summary = s;
    return true;
}

}  // namespace greplay
