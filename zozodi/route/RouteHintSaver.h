#pragma once
// RouteHintSaver: stores the route's points for the next start on a thread
// of its own, so that a route is not made to wait for settings.db (a
// committed write waits for the disk). Requests made while a save runs, and
// in the interval after it, are gathered into one more save, which stores
// the plan as it is then: a client that makes route after route has the
// store written a few times a second, not once per route. A flush and the
// end save at once.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zozodi {

class RouteHintSaver {
public:
    // `save` stores the plan as it is when called; it runs on the saver's
    // thread, which starts with the first request.
    static constexpr std::chrono::milliseconds kDefaultInterval{250};
    explicit RouteHintSaver(std::function<void()> save, std::chrono::milliseconds interval = kDefaultInterval);
    // Finishes a save asked for, then ends the thread.
    ~RouteHintSaver();
    RouteHintSaver(const RouteHintSaver&) = delete;
    RouteHintSaver& operator=(const RouteHintSaver&) = delete;

    // Asks for a save; returns at once.
    void request();
    // Returns once every save asked for before the call has run.
    void flush();
    // The program is ending: saves asked for run now, and every later
    // request saves at once, so that none comes after the settings' last
    // save.
    void saveAtOnceFromNowOn();

private:
    void run();

    std::function<void()> m_Save;
    std::chrono::milliseconds m_Interval;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_bPending = false;
    bool m_bSaving = false;
    bool m_bStop = false;
    int m_Flushes = 0;  // callers in flush(): the interval is cut short
    std::thread m_Thread;
};

}  // namespace zozodi
