/*
 * Provides the program's map sources. ProgramResultMapView forwards each IResultMapView call to
 * the frame's haze drawer and to the map drawer behind it. programPlace and programAncestorNames
 * read the installed map dataset and turn engine exceptions into a logged false or empty result.
 * ResultMapSources::program bundles these with lookups of the position and the router, and
 * result_map_sources keeps that bundle in one function-local static that tests may change.
 */
#include "zozodi/search/ResultMapView.h"

#include <cmath>
#include <exception>

#include "navcore/render/render_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "platform/log.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapSettings.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/MapViewScale.h"
#include "zozodi/route/RouteController.h"

namespace zozodi {

namespace {

// The highlight entry's second word: no colour index (0) and no style (-1).
constexpr uint64_t kHighlightExtra = uint64_t(0xFFFFFFFFu) << 32;

class ProgramResultMapView : public IResultMapView {
public:
    ProgramResultMapView(CHazeDrawer& haze, CNavcoreDrawer& map)
        : m_Haze(&haze), m_Map(&map), m_Projection(map.view()) {}

    bool mapOpen() override { return m_Map->mapOpen(); }
    bool zooming() override { return m_Map->zooming(); }
    bool dragging() override { return m_Map->dragging(); }
    void setHaze(bool on) override { m_Haze->setHaze(on); }
    void set2D() override { m_Map->setViewMode(false); }
    CPointF anchor() override { return m_Map->view().anchor(); }
    void setAnchor(CPointF anchor) override { m_Map->view().setAnchor(anchor.x, anchor.y); }
    void setCenter(navcore::Map_point center) override { m_Map->setCenter(center); }
    // Keeps the view's current centre and scale and changes only its rotation.
    void setHeading(float radians) override {
        CRenderThreadProc& view = m_Map->view();
        view.setView(view.center(), view.getScale(), radians, false);
    }
    void setScale(float scale) override { m_Map->setScale(scale); }
    void requestRender() override { m_Map->requestRender(false); }
    void addNotification(MapViewNotification* node) override { m_Map->addNotification(node); }
    void removeNotification(MapViewNotification* node) override { m_Map->removeNotification(node); }
    CRectF rect() override { return m_Map->drawRect(); }
    IMapViewProjection& projection() override { return m_Projection; }
    float fitScale(const navcore::Map_rect& box) override {
        CRenderThreadProc& view = m_Map->view();
        CRefPtr<CGraphContext> gc = view.targetContext();
        navcore::Render_manager* rm = view.renderer();
        const CRectF r = m_Map->drawRect();
        // Gives 0 when the view has no target context or renderer or the drawer's rectangle is
        // empty; otherwise the fit uses the rectangle, the context's DPI and the renderer's screen
        // DPI.
        if (!gc || !rm || r.width <= 0 || r.height <= 0) return 0;
        return fit_scale_for_map_rect(r.width, r.height, gc->getDpiX(), gc->getDpiY(), rm->screen_dpi_x, box.min_x,
                                      box.min_y, box.max_x, box.max_y);
    }
    void beginDrag(CPointF point) override { m_Map->beginDrag(point); }
    void onDrag(CPointF point) override { m_Map->onDrag(point); }
    void endDrag() override { m_Map->endDrag(); }
    void highlight(const std::vector<navcore::obj_id>& paths) override {
        navcore::Render_manager* rm = m_Map->view().renderer();
        if (!rm) return;
        // Appends rather than replaces, skips invalid ids, and does nothing without a renderer.
        for (navcore::obj_id id : paths)
            if (id != navcore::invalid_obj_id) rm->highlighted_objects.append({id, kHighlightExtra});
    }
    void clearHighlights() override {
        if (navcore::Render_manager* rm = m_Map->view().renderer()) rm->highlighted_objects.clear();
    }
    void restoreMapScreenPlace() override {
        MapSettings* settings = active_map_settings();
        // The centre is restored only when the settings hold a stored position; the heading is set
        // in every case.
        if (settings && settings->m_MapX.get() != MapSettings::kNoPosition)
            m_Map->setCenter({settings->m_MapX.get(), settings->m_MapY.get()});
        setHeading(current_heading());
    }

private:
    CRefPtr<CHazeDrawer> m_Haze;
    CRefPtr<CNavcoreDrawer> m_Map;
    CRenderViewProjection m_Projection;
};

// Fills the object's paths and box first; for a valid item id, the item's paths and box replace
// the box and add itemPaths, while hasItems stays the object's. itemPaths is cleared so that an
// object lookup leaves none from an earlier call. A thrown std::exception is logged and gives
// false, possibly after out already holds the object's fields.
bool programPlace(navcore::obj_id object, navcore::obj_id item, ResultPlace& out) {
    try {
        navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
        if (!dataset) return false;
        navcore::Map_objects& objects = dataset->objects();
        const navcore::Map_hier_obj& obj = objects.get_hier_obj(object);
        out.objectPaths = obj.paths;
        out.hasItems = !obj.items.empty();
        out.box = obj.box;
        out.itemPaths.clear();
        if (item != navcore::invalid_obj_id) {
            // An id of another kind fails the engine's own check here.
            const navcore::Map_hier_obj_item& it = objects.get_hier_obj_item(item);
            out.itemPaths = it.paths;
            out.box = it.bbox(objects);
        }
        return true;
    } catch (const std::exception& e) {
        platform::log_printf("address search: the place of a result failed: %s", e.what());
        return false;
    }
}

// A walk that reports failure, or one that throws, gives an empty list rather than a partial one.
std::vector<CString> programAncestorNames(navcore::obj_id object) {
    std::vector<CString> out;
    try {
        navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
        if (!dataset) return out;
        std::vector<navcore::String> names;
        names.reserve(4);
        if (!navcore::collect_hier_ancestor_names(*dataset, object, names, navcore::address_language(*dataset)))
            return out;
        for (const navcore::String& n : names) out.emplace_back(n.c_str());
    } catch (const std::exception& e) {
        platform::log_printf("address search: the names above a result failed: %s", e.what());
        out.clear();
    }
    return out;
}

}  // namespace

std::shared_ptr<IResultMapView> program_result_map_view(const CRefPtr<CDrawer>& frameDrawer) {
    CHazeDrawer* haze = queryAs<CHazeDrawer>(frameDrawer.get());
    // Null unless the frame's drawer is a haze drawer whose background is a map drawer.
    CNavcoreDrawer* map = haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
    if (!map) return nullptr;
    return std::make_shared<ProgramResultMapView>(*haze, *map);
}

ResultMapSources ResultMapSources::program() {
    ResultMapSources s;
    s.view = &program_result_map_view;
    s.place = &programPlace;
    s.ancestorNames = &programAncestorNames;
    // The lambdas look up the dataset and the router at each call, not when the record is built.
    s.position = [] { return CMapDataset::instance().currentPosition(); };
    s.router = [] { return &routeController(); };
    return s;
}

ResultMapSources& result_map_sources() {
    // Built on first use; tests change this same object, so every later read sees the change.
    static ResultMapSources sources = ResultMapSources::program();
    return sources;
}

}  // namespace zozodi
