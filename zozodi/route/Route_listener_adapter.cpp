/*
 * Forwards route work-item events and route-following fixes to one IRouteListener under a
 * recursive lock, and drops them once detach() has cleared the pointer. The four work callbacks
 * funnel into routeEvent with codes 0 (started), 1 (progress), 2 (finished) and 3 (error).
 */
#include "zozodi/route/Route_listener_adapter.h"

#include "zozodi/route/IRouteListener.h"

namespace zozodi {
namespace {

// Kinds outside 1..3 reach the listener as 0.
int32_t kindWord(int32_t kind) { return kind >= 1 && kind <= 3 ? kind : 0; }

}  // namespace

IRouteListener* Route_listener_adapter::listener() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_pListener;
}

void Route_listener_adapter::detach() {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_pListener = nullptr;
}

void Route_listener_adapter::routeEvent(int32_t kind, int32_t code, const double* total) {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_pListener) return;
    // The last total is kept, so finished and error repeat it; started passes 0, so a new item
    // does not report the previous item's total.
    if (total) m_Value = *total;
    const double value = m_Value;
    // The kind is stored in the listener before each call to onRouteEvent.
    m_pListener->m_Kind.store(kindWord(kind), std::memory_order_relaxed);
    m_pListener->onRouteEvent(code, &value);
}

void Route_listener_adapter::started(int32_t kind) {
    const double zero = 0.0;
    routeEvent(kind, 0, &zero);
}

void Route_listener_adapter::progress(int32_t kind, double total) { routeEvent(kind, 1, &total); }

void Route_listener_adapter::finished(int32_t kind) { routeEvent(kind, 2, nullptr); }

// The code and text were logged by the item; the listener hears the failure
// with the progress reached.
void Route_listener_adapter::error(int32_t kind, int32_t, const std::string&) { routeEvent(kind, 3, nullptr); }

void Route_listener_adapter::notify(const navcore::Key_point& point, const navcore::Route_point_progress& progress) {
    // Progress with state 0 is dropped before the lock is taken.
    if (progress.state == 0) return;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_pListener) return;
    m_pListener->onFixEvent(point.kind, point.hint_index, progress.state, progress.distance);
}

}  // namespace zozodi
