#pragma once
// The remote-control server's workers: a fixed set of long-lived threads
// ("HttpApiWorker") that take jobs from one queue in arrival order. Their
// number is the server's limit of requests in flight: a job that finds
// every worker busy waits in the queue, holding no thread. A job wakes at
// most one idle worker, and none while a woken worker has yet to look at
// the queue.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <semaphore.h>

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
    // A POSIX semaphore, not std::binary_semaphore: the latter spins and
    // calls sched_yield before it sleeps, and on a busy machine a yielding
    // worker gets its processor back only after other programs' time
    // slices, so a job handed to it can wait milliseconds, and the spinning
    // costs a switch on every idle spell; a worker asleep in the kernel is
    // woken by the post itself.
    class Idle {
    public:
        Idle() { sem_init(&m_Wake, 0, 0); }
        ~Idle() { sem_destroy(&m_Wake); }
        Idle(const Idle&) = delete;
        Idle& operator=(const Idle&) = delete;
        void wait();
        void wake() { sem_post(&m_Wake); }

        // Woken for a job (counted in `waking`), not by the stop.
        bool sent = false;

    private:
        sem_t m_Wake;
    };
    struct Shared {
        std::mutex lock;
        std::deque<Job> jobs;
        // Idle workers, the one that went idle last at the back.
        std::vector<Idle*> idle;
        int running = 0;
        // Workers woken for a job that have not taken one yet.
        int waking = 0;
        bool stopping = false;

        // The idle worker that the next job wakes, taken off the list;
        // none while another woken worker has not yet looked at the queue.
        Idle* wakeOne();
    };
    class Worker;

    // Sets the stop flag and wakes every idle worker.
    static void stopAll(Shared& shared);

    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    std::vector<CThread*> m_Threads;
};

}  // namespace zozodi
