#pragma once
// The NMEA stream generator: a drive along a polyline at a steady speed,
// written as one group of NMEA 0183 sentences per second (GGA, GSA, GSV
// and last RMC, so that each position carries its second's precision
// values), each with its checksum and CR LF. Test fixtures leave sentence
// types out and add noise (garbage between sentences, sentences with a
// wrong checksum, cut sentences) that a parser has to drop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nmeagen {

struct Geo_point {
    double lon = 0;  // degrees
    double lat = 0;
};

struct Drive {
    std::vector<Geo_point> polyline;
    double speed_kmh = 40;
};

// One second of the drive.
struct Sample {
    int64_t unix_time = 0;  // UTC seconds
    Geo_point at;
    double speed_mps = 0;
    double course_deg = 0;  // clockwise from true north
};

enum Sentence_type : unsigned { rmc = 1, gga = 2, gsa = 4, gsv = 8, all_types = rmc | gga | gsa | gsv };

struct Options {
    std::optional<double> speed_kmh;  // wins over the input's
    int64_t start_unix_time = 1767268800;  // 2026-01-01T12:00:00Z
    unsigned types = all_types;
    std::optional<uint32_t> noise_seed;
};

// Reads "polyline" ([[lon, lat], ...], degrees) with an optional "speed"
// (km/h), or a town plan with a "drive" (corners in plan metres, each pair
// along one axis). std::invalid_argument names what is wrong.
Drive read_drive(const std::string& json_text);

// Positions once a second from the first point to the last (the last
// sample lies on the end point, reached within its second).
std::vector<Sample> sample_drive(const Drive& drive, double speed_kmh);

// The whole stream.
std::string write_stream(const std::vector<Sample>& samples, const Options& options);

// "$" + body + "*HH\r\n".
std::string sentence(const std::string& body);

// "RMC,GGA" → a type mask; std::invalid_argument for an unknown type.
unsigned parse_types(const std::string& list);
// "YYYY-MM-DDTHH:MM:SS" (UTC) → seconds since 1970; std::invalid_argument
// otherwise.
int64_t parse_start_time(const std::string& text);

// Great-circle distance in metres (sphere of 6371 km) and initial course
// in degrees.
double distance_m(const Geo_point& a, const Geo_point& b);
double course_deg(const Geo_point& a, const Geo_point& b);

}  // namespace nmeagen
