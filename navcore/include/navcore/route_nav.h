#pragma once
// Route_nav: route guidance. So far it holds what starting and stopping its
// dispatch thread "route_nav" needs: the guidance state, the thread, the
// started flag, the command word and the wake and acknowledge events. The
// thread sleeps on the wake event and acts on the command word; the exit
// command makes it acknowledge and end.
//
// The routing controller makes the object that the environment holds.
#include <atomic>
#include <cstdint>

#include "navcore/audio_sink.h"
#include "navcore/bitmap_sink.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/route_nav_fix_parameters.h"
#include "navcore/router/route_guidance.h"
#include "navcore/text_sink.h"
#include "platform/handle.h"

namespace navcore {

class Msg_sink_provider;

class Route_nav : public Route_guidance {
public:
    static constexpr int32_t state_stopped = 3;
    static constexpr int32_t command_none = 0;
    static constexpr int32_t command_exit = 3;
    // How long stopping waits for the thread to acknowledge the exit.
    static constexpr uint32_t exit_wait_ms = 2500;

    Route_nav();
    // Stops the dispatch thread when that has not happened.
    ~Route_nav() override;
    Route_nav(const Route_nav&) = delete;
    Route_nav& operator=(const Route_nav&) = delete;

    // Creates the thread suspended when none exists; it runs once started.
    // False when the environment does not allow guidance's thread.
    bool create_dispatch_thread();
    // Makes sure the thread exists and runs. False when the environment does
    // not allow guidance's thread.
    bool start_dispatch_thread() override;
    // Ends the thread: a thread that never started is dropped, a running
    // one is told to exit and given exit_wait_ms to acknowledge. The state
    // is 3 afterwards; later calls do nothing.
    void stop_dispatch_thread();

    // Until guidance fills them in.
    void reset() override {}
    void update_route(const Shared_ptr<Route>&) override {}
    void start_guidance() override {}
    void send_command(int32_t, uint32_t) override {}

    // Takes the audio, bitmap and text sinks of `provider`, in that order,
    // releasing those held before; a null provider fails "px != 0". Called
    // before the guidance thread may run.
    void msg_sink_connect(const Shared_ptr<Msg_sink_provider>& provider);
    Shared_ptr<Audio_sink> audio_sink;
    Shared_ptr<Bitmap_sink> bitmap_sink;
    Shared_ptr<Text_sink> text_sink;

    // The master block of the guidance parameters, under parameters_lock;
    // route following copies it at every fix.
    Named_mutex parameters_lock{"Route_nav::parameters"};
    Route_nav_fix_parameters parameters;

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    bool has_dispatch_thread() const { return thread_.load(std::memory_order_acquire) != nullptr; }
    bool dispatch_started() const { return started_.load(std::memory_order_acquire) != 0; }
    // Exit commands the thread acknowledged.
    int exits_acknowledged() const { return exits_acknowledged_.load(std::memory_order_acquire); }

private:
    static int run(void* self);
    void drop_thread();

    CMutex thread_lock_;  // serialises creation, start and stop
    std::atomic<int32_t> state_{0};
    std::atomic<platform::Handle> thread_{nullptr};
    std::atomic<int32_t> started_{0};
    std::atomic<int32_t> command_{command_none};
    platform::Handle wake_ = nullptr;
    platform::Handle acknowledge_ = nullptr;
    std::atomic<int> exits_acknowledged_{0};
    // Set by the thread on its way out, so that the events outlive it.
    std::atomic<bool> thread_done_{false};
    bool thread_ever_made_ = false;  // under thread_lock_
};

}  // namespace navcore
