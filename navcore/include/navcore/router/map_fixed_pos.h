#pragma once
// The map matcher: takes positions in map units with their direction and
// answers the road edge they lie on, the snapped point, the last input point
// and the direction of travel. Until road matching is wired in, a position
// matches no edge: the matched position is the input itself, its direction
// the input angle, and the candidate list stays empty.
#include <cstdint>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

// One road the last update could lie on.
struct Map_match_candidate {
    Map_point point;
    float direction = 0;  // math angle
};

class MapFixedPos_t {
public:
    explicit MapFixedPos_t(std::vector<obj_id> valid_layers);
    virtual ~MapFixedPos_t() = default;
    MapFixedPos_t(const MapFixedPos_t&) = delete;
    MapFixedPos_t& operator=(const MapFixedPos_t&) = delete;

    // Takes one position (`angle` a math angle); true when it matched an
    // edge.
    virtual bool update(int32_t x, int32_t y, float angle, float speed, float speed_threshold,
                        bool accuracy_valid);

    bool has_edge() const { return has_edge_; }
    Map_point snapped_point() const { return snapped_; }
    Map_point last_input() const { return last_input_; }
    float direction() const { return direction_; }  // math angle
    const std::vector<Map_match_candidate>& candidates() const { return candidates_; }
    const std::vector<obj_id>& valid_layers() const { return valid_layers_; }

    // Metres from the matched road beyond which the matcher searches again.
    static float corridor();
    static void set_corridor(float metres);

protected:
    bool has_edge_ = false;
    Map_point snapped_;
    Map_point last_input_;
    float direction_ = 0;
    std::vector<Map_match_candidate> candidates_;

private:
    std::vector<obj_id> valid_layers_;
};

}  // namespace navcore
