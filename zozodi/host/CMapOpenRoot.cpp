#include "zozodi/host/CMapOpenRoot.h"

#include "zozodi/host/CMapOpenFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapOpenRoot, CRootFrame, "zozodi.map_open.root")

CMapOpenRoot::~CMapOpenRoot() {
    // Before the queue goes with the base class.
    if (auto* fsm = queryAs<CMapOpenFSM>(getFSM().get())) fsm->reports()->close();
}

}  // namespace zozodi
