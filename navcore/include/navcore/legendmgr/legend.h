#pragma once
// One label of a frame as the label export describes it: its text as
// glyphs with their styles and advances, its height and rank, how many
// times it may be shown, and the paths its text may be laid on. Legend
// space is 26.6 pixels with y counted down from the top of the picture.
#include <cstdint>
#include <vector>

#include "navcore/legendmgr/label_path.h"

namespace navcore {

struct Font_descriptor;

struct Legend_glyph {
    uint32_t code_point = 0;
    int32_t placement[3] = {};  // written as 0, read by no one
    const Font_descriptor* fd = nullptr;
    int32_t advance = 0;  // 26.6, at the style's height
};

// One placed glyph in legend space: (x, y) is the near-side start corner
// of the glyph's box; the angle in tenths of a degree.
struct Glyph_record {
    uint32_t code_point = 0;
    int32_t angle = 0;
    int32_t x = 0;
    int32_t y = 0;
    const Font_descriptor* fd = nullptr;
};

struct Legend_spec {
    std::vector<Label_point> points;  // point legend: the first is the anchor
    std::vector<Label_path> paths;    // line legend
    std::vector<Legend_glyph> glyphs;
    int32_t height = 0;  // font pixel height * 64
    uint32_t rank = 0;
    int32_t place_strategy = 0;  // 0 center, 1 left, 2 right, 3 side, 4 best
    int32_t max_names = 0;
};

class Legend {
public:
    enum Kind { line = 0, point = 1 };
    Legend(const Legend_spec& spec, Kind kind, float screen_angle);
    virtual ~Legend() = default;

    float screen_angle;
    int32_t kind;
    int32_t max_names;
    int32_t placed_count = 0;
    std::vector<Legend_glyph> glyphs;
    int32_t text_width = 0;  // sum of the advances
    std::vector<Glyph_record> glyph_records;
    int32_t height;
    uint32_t rank;
    std::vector<Label_path> candidate_paths;
    std::vector<Label_path> placed_outlines;
};

class Point_legend : public Legend {
public:
    Point_legend(const Legend_spec& spec, float screen_angle) : Legend(spec, point, screen_angle), anchors(spec.points) {}
    std::vector<Label_point> anchors;
};

}  // namespace navcore
