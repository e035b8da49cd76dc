/*
 * Keeps a list of (listener, thread) pairs for the calls in progress. The end of a Call removes
 * one pair, and waitUntilIdle blocks on the condition until no other thread's pair names the
 * listener.
 */
#include "zozodi/base/CListenerCalls.h"

#include <algorithm>

namespace zozodi {

void CListenerCalls::Call::end() {
    // Clearing m_Calls first makes each Call end only once, a moved-from one included.
    if (m_Calls) std::exchange(m_Calls, nullptr)->leave(m_Listener);
}

CListenerCalls::Call CListenerCalls::enter(const void* listener) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_InCall.emplace_back(listener, std::this_thread::get_id());
    return Call(this, listener);
}

void CListenerCalls::leave(const void* listener) {
    // Told under the lock: a removal that returns may destroy the list, and
    // with it this record, at once.
    std::lock_guard<std::mutex> guard(m_Lock);
    // Removes a single matching pair, because nested calls of one listener on one thread each add
    // a pair of their own.
    const auto it = std::find(m_InCall.begin(), m_InCall.end(), std::make_pair(listener, std::this_thread::get_id()));
    if (it != m_InCall.end()) m_InCall.erase(it);
    m_Left.notify_all();
}

void CListenerCalls::waitUntilIdle(const void* listener) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Left.wait(lock, [&] {
        return std::none_of(m_InCall.begin(), m_InCall.end(),
                            [&](const auto& call) { return call.first == listener && call.second != self; });
    });
}

}  // namespace zozodi
