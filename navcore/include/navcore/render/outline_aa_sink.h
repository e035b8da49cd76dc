#pragma once
// Lines and polygon frames of constant pixel width: through the
// anti-aliased outline renderer with a line profile, or (lines in the
// perspective view) stroked into polygons and filled.
//
// Roads carry jam tags: the low nibble is the jam palette slot of one
// direction of travel, the high nibble that of the other. A jam-tagged road
// is drawn in the jam road colour in the first pass; a second pass, run
// after every layer, draws a band in the slot's colour beside the road on
// each side, offset from its centre line. A nibble the palette has no slot
// for counts as no jam.
#include <atomic>
#include <cstdint>

#include "navcore/render/render_sink.h"

namespace navcore {

class Line_profile;

class Outline_aa_sink : public Render_sink {
public:
    // Joins as AGG's outline renderer numbers them: 0 none, 1 miter, 2
    // round, 3 miter accurate.
    Outline_aa_sink(Render_state& state, float line_width, Line_profile* line_profile, Rgba_colour colour,
                    int32_t line_join, bool round_cap, bool fill_strokes, int32_t clip_margin);

    // The first pass; keeps the vertices for render_secondary when it met
    // jam groups, otherwise empties the sink.
    void render(const std::atomic<int32_t>* interrupt_flag) override;
    // The jam bands at (band width + line width) / 2 from the centre line.
    void render_secondary(const std::atomic<int32_t>* interrupt_flag) override;
    void print_stats(String style_name) override;

    float line_width;
    float band_width = 0.0f;  // the last jam group's width, from the first pass
    Line_profile* line_profile;  // held by the render manager's cache
    Rgba_colour colour;          // premultiplied
    int32_t line_join;
    bool round_cap;
    int32_t clip_margin;
    bool fill_strokes;
    Render_state* state;  // not owned

private:
    void render_shifted_paths(float d, const std::atomic<int32_t>* interrupt_flag);
    void empty();
};

}  // namespace navcore
