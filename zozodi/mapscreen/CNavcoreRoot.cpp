/*
 * Registers the map screen's root frame class under its own key.
 */
#include "zozodi/mapscreen/CNavcoreRoot.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CNavcoreRoot, CRootFrame, "zozodi.root.navcore")

}  // namespace zozodi
