#include <optional>

#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router_props.h"
#include "zozodi/route/CRouteCommands.h"
#include "zozodi/route/RouteTitles.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteStrategiesCommand, CApiCommand, "zozodi.api.route.strategies")

Json::Value CRouteStrategiesCommand::strategies(const navcore::Router_props& props) {
    Json::Value list(Json::arrayValue);
    for (const auto& [id, strategy] : props.strategies) {
        if (id.empty()) continue;
        Json::Value entry(Json::objectValue);
        entry["strategy"] = id;
        if (!strategy.name.empty())
            entry["name"] = titleIdText(strategy.name).str();
        else if (std::optional<CString> ru = russianName(strategy.localized_names))
            entry["name"] = ru->str();
        list.append(entry);
    }
    return list;
}

bool CRouteStrategiesCommand::execute(const Json::Value&, Json::Value& result) {
    navcore::Shared_ptr<navcore::Route_manager> manager = navcore::Env_ref::get().route_manager;
    // The remote control answers before the engine host has made its route
    // manager: the strategies that manager will load are the program
    // folder's, read as it reads them.
    result = strategies(manager ? manager->get_router_props() : navcore::Route_manager::read_program_props());
    return true;
}

}  // namespace zozodi
