#pragma once
// "WakeLockThread": keeps the device awake while the vehicle moved
// recently: every 10 s it asks how long the vehicle has stood still and
// holds the keep-awake request while that is under the limit (an hour on
// mains power, 15 minutes on battery). A desktop does not suspend under a
// running program, so holding it changes nothing here but the power
// manager's state and the log.
#include <cstdint>
#include <functional>

#include "zozodi/base/CRunnable.h"

namespace zozodi {

class CWakeLockThread : public CRunnable {
public:
    static constexpr uint32_t periodMs = 10000;
    static constexpr double acPowerLimitS = 3600.0;
    static constexpr double batteryLimitS = 900.0;

    // The tick time (ms) the vehicle was last seen moving; the location
    // manager answers it. Without one, the program's start counts.
    using LastMovement = std::function<uint64_t()>;
    static void setLastMovementSource(LastMovement source);

    CWakeLockThread();
    // Runs until the thread is told to stop.
    int run() override;
    // One round: true when the keep-awake request is held. `now` is the tick time.
    bool check(uint64_t now);

private:
    uint64_t m_StartTick;
};

}  // namespace zozodi
