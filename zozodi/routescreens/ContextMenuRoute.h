#pragma once
// What the context menus read and change of the routing controller: the
// tapped place of a cursor box, the current position, whether there is a
// route and a fix, and the bookmark store the map's menu hands its
// bookmarks to. Used on the main thread.
#include <functional>

#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CString.h"
#include "zozodi/route/CCursorBox.h"
#include "zozodi/route/RoutePoint.h"

namespace zozodi {

// The centre of the box in degrees.
RoutePoint context_menu_place(const CCursorBox& box);
// The routing controller's host's map-matched position in degrees.
RoutePoint context_menu_position();
// A copy of the controller's route points.
RoutePointArray context_menu_points();
// The host has had a valid fix; with `locationRunning`, the location
// manager must run as well.
bool context_menu_has_fix(bool locationRunning);

// Stores a bookmark named `name` at `place`; true when stored. The store
// of bookmarks installs it; until then the map menu's bookmark row stays
// inactive, so that no bookmark is accepted that nothing keeps.
using ContextMenuBookmarkStore = std::function<bool(const CString& name, RoutePoint place)>;
void set_context_menu_bookmark_store(ContextMenuBookmarkStore store);
bool has_context_menu_bookmark_store();
bool store_context_menu_bookmark(const CString& name, RoutePoint place);
// "05/03/2011 14:07:09": day, month, four-digit year, time.
CString context_menu_bookmark_name(const CDateTime& local);

}  // namespace zozodi
