#pragma once
// What the geocoding commands share: the map-open test, the argument
// rules, the position argument, angle conversions and the members that
// describe a found path.
//
// Arguments come from remote clients. A number argument counts only when
// it is a JSON number; a non-finite one is refused. "point" must hold
// finite "lat" and "lon" within the map's range (|lon| <= 180,
// |lat| <= 85.0511), so that nothing downstream converts garbage.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <json/value.h>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/obj_id.h"

namespace navcore {
class Global_dataset;
class Object_kinds;
struct Map_path;
struct Map_rect;
}  // namespace navcore

namespace zozodi::geocoding {

constexpr double maxLatitude = 85.0511;

// The environment's dataset when a database is open; otherwise null with
// "internalError" / "No map is currently opened" in result.
navcore::Shared_ptr<navcore::Global_dataset> openDataset(Json::Value& result);

// args[key], or null when args is not an object.
const Json::Value& member(const Json::Value& args, const char* key);

// Angles as the replies have always been computed: in single precision.
double toRadians(double degrees);
double toDegrees(double radians);

// How many objects a reply may hold. 0, negative and absent mean no limit;
// fractions are cut towards zero.
class ResultLimit {
public:
    // False with "invalidArguments" in result for a non-finite number.
    bool read(const Json::Value& args, Json::Value& result);
    bool reached(size_t count) const { return m_limit > 0 && count >= m_limit; }
    // The limit; 0 for none.
    uint64_t count() const { return m_limit; }

private:
    uint64_t m_limit = 0;
};

// The position of findNearby-like commands: "point" {"lat", "lon"} in
// degrees, else the running position provider's last fix. False with
// "invalidArguments" in result when neither is usable.
bool readPoint(const Json::Value& args, navcore::Geo_point& position, Json::Value& result);

// The running position provider's last fix, if one runs.
std::optional<navcore::Geo_point> currentPosition();

// {"lon1", "lat1", "lon2", "lat2"} in degrees.
Json::Value bboxJson(const navcore::Map_rect& box);

// "id", "distance" (when given), "bbox", "layer" and "type" of a path.
void writePathMembers(Json::Value& out, const navcore::Global_dataset& dataset, const navcore::Object_kinds& kinds,
                      const navcore::Map_path& path, std::optional<double> distance);

}  // namespace zozodi::geocoding
