// The screen's controls over the picture, as the label placement keeps off
// them: handed over by the screen on its thread, taken by a fresh render.
#include "navcore/render/render_manager.h"

namespace navcore {

void Render_manager::set_label_keep_out(std::vector<std::array<int32_t, 4>> rects) {
    Mutex_guard guard(label_keep_out_mutex);
    label_keep_out_ = std::move(rects);
}

std::vector<std::array<int32_t, 4>> Render_manager::label_keep_out() {
    Mutex_guard guard(label_keep_out_mutex);
    return label_keep_out_;
}

}  // namespace navcore
