#include "zozodi/host/CMapOpenRoot.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapOpenRoot, CRootFrame, "zozodi.map_open.root")

}  // namespace zozodi
