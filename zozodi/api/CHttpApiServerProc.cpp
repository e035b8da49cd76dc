#include "zozodi/api/CHttpApiServerProc.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CThreadPool.h"

namespace zozodi {
namespace {

constexpr int listenBacklog = 10;

}  // namespace

void CHttpApiServerProc::report(const char* step, int code, const char* text) {
    if (text && *text) {
        platform::log_printf("CHttpApiServerProc: error at %s: %s (%d)", step, text, code);
        m_LastError = text;
    } else {
        platform::log_printf("CHttpApiServerProc: error at %s: %d", step, code);
        m_LastError = "error " + std::to_string(code);
    }
}

void CHttpApiServerProc::reportErrno(const char* step) {
    int code = errno;
    report(step, code, std::strerror(code));
}

std::string CHttpApiServerProc::address() const {
    // Once bound, the port the socket has (the system's choice for port 0).
    const int bound = m_BoundPort.load();
    return std::string(m_Host.empty() ? defaultHost : m_Host.c_str()) + ":" +
           (bound != 0 ? std::to_string(bound) : std::string(m_Port.empty() ? defaultPort : m_Port.c_str()));
}

void CHttpApiServerProc::noteListening(bool listening) {
    if (listening) {
        if (m_Reported == Reported::listening) return;
        m_Reported = Reported::listening;
        platform::log_printf("remote control: listening on %s", address().c_str());
        if (m_Observer.listening) m_Observer.listening(address());
        return;
    }
    if (m_Reported == Reported::failed && m_ReportedError == m_LastError) return;
    m_Reported = Reported::failed;
    m_ReportedError = m_LastError;
    platform::log_printf("remote control: cannot listen on %s: %s", address().c_str(), m_LastError.c_str());
    if (m_Observer.cannotListen) m_Observer.cannotListen(address(), m_LastError);
}

std::atomic<int32_t>& CHttpApiServerProc::requestsAccepted() {
    static std::atomic<int32_t> count{0};
    return count;
}

CRefPtr<CHttpApiServerProc> CHttpApiServerProc::start(const Json::Value& config, ListenObserver observer) {
    if (!config.isObject() || !config.isMember("server") || !config["server"].isString()) return {};
    CApiEventQueue::instance();
    std::string value = config["server"].asString();
    size_t colon = value.find(':');
    CString host = CString::fromBytes(value.substr(0, colon));
    CString port = colon == std::string::npos ? CString() : CString::fromBytes(value.substr(colon + 1));
    HttpApiLimits limits;
    limits.configuredHost = host.str();
    const Json::Value& maxBody = config["server max body"];
    if (maxBody.isIntegral() && maxBody.asLargestInt() > 0)
        limits.maxBodyBytes = static_cast<size_t>(maxBody.asLargestUInt());
    const Json::Value& token = config["server token"];
    if (token.isString()) limits.token = token.asString();
    // A token file that gave nothing must not leave a server open to every
    // local program.
    const Json::Value& tokenFile = config["server token file"];
    if (tokenFile.isString() && !tokenFile.asString().empty() && limits.token.empty()) {
        platform::log_printf("remote control: not started: \"server token file\" gave no token");
        std::fprintf(stderr, "remote control: not started: \"server token file\" gave no token\n");
        return {};
    }
    const Json::Value& origins = config["server origins"];
    if (origins.isArray()) {
        for (const Json::Value& origin : origins)
            if (origin.isString() && !origin.asString().empty()) limits.origins.push_back(origin.asString());
    }
    CRefPtr<CHttpApiServerProc> server(new CHttpApiServerProc(host, port, limits));
    server->setListenObserver(std::move(observer));
    if (!CThread::create(server.get(), "HttpApiServer", true, 1, 0)) return {};
    return server;
}

CHttpApiServerProc::CHttpApiServerProc(const CString& host, const CString& port,
                                       const HttpApiLimits& limits)
    : m_Host(host), m_Port(port), m_Limits(limits), m_Stop(platform::event_create(false, false)) {}

CHttpApiServerProc::~CHttpApiServerProc() {
    closeListener();
    platform::close_handle(m_Stop);
}

void CHttpApiServerProc::requestStop() {
    m_Stopping = true;
    *m_HandlersStop = true;
    // Long-polls end now: the program is closing and waits for its workers.
    CApiEventQueue::instance().endWaits();
    http_api_wake_slot_waiters();
    platform::event_set(m_Stop);
    int fd = m_Listen.load();
    // Wakes the accept; the server thread closes the socket itself.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

int CHttpApiServerProc::run() {
    for (;;) {
        step();
        if (m_Stopping || platform::wait_for(m_Stop, retryWaitMs)) return 0;
    }
}

bool CHttpApiServerProc::setUpListener() {
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const char* node = m_Host.empty() ? defaultHost : m_Host.c_str();
    const char* service = m_Port.empty() ? defaultPort : m_Port.c_str();
    addrinfo* list = nullptr;
    m_LastError = "no address to listen on";
    int rc = ::getaddrinfo(node, service, &hints, &list);
    if (rc != 0) {
        report("getaddrinfo", rc, gai_strerror(rc));
        return false;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reportErrno("server: socket");
            continue;
        }
        int on = 1;
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
            reportErrno("setsockopt");
            ::close(fd);
            continue;
        }
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
            reportErrno("server: bind");
            ::close(fd);
            continue;
        }
        ::freeaddrinfo(list);
        m_Listen = fd;
        if (::listen(fd, listenBacklog) != 0) {
            reportErrno("listen");
            return false;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
            m_BoundPort = ntohs(bound.ss_family == AF_INET6
                                    ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        }
        return true;
    }
    ::freeaddrinfo(list);
    return false;
}

void CHttpApiServerProc::closeListener() {
    int fd = m_Listen.exchange(-1);
    if (fd >= 0) ::close(fd);
    m_BoundPort = 0;
}

bool CHttpApiServerProc::step() {
    bool listening = !m_Stopping && setUpListener();
    if (!m_Stopping) noteListening(listening);
    if (listening) {
        std::atomic<int32_t>& inFlight = http_api_requests_in_flight();
        while (!m_Stopping) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            int client = ::accept4(m_Listen.load(), reinterpret_cast<sockaddr*>(&peer), &length,
                                   SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (!m_Stopping) reportErrno("accept");
                break;
            }
            inFlight.fetch_add(1);
            requestsAccepted().fetch_add(1);
            CRefPtr<CHttpApiRequestHandlerProc> handler(
                new CHttpApiRequestHandlerProc(client, m_Limits));
            handler->setServerStopping(m_HandlersStop);
            // A worker that cannot start frees its slot: the handler's run
            // never comes to close the socket and leave the count.
            if (!CThreadPool::startWorker(handler.get(), 1)) {
                handler.reset();
                http_api_leave_slot();
            }
            // Further clients wait in the backlog until a handler leaves.
            http_api_wait_for_slot(inFlightLimit, m_Stopping);
        }
    }
    closeListener();
    return true;
}

}  // namespace zozodi
