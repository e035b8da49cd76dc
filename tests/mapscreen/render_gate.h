#pragma once
// A map stage for the map view's renderer that counts its runs and holds
// each until the test lets it go (an interrupt ends a held run).
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "navcore/render/render_manager.h"

namespace mapscreentest {

struct Gate {
    void install(navcore::Render_manager& rm) {
        rm.map_data_stage = [this](navcore::Render_manager& m, navcore::Render_state& st) {
            std::unique_lock<std::mutex> guard(lock);
            ++entered;
            changed.notify_all();
            while (!open) {
                if (m.check_interrupt()) return;
                changed.wait_for(guard, std::chrono::milliseconds(1));
            }
            guard.unlock();
            navcore::render_map_paths(m, st);
        };
    }
    void waitEntered(int n) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return entered >= n; });
    }
    void let(bool go) {
        std::lock_guard<std::mutex> guard(lock);
        open = go;
        changed.notify_all();
    }
    int count() {
        std::lock_guard<std::mutex> guard(lock);
        return entered;
    }
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool open = true;
};

}  // namespace mapscreentest
