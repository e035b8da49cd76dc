/*
 * Runs the address search's worker threads and carries their completions back to the thread that
 * dispatches the queue. Each CSearchWorker waits on its work event and calls step() once per
 * wake-up. A finished step is posted as a CSearchWorkerDoneEvent through the page's mailbox, and
 * the relay installed on that queue calls the page's onWorkerDone if the page is still set. A
 * process-wide registry lists the started workers and holds the stopped flag, which
 * stop_search_workers sets and resume_search_workers clears.
 */
#include "zozodi/search/SearchWorker.h"

#include <algorithm>
#include <vector>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CEventQueue.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSearchWorkerDoneEvent, CEvent, "zozodi.event.addrsrch.workerdone")

namespace {

// Hands a done event to its page on the thread that dispatches the queue.
class CSearchWorkerDoneRelay : public CEventHandler {
    ZOZODI_CLASS(CSearchWorkerDoneRelay)
public:
    void handle(CRefPtr<CEvent>& event) override {
        auto* done = queryAs<CSearchWorkerDoneEvent>(event.get());
        // The relay is installed only for done events; anything else is left unhandled here.
        if (!done) return;
        event->setHandled();
        // With no mailbox, or a page already cleared to null, the event is dropped, though it is
        // still marked handled.
        if (ISearchWorkerPage* page = done->mailbox ? done->mailbox->page.load() : nullptr)
            page->onWorkerDone(done->serial);
    }
};

// Its mutex guards both the list and the flag. Where both locks are taken, this one is locked
// before a worker's m_ThreadLock.
struct Registry {
    std::mutex lock;
    std::vector<CSearchWorker*> workers;
    bool stopped = false;
};

Registry& registry() {
    // Never destroyed: workers may leave it while statics go at exit.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

ZOZODI_REGISTER_CLASS(CSearchWorkerDoneRelay, CEventHandler, "zozodi.eventhandler.addrsrch.workerdone")

void install_search_worker_relay(CEventQueue& queue) {
    // One relay for every queue; installing it twice keeps one.
    static const CRefPtr<CEventHandler>* relay = new CRefPtr<CEventHandler>(new CSearchWorkerDoneRelay);
    const CClassInfo* classes[] = {&CSearchWorkerDoneEvent::classInfo()};
    queue.installHandler(*relay, 1, classes);
}

void post_search_worker_done(const std::shared_ptr<SearchWorkerMailbox>& mailbox, uint64_t serial) {
    // Without a mailbox or a queue nothing is posted. The event holds its own shared_ptr to the
    // mailbox, keeping the mailbox alive while the event waits in the queue.
    if (!mailbox || !mailbox->queue) return;
    CRefPtr<CSearchWorkerDoneEvent> done(new CSearchWorkerDoneEvent);
    done->mailbox = mailbox;
    done->serial = serial;
    mailbox->queue->post(CRefPtr<CEvent>(done.get()));
}

CSearchWorker::CSearchWorker(const char* threadName)
    : m_Name(threadName), m_Work(CWinHandle::createEvent(false, false)) {}

CSearchWorker::~CSearchWorker() = default;

bool CSearchWorker::start() {
    Registry& r = registry();
    // The registry lock is taken first, then the thread lock, the same order as in stopAndJoin, so
    // the two cannot deadlock against each other.
    std::lock_guard<std::mutex> registryGuard(r.lock);
    std::lock_guard<std::mutex> guard(m_ThreadLock);
    // A worker whose thread already exists reports success, even if the workers have since been
    // stopped.
    if (m_pThread) return true;
    if (r.stopped || m_bStopped.load()) return false;
    m_pThread = CThread::create(this, m_Name, false, 0, 0);
    if (!m_pThread) return false;
    // A worker is listed only once its thread exists, so stop_search_workers joins only real
    // threads.
    r.workers.push_back(this);
    return true;
}

void CSearchWorker::wake() {
    // The event is auto-reset, so several wakes before the thread waits again yield a single step.
    if (m_bStopped.load() || search_workers_stopped()) return;
    platform::event_set(m_Work->handle());
}

void CSearchWorker::stopAndJoin() {
    CThread* thread = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> registryGuard(r.lock);
        std::lock_guard<std::mutex> guard(m_ThreadLock);
        m_bStopped.store(true);
        // This is done under both locks, so a concurrent start() finds m_bStopped already true and
        // cannot make another thread.
        thread = std::exchange(m_pThread, nullptr);
        r.workers.erase(std::remove(r.workers.begin(), r.workers.end(), this), r.workers.end());
    }
    // The thread holds a reference on this worker until it has ended.
    if (thread) CThread::Destroy(thread, true, platform::infinite);
    // What no page took pins no map page beyond the close.
    releaseCursors();
}

int CSearchWorker::run() {
    CThread* self = thread();
    for (;;) {
        logWaiting();
        // The loop ends only when there is no thread or the wait fails. A stopped worker goes back
        // to waiting instead of stepping.
        if (!self || !self->waitAny(m_Work.get())) break;
        if (m_bStopped.load() || search_workers_stopped()) continue;
        step();
    }
    logExit();
    return 0;
}

void stop_search_workers() {
    std::vector<CRefPtr<CSearchWorker>> running;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.stopped = true;
        // References are taken under the lock and the workers joined outside it, because
        // stopAndJoin locks the registry itself and std::mutex is not recursive. The references
        // also keep each worker alive while it is joined.
        for (CSearchWorker* w : r.workers) running.emplace_back(w);
    }
    for (const CRefPtr<CSearchWorker>& w : running) w->stopAndJoin();
    platform::log_printf("address search: %d workers stopped", int(running.size()));
}

void release_search_worker_cursors() {
    std::vector<CRefPtr<CSearchWorker>> workers;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        // Same copy-then-call pattern, so each releaseCursors runs without the registry lock held.
        for (CSearchWorker* w : r.workers) workers.emplace_back(w);
    }
    for (const CRefPtr<CSearchWorker>& w : workers) w->releaseCursors();
}

void resume_search_workers() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the flag is cleared; workers already stopped keep m_bStopped set and stay stopped.
    r.stopped = false;
}

bool search_workers_stopped() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.stopped;
}

}  // namespace zozodi
