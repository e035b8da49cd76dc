/*
 * Holds the ready signal as a reference-counted event behind a mutex. Each operation copies the
 * pointer under the lock and then works on its copy outside it.
 */
#include "zozodi/framework/AppReady.h"

#include <mutex>

#include "platform/event.h"
#include "platform/wait.h"
#include "zozodi/base/CWinHandle.h"

namespace zozodi {
namespace {

std::mutex g_lock;
// Counted, so that a waiter keeps the event alive while the exit removes it.
CRefPtr<CWinHandle> g_signal;

CRefPtr<CWinHandle> currentSignal() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_signal;
}

}  // namespace

void create_app_ready_signal() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_signal) g_signal = CWinHandle::createEvent(true, false);
}

void signal_app_ready() {
    if (CRefPtr<CWinHandle> signal = currentSignal()) platform::event_set(signal->handle());
}

// The wait runs on a copy outside the lock, so destroy_app_ready_signal never blocks on a waiter
// and the waiter's handle stays valid.
bool wait_app_ready(uint32_t timeoutMs) {
    CRefPtr<CWinHandle> signal = currentSignal();
    return !signal || platform::wait_for(signal->handle(), timeoutMs);
}

// The event is released only when old leaves scope, after the lock is dropped.
void destroy_app_ready_signal() {
    CRefPtr<CWinHandle> old;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        old = std::move(g_signal);
    }
}

}  // namespace zozodi
