#include "navcore/render/path_sources.h"

#include "navcore/render/render_parts.h"
#include "navcore/render/viewport_info.h"

namespace navcore {

void perspective_point(const Map_to_screen_transform* transform, double& x, double& y) {
    if (transform) transform->apply_perspective(x, y);
}

unsigned Tag_splitter::vertex(double* x, double* y) {
    if (pending_count_ != 0) {
        *x = pending_x_;
        *y = pending_y_;
        last_x_ = pending_x_;
        last_y_ = pending_y_;
        current_tag_ = static_cast<int32_t>(path_cmd::tag(pending_cmd_));
        pending_count_ = 0;
        return pending_cmd_;
    }
    const unsigned cmd = source_->vertex(x, y);
    const int32_t t = static_cast<int32_t>(path_cmd::tag(cmd));
    if (t != current_tag_) {
        if (current_tag_ != -1 && path_cmd::low(cmd) == agg::path_cmd_line_to) {
            pending_x_ = *x;
            pending_y_ = *y;
            pending_cmd_ = cmd;
            pending_count_ = 1;
            current_tag_ = t;
            *x = last_x_;
            *y = last_y_;
            return (static_cast<unsigned>(t) << 8) | agg::path_cmd_move_to;
        }
        current_tag_ = t;
    }
    last_x_ = *x;
    last_y_ = *y;
    return cmd;
}

unsigned Tag_width_source::vertex(double* x, double* y) {
    const unsigned cmd = source_->vertex(x, y);
    if (path_cmd::is_move_to(cmd) || path_cmd::is_stop(cmd)) {
        // The previous sub-path is complete: its width goes to the stroker
        // before the stroker generates it. Only the low nibble indexes the
        // palette (the high one is the other direction's slot); a slot
        // without an entry is no jam.
        const unsigned slot = current_tag_ & 0x0Fu;
        float width = state_->style.line_width;
        if (slot != 0 && slot < state_->jam_palette.size()) width = state_->jam_palette[slot].line_width;
        if (width < 1.0f) width = 1.0f;
        if (stroker_) stroker_->width(width);
        current_tag_ = path_cmd::tag(cmd);
    }
    return cmd;
}

}  // namespace navcore
