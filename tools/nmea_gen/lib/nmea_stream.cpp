/*
 * Turns a JSON drive description into one sample per second and then into NMEA sentence text.
 * read_drive parses and checks either a polyline in degrees or a town plan, whose metre corners
 * town_drive converts through the engine's map projection and back into degrees; it also checks
 * the speed range and that the line has a length. sample_drive walks the polyline at a steady
 * speed and interpolates linearly in degrees within each segment. write_stream shifts every sample
 * by the start time, and group writes the chosen types in GGA, GSA, GSV, RMC order, each finished
 * by sentence(). With a noise seed, a seeded mt19937 puts noise before each sentence, so the same
 * seed gives the same stream.
 */
#include "nmea_gen/lib/nmea_stream.h"

#include <json/reader.h>
#include <json/value.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "navcore/geo_math.h"

namespace nmeagen {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;
// One m/s is 3600 m an hour and a nautical mile is 1852 m, so 10 m/s is about 19.44 knots.
constexpr double knots_per_mps = 3600.0 / 1852.0;

[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument(what); }

double finite_number(const Json::Value& v, const char* what) {
    // Non-numeric values are refused before asDouble is read, and so are infinite values.
    if (!v.isNumeric() || !std::isfinite(v.asDouble())) refuse(std::string("expected a number: ") + what);
    return v.asDouble();
}

Json::Value parse_json(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) refuse("not JSON: " + errors);
    if (!root.isObject()) refuse("the input is not a JSON object");
    return root;
}

Geo_point checked_point(double lon, double lat) {
    // The negated form also refuses NaN, because every comparison with NaN is false.
    if (!(lon >= -180 && lon <= 180 && lat >= -85 && lat <= 85)) refuse("a point lies outside the map");
    return {lon, lat};
}

// A town plan's corners, laid out as the map builder lays out the town:
// metres east and north of the origin in map units at the origin's scale.
std::vector<Geo_point> town_drive(const Json::Value& plan) {
    const Json::Value& town = plan["town"];
    const Json::Value& origin = town["origin"];
    if (!origin.isArray() || origin.size() != 2) refuse("town plan: origin [lon, lat]");
    const Geo_point o = checked_point(finite_number(origin[0], "origin"), finite_number(origin[1], "origin"));
    // The conversion takes radians; an empty result means the origin cannot be projected.
    const auto p = navcore::geo_to_map_point_checked(o.lon * deg, o.lat * deg);
    if (!p) refuse("town plan: origin out of range");
    // This gives map units per metre at the origin: if one unit east spans 0.5 m, units is 2, and
    // a corner 100 m east lies 200 units east.
    const double units = 1.0 / navcore::map_point_distance(p->x, p->y, p->x + 1, p->y);
    const Json::Value& drive = plan["drive"];
    if (!drive.isArray() || drive.size() < 2) refuse("town plan: \"drive\" needs two corners or more");
    std::vector<Geo_point> points;
    double last_x = 0, last_y = 0;
    for (Json::ArrayIndex i = 0; i < drive.size(); ++i) {
        const Json::Value& c = drive[i];
        if (!c.isArray() || c.size() != 2) refuse("town plan: a drive corner is not [x, y]");
        const double x = finite_number(c[0], "drive"), y = finite_number(c[1], "drive");
        if (std::fabs(x) > 50000 || std::fabs(y) > 50000) refuse("town plan: a drive corner lies outside the town");
        // Consecutive corners may differ in only one coordinate, so every leg runs east–west or
        // north–south: (0,0)→(100,0) passes and (100,0)→(200,50) is refused. A repeated corner
        // passes.
        if (i > 0 && x != last_x && y != last_y) refuse("town plan: drive corners must share x or y in turn");
        last_x = x, last_y = y;
        // Offsets are rounded to whole map units, so the corners snap to the map's grid.
        const navcore::Geo_point g = navcore::map_point_to_geo(int32_t(std::lround(p->x + x * units)),
                                                               int32_t(std::lround(p->y + y * units)));
        // The engine returns radians, which dividing by deg turns back into degrees.
        points.push_back({g.lon / deg, g.lat / deg});
    }
    return points;
}

// ddmm.mmmm or dddmm.mmmm and the hemisphere.
std::string coordinate(double degrees, int degree_digits, char positive, char negative) {
    // The hemisphere is taken before the sign is dropped.
    const char hemisphere = degrees < 0 ? negative : positive;
    degrees = std::fabs(degrees);
    int whole = int(degrees);
    double minutes = (degrees - whole) * 60.0;
    // Rounded to the written precision, carried into the degrees.
    minutes = std::round(minutes * 10000.0) / 10000.0;
    if (minutes >= 60.0) minutes -= 60.0, ++whole;
    char text[32];
    // 48.1173° N with two degree digits becomes "4807.0380,N".
    std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degree_digits, whole, minutes, hemisphere);
    return text;
}

std::tm utc(int64_t unix_time) {
    std::time_t t = static_cast<std::time_t>(unix_time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

std::string time_of_day(const std::tm& tm) {
    char text[16];
    // The hundredths are always zero because samples fall on whole seconds.
    std::snprintf(text, sizeof text, "%02d%02d%02d.00", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// A fixed sky: eight satellites, the first six used.
struct Satellite {
    int prn, elevation, azimuth, snr;
};
constexpr Satellite sky[] = {{2, 62, 45, 44},  {5, 40, 120, 41}, {7, 25, 200, 38}, {9, 71, 300, 46},
                             {13, 15, 80, 33}, {17, 33, 250, 40}, {20, 8, 170, 0}, {28, 50, 10, 42}};
// GSA lists only the first six PRNs; the satellite with SNR 0 gets an empty SNR field in GSV.
constexpr int used_satellites = 6;
constexpr double hdop = 0.9, vdop = 1.2, pdop = 1.5;
constexpr double altitude_m = 152.0;

void group(std::vector<std::string>& out, const Sample& s, unsigned types) {
    const std::tm tm = utc(s.unix_time);
    const std::string time = time_of_day(tm);
    const std::string lat = coordinate(s.at.lat, 2, 'N', 'S');
    const std::string lon = coordinate(s.at.lon, 3, 'E', 'W');
    char text[160];
    if (types & gga) {
        // Fix quality 1, then the satellites used, HDOP, altitude in metres, a geoid separation of
        // 14.0 M, and empty DGPS fields.
        std::snprintf(text, sizeof text, "GPGGA,%s,%s,%s,1,%02d,%.1f,%.1f,M,14.0,M,,", time.c_str(), lat.c_str(),
                      lon.c_str(), used_satellites, hdop, altitude_m);
        out.push_back(sentence(text));
    }
    if (types & gsa) {
        std::string body = "GPGSA,A,3";
        // GSA has twelve PRN slots, and the slots past the used satellites stay empty.
        for (int i = 0; i < 12; ++i) {
            body += ',';
            if (i < used_satellites) body += std::to_string(sky[i].prn);
        }
        std::snprintf(text, sizeof text, ",%.1f,%.1f,%.1f", pdop, hdop, vdop);
        out.push_back(sentence(body + text));
    }
    if (types & gsv) {
        const int count = int(std::size(sky));
        // Each GSV message holds up to four satellites; rounding up gives two messages for eight.
        const int messages = (count + 3) / 4;
        for (int m = 0; m < messages; ++m) {
            std::string body = "GPGSV," + std::to_string(messages) + "," + std::to_string(m + 1) + "," +
                               std::to_string(count);
            for (int i = m * 4; i < count && i < m * 4 + 4; ++i) {
                std::snprintf(text, sizeof text, ",%02d,%02d,%03d,", sky[i].prn, sky[i].elevation, sky[i].azimuth);
                body += text;
                if (sky[i].snr > 0) body += std::to_string(sky[i].snr);
            }
            out.push_back(sentence(body));
        }
    }
    if (types & rmc) {
        // Speed is in knots and the date is ddmmyy; the magnetic variation fields stay empty.
        std::snprintf(text, sizeof text, "GPRMC,%s,A,%s,%s,%.2f,%.1f,%02d%02d%02d,,,A", time.c_str(), lat.c_str(),
                      lon.c_str(), s.speed_mps * knots_per_mps, s.course_deg, tm.tm_mday, tm.tm_mon + 1,
                      tm.tm_year % 100);
        out.push_back(sentence(text));
    }
}

// Noise that a parser must drop without losing a real sentence: bytes
// without '$' between sentences (a CR or LF there ends nothing), a copy of
// a sentence with a wrong checksum, a sentence cut short before the next
// one's '$'.
std::string noise(std::mt19937& random, const std::string& next_sentence) {
    std::string junk;
    // Case 0 is garbage, 1 a copy with a bad checksum, 2 a cut sentence, and 3 adds nothing.
    switch (random() % 4) {
        case 0: {
            const int n = 1 + int(random() % 40);
            for (int i = 0; i < n; ++i) {
                char c = char(random() % 256);
                // Garbage never holds '$', so it can never look like the start of a sentence.
                if (c == '$') c = '#';
                junk += c;
            }
            break;
        }
        case 1: {
            std::string bad = next_sentence;
            const size_t star = bad.rfind('*');
            // The first checksum digit is swapped between '0' and '1', so "*4A" becomes "*0A" and
            // the copy's checksum always differs from the true one.
            bad[star + 1] = bad[star + 1] == '0' ? '1' : '0';
            junk += bad;
            break;
        }
        // Keeps 1 to size−3 characters, so the last checksum digit and the CR LF are always lost.
        case 2: junk += next_sentence.substr(0, 1 + random() % (next_sentence.size() - 3)); break;
        default: break;
    }
    return junk;
}

}  // namespace

std::string sentence(const std::string& body) {
    unsigned sum = 0;
    // The checksum is the XOR of every body byte, which are the bytes between '$' and '*'.
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    // "*HH\r\n" is five characters, which with its terminator fits in the eight bytes.
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

double distance_m(const Geo_point& a, const Geo_point& b) {
    return navcore::great_circle_distance(a.lon * deg, a.lat * deg, b.lon * deg, b.lat * deg);
}

double course_deg(const Geo_point& a, const Geo_point& b) {
    const double la1 = a.lat * deg, la2 = b.lat * deg, dl = (b.lon - a.lon) * deg;
    const double y = std::sin(dl) * std::cos(la2);
    const double x = std::cos(la1) * std::sin(la2) - std::sin(la1) * std::cos(la2) * std::cos(dl);
    // atan2 gives (−180, 180], which is shifted into [0, 360); due east along the equator gives
    // 90.
    double c = std::atan2(y, x) / deg;
    if (c < 0) c += 360.0;
    return c;
}

Drive read_drive(const std::string& json_text) {
    const Json::Value root = parse_json(json_text);
    Drive drive;
    // A town plan reads no "speed", so the default from Drive stays.
    if (root.isMember("town")) {
        drive.polyline = town_drive(root);
    } else {
        const Json::Value& line = root["polyline"];
        if (!line.isArray() || line.size() < 2) refuse("\"polyline\" needs two points or more");
        for (const Json::Value& p : line) {
            if (!p.isArray() || p.size() != 2) refuse("a polyline point is not [lon, lat]");
            drive.polyline.push_back(checked_point(finite_number(p[0], "lon"), finite_number(p[1], "lat")));
        }
        if (root.isMember("speed")) drive.speed_kmh = finite_number(root["speed"], "speed");
    }
    if (!(drive.speed_kmh > 0 && drive.speed_kmh <= 1000)) refuse("the speed must lie in (0, 1000] km/h");
    double length = 0;
    for (size_t i = 1; i < drive.polyline.size(); ++i) length += distance_m(drive.polyline[i - 1], drive.polyline[i]);
    // A line of identical points is refused here; a positive length together with a positive speed
    // lets sample_drive reach the end.
    if (!(length > 0)) refuse("the polyline has no length");
    return drive;
}

std::vector<Sample> sample_drive(const Drive& drive, double speed_kmh) {
    // For example, 36 km/h becomes 10 m/s.
    const double speed = speed_kmh / 3.6;
    std::vector<Sample> samples;
    const auto& line = drive.polyline;
    double travelled = 0;    // metres from the start of segment `i`
    size_t i = 0;
    for (int64_t second = 0;; ++second) {
        // Skip segments the distance has passed (zero-length ones too).
        while (i + 1 < line.size() && travelled >= distance_m(line[i], line[i + 1])) {
            travelled -= distance_m(line[i], line[i + 1]);
            ++i;
        }
        const bool at_end = i + 1 >= line.size();
        Sample s;
        s.unix_time = second;
        if (at_end) {
            s.at = line.back();
            s.speed_mps = speed;
            // The end point has no course of its own, so it repeats the previous sample's course.
            s.course_deg = samples.empty() ? 0 : samples.back().course_deg;
            samples.push_back(s);
            break;
        }
        const double length = distance_m(line[i], line[i + 1]);
        // After the skip loop, travelled is below length, so f lies in [0, 1).
        const double f = travelled / length;
        s.at = {line[i].lon + (line[i + 1].lon - line[i].lon) * f, line[i].lat + (line[i + 1].lat - line[i].lat) * f};
        s.speed_mps = speed;
        s.course_deg = course_deg(line[i], line[i + 1]);
        samples.push_back(s);
        // At 10 m/s on a 25 m segment, samples fall at 0, 10 and 20 m; 30 m then becomes 5 m into
        // the next segment.
        travelled += speed;
    }
    return samples;
}

std::string write_stream(const std::vector<Sample>& samples, const Options& options) {
    // Without a seed the generator is never drawn from, so seed 0 has no effect.
    std::mt19937 random(options.noise_seed.value_or(0));
    std::string out;
    std::vector<std::string> sentences;
    for (const Sample& s : samples) {
        Sample timed = s;
        // Sample times count seconds from the start of the drive and become absolute here.
        timed.unix_time += options.start_unix_time;
        sentences.clear();
        group(sentences, timed, options.types);
        for (const std::string& text : sentences) {
            if (options.noise_seed) out += noise(random, text);
            out += text;
        }
    }
    return out;
}

unsigned parse_types(const std::string& list) {
    unsigned types = 0;
    std::stringstream in(list);
    std::string name;
    // An empty name, as in "RMC,,GGA", is refused as an unknown type.
    while (std::getline(in, name, ',')) {
        if (name == "RMC") types |= rmc;
        else if (name == "GGA") types |= gga;
        else if (name == "GSA") types |= gsa;
        else if (name == "GSV") types |= gsv;
        else refuse("unknown sentence type \"" + name + "\" (RMC, GGA, GSA, GSV)");
    }
    if (!types) refuse("--only names no sentence type");
    return types;
}

int64_t parse_start_time(const std::string& text) {
    std::tm tm{};
    int consumed = 0;
    // %n records how many characters were parsed, so comparing it with the length refuses trailing
    // text.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed != int(text.size()) || tm.tm_year < 1970 || tm.tm_year > 2099 || tm.tm_mon < 1 || tm.tm_mon > 12 ||
        tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        refuse("--start wants YYYY-MM-DDTHH:MM:SS");
    const int day = tm.tm_mday;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm normalises the fields: 2025-02-30 becomes 2 March, and the changed day of the month
    // shows that no such date exists.
    const int64_t t = timegm(&tm);
    if (tm.tm_mday != day) refuse("--start names no such day");
    return t;
}

}  // namespace nmeagen
