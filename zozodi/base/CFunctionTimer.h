#pragma once
// A periodic timer that calls a function on each tick, for owners that must
// not be kept alive by their timer's thread: the owner holds the timer and,
// before it goes, calls stopAndWait(), after which the function is never
// called again.
#include <functional>

#include "zozodi/base/CTimerSync.h"

namespace zozodi {

class CFunctionTimer : public CTimerSync {
public:
    // `tick` runs on the timer's thread.
    explicit CFunctionTimer(std::function<void()> tick) : m_Tick(std::move(tick)) {}

    void onTimer(int) override {
        if (m_Tick) m_Tick();
    }

private:
    const std::function<void()> m_Tick;
};

}  // namespace zozodi
