#pragma once
// The frames of the context menus: the map's (createContextMenu) and the
// routing menu of the search and bookmark screens (createRoutingContextMenu).
#include <initializer_list>

#include "zozodi/framework/CFrame.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"

namespace zozodi {

// The map context menu at `rect` (millimetres), hidden: the bookmark row
// in the top fifth, the menus below it, each row a fifth of the height.
CRefPtr<CFrame> createContextMenu(const CRectF& rect);
// The routing context menu at `rect`, hidden; the rows as on the map.
CRefPtr<CFrame> createRoutingContextMenu(const CRectF& rect);

// A drawer of one row per text id, each a quarter of `menu`'s height tall,
// from the top of `menu`.
CRefPtr<CContextMenuDrawer> make_context_menu_rows(const CRectF& menu, std::initializer_list<const char*> textIds);

}  // namespace zozodi
