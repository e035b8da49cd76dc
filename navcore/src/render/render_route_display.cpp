/*
 * Forwards route and guidance display data to a render manager: the one this object holds, or else
 * the environment's. Each setter returns without effect when neither exists. Lists are built
 * locally and handed over whole through replace, so a shared list is swapped in one call rather
 * than edited entry by entry.
 */
#include "navcore/render/render_route_display.h"

#include "navcore/env.h"
#include "navcore/render/render_manager.h"

namespace navcore {

// The object's own manager takes precedence. The environment's manager is looked up again on every
// call, so a later change there is picked up.
Shared_ptr<Render_manager> Render_route_display::renderer() {
    return renderer_ ? renderer_ : Env_ref::get().render_manager;
}

void Render_route_display::set_route_highlights(const std::vector<Route_edge>& edges) {
    Shared_ptr<Render_manager> r = renderer();
    if (!r) return;
    Guarded_list<Highlight_entry>::List entries;
    for (const Route_edge& e : edges) entries.push_back(Highlight_entry{e.road_id, e.direction});
    r->route_edges.replace(std::move(entries));
}

void Render_route_display::clear_guidance_markers() {
    if (Shared_ptr<Render_manager> r = renderer()) r->highlight_markers_list.clear();
}

void Render_route_display::set_guidance_markers(const std::vector<Guidance_marker>& markers) {
    Shared_ptr<Render_manager> r = renderer();
    if (!r) return;
    Guarded_list<Highlight_marker>::List copies;
    copies.reserve(markers.size());
    for (const Guidance_marker& m : markers) copies.push_back(Highlight_marker{m.x, m.y, m.text});
    r->highlight_markers_list.replace(std::move(copies));
}

void Render_route_display::set_current_street_name(const String& name) {
    if (Shared_ptr<Render_manager> r = renderer()) r->set_current_street_name(name);
}

}  // namespace navcore
