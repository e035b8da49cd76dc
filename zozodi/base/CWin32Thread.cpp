/*
 * Implements CThread on the platform layer. The constructor creates a manual-reset stop event and
 * a suspended system thread. That thread's entry runs the runnable through runGuarded, then
 * deletes the object if it is self-deleting. stop, wait, setPriority and waitAny map onto platform
 * event and wait calls on these two handles.
 */
#include "zozodi/base/CWin32Thread.h"

#include <algorithm>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace zozodi {

CWin32Thread::CWin32Thread(CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stackSize)
    : CThread(runnable, name, selfDeleting, level, stackSize) {
    // Manual reset and initially clear: once stop() sets it, every later waitAny sees it.
    m_hStopEvent = platform::event_create(true, false);
    const int effectiveStack = stackSize == 0 ? platform::default_thread_stack_size : stackSize;
    m_hThread = platform::thread_create(&CWin32Thread::entry, this, name.c_str(), effectiveStack, true);
    platform::log_printf("CWin32Thread::CWin32Thread(%s, prio %d, stack size %d): %08x", name.c_str(), level,
                         effectiveStack, static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hThread)));
    // Applied only when the thread exists; otherwise m_Priority keeps the unclamped level stored
    // by the CThread constructor.
    if (m_hThread) setPriority(level);
}

CWin32Thread::~CWin32Thread() {
    if (m_hThread) platform::close_handle(m_hThread);
    if (m_hStopEvent) platform::close_handle(m_hStopEvent);
}

void CWin32Thread::resume() { platform::thread_resume(m_hThread); }

int CWin32Thread::entry(void* p) {
    auto* self = static_cast<CWin32Thread*>(p);
    const int code = self->runGuarded();
    // The owner frees a thread that is not self-deleting only after this
    // function has returned (Destroy waits for the end), so `self` is ours.
    if (self->m_bSelfDeleting) delete self;
    return code;
}

void CWin32Thread::stop() {
    if (m_Runnable) m_Runnable->requestStop();
    platform::event_set(m_hStopEvent);
}

// Nonzero from wait_any means timeout or failure, which CThread::wait reports as not ended.
bool CWin32Thread::wait(uint32_t ms) { return platform::wait_any(&m_hThread, 1, ms) != 0; }

void CWin32Thread::setPriority(int level) {
    // A level above the platform's highest is stored and applied as that highest, and likewise at
    // the low end; priority() returns the clamped value.
    level = std::clamp(level, platform::thread_priority_lowest_level, platform::thread_priority_highest_level);
    m_Priority.store(level, std::memory_order_relaxed);
    platform::set_thread_priority_level(m_hThread, level);
}

bool CWin32Thread::waitAny(CWinHandle* event, uint32_t ms) {
    // A null holder or a holder with a null handle waits on the stop event alone.
    if (!event || !event->handle()) return platform::wait_any(&m_hStopEvent, 1, ms) != 0;
    return platform::wait_any(m_hStopEvent, event->handle(), ms) != 0;
}

bool CWin32Thread::waitAny(CWinHandle* event) { return waitAny(event, platform::infinite); }

}  // namespace zozodi
