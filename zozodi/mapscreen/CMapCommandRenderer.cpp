#include "zozodi/mapscreen/CMapCommandRenderer.h"

#include "navcore/render/render_manager.h"

namespace zozodi {

CMapCommandRenderer& CMapCommandRenderer::instance() {
    static CMapCommandRenderer* renderer = new CMapCommandRenderer;
    return *renderer;
}

navcore::Render_manager& CMapCommandRenderer::renderer(navcore::Product_props* props) {
    if (!m_Renderer || m_pProps != props) {
        m_Renderer.reset();
        m_Renderer = std::make_unique<navcore::Render_manager>(props);
        m_pProps = props;
    }
    return *m_Renderer;
}

}  // namespace zozodi
