#pragma once
// The route commands of the remote-control API.
#include <cstdint>

#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace navcore {
struct Router_props;
}

namespace zozodi {

// "zozodi.api.route.create": routes through "points" ({"lat", "lon"} in
// degrees; with "fromCurrentLocation" the current position comes first),
// with "strategy" made the router's strategy first. Synchronous unless
// "async": the answer waits (at most 15 minutes) for that route request
// to have run, and is "routingError" unless it finished without an error.
// A route that queues nothing (routing disabled) fails at once.
class CRouteCreateCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteCreateCommand)
public:
    static constexpr uint32_t kWaitMs = 900000;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.route.delete": removes the route and waits (at most 10 s) for
// the removal to have run.
class CRouteDeleteCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteDeleteCommand)
public:
    static constexpr int kWaitMs = 10000;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.route.isActive": whether there is a route (a bare boolean).
class CRouteIsActiveCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteIsActiveCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.route.info": {"isPresent"}, and with a route the whole metres
// ("distanceToDest") and seconds ("timeToDest") still to go.
class CRouteInfoCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteInfoCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.route.vertices": the vertices of the current route (see
// appendRouteVertices); an empty array without one, and for a route made on
// a map that has been closed since (a map opening closes the open map; the
// route stays current until its re-route has run).
class CRouteVerticesCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteVerticesCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.route.strategies": the routing strategies the router offers
// (those with an id), each {"strategy": id, "name": title}: the title text
// id's text in the current language, else the "ru" name; no "name" when
// the strategy has neither.
class CRouteStrategiesCommand : public CApiCommand {
    ZOZODI_CLASS(CRouteStrategiesCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;

    static Json::Value strategies(const navcore::Router_props& props);
};

}  // namespace zozodi
