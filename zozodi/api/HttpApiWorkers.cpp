#include "zozodi/api/HttpApiWorkers.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CThread.h"

namespace zozodi {

class HttpApiWorkers::Worker : public CRunnable {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : m_Shared(std::move(shared)) {}

    int run() override {
        Shared& s = *m_Shared;
        Idle me;
        std::unique_lock<std::mutex> guard(s.lock);
        for (;;) {
            while (s.jobs.empty() && !s.stopping) {
                // Whoever wakes this worker takes it off the list first.
                s.idle.push_back(&me);
                guard.unlock();
                me.wait();
                guard.lock();
                if (me.sent) {
                    me.sent = false;
                    --s.waking;
                }
            }
            if (s.jobs.empty()) return 0;
            Job job = std::move(s.jobs.front());
            s.jobs.pop_front();
            ++s.running;
            // Jobs behind this one get a worker of their own, one wake at a
            // time: the woken one passes it on the same way if jobs are
            // still left when it takes its own.
            Idle* next = s.jobs.empty() ? nullptr : s.wakeOne();
            guard.unlock();
            if (next) next->wake();
            job();
            job = nullptr;  // what the job holds goes before the count says so
            guard.lock();
            --s.running;
        }
    }

    // The server ends the workers through stop(); a stop of the thread
    // alone (CThread::Destroy) lets this one end after its job.
    void requestStop() override { stopAll(*m_Shared); }

private:
    std::shared_ptr<Shared> m_Shared;
};

void HttpApiWorkers::Idle::wait() {
    while (sem_wait(&m_Wake) != 0 && errno == EINTR) {
    }
}

HttpApiWorkers::HttpApiWorkers(int count) {
    for (int i = 0; i < count; ++i) {
        CThread* thread = CThread::create(new Worker(m_Shared), "HttpApiWorker", false, 1, 0);
        if (!thread) {
            platform::log_printf("HttpApiWorkers: %d of %d workers started", i, count);
            break;
        }
        m_Threads.push_back(thread);
    }
}

HttpApiWorkers::~HttpApiWorkers() { stop(0); }

void HttpApiWorkers::push(Job job) {
    Idle* woken = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_Shared->lock);
        m_Shared->jobs.push_back(std::move(job));
        woken = m_Shared->wakeOne();
    }
    // Off the list, the worker waits for this release: it is still there.
    if (woken) woken->wake();
}

HttpApiWorkers::Idle* HttpApiWorkers::Shared::wakeOne() {
    // A worker already on its way takes this job, or wakes the next worker
    // when it finds more than its own: a burst of short jobs then runs on
    // the workers that are up instead of costing a wake-up each.
    if (waking > 0 || idle.empty()) return nullptr;
    // The worker that went idle last: the one most likely still on a
    // processor with its memory in the cache.
    Idle* woken = idle.back();
    idle.pop_back();
    woken->sent = true;
    ++waking;
    return woken;
}

void HttpApiWorkers::stopAll(Shared& shared) {
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.stopping = true;
    for (Idle* idle : shared.idle) idle->wake();
    shared.idle.clear();
}

int HttpApiWorkers::pending() const {
    std::lock_guard<std::mutex> guard(m_Shared->lock);
    return static_cast<int>(m_Shared->jobs.size()) + m_Shared->running;
}

bool HttpApiWorkers::stop(uint32_t waitMs) {
    stopAll(*m_Shared);
    const int64_t end = platform::tick_count_ms() + waitMs;
    bool allEnded = true;
    for (CThread* thread : m_Threads) {
        const int64_t left = end - platform::tick_count_ms();
        if (CThread::Destroy(thread, false, static_cast<uint32_t>(left > 0 ? left : 0)) != 0) {
            // Still in a job: it holds its own share of the queue and ends
            // by itself; its thread object is not ours to free any more.
            platform::log_printf("HttpApiWorkers: a worker is still busy; left to end by itself");
            allEnded = false;
        }
    }
    m_Threads.clear();
    return allEnded;
}

}  // namespace zozodi
