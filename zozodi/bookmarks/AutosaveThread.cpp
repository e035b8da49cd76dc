/*
 * Keeps one CAutosaveRunnable and its CThread behind a mutex. setInterval starts the pair or only
 * retimes it; stop destroys the thread with an unbounded wait and drops the runnable; the
 * destructor calls stop. m_Started counts successful starts and is never reset.
 */
#include "zozodi/bookmarks/AutosaveThread.h"

#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"

namespace zozodi {

AutosaveThread::AutosaveThread(const char* threadName) : m_Name(threadName) {}

AutosaveThread::~AutosaveThread() { stop(); }

void AutosaveThread::setInterval(float seconds, const CAutosaveRunnable::Save& save) {
    // The negated test also treats NaN as off.
    if (!(seconds > 0)) {
        stop();
        return;
    }
    const uint32_t period = CAutosaveRunnable::periodFromSeconds(seconds);
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Runnable) {
        m_Runnable->setPeriod(period);
        return;
    }
    // Held by a CRefPtr, so a failed thread start frees the runnable when this returns.
    CRefPtr<CAutosaveRunnable> runnable(new CAutosaveRunnable(period, save));
    // Not self-deleting: stopping waits for the thread, which a thread that
    // frees itself would not allow.
    CThread* thread = CThread::create(runnable.get(), m_Name, false, 0, 0);
    if (!thread) {
        platform::log_printf("%s: the autosave thread did not start", m_Name.c_str());
        return;
    }
    // The runnable is stored only after the thread exists, so runnable() never gives one without a
    // thread.
    assign_object_ref(m_Runnable, runnable.get());
    m_Thread = thread;
    ++m_Started;
}

void AutosaveThread::stop() {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Nothing is done when the thread was never started or is already stopped.
    if (!m_Thread) return;
    // The save that may run takes only its owner's lock, never this one.
    if (CThread::Destroy(m_Thread, true, platform::infinite) != 0)
        platform::log_printf("%s: the autosave thread did not end", m_Name.c_str());
    m_Thread = nullptr;
    m_Runnable.reset();
}

CRefPtr<CAutosaveRunnable> AutosaveThread::runnable() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Runnable;
}

unsigned AutosaveThread::started() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Started;
}

}  // namespace zozodi
