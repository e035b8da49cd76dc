#pragma once
// The collector of one frame's labels. The label export adds a legend for
// every named object while the layers are drawn; point legends get their
// candidate centre lines around the anchor here, by the layer's place
// strategy. The legend placement lays the texts out at the end of the frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/legendmgr/legend.h"

namespace navcore {

// The frame in legend space (26.6) and the screen angle.
struct Legend_viewport {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float screen_angle = 0.0f;
};

// A box that later labels and icons keep off: a placed label's outline, or
// the box of a drawn icon with the point it stands for (a point label may
// stand beside the icon of its own point).
struct Reserved_box {
    Label_outline outline;
    bool has_anchor = false;
    Label_point anchor;
    bool keep_out = false;  // a control of the screen: labels keep off, icons not
};

class Legend_analyzer {
public:
    Legend_analyzer(const int32_t viewport_rect_26_6[4], float screen_angle);
    virtual ~Legend_analyzer() = default;

    // Build a legend and append it; a legend whose construction throws
    // leaves the list as it was.
    void add_point_legend(const Legend_spec& spec);
    void add_line_legend(const Legend_spec& spec);
    // Keeps the strategy, sorts the legends by rank (highest first, equal
    // ranks in the order they were added) and places them, those placed
    // before (place_above) excepted.
    void place(int32_t strategy);
    // Places, in the same order, the legends not placed yet that rank above
    // `rank`: names that outrank a layer's points go down before its icons
    // and keep them off. Legends are all added by then.
    void place_above(int32_t rank);

    // Reserves an icon's box (x0, y0)-(x1, y1) in legend space; false, and
    // nothing reserved, when it meets a box reserved before.
    bool reserve_icon(Label_point anchor, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void reserve_label(Label_outline outline);
    // A rectangle of the screen's controls: no label goes there.
    void reserve_keep_out(Label_outline outline);
    // The outline meets no reserved box, apart from the icon of `own`,
    // which it may meet as long as it leaves the point itself free.
    bool is_free(const Label_outline& outline, const Label_point* own = nullptr) const;

    std::vector<std::unique_ptr<Legend>> legends;  // in the order they were added
    std::vector<Reserved_box> reserved;
    Legend_viewport viewport;
    std::vector<Glyph_record> glyph_records;
    int32_t analyze_strategy = 1;  // city
    size_t placed_through = 0;     // legends[0, placed_through) have had their turn
};

// A point moved by (dx, dy) turned by the screen angle; only multiples of
// a quarter turn are supported (otherwise the assertion "false" fails).
Label_point rotate_offset(Label_point a, int32_t dx, int32_t dy, float angle);
// Keeps a point legend's centre line inside the frame: a start more than
// half a height left of it moves in, an end beyond the right edge moves in,
// and the line is kept half a height from the top and bottom edges.
void clamp_centre_line(const Legend& legend, const Legend_viewport& viewport, Label_point& p0, Label_point& p1);

}  // namespace navcore
