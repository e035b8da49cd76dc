#pragma once
// The remote-control server's event loop over one listening socket: accepts,
// reads requests (HttpApiConnection), hands whole ones to the workers
// (HttpApiWorkers), sends the answers they make, keeps parked long-polls
// until the API event queue, their deadline, a hang-up or the stop ends
// them, and drops connections whose deadline passed. Everything but the
// commands themselves runs on the loop's thread; a connection belongs to
// the loop or to one worker at a time, never to both.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zozodi/api/CHttpApiRequestHandlerProc.h"

namespace zozodi {

struct HttpApiConnection;
class HttpApiWorkers;

class HttpApiEventLoop {
public:
    struct Settings {
        HttpApiLimits limits;
        int workers = 8;
        int maxConnections = 4096;
        // The server's flag, seen by waiting commands too.
        std::shared_ptr<std::atomic<bool>> stopping;
        // Drain on stop: requests in flight and answers on their way get
        // this long before the connections close.
        uint32_t drainMs = 2000;
    };

    // `wake` is an eventfd that the owner writes to after setting the stop
    // flag; the loop reads it. The listening socket stays the owner's.
    HttpApiEventLoop(int listening, int wake, Settings settings);
    ~HttpApiEventLoop();
    HttpApiEventLoop(const HttpApiEventLoop&) = delete;
    HttpApiEventLoop& operator=(const HttpApiEventLoop&) = delete;

    // Serves until the stop flag is set (true) or accepting fails for good
    // (false, errno kept); every connection is closed when it returns.
    bool run();

private:
    using Connection = std::shared_ptr<HttpApiConnection>;
    // What workers hand back, and how they wake the loop; shared with them,
    // since a worker may outlive the loop after a stop that timed out.
    struct Returns;

    bool setUp();
    void accept();
    void pauseAccepting(int64_t until);
    void resumeAccepting();
    void onEvent(uint64_t data, uint32_t events);
    void readFrom(const Connection& c);
    void onProgress(const Connection& c, CHttpApiRequestHandlerProc::Progress progress);
    void flush(const Connection& c);
    void afterAnswer(const Connection& c, int64_t answeredAt);
    void dispatch(const Connection& c, int job);
    void takeReturns();
    void park(const Connection& c);
    void endParked(const Connection& c, int end);
    void checkParked();
    void checkDeadlines(int64_t now);
    void noteDeadline(int64_t at);
    void close(const Connection& c, const char* why);
    void beginStop();
    bool drained() const;
    void closeAll();
    int waitMs(int64_t now) const;

    int m_Listen;
    int m_Wake;
    Settings m_Settings;
    int m_Epoll = -1;
    int m_QueueListener = 0;
    std::shared_ptr<Returns> m_Returns;
    std::unique_ptr<HttpApiWorkers> m_Workers;
    // Indexed by socket number.
    std::vector<Connection> m_Connections;
    int m_Open = 0;
    uint32_t m_NextGeneration = 1;
    bool m_AcceptPaused = false;
    int64_t m_AcceptResumeAt = 0;
    bool m_AcceptFailed = false;
    bool m_Stopping = false;
    int64_t m_DrainEnd = 0;
    // The earliest deadline that may have come; the connections are
    // looked at then (a deadline only ever moves later between looks).
    int64_t m_NextCheck = INT64_MAX;
};

}  // namespace zozodi
