#pragma once
// CRunnable: what a thread runs. A thread holds a counted reference on its
// runnable, so the runnable lives at least as long as the thread object.
#include <atomic>
#include <cstdint>

#include "zozodi/base/CObjectBase.h"

namespace zozodi {

class CThread;

class CRunnable : public virtual CObjectBase {
public:
    // The thread's exit code.
    virtual int run() = 0;
    // Asks run() to end soon; CThread::stop calls it before setting the stop
    // event. Runnables that block elsewhere than in CThread::waitAny wake
    // themselves here.
    virtual void requestStop() {}

    // The thread running this runnable; null before a thread is made for it
    // and after that thread object is gone.
    CThread* thread() const { return m_Thread.load(std::memory_order_acquire); }

    // Sleeps the calling thread.
    static void sleep(uint32_t ms);

private:
    friend class CThread;
    std::atomic<CThread*> m_Thread{nullptr};
};

}  // namespace zozodi
