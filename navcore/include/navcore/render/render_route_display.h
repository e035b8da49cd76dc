#pragma once
// Route work's news for the map display: the route highlight list and the
// guidance marker list of a renderer (the environment's when none is given).
#include "navcore/router/route_guidance.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Render_manager;

class Render_route_display final : public Route_display {
public:
    explicit Render_route_display(Shared_ptr<Render_manager> renderer = Shared_ptr<Render_manager>())
        : renderer_(std::move(renderer)) {}
    void set_route_highlights(const std::vector<Route_edge>& edges) override;
    void clear_guidance_markers() override;
    void set_guidance_markers(const std::vector<Guidance_marker>& markers) override;
    void set_current_street_name(const String& name) override;

private:
    Shared_ptr<Render_manager> renderer();
    Shared_ptr<Render_manager> renderer_;
};

}  // namespace navcore
