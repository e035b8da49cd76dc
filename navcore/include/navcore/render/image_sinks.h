#pragma once
// Render sinks that draw images instead of plain colours: a pattern laid
// along lines (line and direction textures) with a transparent gap after
// each repeat, a texture filling polygons, and point markers.
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/render/render_sink.h"
#include "navcore/render/rgba_img.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Render_manager;
struct Render_state;

// Where a pattern's phase is kept between polylines: an end point in
// target pixels (truncated to unsigned), ordered by y, then x.
struct Offset_point {
    uint32_t x = 0;
    uint32_t y = 0;
    friend bool operator<(const Offset_point& a, const Offset_point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};
Offset_point offset_point(double x, double y);

// Lays `texture` along the stored polylines, keeping the pattern continuous
// from one polyline to the next through the render state's offset map: a
// polyline that starts where an earlier one ended goes on with its phase,
// one that ends where an earlier one started is phased to meet it.
class Outline_aa_image_sink final : public Render_sink {
public:
    // Copies the image and premultiplies the copy.
    Outline_aa_image_sink(Render_state& state, const Rgba_img& image, int32_t interval, bool round_cap);
    ~Outline_aa_image_sink() override;

    void render(const std::atomic<int32_t>* interrupt_flag) override;
    // Draws the polylines of `storage` from vertex `first`; only between
    // the set-up and the end of render.
    void add_path(Tagged_path_storage& storage, unsigned first);

    Rgba_img texture;
    int32_t texture_interval;
    bool round_cap;
    Render_state* state;  // not owned

    struct Drawing;  // the pattern and its renderers, for one render call

private:
    std::unique_ptr<Drawing> drawing_;
};

// Fills polygons with a texture repeated over the whole target, anchored
// at its origin: by masking for sides that are powers of two, by modulo
// otherwise.
class Scanline_aa_texture_sink final : public Render_sink {
public:
    Scanline_aa_texture_sink(Render_state& state, const Rgba_img* texture, int32_t filling)
        : texture(texture), filling_rule(filling), state(&state) {}

    void render(const std::atomic<int32_t>* interrupt_flag) override;
    // Empties the shared rasteriser.
    void reset() override;

    const Rgba_img* texture;  // the layer packet's, not owned
    int32_t filling_rule;     // 0 non-zero, 1 even-odd
    Render_state* state;
};

// Draws a marker image centred on every stored point inside the viewport:
// the layer's marker, or for a point that names one, that marker.
class Point_marker_sink final : public Render_sink {
public:
    // The marker must not be empty. The render manager comes from the
    // engine environment.
    // `legend_rank` is that of the layer's own labels: names that outrank
    // every layer's icons are placed before any icon is drawn.
    Point_marker_sink(Render_state& state, Shared_ptr<Rgba_img> marker, int32_t transparency, int32_t legend_rank = 1);

    // One marker name per point taken (null: the layer's marker).
    void add_points(Tagged_path_storage& storage, uint64_t path_id, const char* marker_name) override;
    void render(const std::atomic<int32_t>* interrupt_flag) override;
    void reset() override;
    // Reserves the box of an icon about to be drawn at (left, top) for the
    // point (x, y) with the frame's labels; false when it meets an icon or
    // label box reserved before, and the icon is then left out.
    bool reserve_icon_box(double x, double y, int left, int top, const Rgba_img& icon);

    Shared_ptr<Rgba_img> marker;
    Shared_ptr<Rgba_img> named_marker;
    int32_t marker_transparency;
    int32_t legend_rank;
    Render_state* state;
    Render_manager* render_manager;
};

}  // namespace navcore
