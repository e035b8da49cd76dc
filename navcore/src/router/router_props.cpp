/*
 * Reads routing strategy, routing option and router settings blocks from JSON into Router_props,
 * and applies them to a Router. add_block skips blocks whose "Maps" patterns do not match the map
 * id of the route manager's routing database. It then fills in a strategy, an option with its
 * values, or the default strategy. apply resets the router's layer table and search options,
 * applies the current strategy, then applies each option's chosen value in priority order, so
 * later settings overwrite earlier ones. Router_setting::apply copies each known key into the
 * search options, the IPM finish flag and the layer weights.
 */
#include "navcore/router/router_props.h"

#include <algorithm>
#include <vector>

#include "navcore/env.h"
#include "navcore/router/crouter.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"
#include "navcore/text_match.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Lowers ASCII letters only, so the "Usage" comparisons below ignore case for ASCII text.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The map id of the routing database the route manager is about to use;
// false when no filter applies.
bool routing_map_id(std::string& map_id) {
    // Returns false (no filter) when there is no route manager, no dataset or slot 0. When the
    // metadata has no string props.map-id, it returns true with an empty map_id, which is then
    // matched against the patterns.
    const Env& env = Env_ref::get();
    if (!env.route_manager || !env.dataset) return false;
    uint32_t slot = env.route_manager->map_db();
    if (slot == 0) return false;
    Shared_ptr<Json::Value> metadata = env.dataset->pager().metadata(slot);
    map_id.clear();
    if (metadata && metadata->isObject()) {
        const Json::Value& props = (*metadata)["props"];
        if (props.isObject() && props["map-id"].isString()) map_id = props["map-id"].asString();
    }
    return true;
}

// An object replaces the whole localized map with its string-convertible members and leaves name
// untouched. A plain string sets only name. Any other value changes neither.
void read_names(const Json::Value& names, std::unordered_map<std::string, std::string>& localized,
                std::string& name) {
    if (names.isObject()) {
        localized.clear();
        for (const std::string& language : names.getMemberNames()) {
            const Json::Value& v = names[language];
            if (v.isConvertibleTo(Json::stringValue)) localized[language] = v.asString();
        }
    } else if (names.isString()) {
        name = names.asString();
    }
}

}  // namespace

// A missing or non-string, non-array "Maps" applies everywhere, as does the case where no map id
// can be found. Otherwise one case-insensitive wildcard match is enough, and an empty array
// matches nothing.
bool props_block_applies(const Json::Value& maps) {
    if (!maps.isString() && !maps.isArray()) return true;
    std::string map_id;
    if (!routing_map_id(map_id)) return true;
    if (maps.isString()) return wildcard_match_nocase(map_id, maps.asString());
    for (const Json::Value& pattern : maps)
        if (pattern.isString() && wildcard_match_nocase(map_id, pattern.asString())) return true;
    return false;
}

// Returns the id of the strategy or option the block filled in, else an empty string. find_or_add
// makes a repeated id update the existing entry rather than add a second one.
std::string Router_props::add_block(const Json::Value& block) {
    if (!block.isObject()) return "";
    if (!props_block_applies(block["Maps"])) return "";
    const Json::Value& usage_value = block["Usage"];
    const std::string usage = usage_value.isString() ? lower_ascii(usage_value.asString()) : "";
    if (usage == "routing strategy") {
        const std::string id = block["Strategy id"].asString();
        Router_setting& s = find_or_add(strategies, id);
        read_names(block["Localized names"], s.localized_names, s.name);
        s.settings = block;
        return id;
    }
    if (usage == "routing option") {
        const std::string id = block["Option id"].asString();
        Router_option& o = find_or_add(options, id);
        o.priority = block["Option priority"].asInt();
        o.value = block["Default value"].asString();
        read_names(block["Localized names"], o.localized_names, o.name);
        const Json::Value& values = block["Values"];
        if (values.isObject()) {
            std::vector<std::string> names = values.getMemberNames();
            // Values are taken in sorted name order, so without a "Default value" the first
            // applicable name becomes the default: with values "fast" and "eco", that is "eco".
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                const Json::Value& v = values[name];
                // A value whose own "Maps" does not match is left out. Non-object values are still
                // stored as settings.
                if (v.isObject() && !props_block_applies(v["Maps"])) continue;
                Router_setting& s = find_or_add(o.values, name);
                if (o.value.empty()) o.value = name;
                if (v.isObject()) read_names(v["Localized names"], s.localized_names, s.name);
                s.settings = v;
            }
        }
        return id;
    }
    if (usage == "router settings") {
        default_strategy = block["Default strategy id"].asString();
        // Setting current_strategy only when it is empty keeps a strategy that was already chosen.
        if (current_strategy.empty()) current_strategy = default_strategy;
        return "";
    }
    return "";
}

namespace {

// The setting of `id`, or an empty one (its id set) when `map` has none: an
// empty setting still decides the router's flags.
template <class Map>
const Router_setting& setting_or_empty(const Map& map, const std::string& id, Router_setting& empty) {
    // Returns a reference to `empty`, which each call resets. The result must be used before the
    // next call, as apply does by applying it at once.
    auto it = map.find(id);
    if (it != map.end()) return it->second;
    empty = Router_setting{};
    empty.id = id;
    return empty;
}

}  // namespace

// Order matters: the reset comes first, then the strategy, then the options by ascending priority.
// stable_sort keeps the map's order for options of equal priority. A missing strategy or option
// value still applies an empty setting, which turns IPM finish off.
void Router_props::apply(Router& router) const {
    platform::log_printf("Router_props::apply(): current strategy is %s", current_strategy.c_str());
    if (Shared_ptr<CRouter> crouter = router.crouter()) crouter->reset_layer_table();
    router.reset_search_options();
    Router_setting empty;
    setting_or_empty(strategies, current_strategy, empty).apply(router);
    std::vector<const Router_option*> ordered;
    ordered.reserve(options.size());
    for (const auto& [id, option] : options) ordered.push_back(&option);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Router_option* a, const Router_option* b) { return a->priority < b->priority; });
    for (const Router_option* option : ordered) {
        platform::log_printf("Router_option::apply(): option %s has value %s", option->id.c_str(),
                             option->value.c_str());
        setting_or_empty(option->values, option->value, empty).apply(router);
    }
}

void Router_setting::apply(Router& router) const {
    const Json::Value& s = settings;
    // A non-object setting changes only the IPM flag. It turns the flag off and drops cached hints
    // if the flag was on.
    if (!s.isObject()) {
        // Nothing to set but the IPM flag, which every record decides.
        if (router.allow_ipm_finish()) {
            router.set_allow_ipm_finish(false);
            router.clear_hint_cache();
        }
        return;
    }
    Route_search_options& options = router.search_options();
    if (s.isMember("Time/distance preference"))
        options.time_distance_preference = float(s["Time/distance preference"].asDouble());
    // true takes the given multiplier, time and distance, defaulting to 1, 0 and 0. false resets
    // them to those values. When the key is absent, the earlier values remain.
    if (s.isMember("Avoid u-turns")) {
        if (s["Avoid u-turns"].asBool()) {
            options.uturn_multiplier = s.isMember("U-turn multiplier") ? s["U-turn multiplier"].asInt() : 1;
            options.uturn_added_time = s.isMember("U-turn added time") ? s["U-turn added time"].asInt() : 0;
            options.uturn_added_distance =
                s.isMember("U-turn added distance") ? s["U-turn added distance"].asInt() : 0;
        } else {
            options.uturn_multiplier = 1;
            options.uturn_added_time = 0;
            options.uturn_added_distance = 0;
        }
    }
    // Only a boolean value changes this option; any other value leaves it unchanged.
    if (s["Allow prohibited u-turns"].isBool()) options.allow_prohibited_uturns = s["Allow prohibited u-turns"].asBool();
    if (s.isMember("Avoid jams")) {
        // Read as the strategies give it; the search weighs no jams by it.
        bool avoid = s["Avoid jams"].asBool();
        router.jam_weight = avoid && s.isMember("Jam weight") ? s["Jam weight"].asInt() : 1;
    }
    for (const char* key : {"Non-routable layers", "Additional non-routable layers"}) {
        // Read and not used: the search only weighs layers.
        const Json::Value& list = s[key];
        if (!list.isArray()) continue;
        for (const Json::Value& name : list)
            if (name.isConvertibleTo(Json::stringValue)) (void)name.asString();
    }
    // In any object setting the flag ends up false unless the key holds a true boolean. Hints are
    // cleared on a change because find_route_hint_edges takes allow_ipm_finish_, so cached hints
    // were found under the other value.
    const bool allow_ipm = s["Allow IPM finish"].isBool() && s["Allow IPM finish"].asBool();
    if (allow_ipm != router.allow_ipm_finish()) {
        router.set_allow_ipm_finish(allow_ipm);
        router.clear_hint_cache();
    }
    Shared_ptr<CRouter> crouter = router.crouter();
    // Visits the members in sorted name order and passes only numeric, non-string values to set.
    // Nothing is set when the key is not an object or no CRouter exists.
    auto each_number = [&](const char* key, auto&& set) {
        const Json::Value& members = s[key];
        if (!members.isObject() || !crouter) return;
        std::vector<std::string> names = members.getMemberNames();
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const Json::Value& v = members[name];
            if (v.isConvertibleTo(Json::realValue) && !v.isString()) set(name, v.asDouble());
        }
    };
    each_number("Layer weights", [&](const std::string& name, double w) { crouter->set_layer_weight(name, w); });
    each_number("Layer avoidance distance threshold",
                [&](const std::string& name, double m) { crouter->set_layer_distance_limits(name, m); });
}

// A routing strategy block in the same JSON format that add_block reads.
const char* builtin_strategy_text() {
    return R"strategy({
    "Usage": "Routing strategy",
    "Strategy id": "",
    "Localized names": {"ru": "Короткий (по умолчанию)", "en": "Short", "de": "Kurz"},
    "Time/distance preference": 0.9,
    "Non-routable layers": ["road trail", "road walkway", "road pedestrian zone"],
    "Avoid jams": true,
    "Jam weight": 1,
    "Avoid u-turns": true,
    "U-turn multiplier": 1,
    "U-turn added distance": 2000,
    "U-turn added time": 1,
    "Layer weights": {
        "road freeway": 0,
        "road major": 0.8,
        "road major other": 1.0,
        "road local connecting": 1.5,
        "road local HI": 1.7,
        "road local MI": 1.9,
        "road local LI": 2.2,
        "road parallel": 2.2,
        "road slip": 1.9,
        "road unstructired area": 2.2,
        "road square": 2.2,
        "road service & parking": 5.0,
        "road passageway": 5.0,
        "road freeway (poor)": 3.0,
        "road major (poor)": 4.0,
        "road major other (poor)": 4.5,
        "road local connecting (poor)": 5.0,
        "road local HI (poor)": 5.5,
        "road local MI (poor)": 8.0,
        "road local LI (poor)": 10.0,
        "road parallel (poor)": 5.0,
        "road slip (poor)": 4.0,
        "road country": 20.0,
        "road boat ferry": 20.0,
        "road IPM": 50.0
    }
})strategy";
}

}  // namespace navcore
