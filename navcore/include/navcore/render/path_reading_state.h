#pragma once
// What the path readers and the point flush share in the render state: the
// current path's box, the op and jam tag of the points in the point buffer,
// the chosen name of the line, and the jam classification.
#include <cstdint>
#include <utility>
#include <vector>

#include "navcore/engine_string.h"

namespace navcore {

struct Path_reading_state {
    uint64_t path_id = 0;       // the path being read (single-path reads: the one to read)
    int32_t path_box[4] = {};   // x_min, y_min, x_max, y_max map units
    bool path_box_valid = false;
    uint32_t current_op = 0;       // 0 points, 1 and 3 closed polygon, 2 polyline
    uint32_t current_jam_tag = 0;  // low nibble forward jam slot, high nibble backward
    String name_text;
    bool name_reversed = false;
    const char* marker_name = nullptr;
    // Road jams are classified while this is set (the render's jam styles
    // exist and a jam table is held).
    bool jam_highlighting = false;
    // {threshold, slot} rows: the slot of the last row whose threshold is
    // at least the blended speed.
    std::vector<std::pair<int32_t, int32_t>> jam_class_table;
    // The route highlight follows the route's direction; the second object
    // highlight pass its object's.
    bool direction_mode = false;
    uint32_t segment_direction = 1;
    int32_t highlight_pass = 0;
    bool object_directions[2] = {false, false};
};

}  // namespace navcore
