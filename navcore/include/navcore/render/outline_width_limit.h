#pragma once
// How wide a line AGG's anti-aliased outline renderer draws.
//
// The renderer keeps the distances across a line in a table of 64 pixel
// steps, and the cover spans of round caps and joins in arrays on the stack
// sized for 64 pixels of half width: a wider profile writes past them (a
// line about 128 pixels wide overruns the stack), and one more than about 80
// pixels wide is already cut short on diagonals. Lines wider than the limit
// below are stroked into polygons and filled instead, which has no limit.
#include <agg_renderer_outline_aa.h>

namespace navcore {

// Half width plus the profile's smoothing edge, in the renderer's 1/256
// pixel units: 32 pixels is exact at every angle.
constexpr int outline_max_subpixel_half_width = 32 * agg::line_subpixel_scale;
// The widest line (pixels) whose profile stays within that limit: a profile
// of width w with the default smoothing edge of one pixel reaches (w + 1) / 2.
constexpr double outline_max_line_width = 63.0;

// Profiles are made no wider than this: beyond the limit above they only
// tell that the line is to be filled.
constexpr float max_profile_width = 4.0f * float(outline_max_line_width);

inline bool outline_renderer_can_draw(const agg::line_profile_aa& profile) {
    return profile.subpixel_width() <= outline_max_subpixel_half_width;
}

}  // namespace navcore
