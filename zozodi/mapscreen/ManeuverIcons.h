#pragma once
// The manoeuvre icons of the distance widgets. Guidance names the next
// manoeuvre by a banner id ("BAN_TURN_90", "BAN_ROUND_RIGHT_3", ...); off
// the route the id is "IDB_TOROUTE_" and the direction to the route in whole
// degrees. An icon is a small vector drawing in proportions of its square,
// rendered once into a transparent layer and kept, per widget, by banner id.
//
// Used only on the thread that paints the screen; the cache has no lock.
#include <map>

#include "zozodi/base/CString.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

struct IconCacheEntry {
    // The rendered icon; null until first needed.
    CRefPtr<CGraphLayer> layer;
    CString bannerId;
    // The icon's area inside the layer: (0, 0) and the size first asked for.
    CRectF rect;
    // Drawn without the blue plate; fixed when the entry is made.
    bool noBackground = false;
};

// Entries are kept for the owner's whole life, ordered by the ids' bytes.
using ManeuverIconCache = std::map<CString, IconCacheEntry>;

// The entry of the id, made (without layer) when absent.
IconCacheEntry& icon_cache_entry(ManeuverIconCache& cache, const CString& bannerId, bool noBackground);
// The entry's layer, made with `gc` and rendered at the first request (at
// the target's size, which the entry keeps), rendered again when `force` is
// set. Null when no layer can be made (a target without area, a context
// without layers).
CRefPtr<CGraphLayer> icon_cache_layer(IconCacheEntry& entry, CGraphContext& gc, const CRectF& target, bool force);
// Both in one; the caller blends the layer at the target.
CRefPtr<CGraphLayer> get_maneuver_icon(ManeuverIconCache& cache, const CString& bannerId, CGraphContext& gc,
                                       const CRectF& target, bool noBackground, bool force);
// Clears the entry's layer and draws its icon (an empty id draws nothing);
// nothing at all without a layer or a context of the layer.
void render_maneuver_icon(IconCacheEntry& entry);

}  // namespace zozodi
