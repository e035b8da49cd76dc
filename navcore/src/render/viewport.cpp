// The render manager's viewport: setters, the transform update, the
// perspective camera and the conversions between map and screen.
#include <algorithm>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/geo_math.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

constexpr float half_pi = 1.5707964f;

enum class Turn { none, quarter };

// The perspective camera works with the screen upright or turned by a
// quarter; nothing else is drawn in perspective.
Turn screen_turn(float screen_angle) {
    // Angles within 1e-6 of 0 or of half_pi count; any other angle fails the assertion and is
    // treated as upright.
    if (std::fabs(static_cast<double>(screen_angle)) < 1e-6) return Turn::none;
    if (std::fabs(static_cast<double>(screen_angle) - static_cast<double>(half_pi)) < 1e-6) return Turn::quarter;
    NAVCORE_ASSERT(false);
    return Turn::none;
}

bool finite_affine(const Map_to_screen_transform& t) {
    // A zero or non-finite determinant means the transform has no usable inverse.
    double det = t.sx * t.sy - t.shy * t.shx;
    return std::isfinite(t.sx) && std::isfinite(t.shy) && std::isfinite(t.shx) && std::isfinite(t.sy) &&
           std::isfinite(t.tx) && std::isfinite(t.ty) && std::isfinite(det) && det != 0.0;
}

bool finite_perspective(const double (&p)[9]) {
    for (double v : p)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// n / dpi inches is one pixel's real length at scale 1:n; times 0.0254 it is in metres, and
// divided by metres per map unit at (map_x, map_y) it gives map units per pixel. Example: n 10000,
// dpi 254 give 1 m per pixel; at 0.5 m per unit that is 2 units per pixel.
float map_scale_for_display_scale(float n, int32_t map_x, int32_t map_y, float dpi) {
    double per_unit = map_dx_distance(1, map_x, map_y);
    return static_cast<float>((n / dpi * 0.0254f) / per_unit);
}

// The inverse of map_scale_for_display_scale: dpi × 39.370079 is pixels per metre, and the
// distance of that many map units times units per pixel gives the scale number. Example: dpi 254
// gives 10000 units, 5000 m at 0.5 m per unit, times 2 units per pixel gives 10000.
float map_scale_from_units_per_pixel(float units_per_pixel, int32_t map_x, int32_t map_y, float dpi) {
    const int32_t dx = static_cast<int32_t>(std::trunc(static_cast<double>(dpi) * 39.370079));
    return static_cast<float>(map_dx_distance(dx, map_x, map_y)) * units_per_pixel;
}

// ---- setters

void Render_manager::update_locked(bool force) { update_map_to_screen_transform(viewport, map_to_screen, screen_to_map, force); }

void Render_manager::set_viewport(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Mutex_guard guard(viewport_info_mutex);
    // Both the viewport's rectangle and viewport_rect, which the perspective set-up reads, take
    // the new bounds.
    viewport.rect[0] = viewport_rect[0] = x0;
    viewport.rect[1] = viewport_rect[1] = y0;
    viewport.rect[2] = viewport_rect[2] = x1;
    viewport.rect[3] = viewport_rect[3] = y1;
    update_locked(false);
}

void Render_manager::set_viewport_reference_point(int32_t px, int32_t py) {
    Mutex_guard guard(viewport_info_mutex);
    viewport.reference_point[0] = px;
    viewport.reference_point[1] = py;
    update_locked(false);
}

void Render_manager::set_viewport_center(int32_t screen_x, int32_t screen_y, int32_t map_x, int32_t map_y) {
    Mutex_guard guard(viewport_info_mutex);
    viewport.anchor_screen[0] = screen_x;
    viewport.anchor_screen[1] = screen_y;
    viewport.anchor_map[0] = map_x;
    viewport.anchor_map[1] = map_y;
    update_locked(false);
}

void Render_manager::set_viewport_map_angle(float angle) {
    Mutex_guard guard(viewport_info_mutex);
    viewport.map_angle = angle;
    update_locked(false);
}

void Render_manager::set_viewport_screen_angle(float angle) {
    Mutex_guard guard(viewport_info_mutex);
    platform::log_printf("Render_manager::set_viewport_screen_angle(%f)", static_cast<double>(angle));
    // The marker purge runs only on a change of more than 1e-6.
    if (std::fabs(static_cast<double>(viewport.screen_angle) - static_cast<double>(angle)) > 1e-6) {
        // Markers are cached turned for the screen.
        Mutex_guard purge_guard(navcore_global_mutexes().render_manager);
        purge_point_markers();
    }
    viewport.screen_angle = angle;
    update_locked(false);
}

void Render_manager::set_viewport_perspective_angle(float angle) {
    Mutex_guard guard(viewport_info_mutex);
    platform::log_printf("Render_manager::set_viewport_perspective_angle(%f)", static_cast<double>(angle));
    viewport.perspective_angle = angle;
    update_locked(false);
}

void Render_manager::set_viewport_map_scale(float scale) {
    Mutex_guard guard(viewport_info_mutex);
    platform::log_printf("Render_manager::set_viewport_map_scale(%f)", static_cast<double>(scale));
    const double s = scale;
    // Written as negated comparisons so that a NaN scale also counts as a change; a changed scale
    // forces the display scale to be recomputed instead of kept within its band.
    bool changed = !(std::fabs(viewport.map_scale_x - s) <= 1e-6) || !(std::fabs(viewport.map_scale_y - s) <= 1e-6);
    if (changed)
        platform::log_printf("Render_manager::set_viewport_map_scale(): scale %f/%f -> %f/%f, updating timestamp",
                             static_cast<double>(viewport.map_scale_x), static_cast<double>(viewport.map_scale_y), s, s);
    viewport.map_scale_x = viewport.map_scale_y = scale;
    update_locked(changed);
}

void Render_manager::set_display_scale_frozen(bool frozen) {
    Mutex_guard guard(viewport_info_mutex);
    // Takes effect at the next transform update; nothing is recomputed here.
    viewport.display_scale_frozen = frozen;
}

float Render_manager::get_viewport_map_scale() {
    Mutex_guard guard(viewport_info_mutex);
    return viewport.map_scale_x;
}

void Render_manager::set_viewport_source(Shared_ptr<Viewport_colour_source> source) {
    Mutex_guard guard(viewport_info_mutex);
    viewport.source = std::move(source);
}

void Render_manager::recompute_transform(bool force) {
    Mutex_guard guard(viewport_info_mutex);
    update_locked(force);
}

void Render_manager::set_screen_dpi(float dpi_x, float dpi_y) {
    // Compares the new class with the old before screen_dpi_x is overwritten. Nothing is
    // recomputed; the display scale picks up screen_dpi_x at the next transform update.
    if (point_marker_dpi_class(dpi_x) != point_marker_dpi_class(screen_dpi_x)) {
        // The cached markers (or their absence) are those of the old DPI's
        // folder.
        purge_point_markers();
    }
    screen_dpi_x = dpi_x;
    screen_dpi_y = dpi_y;
}

void Render_manager::set_target_buffer(Render_target* buffer) {
    // A new target invalidates the record of what was rendered; a null target only clears it.
    completed_render_order = -1;
    target_buffer = buffer;
    if (!buffer) return;
    Mutex_guard guard(viewport_info_mutex);
    viewport_rect[0] = 0;
    viewport_rect[1] = 0;
    viewport_rect[2] = static_cast<int32_t>(buffer->width());
    viewport_rect[3] = static_cast<int32_t>(buffer->height());
    // The text context gets the same rectangle and the current screen angle.
    std::copy(viewport_rect, viewport_rect + 4, text_context.viewport_rect);
    text_context.screen_angle = viewport.screen_angle;
    set_viewport(viewport_rect[0], viewport_rect[1], viewport_rect[2], viewport_rect[3]);
}

void Render_manager::set_viewport_info(const Viewport_info& info) {
    Mutex_guard guard(viewport_info_mutex);
    // Replaces the whole viewport without recomputing the transforms; recompute_transform does
    // that.
    viewport = info;
}

Viewport_info Render_manager::get_viewport_info() {
    Mutex_guard guard(viewport_info_mutex);
    return viewport;
}

void Render_manager::purge_point_markers() {
    platform::log_printf("Render_manager::purge_point_markers()");
    Mutex_guard guard(navcore_global_mutexes().render_manager);
    point_marker_cache.clear();
    named_point_marker_cache.clear();
}

// ---- the transform update

void Render_manager::project_perspective_point(const Viewport_info& v, double f, double t, double& x, double& y) const {
    // Tilts the point by t about the reference point's row (upright) or column (turned) and
    // projects it through a pinhole of focal length f about the reference point. Depth is clamped
    // so z + f stays at least 1, keeping the divisor positive. With t = 0, c is 1 and z is 0, so
    // the point is unchanged.
    const double px = v.reference_point[0], py = v.reference_point[1];
    const double c = std::cos(t), s = std::sin(t);
    if (screen_turn(v.screen_angle) == Turn::none) {
        double dy = y - py;
        double y1 = dy * c + py;
        double z = dy * s;
        if (z + f < 1.0) z = 1.0 - f;
        x = (x - px) * f / (z + f) + px;
        y = (y1 - py) * f / (z + f) + py;
    } else {
        double dx = x - px;
        double x1 = dx * c + px;
        double z = dx * s;
        if (z + f < 1.0) z = 1.0 - f;
        x = (x1 - px) * f / (z + f) + px;
        y = (y - py) * f / (z + f) + py;
    }
}

void Render_manager::update_map_to_screen_transform(Viewport_info& v, Map_to_screen_transform& a,
                                                    Map_to_screen_transform& b, bool force) {
    Display_mode_entry entry = get_display_mode_entry(display_mode_name);
    Dm_packet& packet = *entry.packet;
    double ax = v.anchor_screen[0], ay = v.anchor_screen[1];
    // Display mode 2 is the perspective view.
    const bool perspective = display_mode == 2;
    // An empty rectangle shows nothing: the view is not drawable.
    bool ok = v.rect[2] > v.rect[0] && v.rect[3] > v.rect[1];
    double flat[4] = {static_cast<double>(viewport_rect[0]), static_cast<double>(viewport_rect[1]),
                      static_cast<double>(viewport_rect[2]), static_cast<double>(viewport_rect[3])};
    double quad[8] = {};
    if (ok && perspective) {
        const Turn turn = screen_turn(v.screen_angle);
        // The flat rectangle ends at the reference point's row when upright, or its column when
        // turned.
        if (turn == Turn::none)
            flat[3] = v.reference_point[1];
        else
            flat[2] = v.reference_point[0];
        // The camera's tilt may shrink with the display scale.
        float m = style_value_at_scale_linear_0(*this, packet.perspective_angle_scale_multiplier.get(), v.display_scale);
        const double t = static_cast<double>(v.perspective_angle * m);
        const double tan_half = 2.0 * std::tan(static_cast<double>(v.field_of_view) / 2.0);
        const double x0 = viewport_rect[0], y1 = viewport_rect[3];
        const double px = v.reference_point[0], py = v.reference_point[1];
        double corners[8];
        // The corners of the region from row 0 (or column x0) to the reference point are projected
        // to give the quad the map is drawn into.
        if (turn == Turn::none) {
            const double x1 = viewport_rect[2];
            double c[8] = {x0, 0, x1, 0, x1, py, x0, py};
            std::copy(c, c + 8, corners);
        } else {
            double c[8] = {x0, 0, px, 0, px, y1, x0, y1};
            std::copy(c, c + 8, corners);
        }
        const double side = turn == Turn::none ? viewport_rect[2] - viewport_rect[0] : viewport_rect[3] - viewport_rect[1];
        // f = side / (2 tan(fov / 2)) is the focal length at which the screen's side spans the
        // field of view, e.g. 800 pixels at 90 degrees give f = 400.
        const double f = static_cast<float>(side / tan_half);
        for (int i = 0; i < 4; ++i) project_perspective_point(v, f, t, corners[2 * i], corners[2 * i + 1]);
        std::copy(corners, corners + 8, quad);
        std::copy(quad, quad + 8, perspective_quad);
        // The anchor is given on the screen: place it on the flat plane.
        double back[9];
        // back maps the projected quad onto the flat rectangle, carrying the screen anchor into
        // flat coordinates; a failed or non-finite mapping makes the view undrawable.
        ok = perspective_quad_to_rect(quad, flat, back);
        if (ok) apply_perspective_matrix(back, ax, ay);
        ok = ok && std::isfinite(ax) && std::isfinite(ay);
    }

    // Map rotation relative to the screen, then 1 / map scale per axis, so map_scale_x and
    // map_scale_y are map units per pixel.
    const float rot = v.map_angle - v.screen_angle;
    const float sn = static_cast<float>(std::sin(static_cast<double>(rot)));
    const float cs = static_cast<float>(std::cos(static_cast<double>(rot)));
    const double msx = v.map_scale_x, msy = v.map_scale_y;
    Map_to_screen_transform n;
    n.sx = cs / msx;
    n.shx = -sn / msy;
    n.shy = sn / msx;
    n.sy = cs / msy;
    const double amx = v.anchor_map[0], amy = v.anchor_map[1];
    const double ox = ax + pixel_centre_offset, oy = ay + pixel_centre_offset;
    // The translation puts anchor_map on the anchor plus pixel_centre_offset. Example: no
    // rotation, scale 2, anchor_map x 1000, ox 100.5: sx 0.5, tx -399.5, and x 1000 maps to 100.5.
    n.tx = ox - (n.sx * amx + n.shx * amy);
    n.ty = oy - (n.shy * amx + n.sy * amy);
    n.recompute_scale();
    ok = ok && finite_affine(n);
    if (ok && perspective) {
        std::copy(flat, flat + 4, n.flat_rect);
        std::copy(quad, quad + 8, n.quad);
        n.has_perspective = true;
        // The perspective part maps the flat rectangle onto the projected quad, the reverse of
        // back.
        ok = perspective_rect_to_quad(flat, quad, n.perspective);
        ok = ok && finite_perspective(n.perspective);
    }
    if (ok) {
        a = n;
        // The inverse must be valid and finite as well, or both transforms are zeroed.
        b = a.inverse();
        ok = b.valid && finite_affine(b) && (!b.has_perspective || finite_perspective(b.perspective));
    }
    if (!ok) {
        // Nothing can be drawn or converted through this view until a real
        // scale and rectangle arrive; the display scale stays as it was.
        a = Map_to_screen_transform::zero();
        b = Map_to_screen_transform::zero();
        return;
    }

    // A frozen display scale is kept; the transforms above still change.
    if (v.display_scale_frozen) return;
    // The display scale is measured at the map point under the reference point and multiplied by
    // the display mode's scale multiplier.
    double rx = v.reference_point[0], ry = v.reference_point[1];
    b.screen_to_map(rx, ry);
    int32_t mx, my;
    // Map coordinates that cannot be rounded, or a non-finite or non-positive result, leave the
    // display scale unchanged.
    if (!round_coordinate(rx, mx) || !round_coordinate(ry, my)) return;
    const float g = map_scale_from_units_per_pixel(v.map_scale_x, mx, my, screen_dpi_x);
    const float s = g * packet.scale_multiplier.get();
    if (!std::isfinite(s) || s <= 0.0f) return;
    const float ds = v.display_scale;
    // The display scale follows the map only outside a band: it is replaced when unset or
    // non-positive, when forced, or when old and new differ by more than a factor of 1.5. Example:
    // 10000 stays for 14000 (1.4) but becomes 16000 (1.6).
    const bool outside_band = !(ds > 0.0f) || std::max(ds / s, s / ds) > 1.5f;
    if (force || outside_band) {
        v.display_scale = s;
        platform::log_printf("Render_manager::update_map_to_screen_transform(): display scale is 1:%d",
                             static_cast<int>(s));
    }
}

void Render_manager::get_visible_screen_rect(const Viewport_info& v, float a, int32_t out[4]) {
    visible_screen_rect(v, map_to_screen, screen_to_map, display_mode == 2, a, out);
}

void visible_screen_rect(const Viewport_info& v, const Map_to_screen_transform& map_to_screen,
                         const Map_to_screen_transform& screen_to_map, bool perspective, float a, int32_t out[4]) {
    // Without perspective, or without valid perspective transforms, the whole rectangle is
    // visible.
    std::copy(v.rect, v.rect + 4, out);
    if (!perspective) return;
    const Turn turn = screen_turn(v.screen_angle);
    if (!map_to_screen.valid || !screen_to_map.valid || !screen_to_map.has_perspective) return;
    // The reference point is taken back to the flat plane, moved visible_depth screen heights
    // (widths when turned) further, and projected again; a scales its distance from the reference
    // point. The result, rounded and capped at the height or width, replaces only the far edge.
    double fx = v.reference_point[0], fy = v.reference_point[1];
    screen_to_map.apply_perspective(fx, fy);
    const float px = static_cast<float>(v.reference_point[0]), py = static_cast<float>(v.reference_point[1]);
    if (turn == Turn::none) {
        const int32_t height = v.rect[3] - v.rect[1];
        double x = fx, y = fy + static_cast<double>(height) * v.visible_depth;
        map_to_screen.apply_perspective(x, y);
        const float edge = (static_cast<float>(y) - py) * a + py;
        double e = std::trunc(static_cast<double>(edge) + 0.5);
        if (std::isfinite(e)) out[3] = static_cast<int32_t>(std::min<double>(height, e));
    } else {
        const int32_t width = v.rect[2] - v.rect[0];
        double x = fx + static_cast<double>(width) * v.visible_depth, y = fy;
        map_to_screen.apply_perspective(x, y);
        const float edge = (static_cast<float>(x) - px) * a + px;
        double e = std::trunc(static_cast<double>(edge) + 0.5);
        if (std::isfinite(e)) out[2] = static_cast<int32_t>(std::min<double>(width, e));
    }
}

void Render_manager::get_visible_rect(int32_t out[4]) {
    Mutex_guard guard(viewport_info_mutex);
    // a = 1 keeps the full visible depth.
    get_visible_screen_rect(viewport, 1.0f, out);
}

// ---- conversions

float Render_manager::metres_per_map_unit_locked() {
    // Metres per map unit are measured at the map point under the reference point; the result is 0
    // when the view is not drawable or that point cannot be rounded.
    if (!screen_to_map.valid) return 0.0f;
    double x = viewport.reference_point[0], y = viewport.reference_point[1];
    screen_to_map.screen_to_map(x, y);
    int32_t mx, my;
    if (!round_coordinate(x, mx) || !round_coordinate(y, my)) return 0.0f;
    return static_cast<float>(map_dx_distance(1, mx, my));
}

float Render_manager::map_units_to_metres(float v) {
    Mutex_guard guard(viewport_info_mutex);
    return v * metres_per_map_unit_locked();
}

float Render_manager::metres_to_map_units(float v) {
    Mutex_guard guard(viewport_info_mutex);
    float per_unit = metres_per_map_unit_locked();
    // A zero per-unit value from an undrawable view gives 0 instead of a division by zero.
    return per_unit > 0.0f ? v / per_unit : 0.0f;
}

bool Render_manager::map_to_screen_point(const Map_view_pixels& view, int32_t out[2], const int32_t map_point[2]) {
    int32_t bx, by, height;
    {
        Mutex_guard guard(viewport_info_mutex);
        if (!map_to_screen.valid) return false;
        double x = map_point[0], y = map_point[1];
        // Points behind the perspective camera have no screen position.
        if (!map_to_screen.in_front_of_eye(x, y)) return false;
        map_to_screen.map_to_screen(x, y);
        if (!round_coordinate(x, bx) || !round_coordinate(y, by)) return false;
        // Only the rounded buffer point and the height leave the lock; the view conversion runs
        // after it is released.
        height = viewport.rect[3] - viewport.rect[1];
    }
    // The buffer's rows count upward, the screen's downward.
    view.buffer_to_screen(bx, static_cast<int32_t>(static_cast<int64_t>(height) - by), out[0], out[1]);
    return true;
}

bool Render_manager::screen_to_map_point(const Map_view_pixels& view, int32_t out[2], const int32_t screen_point[2]) {
    float fx, fy;
    // The view conversion runs before the lock is taken.
    view.screen_to_buffer(screen_point[0], screen_point[1], fx, fy);
    Mutex_guard guard(viewport_info_mutex);
    if (!screen_to_map.valid) return false;
    const double height = viewport.rect[3] - viewport.rect[1];
    // Truncates the buffer point and flips it to upward rows before mapping.
    double x = std::trunc(static_cast<double>(fx)), y = std::trunc(height - static_cast<double>(fy));
    screen_to_map.screen_to_map(x, y);
    int32_t mx, my;
    if (!round_coordinate(x, mx) || !round_coordinate(y, my)) return false;
    out[0] = mx;
    out[1] = my;
    return true;
}

bool Render_manager::view_drawable() {
    Mutex_guard guard(viewport_info_mutex);
    // Drawable needs both transforms valid and a non-empty rectangle, the same conditions
    // update_map_to_screen_transform checks.
    return map_to_screen.valid && screen_to_map.valid && viewport.rect[2] > viewport.rect[0] &&
           viewport.rect[3] > viewport.rect[1];
}

}  // namespace navcore
