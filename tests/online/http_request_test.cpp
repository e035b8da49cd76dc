// The online services' HTTP client against a loopback server: what it
// sends, how it reads replies of every kind, aborts, and what it refuses.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "zozodi/online/CHttpRequest.h"
#include "zozodi/online/HttpLibrary.h"

namespace {

using namespace std::chrono_literals;
using navtest::LoopbackHttpServer;
using navtest::RecordedRequest;
using navtest::ScriptedReply;
using zozodi::CHttpPostRequest;
using zozodi::CHttpRequest;
using zozodi::CString;

// Copies size() bytes from begin() into a std::string, so zero bytes inside a body survive and
// bodies and header texts compare as text.
std::string text(const CHttpRequest::Bytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.size());
}

// Builds the CString from the raw bytes of s.
CString cs(const std::string& s) { return CString::fromBytes(s); }

// The first count bytes of the loopback server's generated body pattern, one
// navtest::generatedByte per index. A received body equal to generated(body.size()) is an unbroken
// prefix of what was sent.
std::string generated(uint64_t count) {
    std::string s;
    for (uint64_t i = 0; i < count; ++i) s += navtest::generatedByte(i);
    return s;
}

// Responses in a header text: its status lines.
size_t responseCount(const std::string& headers) {
    // Counts a status line at offset 0 plus each one that directly follows a line feed. "HTTP/1.1
    // 302 Found\r\n\r\nHTTP/1.1 200 OK\r\n" gives 2.
    size_t n = headers.rfind("HTTP/", 0) == 0 ? 1 : 0;
    for (size_t at = headers.find("\nHTTP/"); at != std::string::npos; at = headers.find("\nHTTP/", at + 1)) ++n;
    return n;
}

// Index of the first header of that name, -1 when there is none.
int headerIndex(const RecordedRequest& r, const std::string& name) {
    // The first match in sending order, so two indexes compared with EXPECT_LT check the order in
    // which headers went out.
    for (size_t i = 0; i < r.headers.size(); ++i)
        if (r.headers[i].name == name) return static_cast<int>(i);
    return -1;
}

// A loopback port that refuses connections: bound, never listening.
class ClosedPort {
public:
    // sin_port stays 0 from the zero-initialised address, so bind takes a free port and
    // getsockname reads back which one. Holding the socket open keeps that port reserved, and
    // because listen is never called, connects to it are refused.
    ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
    }
    // Closing the socket frees the reserved port.
    ~ClosedPort() { close(fd_); }
    // Builds an http URL on the loopback address and the reserved port, so a request to it fails
    // with a refused connection.
    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

private:
    int fd_;
    uint16_t port_ = 0;
};

// initHttpLibrary runs once for the suite, before any CHttpRequest in these tests is made, and
// must succeed.
class HttpRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(zozodi::initHttpLibrary()); }
};

// Extra headers from addHeader go out with the next transfer only, in the order they were added.
// Basic credentials set once go with every request.
TEST_F(HttpRequestTest, GetSendsTheExtraHeadersOnceWithBasicCredentials) {
    LoopbackHttpServer server;
    server.script("/a", ScriptedReply::text("ok"));
    CHttpRequest request;
    request.addHeader("X-One: 1");
    request.addHeader("X-Two: 2");
    ASSERT_TRUE(request.setBasicAuth("user:secret"));
    ASSERT_TRUE(request.get(cs(server.url("/a?x=1"))));
    // The get used up the extra header list.
    EXPECT_TRUE(request.extraHeaders().empty());
    ASSERT_TRUE(request.get(cs(server.url("/a"))));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].target, "/a?x=1");
    EXPECT_EQ(sent[0].header("X-One"), "1");
    EXPECT_LT(headerIndex(sent[0], "X-One"), headerIndex(sent[0], "X-Two"));
    EXPECT_EQ(sent[0].header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");  // user:secret
    // The second get carries neither extra header, because the list went with the first.
    EXPECT_EQ(sent[1].headerCount("X-One") + sent[1].headerCount("X-Two"), 0u);
    EXPECT_EQ(sent[1].header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(request.getStatusCode(), 200);
    EXPECT_EQ(text(request.responseBody()), "ok");

    // Without a scheme the address is fetched over http.
    ASSERT_TRUE(request.get(cs(server.url("/a").substr(7))));
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(text(request.responseBody()), "ok");
}

// A post's header text is split at ';' with empty pieces skipped, so "A: 1;;B: 2;" sends A then B.
// The body goes out by its given size. Extra headers stay out of post but join postText after its
// header text lines, and postText uses them up.
TEST_F(HttpRequestTest, PostsSendTheirHeaderTextAndBodyByteForByte) {
    LoopbackHttpServer server;
    server.setHandler([](const RecordedRequest& r) { return ScriptedReply::text("got " + r.method); });
    // Thirteen bytes with zero bytes inside. The (pointer, length) constructor keeps them, where a
    // plain C string would stop at the first zero.
    const std::string block("\0\1zero\0bytes\0", 13);

    // This URL is the one postText falls back to when it is given an empty URL.
    CHttpRequest request(cs(server.url("/xmlrpc")));
    request.addHeader("X-Extra: kept");
    // CHttpPostRequest takes the header text, the body pointer and the body length.
    ASSERT_TRUE(request.post(cs(server.url("/data")), CHttpPostRequest{"A: 1;;B: 2;", block.data(), block.size()}));
    EXPECT_EQ(request.extraHeaders().size(), 1u);  // takes no part in a post
    EXPECT_EQ(text(request.responseBody()), "got POST");

    // The constructor's URL; the extra header after the header text's lines;
    // the length from the text, whatever the post before sent.
    ASSERT_TRUE(request.postText("", "Content-Type: text/xml;X-H: h", "<methodCall/>"));
    EXPECT_TRUE(request.extraHeaders().empty());
    // Added after the second post used up the list, so only the third request carries this header.
    request.addHeader("X-Only: o");
    ASSERT_TRUE(request.postText(cs(server.url("/empty")), "", "t"));
    // A get after the posts is a get.
    ASSERT_TRUE(request.get(cs(server.url("/after"))));
    EXPECT_EQ(text(request.responseBody()), "got GET");

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].method, "POST");
    // The post went out as HTTP/1.1.
    EXPECT_EQ(sent[0].httpMinor, 1);
    EXPECT_EQ(sent[0].body, block);
    EXPECT_EQ(sent[0].header("A"), "1");
    EXPECT_EQ(sent[0].header("B"), "2");
    EXPECT_LT(headerIndex(sent[0], "A"), headerIndex(sent[0], "B"));
    // The extra header waited, unused, for postText.
    EXPECT_EQ(sent[0].headerCount("X-Extra"), 0u);

    EXPECT_EQ(sent[1].path(), "/xmlrpc");
    EXPECT_EQ(sent[1].body, "<methodCall/>");
    EXPECT_EQ(sent[1].header("Content-Type"), "text/xml");
    EXPECT_LT(headerIndex(sent[1], "Content-Type"), headerIndex(sent[1], "X-H"));
    // The header text's lines come first and the extra headers after them.
    EXPECT_LT(headerIndex(sent[1], "X-H"), headerIndex(sent[1], "X-Extra"));

    EXPECT_EQ(sent[2].body, "t");
    EXPECT_EQ(sent[2].header("X-Only"), "o");
    // Nothing from earlier transfers lingers: neither a header text line nor a used-up extra
    // header.
    EXPECT_EQ(sent[2].headerCount("X-H") + sent[2].headerCount("X-Extra"), 0u);

    EXPECT_EQ(sent[3].method, "GET");
    // After posts, the same object sends a plain get with no body.
    EXPECT_TRUE(sent[3].body.empty());
}

// With a body sink set, the body lands in the caller's vector and responseBody stays empty, while
// bodyText reads wherever the body went. Setting nullptr goes back to the internal buffer and
// leaves the sink's contents as they were.
TEST_F(HttpRequestTest, AnExternalBodySinkTakesTheBodyUntilReset) {
    LoopbackHttpServer server;
    // A list of replies answers successive requests to the one path in turn, so the two gets see
    // "first" and then "second".
    server.script("/a", {ScriptedReply::text("first"), ScriptedReply::text("second")});
    CHttpRequest request;
    CHttpRequest::Bytes sink;
    request.setBodySink(&sink);
    ASSERT_TRUE(request.get(cs(server.url("/a"))));
    EXPECT_EQ(text(sink), "first");
    EXPECT_EQ(request.bodyText(), "first");
    EXPECT_TRUE(request.responseBody().empty());
    request.setBodySink(nullptr);
    ASSERT_TRUE(request.get(cs(server.url("/a"))));
    EXPECT_EQ(text(sink), "first");
    EXPECT_EQ(text(request.responseBody()), "second");
    EXPECT_EQ(request.bodyText(), "second");
}

TEST_F(HttpRequestTest, RepliesOfEveryKind) {
    // Two listening ports, so a redirect can leave for another server and the Authorization check
    // can tell them apart.
    LoopbackHttpServer server({.ports = 2});
    struct Case {
        std::string name;
        // responses is the expected count of status lines in the kept header text. headerBytes,
        // when set, replaces that count with an exact length of the header text. timeout goes to
        // setTimeout.
        std::vector<std::pair<std::string, ScriptedReply>> script;  // the request goes to the first path
        bool ok;
        int status;
        std::string contentType;
        std::string body;
        size_t responses = 1;
        int result = CURLE_OK;
        size_t bodyCap = CHttpRequest::defaultBodyCap;
        size_t headerCap = CHttpRequest::defaultHeaderCap;
        long timeout = 0;
        std::optional<size_t> headerBytes = std::nullopt;
    };
    // A text reply whose status line is replaced, so 404, 500 or an HTTP/1.0 line comes with an
    // ordinary body.
    auto status = [](const char* line, std::string body = "") {
        ScriptedReply r = ScriptedReply::text(std::move(body));
        r.statusLine = line;
        return r;
    };
    // A reply with body "b" and one given header line, to test how Content-Type is read.
    auto header = [](std::string line) {
        ScriptedReply r;
        r.body = "b";
        r.headerLines = {std::move(line)};
        return r;
    };
    // 100 << 20 bytes, sent chunked so no length is announced. The 65536-byte cap trips while
    // reading, and exactly the first 65536 bytes are kept.
    ScriptedReply overCap;
    overCap.generatedBodyLength = 100u << 20;  // never held by anyone
    overCap.chunked = true;
    // Sent with its length announced. A cap of 4999 refuses the 5000 bytes before any body byte is
    // kept, so the expected body is empty.
    ScriptedReply announcedOverCap;
    announcedOverCap.generatedBodyLength = 5000;
    ScriptedReply flood = ScriptedReply::text("never read");
    // 5000 header lines of more than 60 bytes each. With a header cap of 16384, exactly 16384
    // bytes of header text are kept and the body is never read.
    for (int i = 0; i < 5000; ++i) flood.headerLines.push_back("X-Flood-" + std::to_string(i) + ": " + std::string(60, 'f'));
    ScriptedReply cut;
    cut.generatedBodyLength = 5000;
    // The server closes after 1000 of the 5000 announced bytes. The transfer ends with
    // CURLE_PARTIAL_FILE and keeps those 1000 bytes.
    cut.closeAfterBodyBytes = 1000;
    ScriptedReply silent;
    // The server never replies. With a timeout of 1 the transfer times out with status 0 and no
    // status line.
    silent.noReply = true;
    // An absolute URL on the second port, used as a redirect target.
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(server.port(1)) + "/moved";

    // Redirects are followed and each hop's status line is kept, so two redirects give 3.
    // Redirects to ftp or file are refused with CURLE_UNSUPPORTED_PROTOCOL and status stays 302.
    // Cap failures end with CURLE_FILESIZE_EXCEEDED.
    const std::vector<Case> cases = {
        {"200", {{"/ok", ScriptedReply::text("fine", "application/octet-stream")}}, true, 200, "application/octet-stream", "fine"},
        {"404", {{"/missing", status("HTTP/1.1 404 Not Found", "none")}}, true, 404, "text/plain", "none"},
        {"500", {{"/broken", status("HTTP/1.1 500 Internal Server Error")}}, true, 500, "text/plain", ""},
        {"HTTP/1.0", {{"/old", status("HTTP/1.0 200 OK", "old")}}, true, 200, "text/plain", "old"},
        {"two redirects",
         {{"/r1", ScriptedReply::redirect("/r2")},
          {"/r2", ScriptedReply::redirect("/end", "HTTP/1.1 301 Moved Permanently")},
          {"/end", ScriptedReply::text("end", "text/xml")}},
         true, 200, "text/xml", "end", 3},
        {"lower-case name", {{"/lc", header("content-type: application/x-wayfindorix-json")}}, true, 200,
         "application/x-wayfindorix-json", "b"},
        {"no content type", {{"/none", header("X-Other: 1")}}, true, 200, "", "b"},
        {"parameters", {{"/p", header("Content-Type:  text/xml; charset=UTF-8")}}, true, 200, "text/xml; charset=UTF-8", "b"},
        {"redirect to another port",
         {{"/away", ScriptedReply::redirect(elsewhere)}, {"/moved", ScriptedReply::text("moved here")}},
         true, 200, "text/plain", "moved here", 2},
        {"redirect to ftp", {{"/ftp", ScriptedReply::redirect("ftp://127.0.0.1/x")}}, false, 302, "", "", 1,
         CURLE_UNSUPPORTED_PROTOCOL},
        {"redirect to a file", {{"/file", ScriptedReply::redirect("file:///etc/passwd")}}, false, 302, "", "", 1,
         CURLE_UNSUPPORTED_PROTOCOL},
        {"body over the cap", {{"/big", overCap}}, false, 200, "", generated(65536), 1, CURLE_FILESIZE_EXCEEDED, 65536},
        {"announced body over the cap", {{"/announced", announcedOverCap}}, false, 200, "", "", 1, CURLE_FILESIZE_EXCEEDED, 4999},
        {"header flood", {{"/flood", flood}}, false, 200, "", "", 1, CURLE_FILESIZE_EXCEEDED,
         CHttpRequest::defaultBodyCap, 16384, 0, 16384},
        {"cut body", {{"/cut", cut}}, false, 200, "", generated(1000), 1, CURLE_PARTIAL_FILE},
        {"never answers", {{"/silent", silent}}, false, 0, "", "", 0, CURLE_OPERATION_TIMEDOUT,
         CHttpRequest::defaultBodyCap, CHttpRequest::defaultHeaderCap, 1},
    };
    // Every case has its own paths, so all scripts are set before the first request.
    for (const Case& c : cases)
        for (const auto& [path, reply] : c.script) server.script(path, reply);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests recorded before this case are skipped when checking credentials below.
        const size_t before = server.requestCount();
        CHttpRequest request;
        request.setBodyCap(c.bodyCap);
        request.setHeaderCap(c.headerCap);
        ASSERT_TRUE(request.setBasicAuth("user:secret"));
        ASSERT_TRUE(request.setTimeout(c.timeout));
        EXPECT_EQ(request.get(cs(server.url(c.script.front().first))), c.ok);
        EXPECT_EQ(request.getLastResult(), c.result) << request.getErrorText();
        EXPECT_EQ(request.getStatusCode(), c.status);
        if (c.ok) {
            // Content type is compared only for transfers that succeeded.
            EXPECT_EQ(request.getContentType(), cs(c.contentType));
        }
        EXPECT_EQ(text(request.responseBody()), c.body);
        const std::string headers = text(request.responseHeaders());
        if (c.headerBytes) {
            EXPECT_EQ(headers.size(), *c.headerBytes);
        } else {
            EXPECT_EQ(responseCount(headers), c.responses) << headers;
        }
        if (c.result == CURLE_FILESIZE_EXCEEDED) {
            // A cap failure names itself in the error text, whichever cap tripped.
            EXPECT_NE(request.getErrorText().str().find("reply too large"), std::string::npos);
        }

        const auto sent = server.requests();
        // Checks every request this case made, including each redirect hop.
        for (size_t i = before; i < sent.size(); ++i) {
            // Credentials stay with the server they were meant for.
            const bool firstPort = sent[i].port == server.port(0);
            // Exactly one Authorization header on the first port and none on the second, even when
            // a redirect leads there.
            EXPECT_EQ(sent[i].headerCount("Authorization"), firstPort ? 1u : 0u) << sent[i].target;
        }
        // The cross-port redirect must make exactly two requests, the last one reaching /moved on
        // port 1.
        if (c.name == "redirect to another port") {
            ASSERT_EQ(sent.size(), before + 2);
            EXPECT_EQ(sent.back().port, server.port(1));
            EXPECT_EQ(sent.back().target, "/moved");
        }
    }
}

// How many body bytes the transfer has taken in; a waiter learns when
// enough arrived (what the server sent may still be on its way).
class ArrivedBytes : public zozodi::IHttpProgressSink {
public:
    // Stores the bytes received so far under the lock and wakes every waiter. It returns 0, so it
    // never stops the transfer.
    int onProgress(double, double dlnow, double, double) override {
        std::lock_guard<std::mutex> lock(mutex_);
        received_ = dlnow;
        changed_.notify_all();
        return 0;
    }
    // The predicate form copes with spurious wakeups and with progress that is already past the
    // mark. It returns false when the bound runs out first.
    bool waitFor(double bytes, std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return received_ >= bytes; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    double received_ = 0;
};

// The transfer runs on its own thread while this one waits, then calls abort. The drip case sends
// 200000 bytes in 1000-byte pieces 5 ms apart and waits for 3000 bytes before aborting. The silent
// case aborts a transfer that gets no reply at all.
TEST_F(HttpRequestTest, AbortFromAnotherThreadEndsTheTransferAndKeepsWhatArrived) {
    LoopbackHttpServer server;
    ScriptedReply drip;
    drip.generatedBodyLength = 200000;
    drip.pieceSize = 1000;
    drip.delayBetweenPieces = 5ms;
    ScriptedReply silent;
    silent.noReply = true;
    server.script("/drip", drip);
    server.script("/silent", silent);
    server.script("/quick", ScriptedReply::text("quick"));
    struct Case {
        const char* path;
        uint64_t waitForBytes;
    } cases[] = {{"/drip", 3000}, {"/silent", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CHttpRequest request;
        ArrivedBytes arrived;
        const size_t before = server.requestCount();
        bool ok = true;
        // ok is written by the transfer thread and read only after join.
        std::thread transfer([&] { ok = request.get(cs(server.url(c.path)), &arrived); });
        // Waiting until the server has the request makes the abort land on a running transfer, not
        // before it starts.
        ASSERT_TRUE(server.waitForRequests(before + 1, 10s));
        ASSERT_TRUE(arrived.waitFor(double(c.waitForBytes), 10s));
        request.abort();
        transfer.join();
        EXPECT_FALSE(ok);
        const int result = request.getLastResult();
        // Which of the two results appears depends on where the transfer notices the flag, so
        // either one is accepted.
        EXPECT_TRUE(result == CURLE_WRITE_ERROR || result == CURLE_ABORTED_BY_CALLBACK) << result;
        const std::string body = text(request.responseBody());
        EXPECT_LT(body.size(), drip.generatedBodyLength);
        // Whatever arrived before the abort is kept, and it is an unbroken prefix of the pattern.
        EXPECT_EQ(body, generated(body.size()));
        if (c.waitForBytes) {
            EXPECT_FALSE(body.empty());
        }

        // Set, the flag refuses every transfer until it is cleared.
        EXPECT_FALSE(request.get(cs(server.url("/quick"))));
        request.clearAbort();
        // After clearAbort the same object transfers normally again.
        EXPECT_TRUE(request.get(cs(server.url("/quick"))));
        EXPECT_EQ(text(request.responseBody()), "quick");
    }
}

// A progress sink returning nonzero ends the transfer with CURLE_ABORTED_BY_CALLBACK. A stopAt of
// 1e12 is never reached, so /whole finishes. /longer stops once 10000 bytes have been seen.
TEST_F(HttpRequestTest, AProgressSinkSeesTheBytesGrowAndMayAbort) {
    struct Sink : zozodi::IHttpProgressSink {
        double stopAt;
        std::vector<double> seen;
        double total = 0;
        explicit Sink(double limit) : stopAt(limit) {}
        // Records every dlnow and the latest dltotal, and asks to stop once dlnow reaches stopAt.
        int onProgress(double dltotal, double dlnow, double, double) override {
            seen.push_back(dlnow);
            total = dltotal;
            return dlnow >= stopAt ? 1 : 0;
        }
    };
    LoopbackHttpServer server;
    // Pieces apart, so that the sink is asked between them; the body that is
    // to be cut short drips long after the sink's limit.
    ScriptedReply whole;
    // 40000 bytes in twenty 2000-byte pieces, 5 ms apart.
    whole.generatedBodyLength = 40000;
    whole.pieceSize = 2000;
    whole.delayBetweenPieces = 5ms;
    // The copy keeps the piece size and delay; only the length grows, to 200000.
    ScriptedReply longer = whole;
    longer.generatedBodyLength = 200000;
    server.script("/whole", whole);
    server.script("/longer", longer);
    struct Case {
        const char* path;
        double stopAt;
        bool ok;
        double total;
    } cases[] = {{"/whole", 1e12, true, 40000}, {"/longer", 10000, false, 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Sink sink(c.stopAt);
        CHttpRequest request;
        EXPECT_EQ(request.get(cs(server.url(c.path)), &sink), c.ok);
        ASSERT_FALSE(sink.seen.empty());
        // The byte counts the sink saw never go down.
        for (size_t i = 1; i < sink.seen.size(); ++i) EXPECT_LE(sink.seen[i - 1], sink.seen[i]);
        // dltotal ends as the announced body length.
        EXPECT_EQ(sink.total, c.total);
        if (c.ok) {
            EXPECT_EQ(sink.seen.back(), c.total);
            EXPECT_EQ(request.responseBody().size(), 40000u);
        } else {
            EXPECT_GE(sink.seen.back(), 10000.0);
            EXPECT_EQ(request.getLastResult(), CURLE_ABORTED_BY_CALLBACK);
            EXPECT_LT(request.responseBody().size(), 200000u);
        }
    }
}

// Without a transfer handle, every setter and transfer fails with CURLE_BAD_FUNCTION_ARGUMENT and
// libcurl's own text for that code. Nothing is performed, so the extra header list is never used
// up.
TEST_F(HttpRequestTest, WithoutATransferHandleEverythingFailsWithBadArgument) {
    CHttpRequest request{CHttpRequest::NoTransferHandle{}};
    request.addHeader("X-Kept: 1");
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"setBasicAuth", [&] { return request.setBasicAuth("u:p"); }},
        {"setTimeout", [&] { return request.setTimeout(5); }},
        {"setConnectTimeout", [&] { return request.setConnectTimeout(5); }},
        {"setHttp11", [&] { return request.setHttp11(); }},
        {"get", [&] { return request.get("http://127.0.0.1/"); }},
        {"post", [&] { return request.post("http://127.0.0.1/", CHttpPostRequest{"A: 1", "x", 1}); }},
        {"postText", [&] { return request.postText("http://127.0.0.1/", "", "x"); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(request.getLastResult(), CURLE_BAD_FUNCTION_ARGUMENT) << name;
    }
    EXPECT_EQ(request.extraHeaders().size(), 1u);
    EXPECT_EQ(request.getErrorText(), CString(curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT)));
}

// The order matters. First a URL of 9u << 20 (9437184) 'a's fails while options are set, and the
// extra header survives. Then a refused connection fails during the perform, and that uses the
// list up.
TEST_F(HttpRequestTest, RefusedAndFailedTransfersTreatTheHeaderListAsThePartsSay) {
    ClosedPort closed;
    CHttpRequest request;
    // libcurl refuses a URL this long at the option call: nothing performed.
    request.addHeader("X-Kept: 1");
    EXPECT_FALSE(request.get(cs("http://127.0.0.1/" + std::string(9u << 20, 'a'))));
    EXPECT_EQ(request.getLastResult(), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(request.extraHeaders().size(), 1u);
    // A perform that fails still uses the list up.
    EXPECT_FALSE(request.get(cs(closed.url("/x"))));
    // ClosedPort refuses the connection, and the error text is libcurl's text for that code.
    EXPECT_EQ(request.getLastResult(), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(request.getErrorText(), CString(curl_easy_strerror(CURLE_COULDNT_CONNECT)));
    EXPECT_TRUE(request.extraHeaders().empty());
}

// A header line containing CR or LF is refused before anything is sent. This holds for extra
// headers and for post or postText header text, and a lone "\r" counts too. The failure is
// CURLE_BAD_FUNCTION_ARGUMENT with "line break" in the error text, and the extra header list is
// emptied even so.
TEST_F(HttpRequestTest, AHeaderLineWithALineBreakIsNeverSent) {
    LoopbackHttpServer server;
    const std::vector<std::pair<const char*, std::function<bool(CHttpRequest&)>>> transfers = {
        {"get extra header",
         [&](CHttpRequest& r) {
             r.addHeader("X-A: 1\r\nX-Injected: 2");
             return r.get(cs(server.url("/a")));
         }},
        {"post header text", [&](CHttpRequest& r) { return r.post(cs(server.url("/a")), {"X-A: 1\nX-B: 2", "x", 1}); }},
        {"postText header text", [&](CHttpRequest& r) { return r.postText(cs(server.url("/a")), "X-A: 1\r", "x"); }},
        {"postText extra header",
         [&](CHttpRequest& r) {
             r.addHeader("X-A: \n1");
             return r.postText(cs(server.url("/a")), "X-B: 2", "x");
         }},
    };
    // A new request for each case, so an emptied list says nothing about an earlier case.
    for (const auto& [name, transfer] : transfers) {
        CHttpRequest request;
        EXPECT_FALSE(transfer(request)) << name;
        EXPECT_EQ(request.getLastResult(), CURLE_BAD_FUNCTION_ARGUMENT) << name;
        EXPECT_NE(request.getErrorText().str().find("line break"), std::string::npos) << name;
        EXPECT_TRUE(request.extraHeaders().empty()) << name;
    }
    // No connection was ever opened, so every refusal came before connecting.
    EXPECT_EQ(server.connectionCount(), 0u);
}

// Both transfers fail on a refused port and are logged. Secrets from basic credentials, extra
// headers, header text and URL user information never appear in the log, while the host does.
TEST_F(HttpRequestTest, CredentialsAndHeaderLinesNeverReachTheLog) {
    ClosedPort closed;
    navtest::LogCapture log;
    CHttpRequest request;
    ASSERT_TRUE(request.setBasicAuth("name:basicpassword"));
    request.addHeader("Cookie: session=cookievalue");
    request.addHeader("Authorization: Bearer bearertoken");
    std::string url = closed.url("/path?q=1");
    url.insert(7, "urluser:urlpassword@");
    EXPECT_FALSE(request.get(cs(url)));
    EXPECT_FALSE(request.postText(cs(url), "Cookie: session=cookievalue", "body"));
    // The host is present, so the log was written at all and the absence checks mean something.
    EXPECT_TRUE(log.contains("127.0.0.1"));
    for (const char* secret : {"basicpassword", "cookievalue", "bearertoken", "urlpassword", "urluser"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

}  // namespace
