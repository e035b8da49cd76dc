#pragma once
// The map behind the result-on-the-map page, as that page uses it: the
// haze over it, the view's mode, anchor, centre, heading and scale, its
// notification chain, drags, the scale that fits a box and the renderer's
// object highlights. The program's view wraps the frame's haze drawer and
// the map drawer inside it; tests put a view of their own.
//
// Everything here runs on "MainThread".
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"
#include "zozodi/graphics/CRectF.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapViewProjection.h"

namespace zozodi {

class CDrawer;
class CRouterMain;

class IResultMapView {
public:
    virtual ~IResultMapView() = default;

    virtual bool mapOpen() = 0;
    virtual bool zooming() = 0;
    virtual bool dragging() = 0;
    virtual void setHaze(bool on) = 0;
    virtual void set2D() = 0;
    virtual CPointF anchor() = 0;
    virtual void setAnchor(CPointF anchor) = 0;
    virtual void setCenter(navcore::Map_point center) = 0;
    // Radians; 0 is north up.
    virtual void setHeading(float radians) = 0;
    virtual void setScale(float scale) = 0;
    virtual void requestRender() = 0;
    virtual void addNotification(MapViewNotification* node) = 0;
    virtual void removeNotification(MapViewNotification* node) = 0;
    // The map drawer's rectangle (millimetres).
    virtual CRectF rect() = 0;
    virtual IMapViewProjection& projection() = 0;
    // The 1:N that shows the whole box in the view.
    virtual float fitScale(const navcore::Map_rect& box) = 0;
    virtual void beginDrag(CPointF point) = 0;
    virtual void onDrag(CPointF point) = 0;
    virtual void endDrag() = 0;
    // Appends the non-zero ids to the renderer's object highlights.
    virtual void highlight(const std::vector<navcore::obj_id>& paths) = 0;
    virtual void clearHighlights() = 0;
    // The map screen's own place and heading, from its stored settings.
    virtual void restoreMapScreenPlace() = 0;
};

// What the page knows of a found object or of one of its items.
struct ResultPlace {
    navcore::Map_rect box;
    std::vector<navcore::obj_id> objectPaths;
    std::vector<navcore::obj_id> itemPaths;  // empty for an object
    bool hasItems = false;
};

// Where the page finds the map and the engine; the program's own unless a
// test replaces members (and puts the record back). Read when a page
// enters.
struct ResultMapSources {
    // The view over the frame's drawer; null when the frame has no haze
    // drawer holding a map drawer.
    std::function<std::shared_ptr<IResultMapView>(const CRefPtr<CDrawer>& frameDrawer)> view;
    // The box and paths of an object (item 0) or of one of its items; false
    // when the map cannot tell (no map open, a damaged record, an item id of
    // another kind).
    std::function<bool(navcore::obj_id object, navcore::obj_id item, ResultPlace& out)> place;
    // The names of the object's ancestors, immediate parent first, in the
    // address language; empty when the walk fails.
    std::function<std::vector<CString>(navcore::obj_id object)> ancestorNames;
    // The vehicle's map-matched position; a zero coordinate: none known.
    std::function<navcore::Map_point()> position;
    std::function<CRouterMain*()> router;

    static ResultMapSources program();
};
ResultMapSources& result_map_sources();

// The map view of the program: the haze drawer and the map drawer it holds.
std::shared_ptr<IResultMapView> program_result_map_view(const CRefPtr<CDrawer>& frameDrawer);

}  // namespace zozodi
