#include "zozodi/search/IPointTarget.h"

namespace zozodi {

std::atomic<IPointTarget*>* route_to_link() {
    // Constant-initialised and trivially destroyed: a target may still
    // clear its entry while exit runs.
    static std::atomic<IPointTarget*> link[2] = {nullptr, nullptr};
    return link;
}

}  // namespace zozodi
