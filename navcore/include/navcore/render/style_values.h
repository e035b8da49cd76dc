#pragma once
// Style values of the layer display packets and the small texts parsed from
// them. A style value is one number ("1.0") or a list of points
// "scale:value scale:value ..." over the display scale (the N of 1:N);
// numbers read as the C library reads them in the "C" locale, whatever the
// process locale is.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "navcore/heap_allocator.h"
#include "navcore/render/gamma_correction.h"
#include "navcore/render/prop_value.h"
#include "navcore/render/viewport_info.h"

namespace navcore {

// (display scale, value) points; one number v is the point (v, v).
using Style_points = std::vector<std::pair<float, float>, Heap_allocator<std::pair<float, float>>>;

// Legend name format.
enum Ldp_mode : int32_t { ldp_full = 0, ldp_brief = 1, ldp_none = 2 };
// Placement of point legends.
enum Place_strategy : int32_t { place_center = 0, place_left = 1, place_right = 2, place_side = 3, place_best = 4 };

// "1.0" -> 1; "<digits>.0" -> the integer part; "" -> 0; a text with "e"
// or "." -> scanned as a float (an engine check fails when nothing scans);
// otherwise the leading integer ("12abc" -> 12, "abc" -> 0).
float parse_style_number(std::string_view text);
// Replaces `points` by the parsed text. A list token without two numbers
// around its colon is skipped.
void parse_style_value(std::string_view text, Style_points& points);

// Linear in 1/x between points; the first value below the first point, the
// last from the last point on. Engine checks fail for a point at scale 0
// before the query, two points at one scale, or a query at 0 between
// points. `name` (the value text) goes into the "no match" log line.
float get_interpolated_y(std::string_view name, const Style_points& points, float x);
// Linear in x between points, 0 below the first point.
float get_interpolated_y_linear_0(std::string_view name, const Style_points& points, float x);

// Case-insensitive: "full" -> full, "none" or "off" -> none, anything else
// brief.
Ldp_mode parse_ldp_mode(std::string_view text);
// Case-insensitive: center/c, left/l, right/r, side/sideways/s,
// best/find_best/b; anything else is logged and counts as right.
int32_t get_PlaceStrategy(std::string_view text);

// The gamma correction of a display-mode packet ("Enable gamma correction",
// "Gamma value"); the identity when off or within 0.001 of 1.
struct Display_mode_packet;
Gamma_correction make_gamma_correction(Display_mode_packet& packet);
Gamma_correction gamma_correction_from_value(float gamma);
uint8_t gamma_correct_channel(const Gamma_correction& correction, uint8_t channel);

// The viewport's colour filter, if any, applied to a colour (channels as
// floats byte/256, back as trunc(v * 256 + 0.5), kept within a byte).
Rgba_colour apply_colour_filter(Rgba_colour colour, Viewport_colour_source* source);
// What a sink draws a style colour with: gamma on r, g, b, the colour
// filter, then premultiplied by alpha.
Rgba_colour prepare_style_colour(const Gamma_correction& correction, Viewport_colour_source* source, Rgba_colour colour);

}  // namespace navcore
