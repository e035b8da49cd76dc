#include "zozodi/api/CApiEventQueue.h"

#include <algorithm>

#include "platform/event.h"
#include "platform/wait.h"
#include "zozodi/framework/AppEvents.h"

namespace zozodi {

namespace {
// The application framework announces custom-button presses through this
// queue; it cannot reach up to this layer itself.
[[maybe_unused]] const bool s_customButtonPosterConnected =
    (setCustomButtonPoster(&post_custom_button_pressed), true);
}  // namespace

CApiEventQueue::CApiEventQueue() : m_Signal(platform::event_create(false, false)) {}

CApiEventQueue::~CApiEventQueue() { platform::close_handle(m_Signal); }

CApiEventQueue& CApiEventQueue::instance() {
    static CApiEventQueue queue;
    return queue;
}

void CApiEventQueue::post(const char* type, const Json::Value& payload) {
    Json::Value copy = payload.isObject() ? payload : Json::Value(Json::objectValue);
    copy["eventType"] = type ? type : "";
    {
        navcore::Mutex_guard guard(m_Lock);
        ++m_Counter;
        m_Entries.push_back({m_Counter, std::move(copy)});
    }
    platform::event_set(m_Signal);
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
    return !result.empty();
}

bool CApiEventQueue::receive(uint32_t minTimestamp, uint32_t timeoutMs, Json::Value& result) {
    if (collect(minTimestamp, result)) return true;
    platform::wait_for(m_Signal, std::min(timeoutMs, maxReceiveTimeoutMs));
    return collect(minTimestamp, result);
}

void post_custom_button_pressed(const char* buttonId) {
    if (!buttonId || !*buttonId) return;
    Json::Value payload(Json::objectValue);
    payload["buttonId"] = buttonId;
    CApiEventQueue::instance().post("CustomButtonPressedEvent", payload);
}

}  // namespace zozodi
