#pragma once
// MapFixedPos_t: the engine host's map-matching front. The GPS thread hands
// it every fix; it decides whether the fix needs matching (always while it
// has no candidates or the vehicle moves; standing, only after a jump
// beyond the corridor), runs the matcher, and keeps the last raw and
// matched values that the host publishes. A fix without accuracy while
// the vehicle was moving keeps the previous match.
//
// Map units; headings are map angles (radians counter-clockwise from
// east); speeds in m/s. Used under its owner's lock, one thread at a time.
#include <cstdint>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/router/fixed_position.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class MapFixedPos_t {
public:
    // `valid_layers`: the router's road layers, kept with the object; the
    // searches ask the dataset for its road layers themselves.
    explicit MapFixedPos_t(std::vector<obj_id> valid_layers);
    virtual ~MapFixedPos_t() = default;
    MapFixedPos_t(const MapFixedPos_t&) = delete;
    MapFixedPos_t& operator=(const MapFixedPos_t&) = delete;

    // One fix; the matched path, 0 when the fix lies on no road.
    virtual obj_id update(int32_t x, int32_t y, float heading, float speed, float min_speed, bool accuracy_known);

    obj_id edge_id() const { return edge_id_; }
    bool has_edge() const { return edge_id_ != 0; }
    // The matched point (the raw position when nothing matched) and the
    // travel heading.
    Map_point snapped_point() const { return matched_; }
    float direction() const { return matched_heading_; }
    Map_point last_input() const { return raw_; }
    float raw_heading() const { return raw_heading_; }
    float raw_speed() const { return raw_speed_; }
    // The current match record: the matcher's first candidate; null when
    // it has none.
    const Mm_edge* current_match() const;
    const Mm_edge_list& candidates() const { return matcher_.candidates(); }
    CFixedPosition& matcher() { return matcher_; }
    const std::vector<obj_id>& valid_layers() const { return valid_layers_; }

    // Metres from a linked edge beyond which the matcher searches afresh,
    // and the jump that makes a standing vehicle match again. Process-wide.
    static float corridor();
    static void set_corridor(float metres);
    // A map's "dataset:default-mm-corridor" setting: a value other than 0
    // replaces the corridor, 0 (or no setting) keeps it.
    static void take_corridor_setting(double metres);

    static constexpr float default_corridor_m = 60.0f;
    static constexpr float standing_speed = 0.2777778f;  // 1 km/h

protected:
    CFixedPosition matcher_;
    Map_point raw_;
    float raw_heading_ = 0;
    float raw_speed_ = 0;
    Map_point matched_;
    float matched_heading_ = 0;
    obj_id edge_id_ = 0;

private:
    std::vector<obj_id> valid_layers_;
};

}  // namespace navcore
