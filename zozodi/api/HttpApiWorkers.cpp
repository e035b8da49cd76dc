#include "zozodi/api/HttpApiWorkers.h"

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
                me.wake.acquire();
                guard.lock();
            }
            if (s.jobs.empty()) return 0;
            Job job = std::move(s.jobs.front());
            s.jobs.pop_front();
            ++s.running;
            guard.unlock();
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
        // The worker that went idle last: the one most likely still on a
        // processor with its memory in the cache. One wake-up for one job,
        // never a wake-up for a worker that only finds the job gone.
        if (!m_Shared->idle.empty()) {
            woken = m_Shared->idle.back();
            m_Shared->idle.pop_back();
        }
    }
    // Off the list, the worker waits for this release: it is still there.
    if (woken) woken->wake.release();
}

void HttpApiWorkers::stopAll(Shared& shared) {
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.stopping = true;
    for (Idle* idle : shared.idle) idle->wake.release();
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
