#pragma once
// Routing strategies and routing options: named bundles of search settings
// read from the props files of the program folder (extension "routes") and
// completed by one built-in strategy. The route manager keeps one
// Router_props, which every route request applies to the router.
#include <json/value.h>
#include <map>
#include <string>
#include <unordered_map>

namespace navcore {

class Router;

// A strategy, or one value of an option.
struct Router_setting {
    std::string id;
    std::unordered_map<std::string, std::string> localized_names;
    std::string name;
    Json::Value settings;  // null until a block sets it

    // Applies one settings object to the router (and its graph search).
    // Values the JSON library cannot convert raise its exception.
    void apply(Router& router) const;
};

struct Router_option {
    std::string id;
    std::unordered_map<std::string, std::string> localized_names;
    std::string name;
    int32_t priority = 0;
    std::string value;  // the value in force
    std::map<std::string, Router_setting> values;
};

struct Router_props {
    std::unordered_map<std::string, Router_setting> strategies;
    std::unordered_map<std::string, Router_option> options;
    std::string default_strategy;
    std::string current_strategy;

    // Adds one block of a props file; the id it defined, "" when the block
    // was ignored (another usage, or a map filter that excludes the
    // routing map).
    std::string add_block(const Json::Value& block);

    // Resets the layer table and the router's search options, then applies
    // the current strategy and every option in ascending priority. A
    // strategy or option value that is not there applies as an empty one.
    void apply(Router& router) const;

    template <class Map>
    static typename Map::mapped_type& find_or_add(Map& map, const std::string& id) {
        auto it = map.find(id);
        if (it == map.end()) {
            it = map.emplace(id, typename Map::mapped_type{}).first;
            it->second.id = id;
        }
        return it->second;
    }
};

// The built-in strategy (empty id, "Short"), as JSON text.
const char* builtin_strategy_text();

// Adds the built-in strategy; makes it current when no known strategy is.
void add_default_strategy(Router_props& props);

// True when a block (or option value) with this "Maps" member applies to
// the routing map: always without a route manager in the environment or
// while it has no routing database, else when a pattern matches the map's
// "map-id" without regard to case.
bool props_block_applies(const Json::Value& maps);

}  // namespace navcore
