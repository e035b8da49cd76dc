// The extent of a database: the union of the rectangles of its R-tree's
// root node (x low, x high, y low, y high as doubles in map units).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/store2/gist/gist_node.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/page_id.h"
#include "navcore/store2/store_pager.h"

namespace navcore {

// Computes the geographic extent of the database in a slot from its R-tree root page. It pins the
// page, takes the union of the four-double keys of entries that are long enough and finite, and
// unpins the page on both the normal and the exception path. It then clamps the map-unit corners
// to int32 and converts them to longitude and latitude, returning all zeros when no entry
// qualifies.
std::array<double, 4> Global_dataset::get_db_bbox(uint32_t db_slot) const {
    Store2_pager& pager = *pager_;
    const Page_id root = make_page_id(db_slot, Store2_pager::default_rtree_root_page_index);
    const uint8_t* page = pager.pin_page(root);
    double x_low = 0, x_high = 0, y_low = 0, y_high = 0;
    bool any = false;
    try {
        Gist_node node(page, 0);
        NAVCORE_ASSERT(node.check() && "R-tree root");
        Gist_entry e;
        for (int i = 0, n = node.entry_count(); i < n; ++i) {
            if (!node.entry(i, e) || e.klen < 4 * sizeof(double)) continue;
            double key[4];
            std::memcpy(key, e.key, sizeof key);
            // The sum is NaN or infinite if any one value is, so a single test rejects the whole
            // entry.
            if (!std::isfinite(key[0] + key[1] + key[2] + key[3])) continue;
            if (!any) {
                x_low = key[0], x_high = key[1], y_low = key[2], y_high = key[3];
                any = true;
                continue;
            }
            x_low = std::min(x_low, key[0]), x_high = std::max(x_high, key[1]);
            y_low = std::min(y_low, key[2]), y_high = std::max(y_high, key[3]);
        }
    } catch (...) {
        // Unpinning before the rethrow keeps the root page from staying pinned when reading the
        // node throws.
        pager.unpin_page(root, false, 0);
        throw;
    }
    pager.unpin_page(root, false, 0);
    if (!any) return {0, 0, 0, 0};
    // Clamping before the cast keeps the conversion defined for values outside the int32 range;
    // for example, 3e9 becomes INT32_MAX.
    auto to_unit = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
    const Geo_point south_west = map_point_to_geo(to_unit(x_low), to_unit(y_low));
    const Geo_point north_east = map_point_to_geo(to_unit(x_high), to_unit(y_high));
    return {south_west.lon, south_west.lat, north_east.lon, north_east.lat};
}

}  // namespace navcore
