#pragma once
// CLocationManager: the one place the program learns where the vehicle
// is. A position provider reports that it started or stopped and hands
// over each fix; readers on any thread ask whether a provider runs and copy
// the last fix.
#include <mutex>

#include "zozodi/location/CLocationFix.h"

namespace zozodi {

class CLocationManager {
public:
    // Created on first use.
    static CLocationManager& instance();

    // True while a position provider is started.
    bool isRunning() const;
    // A copy of the last fix (the default fix before the first one).
    CLocationFix lastFix() const;

    // The provider's side.
    void providerStarted();
    void providerStopped();
    void updateFix(const CLocationFix& fix);

private:
    mutable std::mutex m_mutex;
    bool m_running = false;
    CLocationFix m_fix;
};

}  // namespace zozodi
