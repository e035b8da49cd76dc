#pragma once
// The points of the last created route, kept as rows of "RouteHintInfo" in
// settings.db (one row per point, in route order, degrees), so that the
// route can be offered again after a restart.
//
// A save replaces the stored route in one transaction: the table holds
// either the old route or the new one, whatever happens in between, and the
// rows in memory are those of the table. The store's own operations are
// guarded by the profile lock.
#include <memory>

#include "zozodi/base/CDynArray.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

class CProfile;

// One route point. The field order is the column order of the table.
class RouteHintInfo : public CSettingsStruct {
public:
    explicit RouteHintInfo(CProfile& profile) : CSettingsStruct(profile) {}
    const char* getName() const override { return "RouteHintInfo"; }

    CDoubleField m_Latitude{this, 0.0};
    CDoubleField m_Longitude{this, 0.0};
};

class RouteHintList : public CStructList {
public:
    explicit RouteHintList(CProfile& profile) : CStructList(profile) {}
    // The table's row ids follow the route order.
    int orderColumn() const override { return 1; }
    CSettingsStruct* createItem() override { return new RouteHintInfo(profile()); }
};

class RouteHintStore {
public:
    // Loads the rows of the profile's active profile (once the profile is
    // open, at the latest on the first load or count).
    explicit RouteHintStore(CProfile& profile);
    ~RouteHintStore();
    RouteHintStore(const RouteHintStore&) = delete;
    RouteHintStore& operator=(const RouteHintStore&) = delete;

    // Replaces the stored route by `points`; fewer than two points leave
    // the table empty. False when the database took nothing: the old route
    // then stays, in the table and in memory.
    bool save(const CDynArray<RoutePoint>& points);
    // The stored points in order.
    void load(CDynArray<RoutePoint>& points) const;
    int count() const;

private:
    bool replaceRows(RouteHintList& rows);
    void loadRows() const;

    CProfile& m_Profile;
    std::unique_ptr<RouteHintList> m_Rows;
};

}  // namespace zozodi
