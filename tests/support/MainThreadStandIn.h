#pragma once
// A thread named "MainThread" that dispatches the main event queue, as the
// application's main thread does, for tests of work handed to it.
#include <atomic>

#include "platform/clock.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/MainThreadCall.h"

namespace navtest {

class MainThreadStandIn {
public:
    MainThreadStandIn() : m_Loop(new Loop), m_Thread(zozodi::CThread::create(m_Loop.get(), "MainThread", false, 0, 0)) {
        const int64_t end = platform::tick_count_ms() + 5000;
        while (!zozodi::main_thread_running() && platform::tick_count_ms() < end) platform::sleep_ms(1);
    }
    ~MainThreadStandIn() {
        m_Loop->quit = true;
        zozodi::CThread::Destroy(m_Thread, false, 5000);
    }
    MainThreadStandIn(const MainThreadStandIn&) = delete;
    MainThreadStandIn& operator=(const MainThreadStandIn&) = delete;

private:
    struct Loop : zozodi::CRunnable {
        std::atomic<bool> quit{false};
        int run() override {
            zozodi::run_main_event_loop(quit, 1);
            return 0;
        }
    };
    zozodi::CRefPtr<Loop> m_Loop;
    zozodi::CThread* m_Thread;
};

}  // namespace navtest
