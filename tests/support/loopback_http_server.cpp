/*
 * Serves scripted HTTP answers on 127.0.0.1. An acceptor thread polls every listening socket plus
 * wakeFd_, and hands each accepted socket to a worker thread. The worker parses one request with
 * http-parser, records it under mutex_, picks its reply (script by path, then handler, then 404)
 * and plays it piece by piece. Every socket wait, pause and acceptor poll also watches wakeFd_ and
 * the shared deadline_, so stop() or the end of the run time ends all of them. Tests read the
 * recorded requests and body byte count, or block on changed_, which each new request and each
 * sent body piece notify.
 */
#include "support/loopback_http_server.h"

#include <gtest/gtest.h>
#include <http_parser.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace navtest {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Exact-length, case-insensitive match: strncasecmp alone would accept a prefix, so sizes are
// compared first; "Host" matches "HOST", "Hos" does not match "Host".
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// With no '?', find gives npos and substr keeps the whole target; "/a/b?x=1" gives "/a/b".
std::string RecordedRequest::path() const { return target.substr(0, target.find('?')); }

// Scans in sent order, so the first of repeated headers wins; an absent header and an empty value
// both give an empty string.
std::string RecordedRequest::header(std::string_view name) const {
    for (const HttpHeaderLine& h : headers)
        if (sameName(h.name, name)) return h.value;
    return {};
}

// Counts repeats that header() cannot show: two Cookie lines give 2.
size_t RecordedRequest::headerCount(std::string_view name) const {
    return static_cast<size_t>(
        std::count_if(headers.begin(), headers.end(), [&](const HttpHeaderLine& h) { return sameName(h.name, name); }));
}

// Gives 'a' + offset % 23 plus a shift of 0 to 2 that changes every 4096 bytes, so bytes stay
// between 'a' and 'y'; offset 4097 gives 'a' + 3 + 1, which is 'e'. Sender and receiver derive it
// from the offset alone, so no body is stored.
char generatedByte(uint64_t offset) { return static_cast<char>('a' + offset % 23 + (offset / 4096) % 3); }

ScriptedReply ScriptedReply::text(std::string body, std::string contentType) {
    ScriptedReply reply;
    reply.headerLines.push_back("Content-Type: " + contentType);
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::status(std::string statusLine) {
    ScriptedReply reply;
    reply.statusLine = std::move(statusLine);
    return reply;
}

// The body stays empty, so play() sends Content-Length: 0 unless automaticHeaders is turned off.
ScriptedReply ScriptedReply::redirect(std::string location, std::string statusLine) {
    ScriptedReply reply;
    reply.statusLine = std::move(statusLine);
    reply.headerLines.push_back("Location: " + location);
    return reply;
}

// One connection: reads one request with http-parser, records it and plays
// its answer.
class LoopbackHttpServer::Connection {
public:
    // The callbacks are captureless lambdas that reach this object through parser_.data, set at
    // the end of construction; every piece they get is appended, since http-parser may split a
    // token over reads.
    Connection(LoopbackHttpServer& server, int fd, uint16_t port) : server_(server), fd_(fd) {
        request_.port = port;
        http_parser_settings_init(&settings_);
        settings_.on_url = [](http_parser* p, const char* at, size_t n) {
            self(p).request_.target.append(at, n);
            return 0;
        };
        // A header name may arrive in several pieces; inName_ tells a continuation of the current
        // name from the start of a new header, which comes only after a value.
        settings_.on_header_field = [](http_parser* p, const char* at, size_t n) {
            Connection& c = self(p);
            if (!c.inName_) c.request_.headers.emplace_back();
            c.inName_ = true;
            c.request_.headers.back().name.append(at, n);
            return 0;
        };
        // Clearing inName_ makes the next name piece open a new header line.
        settings_.on_header_value = [](http_parser* p, const char* at, size_t n) {
            Connection& c = self(p);
            c.inName_ = false;
            c.request_.headers.back().value.append(at, n);
            return 0;
        };
        settings_.on_headers_complete = [](http_parser* p) {
            Connection& c = self(p);
            c.request_.method = http_method_str(static_cast<http_method>(p->method));
            c.request_.httpMinor = p->http_minor;
            // What a real server does; otherwise the client waits a while
            // before it sends a large body.
            if (sameName(c.request_.header("Expect"), "100-continue"))
                c.sendAll("HTTP/1.1 100 Continue\r\n\r\n");
            return 0;
        };
        // http-parser hands over chunked request bodies already de-chunked.
        settings_.on_body = [](http_parser* p, const char* at, size_t n) {
            self(p).request_.body.append(at, n);
            return 0;
        };
        // Pausing makes http_parser_execute return right after this message, so bytes past the
        // first request stay unparsed: one request per connection.
        settings_.on_message_complete = [](http_parser* p) {
            self(p).complete_ = true;
            http_parser_pause(p, 1);
            return 0;
        };
        http_parser_init(&parser_, HTTP_REQUEST);
        parser_.data = this;
    }

    ~Connection() {
        // End the sending side first: a close with unread bytes would reset
        // the connection and could cost the client what was sent.
        ::shutdown(fd_, SHUT_WR);
        // At most 16 non-blocking reads of 4096 bytes, so a client still sending cannot hold the
        // worker; whatever is left is dropped by close.
        char sink[4096];
        for (int i = 0; i < 16 && ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
        }
        ::close(fd_);
    }

    void run() {
        // On failure readRequest has already sent any 400 or 413, and nothing was recorded.
        if (!readRequest()) return;
        std::optional<ScriptedReply> reply = server_.replyFor(request_);
        // No reply means maxRequests was reached; replyFor did not record this request.
        if (!reply) {
            sendAll("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        play(*reply);
    }

private:
    static Connection& self(http_parser* p) { return *static_cast<Connection*>(p->data); }

    // Waits until the socket is ready for `events`; false when the server
    // stops, its run time ends or the socket fails.
    bool waitFor(short events) {
        // Polls in steps of at most one second, so stopping_ and the deadline are rechecked at
        // least that often.
        for (;;) {
            if (server_.stopping_) return false;
            const auto left = std::chrono::duration_cast<milliseconds>(server_.deadline_ - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fds[2] = {{fd_, events, 0}, {server_.wakeFd_, POLLIN, 0}};
            const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
            if (n < 0 && errno != EINTR) return false;
            // A readable wakeFd_ ends the wait before the socket's own events are looked at.
            if (fds[1].revents) return false;
            if (fds[0].revents & events) return true;
            if (fds[0].revents & (POLLERR | POLLNVAL)) return false;
            // A hung-up peer takes no more bytes, so a write wait fails, while a read wait treats
            // the hang-up as ready.
            if ((fds[0].revents & POLLHUP) && events == POLLOUT) return false;
            if (fds[0].revents & POLLHUP) return true;  // recv then sees the end
        }
    }

    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a full send buffer goes
    // through waitFor, so stop and the deadline still cut a stuck send short.
    bool sendAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EINTR) continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLOUT)) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    bool readRequest() {
        // total counts raw wire bytes, headers included; the default 32u << 20 limit is passed
        // after 2048 full reads of this buffer.
        char buffer[16384];
        size_t total = 0;
        while (!complete_) {
            if (!waitFor(POLLIN)) return false;
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            total += static_cast<size_t>(got);
            // Checked before parsing: the oversized read never reaches the parser and no request
            // is recorded.
            if (total > server_.limits_.maxRequestBytes) {
                sendAll("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return false;
            }
            const size_t used = http_parser_execute(&parser_, &settings_, buffer, static_cast<size_t>(got));
            // Checked before the error test, because the pause in on_message_complete makes a
            // finished request come back with a paused errno and possibly fewer bytes used.
            if (complete_) break;
            if (HTTP_PARSER_ERRNO(&parser_) != HPE_OK || used < static_cast<size_t>(got)) {
                sendAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return false;
            }
        }
        return true;
    }

    // Keeps the connection open without a word until the client leaves or
    // the server ends.
    void stayQuiet() {
        char buffer[4096];
        // Incoming bytes are read and dropped, so the socket does not stay readable and spin the
        // poll.
        while (waitFor(POLLIN)) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EINTR)) return;
        }
    }

    void play(const ScriptedReply& reply) {
        // A pause cut short by stop or the deadline sends nothing at all.
        if (reply.delayBeforeReply.count() > 0 && !server_.pause(reply.delayBeforeReply)) return;
        if (reply.noReply) return stayQuiet();
        // A generated body wins: body is ignored whenever generatedBodyLength is not 0.
        const bool generated = reply.generatedBodyLength > 0;
        const uint64_t length = generated ? reply.generatedBodyLength : reply.body.size();
        std::string head = reply.statusLine + "\r\n";
        for (const std::string& line : reply.headerLines) head += line + "\r\n";
        // With automaticHeaders off, the head is exactly the scripted lines, so a test can send a
        // wrong length or none.
        if (reply.automaticHeaders) {
            head += reply.chunked ? "Transfer-Encoding: chunked\r\n" : "Content-Length: " + std::to_string(length) + "\r\n";
            head += "Connection: close\r\n";
        }
        head += "\r\n";
        if (!sendAll(head)) return;

        // limit is where the cut happens; without closeAfterBodyBytes it equals length. Length
        // 100, cut at 30, pieceSize 16: pieces of 16 and 14 bytes go out, then the connection
        // closes.
        const uint64_t limit = std::min(length, reply.closeAfterBodyBytes.value_or(length));
        // A pieceSize of 0 would never advance offset, so it is taken as 1.
        const size_t pieceSize = std::max<size_t>(reply.pieceSize, 1);
        std::string piece;
        for (uint64_t offset = 0; offset < length;) {
            // No delay before the first piece; delayBeforeReply covers that.
            if (offset > 0 && reply.delayBetweenPieces.count() > 0 && !server_.pause(reply.delayBetweenPieces))
                return;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(pieceSize, length - offset));
            // n is the scripted piece size; kept is smaller only for the piece where the cut
            // falls.
            const size_t kept = static_cast<size_t>(std::min<uint64_t>(n, limit - offset));
            if (generated) {
                piece.resize(kept);
                for (size_t i = 0; i < kept; ++i) piece[i] = generatedByte(offset + i);
            } else {
                piece.assign(reply.body, static_cast<size_t>(offset), kept);
            }
            std::string wire;
            if (reply.chunked) {
                char size[24];
                // The size line announces all n bytes even when only kept follow, and the trailing
                // CR LF is left off, so a cut chunked reply stops inside a chunk: a 10-byte piece
                // cut at 4 sends "a\r\n" and 4 bytes.
                std::snprintf(size, sizeof size, "%zx\r\n", n);
                wire = size + piece + (kept == n ? "\r\n" : "");
            } else {
                wire = std::move(piece);
            }
            if (!sendAll(wire)) return;
            // Counted only after sendAll took the bytes, so waitForBodyBytes sees what reached the
            // socket.
            bodyBytes(kept);
            offset += kept;
            if (offset >= limit && limit < length) return;  // the cut
        }
        // Reached only when the whole body went out; a cut reply gets no final chunk.
        if (reply.chunked) sendAll("0\r\n\r\n");
    }

    // The counter is atomic, but the notify happens under mutex_, so a waiter between checking its
    // predicate and sleeping cannot miss it.
    void bodyBytes(size_t n) {
        server_.bodyBytesSent_ += n;
        std::lock_guard<std::mutex> lock(server_.mutex_);
        server_.changed_.notify_all();
    }

    LoopbackHttpServer& server_;
    int fd_;
    http_parser_settings settings_{};
    http_parser parser_{};
    RecordedRequest request_;
    // True while the pieces of a header name are arriving.
    bool inName_ = false;
    bool complete_ = false;
};

// deadline_ is fixed here, so maxRunTime counts from construction for every wait.
LoopbackHttpServer::LoopbackHttpServer(LoopbackLimits limits)
    : limits_(limits), deadline_(Clock::now() + limits.maxRunTime) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    EXPECT_GE(wakeFd_, 0) << std::strerror(errno);
    // Binding port 0 lets the kernel choose; getsockname reads the chosen port back into address.
    for (size_t i = 0; i < limits_.ports; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
            if (fd >= 0) ::close(fd);
            // Stops at the first failure, so ports_ may hold fewer entries than asked; port() then
            // gives 0 past the end.
            break;
        }
        listenFds_.push_back(fd);
        ports_.push_back(ntohs(address.sin_port));
    }
    // Started last: the acceptor reads listenFds_ and ports_ without the lock.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // stop() first, or the join could wait out the acceptor's poll.
    stop();
    acceptor_.join();
    // The acceptor has ended: no worker is added any more.
    for (Worker& worker : workers_) worker.thread.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LoopbackHttpServer::stop() {
    // Set before the write, so a thread that checked stopping_ just before still ends when its
    // next poll finds wakeFd_ readable.
    stopping_ = true;
    // Never read: the descriptor stays readable and wakes every wait.
    const uint64_t one = 1;
    if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

// Ends at the earlier of ms and deadline_; true only after the full time with the deadline not
// passed. A 500 ms pause with 200 ms of run time left returns false after 200 ms.
bool LoopbackHttpServer::pause(milliseconds ms) const {
    pollfd wake{wakeFd_, POLLIN, 0};
    const auto until = std::min(Clock::now() + ms, deadline_);
    for (;;) {
        if (stopping_) return false;
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        if (left <= 0) return Clock::now() < deadline_;
        // An interrupted poll or a timeout goes round and rechecks.
        const int n = ::poll(&wake, 1, static_cast<int>(left));
        if (n > 0) return false;
    }
}

void LoopbackHttpServer::acceptLoop() {
    std::vector<pollfd> fds;
    for (int fd : listenFds_) fds.push_back({fd, POLLIN, 0});
    // wakeFd_ goes last, after one entry per listening socket in the order of ports_, and is read
    // through fds.back().
    fds.push_back({wakeFd_, POLLIN, 0});
    while (!stopping_) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0) break;
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 1000)));
        if (n < 0 && errno != EINTR) break;
        if (fds.back().revents) break;
        for (size_t i = 0; i < listenFds_.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const int fd = ::accept4(listenFds_[i], nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            // Joining finished workers first makes workers_ count only live connections against
            // maxConnections.
            reapWorkers();
            if (workers_.size() >= limits_.maxConnections) {
                ::close(fd);
                continue;
            }
            ++connections_;
            // The node exists before its thread starts, so serve can set done on it; reapWorkers
            // erases only nodes whose done is set.
            Worker& worker = workers_.emplace_back();
            worker.thread = std::thread([this, fd, port = ports_[i], &worker] { serve(fd, port, worker); });
        }
    }
    // The run time is over (or the destructor came): every wait ends, and
    // clients still in the listening queue are turned away at once.
    stop();
    for (int fd : listenFds_) ::close(fd);
}

// The braces destroy the Connection, closing its socket, before done is set.
void LoopbackHttpServer::serve(int fd, uint16_t port, Worker& worker) {
    {
        Connection connection(*this, fd, port);
        connection.run();
    }
    worker.done = true;
}

void LoopbackHttpServer::reapWorkers() {
    for (auto w = workers_.begin(); w != workers_.end();) {
        if (!w->done) {
            ++w;
            continue;
        }
        w->thread.join();
        w = workers_.erase(w);
    }
}

// Records the request before choosing a reply. The handler is copied out and called without the
// lock, so a slow handler holds up neither other connections nor the test's queries.
std::optional<ScriptedReply> LoopbackHttpServer::replyFor(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.size() >= limits_.maxRequests) return std::nullopt;
        requests_.push_back(request);
        changed_.notify_all();
        auto script = scripts_.find(request.path());
        // A path scripted with an empty vector counts as unscripted.
        if (script != scripts_.end() && !script->second.replies.empty()) {
            Script& s = script->second;
            // next grows with each request and the index stops at the last reply: replies A and B
            // answer A, B, B, B.
            return s.replies[std::min(s.next++, s.replies.size() - 1)];
        }
        handler = handler_;
    }
    if (handler) return handler(request);
    // Built by text(), so it carries Content-Type: text/plain.
    ScriptedReply missing = ScriptedReply::text("no such path\n");
    missing.statusLine = "HTTP/1.1 404 Not Found";
    return missing;
}

uint16_t LoopbackHttpServer::port(size_t index) const { return index < ports_.size() ? ports_[index] : 0; }

std::string LoopbackHttpServer::url(std::string_view target, size_t index) const {
    return "http://127.0.0.1:" + std::to_string(port(index)) + std::string(target);
}

// Replacing a script starts it again at its first reply.
void LoopbackHttpServer::script(const std::string& path, std::vector<ScriptedReply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[path] = Script{std::move(replies), 0};
}

void LoopbackHttpServer::script(const std::string& path, ScriptedReply reply) {
    script(path, std::vector<ScriptedReply>{std::move(reply)});
}

void LoopbackHttpServer::setHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

size_t LoopbackHttpServer::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

// Returns the predicate's last value, so true at once when enough requests are already there.
bool LoopbackHttpServer::waitForRequests(size_t count, milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

bool LoopbackHttpServer::waitForBodyBytes(uint64_t bytes, milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return bodyBytesSent_.load() >= bytes; });
}

}  // namespace navtest
