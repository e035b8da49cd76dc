/*
 * Registers the abstract base of the map overlays under its class key.
 */
#include "zozodi/mapscreen/COptionalMapDrawer.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(COptionalMapDrawer, CObject, "zozodi.optionalmapdrawer")

}  // namespace zozodi
