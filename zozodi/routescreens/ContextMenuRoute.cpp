/*
 * Adapts the routing controller for the context menus. It converts map points to float degree
 * route points, and it reads the route plan, the map-matched position and the fix state. It also
 * keeps one process-wide bookmark store behind a mutex. The store is copied out under the lock and
 * called after the lock is released, so the callback never runs while the mutex is held.
 */
#include "zozodi/routescreens/ContextMenuRoute.h"

#include <mutex>

#include "zozodi/host/CMapDataset.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/route/RoutePointGeometry.h"

namespace zozodi {
namespace {

// Narrows the dataset's degree coordinates to the float latitude and longitude of a RoutePoint.
RoutePoint toDegrees(navcore::Map_point point) {
    const GeoDegrees geo = CMapDataset::mapToDegrees(point);
    return {float(geo.lat), float(geo.lon)};
}

// A function-local static is created on first use and shared by every caller.
std::mutex& storeLock() {
    static std::mutex lock;
    return lock;
}

ContextMenuBookmarkStore& storeSlot() {
    static ContextMenuBookmarkStore store;
    return store;
}

}  // namespace

RoutePoint context_menu_place(const CCursorBox& box) { return toDegrees(cursorBoxCentre(box)); }

RoutePoint context_menu_position() { return toDegrees(routeController().host().currentPosition()); }

RoutePointArray context_menu_points() { return routeController().routePlan().points; }

bool context_menu_has_fix(bool locationRunning) {
    CRouterMain& controller = routeController();
    // When locationRunning is set, a stopped location manager counts as no fix even if a valid fix
    // was seen before.
    if (locationRunning && !controller.locations().isRunning()) return false;
    return controller.host().validFixSeen();
}

void set_context_menu_bookmark_store(ContextMenuBookmarkStore store) {
    std::lock_guard<std::mutex> guard(storeLock());
    storeSlot() = std::move(store);
}

bool has_context_menu_bookmark_store() {
    std::lock_guard<std::mutex> guard(storeLock());
    return bool(storeSlot());
}

bool store_context_menu_bookmark(const CString& name, RoutePoint place) {
    ContextMenuBookmarkStore store;
    {
        std::lock_guard<std::mutex> guard(storeLock());
        store = storeSlot();
    }
    // With no store installed this returns false and nothing is stored.
    return store && store(name, place);
}

CString context_menu_bookmark_name(const CDateTime& t) {
    CString name;
    // Day, month, year, then time, each field at least two digits wide: a year of 2011 prints as
    // all four digits.
    name.format("%02d/%02d/%02d %02d:%02d:%02d", int(t.day), int(t.month), int(t.year), int(t.hour), int(t.minute),
                int(t.second));
    return name;
}

}  // namespace zozodi
