#pragma once
// What follows the open map and the position: the routing controller, the
// map screen, route guidance and the online services register with the
// engine host and are told, in descending priority, when the map goes or
// comes and when the position moves.
#include <atomic>
#include <cstdint>

namespace zozodi {

class IMapDatasetListener {
public:
    enum Event : int32_t {
        MapWillBeDestroyed = 0,  // before the open map is replaced or closed
        MapOpened = 1,           // after an opening attempt, successful or not
        PositionChanged = 2,     // after each processed fix or extrapolation step
        FirstValidFix = 3,       // once, before the first fix's PositionChanged
    };

    virtual ~IMapDatasetListener() = default;
    virtual void onMapDatasetEvent(int32_t event) = 0;

    // Only listeners with a non-zero value are called; owners set it once
    // registered.
    std::atomic<int32_t> m_Enabled{0};
    // Higher values are called first.
    int32_t m_Priority = 0;
};

}  // namespace zozodi
