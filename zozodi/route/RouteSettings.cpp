/*
 * Keeps the user's routing strategy and option choices as key/value rows in one RouteSettingsList
 * for the whole run, and pushes them into the route manager's router properties. Every static call
 * of RouteSettings forwards to RouteSettingsList::instance(), whose constructor loads the rows
 * from the profile. Screens call loadStrategies or loadOptions to build a snapshot from the router
 * properties merged with the stored rows. They then call setStrategy or selectOption, which write
 * a choice into the route manager first and into a row second. Rows are read and written under the
 * profile lock; router properties are copied out, changed and written back whole.
 */
#include "zozodi/route/RouteSettings.h"

#include "navcore/env.h"
#include "navcore/mutex.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router_props.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/route/RouteTitles.h"

namespace zozodi {

namespace {

using Guard = navcore::Mutex_guard;

const CString kStrategyKey("strategy");

// Null when the environment has no route manager, and every caller checks it; the load functions
// then work from default-constructed properties.
navcore::Shared_ptr<navcore::Route_manager> routeManager() { return navcore::Env_ref::get().route_manager; }

// The byte form that the router's maps are keyed by, used both for lookups and for writing ids
// back into the properties.
std::string bytes(const CString& text) { return text.str(); }

// An option's or a value's title: its title text id's text, else its "ru"
// name, else its id.
template <class Setting>
CString settingTitle(const Setting& setting) {
    // A non-empty name wins even when titleIdText finds no text for it, so the title is then
    // empty; the "ru" name is only tried when the name itself is empty.
    if (!setting.name.empty()) return titleIdText(setting.name);
    if (std::optional<CString> ru = russianName(setting.localized_names)) return *ru;
    return CString::fromBytes(setting.id);
}

}  // namespace

RouteSettings::RouteSettings() : RouteSettings(CProfile::instance()) {}

RouteSettings::RouteSettings(CProfile& profile) : CSettingsStruct(profile) {}

CString RouteSettings::get(const CString& key) { return RouteSettingsList::instance().get(key); }

void RouteSettings::set(const CString& key, const CString& value) { RouteSettingsList::instance().set(key, value); }

void RouteSettings::loadStrategies(RouteStrategyList& list) { RouteSettingsList::instance().loadStrategies(list); }

int RouteSettings::setStrategy(RouteStrategyList& list, const CString& name) {
    return RouteSettingsList::instance().setStrategy(list, name);
}

void RouteSettings::loadOptions(RouteOptionGroups& groups) { RouteSettingsList::instance().loadOptions(groups); }

int RouteSettings::selectOption(RouteOptionGroups& groups, int group, int value) {
    return RouteSettingsList::instance().selectOption(groups, group, value);
}

// Returns empty for a group index outside the array, and for a group whose selected is -1 because
// no stored value matched.
CString RouteSettings::selectedOptionTitle(const RouteOptionGroups& groups, int group) {
    if (group < 0 || size_t(group) >= groups.size()) return CString();
    const RouteOptionGroup& g = groups[size_t(group)];
    if (g.selected < 0 || size_t(g.selected) >= g.values.size()) return CString();
    return g.values[size_t(g.selected)].title;
}

// The pointer points into list.entries, so it is only good while that array is not rebuilt.
const RouteStrategyEntry* RouteSettings::getStrategy(const RouteStrategyList& list, int index) {
    if (index < 0 || size_t(index) >= list.entries.size()) return nullptr;
    return &list.entries[size_t(index)];
}

CString RouteSettings::getStrategyName(const RouteStrategyList& list) { return list.current; }

CString RouteSettings::getStrategyName() { return RouteSettingsList::instance().strategyName(); }

RouteSettingsList::RouteSettingsList() : RouteSettingsList(CProfile::instance()) {}

RouteSettingsList::RouteSettingsList(CProfile& profile) : CStructList(profile) { load(); }

// The function-local static is built, and its rows loaded, on the first call; later calls share
// it.
RouteSettingsList& RouteSettingsList::instance() {
    static RouteSettingsList list;
    return list;
}

CSettingsStruct* RouteSettingsList::createItem() { return new RouteSettings(profile()); }

// A linear scan that returns the first match, so a later row with the same key is never read or
// written. Callers hold the profile lock.
RouteSettings* RouteSettingsList::find(const CString& key) {
    for (int i = 0; i < m_Count; ++i) {
        auto* row = static_cast<RouteSettings*>(getAt(i));
        if (row && row->m_Key.get() == key) return row;
    }
    return nullptr;
}

CString RouteSettingsList::get(const CString& key) {
    // The lock keeps a reader from seeing a row that set is still adding.
    Guard guard(profile().lock());
    RouteSettings* row = find(key);
    return row ? row->m_Value.get() : CString();
}

void RouteSettingsList::set(const CString& key, const CString& value) {
    Guard guard(profile().lock());
    RouteSettings* row = find(key);
    if (!row) {
        // The new row gets its key here and its value below, and stays in memory until the profile
        // saves.
        row = static_cast<RouteSettings*>(addStruct());
        row->m_Key.set(key);
    }
    row->m_Value.set(value);
}

CString RouteSettingsList::strategyName() {
    // A stored id wins over the router's current strategy; the result is empty only when both are
    // empty or there is no manager.
    CString stored = get(kStrategyKey);
    if (!stored.empty()) return stored;
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    return manager ? CString::fromBytes(manager->get_router_props().current_strategy) : CString();
}

void RouteSettingsList::loadStrategies(RouteStrategyList& list) {
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    navcore::Router_props props;
    if (manager) props = manager->get_router_props();
    // Without a manager, the props are empty, so entries end up empty and current is only the
    // stored id.
    list.entries.freeStorage();
    list.entries.reserve(props.strategies.size());
    for (const auto& [id, strategy] : props.strategies) {
        // Strategies lacking an id or a title text id are left out, although setStrategy accepts
        // any id the router knows.
        if (id.empty() || strategy.name.empty()) continue;
        list.entries.pushBack({CString::fromBytes(strategy.name), CString::fromBytes(id)});
    }
    CString stored = get(kStrategyKey);
    // The stored id is used even when it is not among the entries.
    list.current = stored.empty() ? CString::fromBytes(props.current_strategy) : stored;
}

int RouteSettingsList::setStrategy(RouteStrategyList& list, const CString& name) {
    // Every rejection happens before anything is touched, so a 0 means that neither the router nor
    // the rows changed.
    if (name.empty()) return 0;
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    if (!manager) return 0;
    navcore::Router_props props = manager->get_router_props();
    if (!props.strategies.count(bytes(name))) return 0;
    list.current = name;
    props.current_strategy = bytes(name);
    // The router is updated before the row is stored.
    manager->update_router_props(std::move(props), false);
    set(kStrategyKey, name);
    return 1;
}

void RouteSettingsList::loadOptions(RouteOptionGroups& groups) {
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    navcore::Router_props props;
    if (manager) props = manager->get_router_props();
    groups.freeStorage();
    groups.reserve(props.options.size());
    for (const auto& [key, option] : props.options) {
        RouteOptionGroup group;
        group.key = CString::fromBytes(key);
        group.title = settingTitle(option);
        for (const auto& [valueId, value] : option.values)
            group.values.pushBack({CString::fromBytes(valueId), settingTitle(value)});
        // Example: values "a" then "b", no stored row, router value "b": stored becomes "b" and
        // selected becomes 1.
        CString stored = get(group.key);
        if (stored.empty()) stored = CString::fromBytes(option.value);
        // There is no break, so with duplicate ids the last match is selected; with no match,
        // selected stays -1.
        for (size_t i = 0; i < group.values.size(); ++i)
            if (group.values[i].id == stored) group.selected = int32_t(i);
        groups.pushBack(group);
    }
}

int RouteSettingsList::selectOption(RouteOptionGroups& groups, int group, int value) {
    // Both indices are checked against the snapshot before the route manager is asked for
    // anything.
    if (group < 0 || value < 0 || size_t(group) >= groups.size()) return 0;
    RouteOptionGroup& g = groups[size_t(group)];
    if (size_t(value) >= g.values.size()) return 0;
    navcore::Shared_ptr<navcore::Route_manager> manager = routeManager();
    if (!manager) return 0;
    navcore::Router_props props = manager->get_router_props();
    // By the option's id: the groups are a snapshot, and the router's
    // options may have been read again since.
    auto option = props.options.find(bytes(g.key));
    if (option == props.options.end()) return 0;
    const CString& valueId = g.values[size_t(value)].id;
    // The snapshot's selection changes only after the lookup has succeeded, so a failed return
    // leaves g as it was.
    g.selected = value;
    option->second.value = bytes(valueId);
    manager->update_router_props(std::move(props), false);
    set(g.key, valueId);
    return 1;
}

}  // namespace zozodi
