#pragma once
// An HTTP server on 127.0.0.1 for the tests of the online services. The
// traffic and track services are outside the program; tests talk to this
// server instead, which records every request and answers as the test
// scripts it: correctly, slowly, wrongly, too much, or not at all.
//
// Every connection carries one request and is closed after its answer.
// Each connection runs on a thread of its own, so a reply that drips or
// never comes holds up nothing else. The server is bounded: it answers at
// most `maxRequests` requests (later ones get a 503), serves at most
// `maxConnections` connections at once (more are closed unanswered), stops
// by itself after `maxRunTime`, and its destructor wakes every wait, closes
// every connection and joins every thread, so a failing test never hangs on
// it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace navtest {

struct HttpHeaderLine {
    std::string name;  // as sent, letter case kept
    std::string value;
};

struct RecordedRequest {
    uint16_t port = 0;  // the server port it came in on
    std::string method;
    std::string target;  // as sent: path and query
    std::vector<HttpHeaderLine> headers;  // in the order sent
    std::string body;
    int httpMinor = 1;

    // The target without its query.
    std::string path() const;
    // The value of the first header of that name (letter case ignored);
    // empty when there is none.
    std::string header(std::string_view name) const;
    size_t headerCount(std::string_view name) const;
};

// The byte at `offset` of a generated body: receivers check what they kept.
char generatedByte(uint64_t offset);

struct ScriptedReply {
    // Sent verbatim, followed by CR LF ("HTTP/1.0 200 OK", a broken line, ...).
    std::string statusLine = "HTTP/1.1 200 OK";
    // Header lines sent verbatim, each followed by CR LF.
    std::vector<std::string> headerLines;
    std::string body;
    // When not 0 the body is this many generatedByte()s, made as they are
    // sent (never held in memory), and `body` is ignored.
    uint64_t generatedBodyLength = 0;
    // Adds "Content-Length" (or "Transfer-Encoding: chunked") and
    // "Connection: close" after the scripted lines.
    bool automaticHeaders = true;
    bool chunked = false;
    // Body bytes per send, and per chunk when chunked.
    size_t pieceSize = 16384;
    std::chrono::milliseconds delayBeforeReply{0};
    // Between the pieces of the body: a slow drip.
    std::chrono::milliseconds delayBetweenPieces{0};
    // Closes the connection after this many body bytes: a cut reply.
    std::optional<uint64_t> closeAfterBodyBytes;
    // Answers nothing; the connection stays open until the client gives up
    // or the server ends.
    bool noReply = false;

    static ScriptedReply text(std::string body, std::string contentType = "text/plain");
    static ScriptedReply status(std::string statusLine);
    // A redirect with "Location: <location>".
    static ScriptedReply redirect(std::string location, std::string statusLine = "HTTP/1.1 302 Found");
};

struct LoopbackLimits {
    size_t ports = 1;
    size_t maxRequests = 200;
    size_t maxConnections = 32;
    size_t maxRequestBytes = 32u << 20;
    std::chrono::milliseconds maxRunTime{60000};
};

class LoopbackHttpServer {
public:
    // Runs on the test's connection threads; it must be thread-safe.
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    // Listens on `limits.ports` ephemeral ports of 127.0.0.1. A port that
    // cannot be opened fails the test (listening ports stay fewer).
    explicit LoopbackHttpServer(LoopbackLimits limits = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port(size_t index = 0) const;
    // "http://127.0.0.1:<port>" followed by `target`.
    std::string url(std::string_view target, size_t index = 0) const;

    // Answers to the requests for `path` (a target without its query), one
    // per request in order; the last one answers every request after it.
    void script(const std::string& path, std::vector<ScriptedReply> replies);
    void script(const std::string& path, ScriptedReply reply);
    // Answers what no script covers; without it such requests get a 404.
    void setHandler(Handler handler);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Connections accepted so far.
    size_t connectionCount() const;
    // Body bytes sent over all connections so far.
    uint64_t bodyBytesSent() const { return bodyBytesSent_.load(); }
    // Wait until the condition holds, at most `limit`; false when it did not.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;
    bool waitForBodyBytes(uint64_t bytes, std::chrono::milliseconds limit) const;

private:
    struct Script {
        std::vector<ScriptedReply> replies;
        size_t next = 0;
    };
    class Connection;
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(int fd, uint16_t port, Worker& worker);
    // Joins the workers whose connection has ended; under mutex_.
    void reapWorkers();
    // Pauses up to `ms`; false when the server is stopping.
    bool pause(std::chrono::milliseconds ms) const;
    void stop();
    std::optional<ScriptedReply> replyFor(const RecordedRequest& request);

    LoopbackLimits limits_;
    std::vector<int> listenFds_;
    std::vector<uint16_t> ports_;
    int wakeFd_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> bodyBytesSent_{0};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, Script> scripts_;
    Handler handler_;
    size_t connections_ = 0;
    std::list<Worker> workers_;  // nodes stay put while their thread runs
    std::thread acceptor_;
};

}  // namespace navtest
