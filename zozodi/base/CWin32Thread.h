#pragma once
// The thread class of the program: a system thread with a stop event.
#include "platform/handle.h"
#include "zozodi/base/CThread.h"

namespace zozodi {

class CWin32Thread final : public CThread {
public:
    void stop() override;
    bool wait(uint32_t ms) override;
    void setPriority(int level) override;
    bool waitAny(CWinHandle* event, uint32_t ms) override;
    bool waitAny(CWinHandle* event) override;

    platform::Handle handle() const { return m_hThread; }

private:
    friend class CThread;
    // Creates the system thread suspended, so that run() never sees a
    // half-built object; CThread::create resumes it once it exists.
    CWin32Thread(CRunnable* runnable, const CString& name, bool selfDeleting, int level, int stackSize);
    ~CWin32Thread() override;
    void resume();

    static int entry(void* self);

    platform::Handle m_hThread = nullptr;
    platform::Handle m_hStopEvent = nullptr;
};

}  // namespace zozodi
