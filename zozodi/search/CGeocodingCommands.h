#pragma once
// The geocoding commands of the remote-control API: objects next to a
// position, objects whose address matches a text, and the street the
// vehicle is on. Each reads the engine through the calling thread's engine
// environment and answers in the dataset's "ru_RU" names.
#include <mutex>

#include <json/value.h>

#include "navcore/store2/obj_id.h"
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

// "zozodi.api.geocoding.findEnclosingRegions": the administrative areas
// that contain "point" ({"lat", "lon"} in degrees; else the current
// position), most detailed first, each with its address; "maxResults"
// limits the reply (0 or absent: no limit).
class CFindEnclosingRegionsCommand : public CApiCommand {
    ZOZODI_CLASS(CFindEnclosingRegionsCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.geocoding.findNearby": named roads and buildings within
// 200 m of "point" (else of the current position), or, when there are
// none, named administrative areas within 1000 m; buildings first, then
// roads, areas, regions and countries, each nearest first.
class CFindNearbyCommand : public CApiCommand {
    ZOZODI_CLASS(CFindNearbyCommand)
public:
    static constexpr double nearRadius = 200;
    static constexpr double areaRadius = 1000;
    static constexpr size_t expectedHits = 250;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.geocoding.findAddress": the streets, settlements and regions
// whose names match "query", and the houses when it names a house number.
class CFindAddressCommand : public CApiCommand {
    ZOZODI_CLASS(CFindAddressCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.geocoding.currentStreet": the named street of the newest
// map-matched position not older than "maxAge" seconds (default 30; 0 any
// age). The reply is kept and given again while the street and the
// "onlyFormattedAddress" mode stay the same.
class CCurrentStreetCommand : public CApiCommand {
    ZOZODI_CLASS(CCurrentStreetCommand)
public:
    static constexpr double defaultMaxAge = 30.0;
    bool execute(const Json::Value& args, Json::Value& result) override;

private:
    std::mutex m_cacheLock;
    navcore::obj_id m_cachedEdge = navcore::invalid_obj_id;
    bool m_cachedOnlyFormatted = false;
    Json::Value m_cachedReply;
};

}  // namespace zozodi
