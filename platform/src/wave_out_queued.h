#pragma once
// A wave output whose blocks are consumed by a worker thread of its own:
// each block is handed to consume() and reported done once its playing time
// (scaled by the speed factor; none at speed 0) has passed.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/wave_out.h"

namespace platform {

class Queued_wave_out : public Wave_out {
public:
    Queued_wave_out(const Wave_format& format, Wave_done_callback callback, void* context, double speed);
    ~Queued_wave_out() override;

    int write(Wave_header& header) override;
    void reset() override;

protected:
    // Runs on the worker thread when the block starts playing.
    virtual void consume(const Wave_header& header) { (void)header; }
    // Ends the worker; subclasses call it first in their destructors.
    void shut_down();

private:
    void run();

    double speed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Wave_header*> queue_;
    bool stopping_ = false;
    bool busy_ = false;
    uint64_t reset_generation_ = 0;
    std::thread worker_;
};

}  // namespace platform
