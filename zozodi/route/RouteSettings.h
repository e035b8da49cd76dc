#pragma once
// The user's routing choices: the strategy and a value for each router
// option, kept as key/value rows of "RouteSettings" in settings.db ("strategy"
// holds the strategy's id, an option's key the id of its chosen value) and
// applied to the router through the route manager's router properties.
//
// The screens show two snapshots of the router properties: the strategy
// list and the option groups, rebuilt whenever a screen shows. Choosing
// from them installs the choice in the route manager (the router's own
// choices are replaced, not kept) and stores it; the route is not made
// again here.
//
// The rows live in one list for the whole run. The operations run on the
// main thread; the rows are guarded by the profile lock and the router
// properties by the route manager's.
#include <cstdint>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace navcore {
class Route_manager;
struct Router_props;
}  // namespace navcore

namespace zozodi {

// A strategy the screens offer: its title text id and its id.
struct RouteStrategyEntry {
    CString titleId;
    CString name;
};

struct RouteStrategyList {
    CDynArray<RouteStrategyEntry> entries;
    CString current;  // the selected strategy's id
};

struct RouteOptionValue {
    CString id;
    CString title;
};

struct RouteOptionGroup {
    CString key;  // the option's id
    CString title;
    int32_t selected = -1;  // -1: the stored value is none of the values
    CDynArray<RouteOptionValue> values;
};

using RouteOptionGroups = CDynArray<RouteOptionGroup>;

// One row. The field order is the column order of the stored table.
class RouteSettings : public CSettingsStruct {
public:
    RouteSettings();
    explicit RouteSettings(CProfile& profile);
    const char* getName() const override { return "RouteSettings"; }

    CStringField m_Key{this, CString()};
    CStringField m_Value{this, CString()};

    // The program's rows (the list's operations below).
    static CString get(const CString& key);
    static void set(const CString& key, const CString& value);
    static void loadStrategies(RouteStrategyList& list);
    static int setStrategy(RouteStrategyList& list, const CString& name);
    static void loadOptions(RouteOptionGroups& groups);
    static int selectOption(RouteOptionGroups& groups, int group, int value);
    static CString selectedOptionTitle(const RouteOptionGroups& groups, int group);

    // Readers of a strategy list: entry `index` (null outside the list) and
    // the selected strategy's id.
    static const RouteStrategyEntry* getStrategy(const RouteStrategyList& list, int index);
    static CString getStrategyName(const RouteStrategyList& list);
    // The selected strategy's id: the stored one, else the router's.
    static CString getStrategyName();
};

// The rows of one profile, loaded at construction.
class RouteSettingsList : public CStructList {
public:
    RouteSettingsList();
    explicit RouteSettingsList(CProfile& profile);

    // The program's list, made on first use.
    static RouteSettingsList& instance();
    CSettingsStruct* createItem() override;

    // The value of the first row with this key; empty when there is none.
    CString get(const CString& key);
    // Sets the value of the row with this key, adding the row when there is
    // none. The profile's save writes it.
    void set(const CString& key, const CString& value);

    // The strategies with a title text id, and the selected one.
    void loadStrategies(RouteStrategyList& list);
    // 1 when `name` is a strategy of the router: it is installed, becomes
    // the list's current one and is stored. 0 (nothing changed) otherwise.
    int setStrategy(RouteStrategyList& list, const CString& name);
    // One group per router option, its stored (else current) value selected.
    void loadOptions(RouteOptionGroups& groups);
    // 1 when value `value` of group `group` exists: it is selected,
    // installed and stored. 0 (nothing changed) otherwise.
    int selectOption(RouteOptionGroups& groups, int group, int value);
    CString strategyName();

private:
    RouteSettings* find(const CString& key);
};

}  // namespace zozodi
