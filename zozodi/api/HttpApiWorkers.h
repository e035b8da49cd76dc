#pragma once
// The remote-control server's workers: a fixed set of long-lived threads
// ("HttpApiWorker") that take jobs from one queue in arrival order. Their
// number is the server's limit of requests in flight: a job that finds
// every worker busy waits in the queue, holding no thread. A job wakes at
// most one idle worker.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

namespace zozodi {

class CThread;

class HttpApiWorkers {
public:
    using Job = std::function<void()>;

    // Starts `count` threads; fewer when the system refuses some (logged),
    // at least one or none at all (started() tells).
    explicit HttpApiWorkers(int count);
    // Stops them as stop() does.
    ~HttpApiWorkers();
    HttpApiWorkers(const HttpApiWorkers&) = delete;
    HttpApiWorkers& operator=(const HttpApiWorkers&) = delete;

    int started() const { return static_cast<int>(m_Threads.size()); }
    void push(Job job);
    // Jobs queued or running.
    int pending() const;
    // Lets the workers end once the queue is empty and waits up to waitMs
    // for them; a worker still busy then is left to end on its own (its
    // state stays alive until it does). False when one was left.
    bool stop(uint32_t waitMs);

private:
    // An idle worker waits on a wake of its own; `push` hands a job to one.
    struct Idle {
        std::binary_semaphore wake{0};
    };
    struct Shared {
        std::mutex lock;
        std::deque<Job> jobs;
        // Idle workers, the one that went idle last at the back.
        std::vector<Idle*> idle;
        int running = 0;
        bool stopping = false;
    };
    class Worker;

    // Sets the stop flag and wakes every idle worker.
    static void stopAll(Shared& shared);

    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    std::vector<CThread*> m_Threads;
};

}  // namespace zozodi
