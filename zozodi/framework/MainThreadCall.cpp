#include "zozodi/framework/MainThreadCall.h"

#include <exception>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "zozodi/base/CWinHandle.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CEventQueue.h"

namespace zozodi {
namespace {

// One call, shared by the waiting thread and the event. The phase decides
// who owns the work: the main thread takes it (pending -> running) or the
// waiter gives it up (pending -> abandoned), never both, so that work a
// caller was told had failed never runs later.
class CMainThreadCall : public CObjectBase {
public:
    enum Phase { pending, running, abandoned, finished };
    explicit CMainThreadCall(const std::function<void()>& work)
        : work(work), done(CWinHandle::createEvent(true, false)) {}
    // Work of its own, for a caller that does not wait.
    explicit CMainThreadCall(std::function<void()>&& posted)
        : owned(std::move(posted)), work(owned), done(CWinHandle::createEvent(true, false)) {}

    std::function<void()> owned;
    // The caller's (used only while the caller waits, phase running), or
    // the call's own.
    const std::function<void()>& work;
    std::atomic<int> phase{pending};
    CRefPtr<CWinHandle> done;
    // What the work threw, for the caller to throw again.
    std::exception_ptr failure;
};

class CMainThreadCallEvent : public CEvent {
    ZOZODI_CLASS(CMainThreadCallEvent)
public:
    CRefPtr<CMainThreadCall> call;
};

class CMainThreadCallHandler : public CEventHandler {
    ZOZODI_CLASS(CMainThreadCallHandler)
public:
    void handle(CRefPtr<CEvent>& event) override {
        auto* callEvent = queryAs<CMainThreadCallEvent>(event.get());
        if (!callEvent) return;
        event->setHandled();
        CRefPtr<CMainThreadCall> call = callEvent->call;
        if (!call) return;
        int expected = CMainThreadCall::pending;
        if (!call->phase.compare_exchange_strong(expected, CMainThreadCall::running)) return;
        // The caller gets what the work throws; the main loop goes on.
        try {
            call->work();
        } catch (...) {
            call->failure = std::current_exception();
        }
        call->phase = CMainThreadCall::finished;
        platform::event_set(call->done->handle());
    }
};

std::atomic<long> g_mainThreadId{0};
CRefPtr<CEventHandler>& callHandler() {
    static CRefPtr<CEventHandler> handler(new CMainThreadCallHandler);
    return handler;
}

ZOZODI_REGISTER_CLASS(CMainThreadCallEvent, CEvent, "zozodi.event.mainthreadcall")
ZOZODI_REGISTER_CLASS(CMainThreadCallHandler, CEventHandler, "zozodi.eventhandler.mainthreadcall")

}  // namespace

bool main_thread_running() { return g_mainThreadId.load() != 0; }

void attach_main_thread() {
    const CClassInfo* classes[] = {&CMainThreadCallEvent::classInfo()};
    mainEQ().installHandler(callHandler(), 1, classes);
    g_mainThreadId = platform::current_thread_id();
}

void detach_main_thread() {
    g_mainThreadId = 0;
    const CClassInfo* classes[] = {&CMainThreadCallEvent::classInfo()};
    mainEQ().uninstallHandler(callHandler(), 1, classes);
}

MainThreadCallResult run_on_main_thread(const std::function<void()>& work, uint32_t timeoutMs) {
    const long mainThread = g_mainThreadId.load();
    if (mainThread == 0) return MainThreadCallResult::notRunning;
    if (mainThread == platform::current_thread_id()) {
        work();
        return MainThreadCallResult::done;
    }
    CRefPtr<CMainThreadCall> call(new CMainThreadCall(work));
    CRefPtr<CMainThreadCallEvent> event(new CMainThreadCallEvent);
    event->call = call;
    mainEQ().post(CRefPtr<CEvent>(event.get()));
    if (!platform::wait_for(call->done->handle(), timeoutMs)) {
        int expected = CMainThreadCall::pending;
        if (call->phase.compare_exchange_strong(expected, CMainThreadCall::abandoned))
            return MainThreadCallResult::timedOut;
        // Started just in time: it uses the caller's frame, so wait for its end.
        platform::wait_forever(call->done->handle());
    }
    if (call->failure) std::rethrow_exception(call->failure);
    return MainThreadCallResult::done;
}

bool post_to_main_thread(std::function<void()> work) {
    if (g_mainThreadId.load() == 0) return false;
    CRefPtr<CMainThreadCall> call(new CMainThreadCall(std::move(work)));
    CRefPtr<CMainThreadCallEvent> event(new CMainThreadCallEvent);
    event->call = call;
    mainEQ().post(CRefPtr<CEvent>(event.get()));
    return true;
}

void run_main_event_loop(const std::atomic<bool>& quit, uint32_t pollMs) {
    attach_main_thread();
    signal_app_ready();
    while (!quit.load()) {
        mainEQ().dispatch();
        platform::sleep_ms(pollMs);
    }
    detach_main_thread();
}

}  // namespace zozodi
