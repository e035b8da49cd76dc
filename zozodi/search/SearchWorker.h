#pragma once
// The address search's worker threads, and how their results reach
// "MainThread".
//
// A worker is a named thread that sleeps on an auto-reset work event and
// runs one step each time it is woken: a wake-up while a step runs gives
// exactly one more step afterwards. Its page hands it a request under the
// worker's own lock, and the step, once done, posts a done event with the
// request's serial number into the main queue; the page takes the outcome
// there, on "MainThread", only while it is still current and only for its
// latest request, so the screens never read a list a worker is writing.
//
// Every worker is listed process-wide: the application's close stops and
// joins them all before the maps go (stop_search_workers); from then on no
// worker starts and no step runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CString.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

class CEventQueue;
class CThread;

// What a page does with its worker's finished step, on "MainThread".
class ISearchWorkerPage {
public:
    virtual void onWorkerDone(uint64_t serial) = 0;

protected:
    ~ISearchWorkerPage() = default;
};

// Where a worker's done events go: the page while it lives (cleared when it
// goes, so that an event still queued finds no one), through a queue that
// "MainThread" dispatches.
struct SearchWorkerMailbox {
    std::atomic<ISearchWorkerPage*> page{nullptr};
    CEventQueue* queue = nullptr;  // set before the worker starts, never changed
};

// "zozodi.event.addrsrch.workerdone": a step's end on its way to the page.
class CSearchWorkerDoneEvent : public CEvent {
    ZOZODI_CLASS(CSearchWorkerDoneEvent)
public:
    std::shared_ptr<SearchWorkerMailbox> mailbox;
    uint64_t serial = 0;
};

// Lets `queue` hand done events to their pages; by the page that owns the
// worker, before the worker starts, as the queue's handlers are installed.
void install_search_worker_relay(CEventQueue& queue);
// Posts the done event of `serial` into the mailbox's queue (any thread).
// The queue has the relay (install_search_worker_relay).
void post_search_worker_done(const std::shared_ptr<SearchWorkerMailbox>& mailbox, uint64_t serial);

class CSearchWorker : public CRunnable {
public:
    explicit CSearchWorker(const char* threadName);
    ~CSearchWorker() override;

    // Makes the thread (once); false when it cannot be made or the workers
    // were stopped.
    bool start();
    // Any thread: one more step. Ignored once stopped.
    void wake();
    // Ends the thread and waits for it; a step that runs ends first. Once
    // called, no step runs any more. Not from the worker's own thread.
    void stopAndJoin();
    bool isStopped() const { return m_bStopped.load(); }
    const CString& threadName() const { return m_Name; }

    int run() override;
    // Lets go of the engine cursors of outcomes not yet taken (their map is
    // going); any thread.
    virtual void releaseCursors() {}

protected:
    // One step, on the worker's thread.
    virtual void step() = 0;
    // What the thread logs around its loop.
    virtual void logWaiting() {}
    virtual void logExit() {}

private:
    CString m_Name;
    CRefPtr<CWinHandle> m_Work;  // auto-reset
    std::mutex m_ThreadLock;     // the thread's making and ending
    CThread* m_pThread = nullptr;
    std::atomic<bool> m_bStopped{false};
};

// The application's close: every worker stops and is joined, and none
// starts or steps afterwards.
void stop_search_workers();
// Workers may run again (a new start in the same process: tests).
void resume_search_workers();
bool search_workers_stopped();
// Every worker lets go of its outcomes' cursors (a map is going).
void release_search_worker_cursors();

}  // namespace zozodi
