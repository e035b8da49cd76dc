#pragma once
// CThread: a named thread running a CRunnable, with a priority level from -4
// (idle) to 3 (time critical), 0 being normal, and a stack reservation
// (0: 65536 bytes).
//
// A thread object ends in one of two ways: a self-deleting thread deletes
// itself when run() has returned; any other thread is ended by its owner
// through CThread::Destroy, which waits for it and frees it only once it has
// ended. The pointer CThread::create returns for a self-deleting thread may
// therefore dangle at once: test it for null and keep it no further.
#include <atomic>
#include <cstdint>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {

class CThread {
public:
    // Starts a thread; returns null (and logs) when it cannot be created. A
    // runnable that nobody else counts is freed in that case.
    static CThread* create(CRunnable* runnable, const CString& name, bool selfDeleting, int level,
                           int stackSize);

    // Optionally stops the thread, then waits up to timeoutMs for it to end.
    // Returns 0 when it ended (the object is freed unless self-deleting) and 1
    // when it is still running: the object is kept, because the running
    // thread still uses it, and the owner may try again later.
    static int Destroy(CThread* thread, bool stopFirst, uint32_t timeoutMs);

    // Tells the runnable to stop (requestStop), then sets the stop event.
    virtual void stop() = 0;
    // True when the thread has NOT ended within ms (or the wait failed).
    virtual bool wait(uint32_t ms) = 0;
    // Clamps the level to -4..3 and applies it.
    virtual void setPriority(int level) = 0;
    // Sleeps until the stop event or the given event is signalled. False when
    // the thread was told to stop (stop wins when both are set); true when
    // the event was signalled or the time ran out. Once stopped, every later
    // call returns false at once. A null event waits for the stop alone.
    virtual bool waitAny(CWinHandle* event, uint32_t ms) = 0;
    virtual bool waitAny(CWinHandle* event) = 0;

    const CString& name() const { return m_Name; }
    CRunnable* runnable() const { return m_Runnable.get(); }
    bool isSelfDeleting() const { return m_bSelfDeleting; }
    int priority() const { return m_Priority.load(std::memory_order_relaxed); }
    // As given at creation; 0 stands for the default reservation.
    int stackSize() const { return m_StackSize; }

protected:
    CThread(CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stackSize);
    // Only Destroy and self-deletion free a thread object.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Runs the runnable inside the crash-report guard (on the new thread): a
    // standard exception that escapes is reported and gives -1.
    int runGuarded();

    CString m_Name;
    CRefPtr<CRunnable> m_Runnable;
    bool m_bSelfDeleting;
    std::atomic<int> m_Priority;
    int m_StackSize;
};

}  // namespace zozodi
