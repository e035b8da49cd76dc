/*
 * Runs each Queued_wave_out's worker thread. The worker takes the front block, hands it to
 * consume() outside the lock, waits out its scaled playing time, then pops the block and reports
 * it done. mutex_ guards the queue and the state flags. busy_ marks a worker that holds a block
 * outside the lock, so reset() can wait for it. reset_generation_ lets the worker notice that
 * reset() took its block in the meantime.
 */
#include "wave_out_queued.h"

#include <chrono>

namespace platform {

Queued_wave_out::Queued_wave_out(const Wave_format& format, Wave_done_callback callback, void* context, double speed)
    : Wave_out(format, callback, context), speed_(speed) {
    worker_ = std::thread([this] { run(); });
}

Queued_wave_out::~Queued_wave_out() { shut_down(); }

void Queued_wave_out::shut_down() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once the worker has been joined, later calls return at once, so both a subclass
        // destructor and this one can call it.
        if (stopping_ && !worker_.joinable()) return;
        stopping_ = true;
        // Blocks still queued are dropped without a callback: their owner is
        // closing the device and may already be gone.
        for (Wave_header* header : queue_) header->flags.fetch_and(~wave_header_queued);
        // The worker sees stopping_ and returns before it reports anything more.
        queue_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

int Queued_wave_out::write(Wave_header& header) {
    if (!(header.flags.load() & wave_header_prepared)) return wave_error_unprepared;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Writes after shutdown are refused, so no block is queued without a worker.
        if (stopping_) return wave_error_device;
        header.flags.fetch_or(wave_header_queued);
        header.flags.fetch_and(~wave_header_done);
        queue_.push_back(&header);
    }
    changed_.notify_all();
    return wave_ok;
}

void Queued_wave_out::reset() {
    std::deque<Wave_header*> returned;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++reset_generation_;
        returned.swap(queue_);
        // A block the worker is reading or reporting right now must be
        // finished before reset returns: callers expect every block done,
        // and untouched by the device, afterwards.
        changed_.notify_all();
        changed_.wait(lock, [this] { return !busy_; });
    }
    for (Wave_header* header : returned) complete(*header);
}

void Queued_wave_out::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Wave_header* header = queue_.front();
        // This is the generation taken before the unlocked work; a reset during consume or the
        // wait changes it.
        uint64_t generation = reset_generation_;
        busy_ = true;
        lock.unlock();
        consume(*header);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        if (speed_ > 0) {
            // Playing time in seconds. For example, 17640 bytes at 44100 Hz with block_align 4 is
            // 0.1 s, or 0.05 s at speed 2.
            double seconds = static_cast<double>(header->length) /
                             (static_cast<double>(format_.sample_rate) * format_.block_align()) / speed_;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            // A reset or shutdown cuts the wait short; at speed 0 there is no wait at all.
            changed_.wait_until(lock, deadline, [&] { return stopping_ || reset_generation_ != generation; });
        }
        if (stopping_) return;
        if (reset_generation_ != generation || queue_.empty() || queue_.front() != header) continue;  // reset took it
        queue_.pop_front();
        // Marked busy again so that a reset waits until this callback has finished.
        busy_ = true;
        lock.unlock();
        complete(*header);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace platform
