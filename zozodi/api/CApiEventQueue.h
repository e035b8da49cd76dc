#pragma once
// CApiEventQueue: the events remote clients poll. Each event is a JSON object
// with "eventType"; receivers get copies with a running "timestamp" (1 for
// the first event of the run). The queue keeps the latest maxKeptEvents
// events: a client that falls further behind learns how many it missed from
// "droppedEvents" on the first event it gets. Any thread may post; the lock
// is never held while a receiver waits.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <json/value.h>

#include "navcore/mutex.h"

namespace zozodi {

class CApiEventQueue {
public:
    // The longest a receive waits, whatever the client asks.
    static constexpr uint32_t maxReceiveTimeoutMs = 60000;
    // Older events go: a full receive stays a reply of some 100 KB however
    // long the program runs.
    static constexpr size_t maxKeptEvents = 1000;

    CApiEventQueue();
    ~CApiEventQueue();
    CApiEventQueue(const CApiEventQueue&) = delete;
    CApiEventQueue& operator=(const CApiEventQueue&) = delete;

    // The process's queue, created on first use.
    static CApiEventQueue& instance();

    // Stores a copy of the payload (an object; anything else counts as an
    // empty one) with "eventType" set to the type, and wakes one receiver.
    void post(const char* type, const Json::Value& payload);
    // The timestamp of the last event; 0 before the first.
    uint32_t currentTimestamp();
    // Makes result an array of the events with a timestamp of at least
    // minTimestamp, oldest first; true when there is any. When events from
    // minTimestamp on were dropped to bound the queue, the first event
    // handed out carries "droppedEvents", their number.
    bool collect(uint32_t minTimestamp, Json::Value& result);
    // Collects; when nothing matched, waits once for a post (at most the
    // time-out, capped at maxReceiveTimeoutMs) and collects again. A post
    // that no receiver has waited for yet ends the next wait at once.
    // `abandoned` is asked every abandonedPollMs while waiting; when it says
    // yes (the client hung up) the wait ends with an empty result.
    bool receive(uint32_t minTimestamp, uint32_t timeoutMs, Json::Value& result,
                 const std::function<bool()>& abandoned = {});
    // Ends every wait now in progress (the program is closing); later
    // receives wait as usual.
    void endWaits();

    // A wait in pieces, for a receiver that does not block a thread (the
    // server's parked long-polls): take the ticket, collect, and while
    // nothing matched ask checkWait() whenever the queue tells its change
    // listeners. checkWait() ends the wait as receive() would: on a post
    // since the ticket, on a post nobody waited for yet, or on endWaits().
    struct WaitTicket {
        uint64_t posts = 0;
        uint64_t ends = 0;
    };
    enum class WaitState { waiting, posted, ended };
    WaitTicket beginWait();
    WaitState checkWait(const WaitTicket& ticket);

    // Called (on the posting thread, no lock held) after every post and
    // endWaits(); the listener must not call back into the queue's waits.
    // Removing returns only once no call of that listener is running.
    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int id);

    static constexpr uint32_t abandonedPollMs = 50;

private:
    struct Entry {
        uint32_t timestamp;
        Json::Value payload;
    };

    std::deque<Entry> m_Entries;
    // Timestamp of the newest event dropped to bound the queue; 0 when none.
    uint32_t m_LastDropped = 0;
    uint32_t m_Counter = 0;
    navcore::CMutex m_Lock;

    // Waking receivers: posts and ends counted, and whether the last post
    // has ended a wait yet.
    std::mutex m_WaitLock;
    std::condition_variable m_Changed;
    uint64_t m_Posts = 0;
    uint64_t m_Ends = 0;
    bool m_PostUnseen = false;

    void tellListeners();
    std::mutex m_ListenerLock;
    std::vector<std::pair<int, std::function<void()>>> m_Listeners;
    int m_NextListener = 1;
};

// Posts "CustomButtonPressedEvent" {"buttonId": id}; nothing for an empty id.
// The map screen's custom-button bar calls it when a button is pressed.
void post_custom_button_pressed(const char* buttonId);

}  // namespace zozodi
