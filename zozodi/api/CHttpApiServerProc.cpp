/*
 * Starts and runs the remote-control listener. start() checks the configuration's "server" string,
 * token and limits, raises the file limit and starts the server thread. On that thread run() calls
 * step() again and again: step() resolves and binds a listening socket, reports listening or
 * failure only when that changes, and hands the socket to an event loop until the loop returns. It
 * then closes the listener, and run() waits retryWaitMs before the next try. requestStop() sets
 * the stop flags, ends event-queue waits, signals the stop event and writes the eventfd, which
 * ends both the loop and the retry wait.
 */
#include "zozodi/api/CHttpApiServerProc.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/HttpApiEventLoop.h"
#include "zozodi/base/CThread.h"

namespace zozodi {
namespace {

// Descriptors the process keeps for everything but the server's
// connections (maps, logs, sockets of the online services).
constexpr rlim_t reservedFiles = 128;

// The connections the process can open beside its other files.
int connectionRoom() {
    rlimit files{};
    // When the limit cannot be read or is unlimited, the full maxConnections is assumed.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return CHttpApiServerProc::maxConnections;
    // Keeps reservedFiles free when the limit is large enough, else half of it. For example, 1024
    // gives 1024 - 128 = 896 and 200 gives 100; either is then capped at maxConnections.
    const rlim_t room = files.rlim_cur > reservedFiles * 2 ? files.rlim_cur - reservedFiles : files.rlim_cur / 2;
    return static_cast<int>(std::min<rlim_t>(room, CHttpApiServerProc::maxConnections));
}

// Many systems start a process with 1024 files at most (the soft limit)
// while allowing far more: the server's connections get the room they are
// promised, up to the hard limit.
void raiseFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(CHttpApiServerProc::maxConnections) + reservedFiles;
    if (files.rlim_cur >= wanted) return;
    // Only the soft limit moves. For example, wanted is 4096 + 128 = 4224, but a hard limit of
    // 2048 raises the soft limit to 2048 only.
    files.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    // A failure is only logged; connectionRoom() then gives a smaller connection cap.
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
        platform::log_printf("CHttpApiServerProc: cannot raise the file limit: %s", std::strerror(errno));
}

}  // namespace

void CHttpApiServerProc::report(const char* step, int code, const char* text) {
    if (text && *text) {
        platform::log_printf("CHttpApiServerProc: error at %s: %s (%d)", step, text, code);
        // m_LastError holds the latest failure; noteListening compares it to decide whether the
        // failure is new.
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
    // A repeated failure with the same reason stays silent, so a retry every second logs once. A
    // change of reason, or a failure after listening, is reported again.
    if (m_Reported == Reported::failed && m_ReportedError == m_LastError) return;
    m_Reported = Reported::failed;
    m_ReportedError = m_LastError;
    platform::log_printf("remote control: cannot listen on %s: %s", address().c_str(), m_LastError.c_str());
    if (m_Observer.cannotListen) m_Observer.cannotListen(address(), m_LastError);
}

std::atomic<int32_t>& CHttpApiServerProc::requestsAccepted() {
    // A function-local static is set up once, on first use, and shared by all servers.
    static std::atomic<int32_t> count{0};
    return count;
}

std::atomic<int32_t>& CHttpApiServerProc::connectionsOpen() {
    static std::atomic<int32_t> count{0};
    return count;
}

std::atomic<int32_t>& CHttpApiServerProc::waitsParked() {
    static std::atomic<int32_t> count{0};
    return count;
}

namespace {

bool isPortNumber(const std::string& text) {
    if (text.empty()) return true;  // the default port
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        // The check after each digit stops overflow: "65536" fails at its last digit. Leading
        // zeros pass, so "00080" is 80.
        value = value * 10 + uint32_t(c - '0');
        if (value > 65535) return false;
    }
    return true;
}

}  // namespace

CRefPtr<CHttpApiServerProc> CHttpApiServerProc::start(const Json::Value& config, ListenObserver observer) {
    if (!config.isObject() || !config.isMember("server") || !config["server"].isString()) return {};
    CApiEventQueue::instance();
    std::string value = config["server"].asString();
    // Splits at the first colon. "host" gives an empty port (the default) and ":6000" gives an
    // empty host (the loopback default).
    size_t colon = value.find(':');
    CString host = CString::fromBytes(value.substr(0, colon));
    CString port = colon == std::string::npos ? CString() : CString::fromBytes(value.substr(colon + 1));
    if (!isPortNumber(port.str())) {
        // The resolver would take 99999 as 34463 (modulo 65536) and a
        // service name as whatever port it stands for: nobody would find
        // the server where they asked for it.
        const std::string text = "remote control: not started: the port \"" + port.str() + "\" of \"server\" is " +
                                 "not a number from 0 to 65535";
        platform::log_printf("%s", text.c_str());
        std::fprintf(stderr, "%s\n", text.c_str());
        return {};
    }
    HttpApiLimits limits;
    limits.configuredHost = host.str();
    const Json::Value& maxBody = config["server max body"];
    // Only a positive integer replaces the 1 MiB default; any other value is ignored.
    if (maxBody.isIntegral() && maxBody.asLargestInt() > 0)
        limits.maxBodyBytes = static_cast<size_t>(maxBody.asLargestUInt());
    const Json::Value& token = config["server token"];
    if (token.isString()) limits.token = token.asString();
    // A token file that gave nothing must not leave a server open to every
    // local program.
    const Json::Value& tokenFile = config["server token file"];
    // A non-empty "server token file" together with an empty "server token" refuses to start.
    if (tokenFile.isString() && !tokenFile.asString().empty() && limits.token.empty()) {
        platform::log_printf("remote control: not started: \"server token file\" gave no token");
        std::fprintf(stderr, "remote control: not started: \"server token file\" gave no token\n");
        return {};
    }
    const Json::Value& origins = config["server origins"];
    if (origins.isArray()) {
        // Entries that are not strings, or are empty, are skipped.
        for (const Json::Value& origin : origins)
            if (origin.isString() && !origin.asString().empty()) limits.origins.push_back(origin.asString());
    }
    // Runs before the thread starts, so connectionRoom() in step() sees the raised limit.
    raiseFileLimit();
    CRefPtr<CHttpApiServerProc> server(new CHttpApiServerProc(host, port, limits));
    server->setListenObserver(std::move(observer));
    // If the thread cannot be created, the caller gets an empty reference.
    if (!CThread::create(server.get(), "HttpApiServer", true, 1, 0)) return {};
    return server;
}

CHttpApiServerProc::CHttpApiServerProc(const CString& host, const CString& port,
                                       const HttpApiLimits& limits)
    : m_Host(host),
      m_Port(port),
      m_Limits(limits),
      m_Stop(platform::event_create(false, false)),
      m_Wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CHttpApiServerProc::~CHttpApiServerProc() {
    closeListener();
    platform::close_handle(m_Stop);
    if (m_Wake >= 0) ::close(m_Wake);
}

void CHttpApiServerProc::requestStop() {
    // The flags are set before the wakeups, so the loop and run() see the stop when they wake.
    m_Stopping = true;
    *m_HandlersStop = true;
    // Waits on the event queue by threads of their own end now too.
    CApiEventQueue::instance().endWaits();
    platform::event_set(m_Stop);
    const uint64_t one = 1;
    // Adds one to the eventfd to wake the event loop. The write is non-blocking and its result is
    // ignored.
    if (m_Wake >= 0) (void)!::write(m_Wake, &one, sizeof one);
}

int CHttpApiServerProc::run() {
    for (;;) {
        step();
        // Returns at once if stopping. Otherwise it waits up to retryWaitMs on m_Stop, which
        // requestStop() sets.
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
    // Preset for the case where getaddrinfo returns no entries. Each failure below overwrites it,
    // so the last reason is the one reported.
    m_LastError = "no address to listen on";
    int rc = ::getaddrinfo(node, service, &hints, &list);
    if (rc != 0) {
        report("getaddrinfo", rc, gai_strerror(rc));
        return false;
    }
    // Tries the addresses in order; the first that binds is used.
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            reportErrno("server: socket");
            continue;
        }
        int on = 1;
        // Lets the port be bound again right after an earlier listener on it closed.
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
        // Stored before listen(), so a listen failure still leaves the socket for closeListener()
        // in step() to close.
        m_Listen = fd;
        if (::listen(fd, listenBacklog) != 0) {
            reportErrno("listen");
            return false;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
            // Reads back the actual port; this matters when port 0 lets the system choose.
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
    // exchange() makes only one caller close the descriptor, even when step() and the destructor
    // both call this.
    int fd = m_Listen.exchange(-1);
    if (fd >= 0) ::close(fd);
    m_BoundPort = 0;
}

bool CHttpApiServerProc::step() {
    // No setup while stopping or without the eventfd. noteListening is skipped while stopping, so
    // a stop is not reported as a failure.
    bool listening = !m_Stopping && m_Wake >= 0 && setUpListener();
    if (!m_Stopping) noteListening(listening);
    if (listening) {
        const int fd = m_Listen.load();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        HttpApiEventLoop::Settings settings;
        settings.limits = m_Limits;
        settings.workers = inFlightLimit;
        // Worked out again on each pass, from the current file limit.
        settings.maxConnections = connectionRoom();
        settings.stopping = m_HandlersStop;
        HttpApiEventLoop loop(fd, m_Wake, settings);
        // A failed accept is logged by the loop; the server sets up again.
        loop.run();
    }
    // Closed after every pass, so the next step() binds again from scratch.
    closeListener();
    return true;
}

}  // namespace zozodi
