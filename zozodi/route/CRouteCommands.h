#pragma once
// The route commands of the remote-control API.
#include <json/value.h>

#include "zozodi/api/CApiCommand.h"

namespace navcore {
struct Router_props;
}

namespace zozodi {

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
