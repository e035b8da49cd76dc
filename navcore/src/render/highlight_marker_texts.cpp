// The texts of the highlight markers, drawn over the finished map with
// their top-left corner at the marker's point.
#include <cmath>

#include "navcore/render/highlight_marker_texts.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/text_drawing.h"

namespace navcore {

bool highlight_marker_screen_point(const Map_to_screen_transform& t, int32_t map_x, int32_t map_y, int32_t out[2]) {
    // The affine part in single precision, as the pass has always mapped
    // marker points.
    const float fx = static_cast<float>(map_x), fy = static_cast<float>(map_y);
    double x = static_cast<double>(static_cast<float>(t.sx) * fx + static_cast<float>(t.shx) * fy + static_cast<float>(t.tx));
    double y = static_cast<double>(static_cast<float>(t.shy) * fx + static_cast<float>(t.sy) * fy + static_cast<float>(t.ty));
    if (t.has_perspective) t.apply_perspective(x, y);
    x += 0.5;
    y += 0.5;
    if (!(std::fabs(x) < 2147483647.0) || !(std::fabs(y) < 2147483647.0)) return false;
    out[0] = static_cast<int32_t>(x);
    out[1] = static_cast<int32_t>(y);
    return true;
}

void draw_highlight_marker_texts(Render_manager& rm, const Map_to_screen_transform& map_to_screen) {
    if (!rm.target_buffer || !rm.opaque_text_style) return;
    const auto markers = rm.highlight_markers_list.copy();
    for (const Highlight_marker& marker : markers) {
        int32_t pen[2];
        // A point that cannot be mapped (no valid transform, beyond 32
        // bits) has no place on the screen.
        if (!map_to_screen.valid || !highlight_marker_screen_point(map_to_screen, marker.x, marker.y, pen)) continue;
        if (marker.text.empty()) continue;
        const Font_descriptor style = *rm.opaque_text_style;
        float angle;
        {
            Mutex_guard guard(rm.viewport_info_mutex);
            angle = rm.viewport.screen_angle;
        }
        draw_text(std::string_view(marker.text.data(), marker.text.size()), rm.font_manager, style, pen, angle, text_top,
                  text_left, *rm.target_buffer, 0);
    }
}

}  // namespace navcore
