/*
 * Runs a save function on a worker thread that the first request starts, and merges requests made
 * within the interval after a save into one. The worker saves outside the lock, then waits out the
 * interval unless it is stopped or flushed. flush blocks until nothing is pending or saving, and
 * the destructor joins the worker after any save already asked for.
 */
#include "zozodi/route/RouteHintSaver.h"

#include <exception>
#include <utility>

#include "platform/log.h"
#include "zozodi/base/CrashReport.h"

namespace zozodi {

RouteHintSaver::RouteHintSaver(std::function<void()> save, std::chrono::milliseconds interval)
    : m_Save(std::move(save)), m_Interval(interval) {}

RouteHintSaver::~RouteHintSaver() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bStop = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

void RouteHintSaver::request() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bPending = true;
        if (!m_Thread.joinable()) {
            m_Thread = std::thread([this] {
                run_thread_guarded([this] {
                    run();
                    return 0;
                });
            });
        }
    }
    m_Changed.notify_all();
}

void RouteHintSaver::flush() {
    std::unique_lock<std::mutex> guard(m_Lock);
    ++m_Flushes;
    m_Changed.notify_all();
    // Raising m_Flushes ends the worker's interval wait early.
    m_Changed.wait(guard, [this] { return !m_bPending && !m_bSaving; });
    --m_Flushes;
}

void RouteHintSaver::saveAtOnceFromNowOn() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // From here on, each request is saved without waiting.
        m_Interval = std::chrono::milliseconds(0);
    }
    flush();
}

void RouteHintSaver::run() {
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;) {
        m_Changed.wait(guard, [this] { return m_bPending || m_bStop; });
        // A save asked for is made even when the saver is ending.
        if (!m_bPending) return;
        m_bPending = false;
        m_bSaving = true;
        // The lock is released during the save, so new requests only set the flag; an exception is
        // logged and the loop continues.
        guard.unlock();
        try {
            m_Save();
        } catch (const std::exception& e) {
            platform::log_printf("RouteHintSaver: %s", e.what());
        }
        guard.lock();
        m_bSaving = false;
        m_Changed.notify_all();
        // Requests of the interval wait for its end and become one save.
        m_Changed.wait_for(guard, m_Interval, [this] { return m_bStop || m_Flushes > 0; });
    }
}

}  // namespace zozodi
