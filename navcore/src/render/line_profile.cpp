#include "navcore/render/line_profile.h"

#include <algorithm>
#include <cmath>

#include "navcore/assert.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/outline_width_limit.h"
#include "navcore/render/render_manager.h"
#include "platform/log.h"

namespace navcore {
namespace {

struct Table_gamma {
    const uint8_t* table;
    // AGG asks at i / 255 and rounds the answer times 255: hand back the
    // table entry exactly.
    double operator()(double x) const {
        int i = static_cast<int>(x * 255.0 + 0.5);
        if (i < 0) i = 0;
        if (i > 255) i = 255;
        return table[i] / 255.0;
    }
};

}  // namespace

Line_profile::Line_profile(float width, float gamma) : requested_width(width), gamma_value(gamma) {
    for (int i = 0; i < 256; ++i) {
        double v = gamma > 0.0f ? 255.0 * std::pow(i / 255.0, static_cast<double>(gamma)) : static_cast<double>(i);
        gamma_table[i] = static_cast<uint8_t>(std::lround(v));
    }
    this->gamma(Table_gamma{gamma_table});
    // The profile's table grows with the width (256 entries a pixel); lines
    // wider than the outline renderer draws are filled and never use it.
    this->width(std::min(width, max_profile_width));
}

int32_t line_profile_key(float width) { return static_cast<int32_t>(width * 2.0f + 0.5f); }

Line_profile* get_line_profile(Render_manager& rm, float width, const Display_mode_packet* packet) {
    const int32_t key = line_profile_key(width);
    auto found = rm.line_profiles.find(key);
    if (found != rm.line_profiles.end()) {
        Line_profile* px = found->second.get();
        NAVCORE_ASSERT(px != 0);
        return px;
    }
    platform::log_printf("render(): creating new line profile (width %f, index %d)", static_cast<double>(width), key);
    float gamma = 0.0f;
    if (packet && packet->enable_gamma_correction.peek()) gamma = packet->gamma_value.peek();
    Shared_ptr<Line_profile> profile(new Line_profile(width, gamma));
    Line_profile* raw = profile.get();
    rm.line_profiles.emplace(key, std::move(profile));
    return raw;
}

}  // namespace navcore
