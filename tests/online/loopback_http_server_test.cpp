// The tests' own HTTP server: what it records and what it sends, byte for
// byte, seen through a plain socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;
using navtest::LoopbackHttpServer;
using navtest::ScriptedReply;

// Opens a blocking TCP connection to the loopback address. Returns -1 once the connect fails,
// after closing the socket.
int connectTo(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{10, 0};
    // The 10 s receive timeout bounds every recv in exchange, so a server that never answers or
    // never closes cannot hang a test.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` and reads until the server closes (or 10 s pass); empty
// when nobody listens.
std::string exchange(uint16_t port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    // MSG_NOSIGNAL keeps a send to a peer that has already closed from raising SIGPIPE. The result
    // is ignored, so a failed send shows up as an empty reply.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    // Reads until recv returns 0 when the server closes, or -1 on an error or the timeout. The
    // reply is everything that arrived before that.
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    close(fd);
    return reply;
}

// The expected body of a generatedBodyLength reply: the server's byte for each position from
// `from` up to from + count - 1. For example, a body cut after 10 bytes compares with generated(0,
// 10).
std::string generated(uint64_t from, uint64_t count) {
    std::string s;
    for (uint64_t i = from; i < from + count; ++i) s += navtest::generatedByte(i);
    return s;
}

// Two ports each record their own requests. Headers keep their order, case and duplicates, lookup
// by name ignores case, and a body with a NUL byte comes through whole.
TEST(LoopbackHttpServer, RecordsEveryRequestAsSent) {
    LoopbackHttpServer server({.ports = 2});
    ASSERT_NE(server.port(0), server.port(1));
    // Built with an explicit length so the NUL byte stays in; a plain literal would end at it.
    const std::string zeroBody("a\0b", 3);
    exchange(server.port(1),
             "POST /data?x=1 HTTP/1.1\r\nHost: here\r\nX-Lower: a\r\nx-lower: b\r\nContent-Length: 3\r\n\r\n" +
                 zeroBody);
    exchange(server.port(0), "PUT /z HTTP/1.0\r\n\r\n");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].port, server.port(1));
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/data?x=1");
    EXPECT_EQ(requests[0].path(), "/data");
    ASSERT_EQ(requests[0].headers.size(), 4u);
    EXPECT_EQ(requests[0].headers[0].name, "Host");
    EXPECT_EQ(requests[0].headers[1].name, "X-Lower");
    EXPECT_EQ(requests[0].headers[2].name, "x-lower");
    // Case-insensitive lookup that returns the first of the two matching headers.
    EXPECT_EQ(requests[0].header("X-LOWER"), "a");
    EXPECT_EQ(requests[0].headerCount("x-lower"), 2u);
    EXPECT_EQ(requests[0].body, zeroBody);
    EXPECT_EQ(requests[1].port, server.port(0));
    EXPECT_EQ(requests[1].method, "PUT");
    // An HTTP/1.0 request line gives httpMinor 0.
    EXPECT_EQ(requests[1].httpMinor, 0);
    EXPECT_TRUE(requests[1].headers.empty());
}

TEST(LoopbackHttpServer, PlaysEachScriptedAnswerVerbatim) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string expected;
    };
    ScriptedReply verbatim = ScriptedReply::status("HTTP/1.0 200 fine");
    verbatim.headerLines = {"content-type: text/x", "Broken header line"};
    // With automatic headers off, the status line and header lines go out exactly as given, even a
    // line with no colon, and no Content-Length is added.
    verbatim.automaticHeaders = false;
    verbatim.body = "raw";
    ScriptedReply chunked = ScriptedReply::text("abcdefg");
    chunked.chunked = true;
    // With pieces of 3, "abcdefg" goes out as chunks of 3, 3 and 1, then the 0 chunk that ends it.
    chunked.pieceSize = 3;
    ScriptedReply cut;
    cut.generatedBodyLength = 100;
    // Announces 100 bytes but closes after 10, so the client sees a short body.
    cut.closeAfterBodyBytes = 10;
    cut.pieceSize = 4;
    ScriptedReply cutChunk = ScriptedReply::text("abcdefg");
    cutChunk.chunked = true;
    cutChunk.pieceSize = 4;
    // Closes after 5 body bytes: all of "abcd", then the next chunk's size line "3" and one byte
    // "e".
    cutChunk.closeAfterBodyBytes = 5;
    ScriptedReply drip;
    drip.generatedBodyLength = 5000;
    drip.pieceSize = 1000;
    // The delays change only the timing; the bytes must match exactly.
    drip.delayBeforeReply = 5ms;
    drip.delayBetweenPieces = 2ms;
    const Case cases[] = {
        {"verbatim", verbatim, "HTTP/1.0 200 fine\r\ncontent-type: text/x\r\nBroken header line\r\n\r\nraw"},
        {"text", ScriptedReply::text("hi", "text/xml; charset=utf-8"),
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi"},
        {"chunked", chunked,
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n0\r\n\r\n"},
        {"redirect", ScriptedReply::redirect("/next"),
         "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
        {"cut", cut, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + generated(0, 10)},
        {"cut chunk", cutChunk,
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "4\r\nabcd\r\n3\r\ne"},
        {"drip", drip, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + generated(0, 5000)},
    };
    LoopbackHttpServer server;
    for (const Case& c : cases) {
        // A case name becomes its path with spaces turned into underscores, so "cut chunk" is
        // /cut_chunk. The ?q query shows that scripts match on the path alone.
        std::string target = std::string("/") + c.name;
        for (char& ch : target)
            if (ch == ' ') ch = '_';
        server.script(target, c.reply);
        EXPECT_EQ(exchange(server.port(), "GET " + target + "?q HTTP/1.1\r\nHost: x\r\n\r\n"), c.expected) << c.name;
    }
    // Counts body payload bytes only, without chunk framing: 3 + 2 + 7 + 0 + 10 + 5 + 5000.
    EXPECT_EQ(server.bodyBytesSent(), 3u + 2 + 7 + 0 + 10 + 5 + 5000);
}

TEST(LoopbackHttpServer, AnswersInScriptOrderThenFromTheHandlerElse404) {
    LoopbackHttpServer server;
    // Replies are used in order, and the last one keeps answering once the list runs out, with the
    // query ignored.
    server.script("/seq", {ScriptedReply::status("HTTP/1.1 201 One"), ScriptedReply::status("HTTP/1.1 202 Two")});
    const std::string get = " HTTP/1.1\r\n\r\n";
    EXPECT_EQ(exchange(server.port(), "GET /seq" + get).substr(0, 16), "HTTP/1.1 201 One");
    EXPECT_EQ(exchange(server.port(), "GET /seq?again" + get).substr(0, 16), "HTTP/1.1 202 Two");
    EXPECT_EQ(exchange(server.port(), "GET /seq" + get).substr(0, 16), "HTTP/1.1 202 Two");
    EXPECT_EQ(exchange(server.port(), "GET /other" + get).substr(0, 12), "HTTP/1.1 404");
    // The handler answers paths that have no script, which got 404 before. This one echoes the
    // method and target as the body.
    server.setHandler([](const navtest::RecordedRequest& r) { return ScriptedReply::text(r.method + " " + r.target); });
    const std::string reply = exchange(server.port(), "DELETE /other?a=b" + get);
    EXPECT_EQ(reply.substr(reply.size() - 17), "DELETE /other?a=b") << reply;
    // All five requests are counted, the 404 included.
    EXPECT_EQ(server.requestCount(), 5u);
}

TEST(LoopbackHttpServer, StaysWithinItsLimits) {
    // Once the one allowed request has been served, further requests get 503 and malformed ones
    // get 400, and neither is recorded.
    LoopbackHttpServer server({.maxRequests = 1});
    EXPECT_EQ(exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(exchange(server.port(), "GET / HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 503");
    EXPECT_EQ(exchange(server.port(), "NOT HTTP\r\n\r\n").substr(0, 12), "HTTP/1.1 400");
    EXPECT_EQ(server.requestCount(), 1u);

    LoopbackHttpServer small({.maxRequestBytes = 100});
    // A body larger than maxRequestBytes gets 413 and is not recorded.
    EXPECT_EQ(exchange(small.port(), "POST / HTTP/1.1\r\nContent-Length: 500\r\n\r\n" + std::string(500, 'x')).substr(0, 12),
              "HTTP/1.1 413");
    EXPECT_EQ(small.requestCount(), 0u);

    // One connection at a time: while a silent answer holds it, the next
    // is closed unanswered; once it has ended, connections are served again.
    LoopbackHttpServer single({.maxConnections = 1});
    ScriptedReply silent;
    silent.noReply = true;
    single.script("/silent", silent);
    const int held = connectTo(single.port());
    ASSERT_GE(held, 0);
    const std::string request = "GET /silent HTTP/1.1\r\n\r\n";
    send(held, request.data(), request.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(single.waitForRequests(1, 10s));
    // The second connection is closed without any bytes while the silent request holds the only
    // slot.
    EXPECT_EQ(exchange(single.port(), "GET / HTTP/1.1\r\n\r\n"), "");
    close(held);
    std::string reply;
    // Retries for up to 500 × 10 ms = 5 s while the server frees the slot after the held socket
    // closes.
    for (int i = 0; i < 500 && reply.empty(); ++i) {
        reply = exchange(single.port(), "GET / HTTP/1.1\r\n\r\n");
        if (reply.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 404");
    // Two recorded: the silent request and the final one. The connection that was turned away is
    // not counted.
    EXPECT_EQ(single.requestCount(), 2u);
}

TEST(LoopbackHttpServer, EndingTheServerReleasesAClientItKeepsWaiting) {
    struct Case {
        const char* name;
        ScriptedReply reply;
    } cases[] = {{"silent", ScriptedReply{}}, {"slow start", ScriptedReply::text("late")}, {"slow drip", ScriptedReply{}}};
    cases[0].reply.noReply = true;
    cases[1].reply.delayBeforeReply = 3600s;
    cases[2].reply.generatedBodyLength = 100;
    cases[2].reply.pieceSize = 1;
    cases[2].reply.delayBetweenPieces = 3600s;
    for (const Case& c : cases) {
        auto server = std::make_unique<LoopbackHttpServer>();
        server->script("/", c.reply);
        std::string reply = "none";
        // The client runs on its own thread so this thread can destroy the server while exchange
        // is blocked.
        std::thread client([&, port = server->port()] { reply = exchange(port, "GET / HTTP/1.1\r\n\r\n"); });
        ASSERT_TRUE(server->waitForRequests(1, 10s)) << c.name;
        server.reset();  // wakes the connection's wait, closes it, joins
        client.join();
        EXPECT_EQ(reply.find("late"), std::string::npos) << c.name;
        // Not "none" shows that exchange returned and assigned its reply, even if that reply is
        // empty.
        EXPECT_NE(reply, "none") << c.name;
    }
    // The run-time limit ends it the same way without the destructor (or,
    // on a slow machine, turns the client away before it is served).
    LoopbackHttpServer limited({.maxRunTime = 300ms});
    ScriptedReply silent;
    silent.noReply = true;
    limited.script("/", silent);
    // Empty either way: the silent script sends nothing before the limit closes the connection.
    EXPECT_EQ(exchange(limited.port(), "GET / HTTP/1.1\r\n\r\n"), "");
}

}  // namespace
