#include "zozodi/api/HttpApiEventLoop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/api/CHttpApiSocketHelper.h"
#include "zozodi/api/HttpApiConnection.h"
#include "zozodi/api/HttpApiWorkers.h"

namespace zozodi {
namespace {

using State = HttpApiConnection::State;
using Progress = CHttpApiRequestHandlerProc::Progress;

// Epoll data of the two sockets that are no connection.
constexpr uint64_t listenTag = UINT64_MAX;
constexpr uint64_t wakeTag = UINT64_MAX - 1;
constexpr int eventBatch = 128;
constexpr size_t receiveBytes = 16 * 1024;
// After running out of files: accepting rests this long.
constexpr int64_t acceptRestMs = 100;

// Jobs of the workers.
enum Job { serveJob, finishReadyJob, finishTimedOutJob, finishEndedJob };

uint64_t tagOf(const HttpApiConnection& c) {
    return static_cast<uint64_t>(static_cast<uint32_t>(c.socket)) | (static_cast<uint64_t>(c.generation) << 32);
}

void wakeUp(int fd) {
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

}  // namespace

struct HttpApiEventLoop::Returns {
    explicit Returns(int wake) : wake(wake) {}
    // sleepsUntil while the loop runs: it takes the returns before it
    // sleeps again.
    static constexpr int64_t awake = INT64_MIN;

    std::mutex lock;
    std::vector<Connection> connections;
    const int wake;
    // Set by the event queue's listener: parked waits look again.
    std::atomic<bool> queueChanged{false};
    // Once the loop is gone its wake descriptor may be closed (and its
    // number given to another file): a late worker must not write to it.
    bool loopGone = false;
    // While the loop sleeps, when it wakes by itself (INT64_MAX: only an
    // event wakes it).
    int64_t sleepsUntil = awake;
    // Set when the loop stops: every connection is due at once.
    bool allDueNow = false;

    // `dueBy`: when the loop must have taken the connection at the latest.
    // A kept-alive connection that waits for its next request is due only
    // by its deadline: its next request wakes the loop anyway, so the
    // answer costs no wake-up and no system call of the loop.
    void giveBack(Connection c, int64_t dueBy) {
        std::lock_guard<std::mutex> guard(lock);
        if (loopGone) return;
        if (allDueNow || c->heardWhileWorking.load()) dueBy = INT64_MIN;
        connections.push_back(std::move(c));
        if (sleepsUntil != awake && sleepsUntil > dueBy) {
            sleepsUntil = awake;
            wakeUp(wake);
        }
    }

    // Before the loop sleeps until `until`: false (and the loop must not
    // block) when returns wait to be taken.
    bool mayBlock(int64_t until) {
        std::lock_guard<std::mutex> guard(lock);
        if (!connections.empty()) return false;
        sleepsUntil = until;
        return true;
    }

    void woken() {
        std::lock_guard<std::mutex> guard(lock);
        sleepsUntil = awake;
    }
};

HttpApiEventLoop::HttpApiEventLoop(int listening, int wake, Settings settings)
    : m_Listen(listening), m_Wake(wake), m_Settings(std::move(settings)) {}

HttpApiEventLoop::~HttpApiEventLoop() {
    closeAll();
    if (m_QueueListener) CApiEventQueue::instance().removeChangeListener(m_QueueListener);
    if (m_Workers) m_Workers->stop(0);
    if (m_Returns) {
        std::lock_guard<std::mutex> guard(m_Returns->lock);
        m_Returns->loopGone = true;
        m_Returns->connections.clear();
    }
    if (m_Epoll >= 0) ::close(m_Epoll);
}

bool HttpApiEventLoop::setUp() {
    m_Epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_Epoll < 0) return false;
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = listenTag;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = wakeTag;
    if (::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_Listen, &listen) != 0 ||
        ::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_Wake, &wake) != 0)
        return false;
    m_Returns = std::make_shared<Returns>(m_Wake);
    std::shared_ptr<Returns> returns = m_Returns;
    const int wakeFd = m_Wake;
    m_QueueListener = CApiEventQueue::instance().addChangeListener([returns, wakeFd] {
        returns->queueChanged = true;
        // Only parked long-polls care, and a wait parked after this load
        // looks at the queue itself once parked: most events (a route made,
        // a position) then cost the loop no wake-up.
        if (CHttpApiServerProc::waitsParked().load() > 0) wakeUp(wakeFd);
    });
    m_Workers = std::make_unique<HttpApiWorkers>(m_Settings.workers);
    return m_Workers->started() > 0;
}

bool HttpApiEventLoop::run() {
    if (!setUp()) {
        platform::log_printf("HttpApiEventLoop: cannot set up: %s", std::strerror(errno));
        return false;
    }
    epoll_event events[eventBatch];
    for (;;) {
        if (!m_Stopping && (m_Settings.stopping->load() || m_AcceptFailed)) beginStop();
        if (m_Stopping && (drained() || platform::tick_count_ms() >= m_DrainEnd)) break;
        const int64_t before = platform::tick_count_ms();
        const int wait = waitMs(before);
        const bool block = m_Returns->mayBlock(wait < 0 ? INT64_MAX : before + wait);
        const int ready = ::epoll_wait(m_Epoll, events, eventBatch, block ? wait : 0);
        m_Returns->woken();
        if (ready < 0 && errno != EINTR) {
            platform::log_printf("HttpApiEventLoop: epoll_wait: %s", std::strerror(errno));
            break;
        }
        for (int i = 0; i < ready; ++i) onEvent(events[i].data.u64, events[i].events);
        takeReturns();
        if (m_Returns->queueChanged.exchange(false)) checkParked();
        const int64_t now = platform::tick_count_ms();
        if (now >= m_NextCheck) checkDeadlines(now);
        if (m_AcceptPaused && m_AcceptResumeAt != 0 && now >= m_AcceptResumeAt) resumeAccepting();
    }
    const bool failed = m_AcceptFailed;
    closeAll();
    return !failed;
}

int HttpApiEventLoop::waitMs(int64_t now) const {
    int64_t until = m_NextCheck;
    if (m_AcceptPaused && m_AcceptResumeAt != 0) until = std::min(until, m_AcceptResumeAt);
    if (m_Stopping) until = std::min(until, m_DrainEnd);
    if (until == INT64_MAX) return -1;
    return static_cast<int>(std::clamp<int64_t>(until - now, 0, 60000));
}

void HttpApiEventLoop::noteDeadline(int64_t at) { m_NextCheck = std::min(m_NextCheck, at); }

void HttpApiEventLoop::onEvent(uint64_t data, uint32_t events) {
    if (data == listenTag) {
        accept();
        return;
    }
    if (data == wakeTag) {
        uint64_t count;
        (void)!::read(m_Wake, &count, sizeof count);
        return;
    }
    const auto socket = static_cast<size_t>(data & 0xFFFFFFFFu);
    if (socket >= m_Connections.size() || !m_Connections[socket]) return;
    const Connection c = m_Connections[socket];
    // An event of an earlier connection that had this socket number.
    if (tagOf(*c) != data) return;
    if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c->hangUpSeen = true;
    if (c->state != State::reading && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        c->mayHoldBytes = true;
    switch (c->state) {
        case State::reading:
            if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readFrom(c);
            break;
        case State::writing:
            if (events & EPOLLIN) c->missedEvents |= events;
            if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) flush(c);
            break;
        case State::parked:
            // A long-poll whose client hung up (or half-closed) ends now:
            // it holds a connection, and the client is not waiting.
            if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) endParked(c, static_cast<int>(ApiParkedWait::End::ended));
            break;
        case State::working:
            // Edge-triggered: what the loop does not see now it must look at
            // when the connection comes back.
            c->missedEvents |= events;
            c->heardWhileWorking.store(true);
            break;
        case State::closed: break;
    }
}

void HttpApiEventLoop::accept() {
    std::atomic<int32_t>& accepted = CHttpApiServerProc::requestsAccepted();
    std::atomic<int32_t>& open = CHttpApiServerProc::connectionsOpen();
    while (!m_Stopping && !m_AcceptPaused) {
        if (m_Open >= m_Settings.maxConnections) {
            // The rest wait in the backlog until a connection closes.
            pauseAccepting(0);
            return;
        }
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int socket = ::accept4(m_Listen, reinterpret_cast<sockaddr*>(&peer), &length,
                                     SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                platform::log_printf("HttpApiEventLoop: accept: %s; accepting rests %d ms", std::strerror(errno),
                                     static_cast<int>(acceptRestMs));
                pauseAccepting(platform::tick_count_ms() + acceptRestMs);
                return;
            }
            const int error = errno;
            platform::log_printf("CHttpApiServerProc: error at accept: %s (%d)", std::strerror(error), error);
            m_AcceptFailed = true;
            errno = error;
            return;
        }
        // Answers go out in one piece each; nothing to gain by waiting.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Connection c = std::make_shared<HttpApiConnection>(socket, m_NextGeneration++, m_Settings.limits);
        c->handler->setServerStopping(m_Settings.stopping);
        c->handler->allowParking(true);
        c->waitingSince = c->lastActivity = platform::tick_count_ms();
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.u64 = tagOf(*c);
        if (::epoll_ctl(m_Epoll, EPOLL_CTL_ADD, socket, &event) != 0) {
            platform::log_printf("HttpApiEventLoop: epoll_ctl: %s", std::strerror(errno));
            continue;  // the handler closes the socket
        }
        if (static_cast<size_t>(socket) >= m_Connections.size()) m_Connections.resize(static_cast<size_t>(socket) + 64);
        m_Connections[static_cast<size_t>(socket)] = c;
        ++m_Open;
        open.fetch_add(1);
        accepted.fetch_add(1);
        noteDeadline(c->waitingSince + std::min(m_Settings.limits.idleTimeoutMs, m_Settings.limits.requestTimeoutMs));
        // Bytes that came with the connection raise no further edge.
        readFrom(c);
    }
}

void HttpApiEventLoop::pauseAccepting(int64_t until) {
    epoll_event none{};
    none.data.u64 = listenTag;
    ::epoll_ctl(m_Epoll, EPOLL_CTL_MOD, m_Listen, &none);
    m_AcceptPaused = true;
    m_AcceptResumeAt = until;
}

void HttpApiEventLoop::resumeAccepting() {
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = listenTag;
    ::epoll_ctl(m_Epoll, EPOLL_CTL_MOD, m_Listen, &listen);
    m_AcceptPaused = false;
    m_AcceptResumeAt = 0;
}

void HttpApiEventLoop::readFrom(const Connection& c) {
    char buffer[receiveBytes];
    while (c->state == State::reading) {
        const ssize_t received = ::recv(c->socket, buffer, sizeof buffer, 0);
        if (received > 0) {
            c->lastActivity = platform::tick_count_ms();
            // A stream socket's receive stops short only when no more bytes
            // are queued: what comes next raises an edge, and looking again
            // now would only cost a call that finds nothing. A hang-up
            // already announced is still to be read, though.
            c->mayHoldBytes = static_cast<size_t>(received) == sizeof buffer || c->hangUpSeen;
            const Progress progress = c->handler->feed(buffer, static_cast<size_t>(received));
            if (progress != Progress::needMore) {
                onProgress(c, progress);
                return;
            }
            if (!c->mayHoldBytes) return;
            continue;
        }
        if (received < 0 && errno == EINTR) continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c->mayHoldBytes = false;
            return;
        }
        // The client closed (or the connection failed) before a whole
        // request: nobody to answer.
        c->peerClosed = true;
        close(c, nullptr);
        return;
    }
}

void HttpApiEventLoop::onProgress(const Connection& c, Progress progress) {
    switch (progress) {
        case Progress::needMore: return;
        case Progress::requestReady:
            if (m_Stopping) c->handler->refuseKeepAlive();
            dispatch(c, serveJob);
            return;
        case Progress::replyReady:
            // A refusal made while reading (too large, malformed): the loop
            // sends it itself and closes after it.
            c->sent = HttpApiReply::Sent::later;
            flush(c);
            return;
    }
}

void HttpApiEventLoop::dispatch(const Connection& c, int job) {
    c->state = State::working;
    c->missedEvents = 0;
    // Bytes or a hang-up left in the socket from before (behind a
    // pipelined request) raise no edge while the worker has the
    // connection: its answer must bring the loop back to look.
    c->heardWhileWorking.store(c->mayHoldBytes);
    std::shared_ptr<Returns> returns = m_Returns;
    // Only the wait for the next request goes along: the limits' texts
    // would be copied for every job.
    const int64_t nextRequestWindow = std::min(m_Settings.limits.idleTimeoutMs, m_Settings.limits.requestTimeoutMs);
    m_Workers->push([c, job, returns, nextRequestWindow] {
        CHttpApiRequestHandlerProc& handler = *c->handler;
        std::atomic<int32_t>& inFlight = http_api_requests_in_flight();
        inFlight.fetch_add(1);
        if (job == serveJob) {
            handler.serveRequest();
        } else {
            handler.finishParkedWait(job == finishReadyJob      ? ApiParkedWait::End::ready
                                     : job == finishTimedOutJob ? ApiParkedWait::End::timedOut
                                                                : ApiParkedWait::End::ended);
        }
        inFlight.fetch_sub(1);
        // Most answers fit the socket at once: no round through the loop
        // for them.
        int64_t dueBy = INT64_MIN;
        if (!handler.parkedWait()) {
            c->sent = handler.reply().sendSome(c->socket);
            if (c->sent == HttpApiReply::Sent::all) {
                c->answeredAt = platform::tick_count_ms();
                if (handler.keepAlive() && !handler.hasPendingBytes())
                    dueBy = c->answeredAt + nextRequestWindow;
            }
        }
        returns->giveBack(c, dueBy);
    });
}

void HttpApiEventLoop::takeReturns() {
    std::vector<Connection> back;
    {
        std::lock_guard<std::mutex> guard(m_Returns->lock);
        back.swap(m_Returns->connections);
    }
    for (const Connection& c : back) {
        if (c->state != State::working) continue;
        if (c->handler->parkedWait()) {
            park(c);
            continue;
        }
        switch (c->sent) {
            case HttpApiReply::Sent::all: afterAnswer(c, c->answeredAt); break;
            case HttpApiReply::Sent::failed: close(c, "send"); break;
            case HttpApiReply::Sent::later:
                c->state = State::writing;
                c->lastActivity = platform::tick_count_ms();
                noteDeadline(c->lastActivity + m_Settings.limits.idleTimeoutMs);
                // Room may have come while the worker had it.
                flush(c);
                break;
        }
    }
}

void HttpApiEventLoop::flush(const Connection& c) {
    HttpApiReply& reply = c->handler->reply();
    const size_t before = reply.sent();
    c->sent = reply.sendSome(c->socket);
    if (reply.sent() != before) c->lastActivity = platform::tick_count_ms();
    switch (c->sent) {
        case HttpApiReply::Sent::all: afterAnswer(c, platform::tick_count_ms()); return;
        case HttpApiReply::Sent::failed: close(c, "send"); return;
        case HttpApiReply::Sent::later:
            if (c->state != State::writing) {
                c->state = State::writing;
                noteDeadline(c->lastActivity + m_Settings.limits.idleTimeoutMs);
            }
            return;
    }
}

void HttpApiEventLoop::afterAnswer(const Connection& c, int64_t answeredAt) {
    CHttpApiRequestHandlerProc& handler = *c->handler;
    if (!handler.keepAlive() || m_Stopping || c->peerClosed) {
        close(c, nullptr);
        return;
    }
    c->state = State::reading;
    c->waitingSince = c->lastActivity = answeredAt;
    noteDeadline(c->waitingSince + std::min(m_Settings.limits.idleTimeoutMs, m_Settings.limits.requestTimeoutMs));
    const Progress progress = handler.resume();
    if (progress != Progress::needMore) {
        onProgress(c, progress);
        return;
    }
    // Bytes or a hang-up that came while the answer was made. Most clients
    // send their next request only after reading this answer: it raises an
    // edge of its own, and a receive now would find nothing.
    if (c->mayHoldBytes) readFrom(c);
}

void HttpApiEventLoop::park(const Connection& c) {
    c->state = State::parked;
    CHttpApiServerProc::waitsParked().fetch_add(1);
    ApiParkedWait& wait = *c->handler->parkedWait();
    noteDeadline(wait.deadlineMs);
    if (m_Stopping || c->hangUpSeen || (c->missedEvents & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ||
        CHttpApiSocketHelper::peerGone(c->socket)) {
        endParked(c, static_cast<int>(ApiParkedWait::End::ended));
    } else if (wait.ready()) {
        // An event came between the command's look and now.
        endParked(c, static_cast<int>(ApiParkedWait::End::ready));
    }
}

void HttpApiEventLoop::endParked(const Connection& c, int end) {
    if (c->state != State::parked) return;
    CHttpApiServerProc::waitsParked().fetch_sub(1);
    const auto how = static_cast<ApiParkedWait::End>(end);
    if (how == ApiParkedWait::End::ended) c->handler->refuseKeepAlive();
    dispatch(c, how == ApiParkedWait::End::ready      ? finishReadyJob
                : how == ApiParkedWait::End::timedOut ? finishTimedOutJob
                                                      : finishEndedJob);
}

void HttpApiEventLoop::checkParked() {
    for (size_t i = 0; i < m_Connections.size(); ++i) {
        const Connection c = m_Connections[i];
        if (!c || c->state != State::parked) continue;
        if (c->handler->parkedWait()->ready()) endParked(c, static_cast<int>(ApiParkedWait::End::ready));
    }
}

void HttpApiEventLoop::checkDeadlines(int64_t now) {
    const HttpApiLimits& limits = m_Settings.limits;
    m_NextCheck = INT64_MAX;
    for (size_t i = 0; i < m_Connections.size(); ++i) {
        const Connection c = m_Connections[i];
        if (!c) continue;
        int64_t deadline = INT64_MAX;
        switch (c->state) {
            case State::reading:
                deadline = std::min(c->waitingSince + limits.requestTimeoutMs, c->lastActivity + limits.idleTimeoutMs);
                if (now >= deadline) {
                    close(c, now - c->lastActivity >= limits.idleTimeoutMs ? "the client is idle"
                                                                           : "the request took too long");
                    continue;
                }
                break;
            case State::writing:
                deadline = c->lastActivity + limits.idleTimeoutMs;
                if (now >= deadline) {
                    close(c, "the client does not read its answer");
                    continue;
                }
                break;
            case State::parked:
                deadline = c->handler->parkedWait()->deadlineMs;
                if (now >= deadline) {
                    endParked(c, static_cast<int>(ApiParkedWait::End::timedOut));
                    continue;
                }
                break;
            case State::working:
            case State::closed: break;
        }
        noteDeadline(deadline);
    }
}

void HttpApiEventLoop::close(const Connection& c, const char* why) {
    if (c->state == State::closed) return;
    if (why) platform::log_printf("HttpApiEventLoop: %s, dropping the connection", why);
    if (c->state == State::parked) CHttpApiServerProc::waitsParked().fetch_sub(1);
    c->state = State::closed;
    // Counted out before the client can see the close.
    --m_Open;
    CHttpApiServerProc::connectionsOpen().fetch_sub(1);
    // Closing the socket takes it out of the epoll set.
    c->handler->closeSocket();
    m_Connections[static_cast<size_t>(c->socket)].reset();
    if (m_AcceptPaused && m_AcceptResumeAt == 0 && !m_Stopping) resumeAccepting();
}

void HttpApiEventLoop::beginStop() {
    m_Stopping = true;
    {
        std::lock_guard<std::mutex> guard(m_Returns->lock);
        m_Returns->allDueNow = true;
    }
    m_DrainEnd = platform::tick_count_ms() + m_Settings.drainMs;
    if (!m_AcceptPaused) pauseAccepting(0);
    for (size_t i = 0; i < m_Connections.size(); ++i) {
        const Connection c = m_Connections[i];
        if (!c) continue;
        if (c->state == State::reading) {
            close(c, nullptr);
        } else if (c->state == State::parked) {
            endParked(c, static_cast<int>(ApiParkedWait::End::ended));
        } else {
            c->handler->refuseKeepAlive();
        }
    }
}

bool HttpApiEventLoop::drained() const { return m_Open == 0; }

void HttpApiEventLoop::closeAll() {
    if (m_Workers) {
        // Answers being made get their time (idle workers a moment to
        // end); a worker that does not end in it holds its connection
        // alone from then on.
        const int64_t left = m_DrainEnd - platform::tick_count_ms();
        m_Workers->stop(static_cast<uint32_t>(std::clamp<int64_t>(left, 1000, std::max<uint32_t>(m_Settings.drainMs, 1000))));
        takeReturns();
    }
    for (size_t i = 0; i < m_Connections.size(); ++i) {
        const Connection c = m_Connections[i];
        if (c && c->state != State::working) close(c, nullptr);
    }
    for (Connection& c : m_Connections) {
        if (!c) continue;
        // Still with a worker: the worker's share keeps the handler, which
        // closes the socket when it goes.
        --m_Open;
        CHttpApiServerProc::connectionsOpen().fetch_sub(1);
        c.reset();
    }
}

}  // namespace zozodi
