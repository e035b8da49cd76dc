#pragma once
// CHttpApiServerProc: the remote-control server. It runs on its own thread
// ("HttpApiServer"), accepts connections and serves each on a worker thread
// of its own, at most inFlightLimit at once; further clients wait in the
// listening backlog. When the listening socket cannot be set up or accepting
// fails, it waits retryWaitMs and sets up again.
//
// The device configuration's "server" string is "host[:port]". An empty host
// listens on the loopback address only: other addresses must be named.
#include <atomic>
#include <cstdint>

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

    // Starts the server thread when the configuration has a "server" string;
    // an empty reference otherwise. "server token" (string) asks every
    // request for that bearer token; "server max body" (bytes) moves the
    // body cap.
    static CRefPtr<CHttpApiServerProc> start(const Json::Value& config);

    CHttpApiServerProc(const CString& host, const CString& port, const HttpApiLimits& limits = {});
    ~CHttpApiServerProc() override;

    int run() override;
    // Sets up the listening socket and accepts until accepting fails; true.
    bool step();
    // Ends the server: wakes a blocked accept and the retry wait.
    void requestStop() override;

    const CString& host() const { return m_Host; }
    const CString& port() const { return m_Port; }
    // The port the listening socket is bound to; 0 while there is none.
    int boundPort() const { return m_BoundPort.load(); }

    // Connections accepted in this run (only reported).
    static std::atomic<int32_t>& requestsAccepted();

private:
    bool setUpListener();
    void closeListener();

    std::atomic<int> m_Listen{-1};
    std::atomic<int> m_BoundPort{0};
    std::atomic<bool> m_Stopping{false};
    CString m_Host;
    CString m_Port;
    HttpApiLimits m_Limits;
    platform::Handle m_Stop;
};

}  // namespace zozodi
