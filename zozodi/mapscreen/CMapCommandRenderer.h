#pragma once
// The renderer of the map commands: one per process, apart from the map
// screen's, shared by the draw and conversion commands under one lock that
// each holds from its start to its end. Its renderer is made by the first
// command that finds product properties, and made again when the engine's
// product properties are another record than the one it was made from (a
// renderer keeps pointers into its record).
//
// The object is never destroyed: a renderer torn down among the static
// destructors at exit would reach into engine state already gone.
#include <memory>

#include "navcore/mutex.h"

namespace navcore {
class Product_props;
class Render_manager;
}  // namespace navcore

namespace zozodi {

class CMapCommandRenderer {
public:
    static CMapCommandRenderer& instance();

    navcore::CMutex& lock() { return m_Lock; }
    // The caller holds the lock; `props` is not null.
    navcore::Render_manager& renderer(navcore::Product_props* props);

private:
    CMapCommandRenderer() = default;
    ~CMapCommandRenderer() = default;

    navcore::CMutex m_Lock;
    std::unique_ptr<navcore::Render_manager> m_Renderer;
    navcore::Product_props* m_pProps = nullptr;
};

}  // namespace zozodi
