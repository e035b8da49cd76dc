/*
 * Wraps a CRunnable in a thread object and ends it again. create builds a CWin32Thread, which
 * starts suspended, and resumes it only once the system thread is known to exist. Destroy can stop
 * the thread, then waits for it before it frees the object. The constructor and destructor keep
 * the runnable's pointer to its current thread up to date. runGuarded is what the new thread
 * executes.
 */
#include "zozodi/base/CThread.h"

#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CWin32Thread.h"
#include "zozodi/base/CrashReport.h"

namespace zozodi {

void CRunnable::sleep(uint32_t ms) { platform::sleep_ms(ms); }

CThread::CThread(CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stackSize)
    : m_Name(name), m_Runnable(runnable), m_bSelfDeleting(selfDeleting), m_Priority(level), m_StackSize(stackSize) {
    // Stored with release order, so a thread that loads it with acquire order sees the members set
    // above.
    if (runnable) runnable->m_Thread.store(this, std::memory_order_release);
}

CThread::~CThread() {
    // A later thread may already run the same runnable (a restarted timer):
    // only clear the pointer when it is still ours.
    if (m_Runnable) {
        CThread* self = this;
        m_Runnable->m_Thread.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
}

CThread* CThread::create(CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stackSize) {
    CRefPtr<CRunnable> keep(runnable);  // a runnable fresh from new is freed if no thread takes it
    if (!runnable) {
        platform::log_printf("CThread::create(%s): no runnable", name.c_str());
        return nullptr;
    }
    // The constructor creates the system thread suspended; m_hThread stays null when that fails.
    auto* thread = new CWin32Thread(runnable, name, selfDeleting, level, stackSize);
    if (!thread->m_hThread) {
        platform::log_printf("CThread::create(%s): the thread could not be started", name.c_str());
        delete thread;
        return nullptr;
    }
    // Resumed only after the null check, so a failed thread is never started and the object is
    // fully built before run() begins.
    thread->resume();
    return thread;
}

int CThread::Destroy(CThread* thread, bool stopFirst, uint32_t timeoutMs) {
    if (!thread) return 0;
    if (stopFirst) thread->stop();
    // wait is true when the thread has not ended, so the object must stay alive for the thread
    // that still uses it.
    if (thread->wait(timeoutMs)) {
        platform::log_printf("CThread::Destroy(%x): timeout (%d ms) while waiting on thread; memory not freed",
                             static_cast<unsigned>(reinterpret_cast<uintptr_t>(thread)), static_cast<int>(timeoutMs));
        return 1;
    }
    // A self-deleting thread that has ended already deleted itself in entry.
    if (!thread->m_bSelfDeleting) delete thread;
    return 0;
}

int CThread::runGuarded() {
    CRunnable* runnable = m_Runnable.get();
    // m_Runnable holds a counted reference for the whole run, so the raw pointer captured here
    // stays valid.
    return run_thread_guarded([runnable] { return runnable->run(); });
}

}  // namespace zozodi
