#pragma once
// Polls a condition (every 2 ms) until it holds or the limit has passed;
// for tests that watch a worker thread or a server reach a state.
#include <chrono>
#include <functional>
#include <thread>

#include "support/slowness.h"

namespace navtest {

inline bool wait_for(const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (auto end = std::chrono::steady_clock::now() + patient(limit); std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace navtest
