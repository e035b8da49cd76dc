/*
 * Keeps a bounded, timestamped history of posted events and wakes the clients waiting for them.
 * Three locks split the work: m_Lock guards the entries and counters, m_WaitLock guards the post
 * and end counts behind the condition variable, and m_ListenerLock guards the listeners. post
 * takes them in that order, one at a time. receive and the beginWait/checkWait pair compare the
 * counts with a snapshot to decide whether a wait is over.
 */
#include "zozodi/api/CApiEventQueue.h"

#include <algorithm>
#include <chrono>
#include "zozodi/framework/AppEvents.h"

namespace zozodi {

namespace {
// The application framework announces custom-button presses through this
// queue; it cannot reach up to this layer itself.
[[maybe_unused]] const bool s_customButtonPosterConnected =
    (setCustomButtonPoster(&post_custom_button_pressed), true);
}  // namespace

CApiEventQueue::CApiEventQueue() = default;

CApiEventQueue::~CApiEventQueue() = default;

CApiEventQueue& CApiEventQueue::instance() {
    static CApiEventQueue queue;
    return queue;
}

void CApiEventQueue::post(const char* type, const Json::Value& payload) {
    // A payload that is not an object is replaced, not merged. An array payload, for example,
    // becomes just {"eventType": type}, and a null type gives an empty "eventType".
    Json::Value copy = payload.isObject() ? payload : Json::Value(Json::objectValue);
    copy["eventType"] = type ? type : "";
    {
        navcore::Mutex_guard guard(m_Lock);
        // Incrementing before storing makes the first event's timestamp 1, leaving 0 for "no event
        // yet".
        ++m_Counter;
        m_Entries.push_back({m_Counter, std::move(copy)});
        // With 1000 kept, the 1001st post drops timestamp 1, and m_LastDropped becomes 1.
        while (m_Entries.size() > maxKeptEvents) {
            m_LastDropped = m_Entries.front().timestamp;
            m_Entries.pop_front();
        }
    }
    {
        std::lock_guard<std::mutex> wait(m_WaitLock);
        ++m_Posts;
        m_PostUnseen = true;
    }
    // The condition variable is notified after m_WaitLock is released. Listeners run after all of
    // post's own locks are released.
    m_Changed.notify_all();
    tellListeners();
}

uint32_t CApiEventQueue::currentTimestamp() {
    navcore::Mutex_guard guard(m_Lock);
    return m_Counter;
}

bool CApiEventQueue::collect(uint32_t minTimestamp, Json::Value& result) {
    result = Json::Value(Json::arrayValue);
    navcore::Mutex_guard guard(m_Lock);
    // Timestamps grow along the queue: skip the older part by search.
    auto first = std::lower_bound(
        m_Entries.begin(), m_Entries.end(), minTimestamp,
        [](const Entry& entry, uint32_t min) { return entry.timestamp < min; });
    for (auto it = first; it != m_Entries.end(); ++it) {
        Json::Value& event = result.append(it->payload);
        event["timestamp"] = Json::UInt(it->timestamp);
    }
    // Asked from a timestamp whose events are partly gone: say how many.
    const uint32_t firstAsked = std::max<uint32_t>(minTimestamp, 1);
    if (!result.empty() && m_LastDropped >= firstAsked)
        result[0]["droppedEvents"] = Json::UInt(m_LastDropped - firstAsked + 1);
    return !result.empty();
}

bool CApiEventQueue::receive(uint32_t minTimestamp, uint32_t timeoutMs, Json::Value& result,
                             const std::function<bool()>& abandoned) {
    using Clock = std::chrono::steady_clock;
    uint64_t posts;
    uint64_t ends;
    {
        // Counted before collecting, so that a post between the collect and
        // the wait still ends the wait.
        std::lock_guard<std::mutex> wait(m_WaitLock);
        posts = m_Posts;
        ends = m_Ends;
    }
    if (collect(minTimestamp, result)) return true;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(std::min(timeoutMs, maxReceiveTimeoutMs));
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(m_WaitLock);
            auto changed = [&] { return m_PostUnseen || m_Posts != posts || m_Ends != ends; };
            const Clock::time_point now = Clock::now();
            if (!changed() && now < deadline) {
                // Given `abandoned`, the wait sleeps in 50 ms slices so that a hang-up is noticed
                // within one slice.
                const Clock::duration slice =
                    abandoned ? std::min<Clock::duration>(deadline - now,
                                                          std::chrono::milliseconds(abandonedPollMs))
                              : deadline - now;
                m_Changed.wait_for(wait, slice, changed);
            }
            if (changed()) {
                // Clearing the flag keeps later receivers from ending at once on this post.
                // Waiters that hold an older post count still wake on the count.
                m_PostUnseen = false;
                // An end beats any post: the wait returns false with an empty array even if new
                // events arrived.
                if (m_Ends != ends) {
                    result = Json::Value(Json::arrayValue);
                    return false;
                }
                break;
            }
            if (Clock::now() >= deadline) break;
        }
        // The hang-up check runs outside m_WaitLock.
        if (abandoned && abandoned()) {
            result = Json::Value(Json::arrayValue);
            return false;
        }
    }
    return collect(minTimestamp, result);
}

void CApiEventQueue::endWaits() {
    {
        std::lock_guard<std::mutex> wait(m_WaitLock);
        ++m_Ends;
    }
    m_Changed.notify_all();
    tellListeners();
}

CApiEventQueue::WaitTicket CApiEventQueue::beginWait() {
    std::lock_guard<std::mutex> wait(m_WaitLock);
    // The caller must collect after taking the ticket, as receive does, or a post between the two
    // could go unnoticed.
    return {m_Posts, m_Ends};
}

CApiEventQueue::WaitState CApiEventQueue::checkWait(const WaitTicket& ticket) {
    std::lock_guard<std::mutex> wait(m_WaitLock);
    if (m_Ends != ticket.ends) return WaitState::ended;
    if (!m_PostUnseen && m_Posts == ticket.posts) return WaitState::waiting;
    // This wait has seen the post, as a blocking receive would.
    m_PostUnseen = false;
    return WaitState::posted;
}

int CApiEventQueue::addChangeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> guard(m_ListenerLock);
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const int id = m_NextListener++;
    m_Listeners.emplace_back(id, std::move(listener));
    return id;
}

void CApiEventQueue::removeChangeListener(int id) {
    // Calls run under the same lock: none of this listener runs after this.
    std::lock_guard<std::mutex> guard(m_ListenerLock);
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it) {
        if (it->first == id) {
            m_Listeners.erase(it);
            return;
        }
    }
}

void CApiEventQueue::tellListeners() {
    std::lock_guard<std::mutex> guard(m_ListenerLock);
    // Listeners run under the non-recursive m_ListenerLock, so a listener must not add or remove
    // listeners.
    for (auto& [id, listener] : m_Listeners) listener();
}

void post_custom_button_pressed(const char* buttonId) {
    if (!buttonId || !*buttonId) return;
    Json::Value payload(Json::objectValue);
    payload["buttonId"] = buttonId;
    CApiEventQueue::instance().post("CustomButtonPressedEvent", payload);
}

}  // namespace zozodi
