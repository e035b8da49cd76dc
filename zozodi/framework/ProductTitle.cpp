/*
 * Supplies the product title and hands the engine's point-marker lookup two callbacks, which read
 * the settings and the title each time they are called.
 */
#include "zozodi/framework/ProductTitle.h"

#include "navcore/render/point_markers.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {

CString default_product_title() { return CString("Wayfindorix 5"); }

void install_marker_folder_source() {
    // The first callback answers the map icon set of the main settings, the second the product
    // title.
    navcore::set_marker_folder_source(
        {[] { return navcore::String(MainSettings::instance().getMapIconSet().c_str()); },
         [] { return navcore::String(default_product_title().c_str()); }});
}

}  // namespace zozodi
