#pragma once
// CHttpApiServerProc: the remote-control server. One thread
// ("HttpApiServer") runs an event loop (epoll) over the listening socket and
// every open connection: it accepts, reads requests, sends answers and keeps
// the deadlines. A whole request goes to one of inFlightLimit long-lived
// workers ("HttpApiWorker"); further requests wait in a queue until one is
// free. So the limit of requests in flight counts requests being worked on:
// connections waiting for their request, kept-alive idle connections,
// answers on their way to a slow reader and parked long-polls
// ("zozodi.api.events.receive" waiting for events) hold no thread. Idle and
// slow connections are bounded in number (maxConnections) and in time (the
// deadlines of HttpApiLimits).
//
// When the listening socket cannot be set up or accepting fails, it waits
// retryWaitMs and sets up again.
//
// The device configuration's "server" string is "host[:port]". An empty host
// listens on the loopback address only: other addresses must be named. The
// port is empty (5588) or a decimal number from 0 (the system picks one) to
// 65535; anything else starts no server, with a message on stderr and in
// the log.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <json/value.h>

#include "platform/handle.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CHttpApiServerProc : public CRunnable {
public:
    static constexpr const char* defaultPort = "5588";
    static constexpr const char* defaultHost = "127.0.0.1";
    static constexpr uint32_t retryWaitMs = 1000;
    static constexpr int32_t inFlightLimit = 8;
    // Open connections at most (fewer when the process may open fewer
    // files); beyond them new clients wait in the listening backlog.
    static constexpr int32_t maxConnections = 4096;
    static constexpr int listenBacklog = 128;

    // Starts the server thread when the configuration has a "server" string;
    // an empty reference otherwise. "server token" (string) asks every
    // request for that bearer token (a "server token file" that gave none
    // starts no server); "server max body" (bytes) moves the body cap;
    // "server origins" (array of strings) names the web origins whose pages
    // may send requests.
    //
    // The observer is told, on the server thread, when the socket listens
    // and when setting it up fails, each only when that changes: a server
    // that retries every second reports its failure once. The failure also
    // goes to the log as "remote control: cannot listen on ADDRESS: REASON".
    struct ListenObserver {
        std::function<void(const std::string& address)> listening;
        std::function<void(const std::string& address, const std::string& reason)> cannotListen;
    };
    static CRefPtr<CHttpApiServerProc> start(const Json::Value& config, ListenObserver observer = {});

    CHttpApiServerProc(const CString& host, const CString& port, const HttpApiLimits& limits = {});
    ~CHttpApiServerProc() override;

    int run() override;
    // Sets up the listening socket and serves until accepting fails or the
    // server stops; true.
    bool step();
    // Ends the server: the loop stops accepting, answers the parked
    // long-polls (empty), lets the requests in flight finish and their
    // answers go out (a few seconds at most), and closes every connection.
    void requestStop() override;

    const CString& host() const { return m_Host; }
    const CString& port() const { return m_Port; }
    // "host:port" as the server listens, defaults filled in; the bound port
    // once there is one.
    std::string address() const;
    // Set before the server thread starts.
    void setListenObserver(ListenObserver observer) { m_Observer = std::move(observer); }
    // The port the listening socket is bound to; 0 while there is none.
    int boundPort() const { return m_BoundPort.load(); }

    // Connections accepted in this run (only reported).
    static std::atomic<int32_t>& requestsAccepted();
    // Connections open now, and parked long-polls now, over all servers.
    static std::atomic<int32_t>& connectionsOpen();
    static std::atomic<int32_t>& waitsParked();

private:
    bool setUpListener();
    void closeListener();
    // Keeps the reason of the latest set-up failure.
    void report(const char* step, int code, const char* text);
    void reportErrno(const char* step);
    void noteListening(bool listening);

    std::atomic<int> m_Listen{-1};
    std::atomic<int> m_BoundPort{0};
    std::atomic<bool> m_Stopping{false};
    // The same, shared with the request handlers, which may outlive the server.
    std::shared_ptr<std::atomic<bool>> m_HandlersStop = std::make_shared<std::atomic<bool>>(false);
    CString m_Host;
    CString m_Port;
    HttpApiLimits m_Limits;
    platform::Handle m_Stop;
    // Wakes the event loop (an eventfd), for requestStop from any thread.
    int m_Wake = -1;
    ListenObserver m_Observer;
    // Touched by the server thread only.
    std::string m_LastError;
    enum class Reported { nothing, listening, failed } m_Reported = Reported::nothing;
    std::string m_ReportedError;
};

}  // namespace zozodi
