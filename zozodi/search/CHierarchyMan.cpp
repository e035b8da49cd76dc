#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

navcore::Hier_manager& CHierarchyMan::Manager() {
    // Made once; C++ guarantees the one initialisation across threads.
    static navcore::Shared_ptr<navcore::Hier_manager> manager = navcore::make_hier_manager();
    return *manager;
}

}  // namespace zozodi
