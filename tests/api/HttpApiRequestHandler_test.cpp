/*
 * Tests the API's HTTP request handler by feeding whole request texts through apitest::serve with
 * a fresh CApiDispatcher and optional HttpApiLimits. Each test compares the exact bytes written
 * back, framing included. get and post build requests, while error, success, jsonReply and
 * policyReply build expected replies, so each case states one request and one full answer. The
 * tests cover routing, JSON parsing, keep-alive, size caps, the event commands, nesting limits,
 * origin, host and token checks, and urlDecode on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestCommands.h"
#include "ApiTestSupport.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/api/UrlDecode.h"

using apitest::jsonReply;
using zozodi::CHttpApiRequestHandlerProc;
using zozodi::HttpApiLimits;

namespace {

// Expected reply for the access-policy document: always Connection: close and application/xml,
// with a Content-Length taken from the policy generated for the given origins (none by default).
std::string policyReply(const std::vector<std::string>& origins = {}) {
    std::string policy = CHttpApiRequestHandlerProc::accessPolicy(origins);
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/xml\r\n"
           "Content-Length: " +
           std::to_string(policy.size()) + "\r\n\r\n" + policy;
}

// Always sends Content-Length, even for an empty body, so the handler reads exactly the given
// bytes.
std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// No body and no Content-Length; the blank line ends the request.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

// Expected failure body in the handler's field order: error with its code and message, then status
// fail. The message is pasted in unescaped, so this helper suits only messages without quotes or
// backslashes.
std::string error(const std::string& code, const std::string& message) {
    return "{\"error\":{\"code\":\"" + code + "\",\"message\":\"" + message +
           "\"},\"status\":\"fail\"}";
}

// Expected success body; result is raw JSON text, as in success("[1]").
std::string success(const std::string& result) {
    return "{\"result\":" + result + ",\"status\":\"success\"}";
}

class HttpApiRequestHandlerTest : public ::testing::Test {
protected:
    // Uses the default limits unless a case passes its own.
    std::string serve(const std::string& request, const HttpApiLimits& limits = {}) {
        return apitest::serve(request, dispatcher, limits);
    }
    // A new dispatcher for each test, handed to every serve call.
    zozodi::CApiDispatcher dispatcher;
};

struct ReplyCase {
    const char* name;
    std::string request;
    std::string reply;
};

TEST_F(HttpApiRequestHandlerTest, AnswersEachRequestWithTheExactReply) {
    // An opening bracket and 3000 characters give invalid JSON of 3001 characters, of which the
    // error echoes only the first 1024.
    const std::string longJson = "[" + std::string(3000, 'x');
    // These cases show the routing rules. The command is the path segment after /api/json. A bad
    // path wins over a bad method, and the policy path answers any method. Positional arguments
    // skip the segment right after the command and override the query. A bad or cut escape decodes
    // to nothing. A missing method gives 400 and an unknown one gives 500. An incomplete request
    // gets no bytes, and without keep-alive only the first of two pipelined requests is answered.
    const ReplyCase cases[] = {
        {"policy by GET", get("/clientaccesspolicy.xml"), policyReply()},
        {"policy by POST", post("/clientaccesspolicy.xml", "{}"), policyReply()},
        {"policy by PUT", "PUT /clientaccesspolicy.xml HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         policyReply()},
        {"second segment is the command", get("/json/zozodi.api.test.echo"),
         jsonReply(404, "Not Found",
                   error("invalidPath", "Invalid path (/json/zozodi.api.test.echo)"))},
        {"unknown path", get("/index.html"),
         jsonReply(404, "Not Found", error("invalidPath", "Invalid path (/index.html)"))},
        {"bad method", "PUT /api/json HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         jsonReply(400, "Bad Request", error("invalidHttpMethod", "Invalid HTTP method: PUT"))},
        {"bad method on a bad path is a bad path", "DELETE /api/x HTTP/1.1\r\n\r\n",
         jsonReply(404, "Not Found", error("invalidPath", "Invalid path (/api/x)"))},
        {"no method at all", get("/api/json"),
         jsonReply(400, "Bad Request", error("methodNotFound", "No method specified"))},
        {"method not a string", post("/api/json", "{\"method\":5}"),
         jsonReply(400, "Bad Request", error("methodNotFound", "No method specified"))},
        {"body an array", post("/api/json", "[1,2]"),
         jsonReply(400, "Bad Request", error("methodNotFound", "No method specified"))},
        {"body a number", post("/api/json", "7"),
         jsonReply(400, "Bad Request", error("methodNotFound", "No method specified"))},
        {"invalid JSON", post("/api/json", "{bad"),
         jsonReply(400, "Bad Request", error("invalidJson", "Invalid JSON data: {bad"))},
        {"invalid JSON is echoed only in part", post("/api/json", longJson),
         jsonReply(400, "Bad Request",
                   error("invalidJson", "Invalid JSON data: " + longJson.substr(0, 1024)))},
        {"JSON nested beyond the reader's limit",
         post("/api/json/zozodi.api.test.echo", std::string(5000, '[')),
         jsonReply(400, "Bad Request",
                   error("invalidJson", "Invalid JSON data: " + std::string(1024, '[')))},
        {"unknown command", post("/api/json", "{\"method\":\"zozodi.api.nothing\"}"),
         jsonReply(500, "Internal Server Error",
                   error("methodNotFound", "No API method found"))},
        {"arguments a string", post("/api/json/zozodi.api.test.echo", "\"s\""),
         jsonReply(400, "Bad Request",
                   error("invalidArguments", "Arguments should be passed as an JSON object"))},
        {"arguments a number in the envelope",
         post("/api/json", "{\"method\":\"zozodi.api.test.echo\",\"arguments\":true}"),
         jsonReply(400, "Bad Request",
                   error("invalidArguments", "Arguments should be passed as an JSON object"))},
        {"method and arguments in the body",
         post("/api/json", "{\"method\":\"zozodi.api.test.echo\",\"arguments\":{\"k\":1}}"),
         jsonReply(200, "OK", success("{\"k\":1}"))},
        {"arguments in the query", get("/api/json/zozodi.api.test.echo?%7B%22a%22%3A1%7D"),
         jsonReply(200, "OK", success("{\"a\":1}"))},
        {"fragment ignored", get("/api/json/zozodi.api.test.echo?%5B2%5D#frag"),
         jsonReply(200, "OK", success("[2]"))},
        {"positional arguments", get("/api/json/zozodi.api.test.echo/x/a/b?%7B%7D"),
         jsonReply(200, "OK", success("[\"a\",\"b\"]"))},
        {"empty positional arguments kept", get("/api/json/zozodi.api.test.echo/x/a//"),
         jsonReply(200, "OK", success("[\"a\",\"\",\"\"]"))},
        {"escaped command name", get("/api/json/zozodi%2Eapi.test.echo"),
         jsonReply(200, "OK", success("null"))},
        {"command failure with its code", post("/api/json/zozodi.api.test.fail", "{}"),
         jsonReply(500, "Internal Server Error",
                   error("invalidArguments", "<show> must be bool"))},
        {"command throws", post("/api/json/zozodi.api.test.throw", ""),
         jsonReply(500, "Internal Server Error",
                   error("internalError", "C++ exception: boom"))},
        {"trailing bytes behind the envelope", post("/api/json/zozodi.api.test.bytes", ""),
         jsonReply(200, "OK", success("3"), "abc")},
        {"no trailing bytes when there are none",
         post("/api/json/zozodi.api.test.bytes", "{\"bytes\":0}"),
         jsonReply(200, "OK", success("0"))},
        {"raw answer", get("/api/json/zozodi.api.test.raw"),
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\n"
         "Content-Length: 5\r\nX-Test: 1\r\n\r\nhello"},
        {"query ending in a cut escape reads as empty", get("/api/json?%7B%4"),
         jsonReply(400, "Bad Request", error("methodNotFound", "No method specified"))},
        {"query with a bad escape reads as empty", get("/api/json/zozodi.api.test.echo?%G1"),
         jsonReply(200, "OK", success("null"))},
        {"path with a bad escape reads as empty", get("/api/%ZZ/json"),
         jsonReply(404, "Not Found", error("invalidPath", "Invalid path ()"))},
        {"chunked body",
         "POST /api/json/zozodi.api.test.echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3\r\n[1,\r\n2\r\n2]\r\n0\r\n\r\n",
         jsonReply(200, "OK", success("[1,2]"))},
        {"body text ends at a zero byte", post("/api/json/zozodi.api.test.echo", std::string("[1]\0xx", 6)),
         jsonReply(200, "OK", success("[1]"))},
        {"malformed HTTP is a bad request", "GARBAGE\r\n\r\n",
         jsonReply(400, "Bad Request", error("invalidRequest", "malformed request: invalid HTTP method"))},
        {"malformed version is a bad request", "GET /api/json HTTP/x.1\r\nHost: x\r\n\r\n",
         jsonReply(400, "Bad Request",
                   error("invalidRequest", "malformed request: invalid HTTP version"))},
        {"malformed POST length is a bad request",
         "POST /api/json HTTP/1.1\r\nContent-Length: x\r\n\r\n{}",
         jsonReply(400, "Bad Request",
                   error("invalidRequest", "malformed request: invalid character in content-length header"))},
        {"incomplete request gets no answer", "GET /api/json HTTP/1.1\r\nHost: x\r\n", ""},
        {"a pipelined second request is not answered",
         get("/api/json/zozodi.api.test.echo?%5B1%5D") + get("/api/json/zozodi.api.test.echo?%5B2%5D"),
         jsonReply(200, "OK", success("[1]"))},
    };
    // Each case is served on its own, and its name shows which one failed.
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(serve(c.request), c.reply) << c.name;
    }
}

// A client that asks keeps the connection: each answer says so, and the
// requests it sent at once are answered in order; the first request that
// does not ask is the last one served.
TEST_F(HttpApiRequestHandlerTest, KeepsTheConnectionForClientsThatAsk) {
    // Turns an expected close reply into its keep-alive form by replacing the 17 characters of
    // "Connection: close" and keeping the line ending after them.
    auto kept = [](const std::string& reply) {
        std::string text = reply;
        const size_t at = text.find("Connection: close\r\n");
        if (at != std::string::npos) text.replace(at, 17, "Connection: keep-alive");
        return text;
    };
    // connection is a whole header line with its own CRLF, or empty for none; the trailing CRLF
    // ends the headers.
    auto echo = [](const char* args, const char* connection) {
        return "GET /api/json/zozodi.api.test.echo?" + std::string(args) + " HTTP/1.1\r\nHost: localhost\r\n" +
               connection + "\r\n";
    };
    const std::string one = jsonReply(200, "OK", success("[1]"));
    const std::string two = jsonReply(200, "OK", success("[2]"));
    const std::string three = jsonReply(200, "OK", success("[3]"));
    // Keep-alive is matched in any case, and HTTP/1.0 keeps the connection only when asked. The
    // first request that does not ask is answered with close and ends the exchange, so later
    // requests get nothing. A malformed request after a kept one gets the 400 reply, and a cut one
    // gets no reply.
    const ReplyCase cases[] = {
        {"one kept", echo("%5B1%5D", "Connection: keep-alive\r\n"), kept(one)},
        {"two kept, in order", echo("%5B1%5D", "Connection: keep-alive\r\n") + echo("%5B2%5D", "Connection: Keep-Alive\r\n"),
         kept(one) + kept(two)},
        {"the first not asking is the last",
         echo("%5B1%5D", "Connection: keep-alive\r\n") + echo("%5B2%5D", "") + echo("%5B3%5D", "Connection: keep-alive\r\n"),
         kept(one) + two},
        {"a kept one, then a malformed one", echo("%5B1%5D", "Connection: keep-alive\r\n") + "GARBAGE\r\n\r\n",
         kept(one) + jsonReply(400, "Bad Request", error("invalidRequest", "malformed request: invalid HTTP method"))},
        {"a kept one cut short", echo("%5B1%5D", "Connection: keep-alive\r\n") + "GET /api/json HTT", kept(one)},
        {"HTTP/1.0 keeps only when asked",
         "GET /api/json/zozodi.api.test.echo?%5B3%5D HTTP/1.0\r\nConnection: keep-alive\r\n\r\n" +
             echo("%5B2%5D", "Connection: close\r\n") + echo("%5B1%5D", ""),
         kept(three) + two},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(serve(c.request), c.reply) << c.name;
}

TEST_F(HttpApiRequestHandlerTest, RefusesRequestsBeyondTheSizeCaps) {
    // The same reply for every cap, whether header, request line or body.
    const std::string tooLarge =
        jsonReply(400, "Bad Request", error("invalidRequest", "request too large"));
    HttpApiLimits small;
    // A body cap of 16 bytes: "[1,2,3,4,5,6,7]" is 15 bytes and passes, while "[1,2,3,4,5,6,7,8]"
    // is 17 and is refused.
    small.maxBodyBytes = 16;
    const std::string atHeaderCap = [] {
        // Request line and headers of exactly the cap are still served.
        std::string head = "GET /api/json/zozodi.api.test.echo HTTP/1.1\r\nX: ";
        std::string tail = "\r\n\r\n";
        // The filler is the cap minus head and tail, so the request is exactly
        // defaultMaxHeaderBytes long and still served; the cap is inclusive.
        return head + std::string(HttpApiLimits::defaultMaxHeaderBytes - head.size() - tail.size(), 'v') + tail;
    }();
    const std::string overHeaderCap =
        "GET /api/json/zozodi.api.test.echo HTTP/1.1\r\nX: " + std::string(9000, 'v') + "\r\n\r\n";
    // The request line counts against the header cap, so 10000 query bytes alone are too large.
    const std::string longUrl = get("/api/json/zozodi.api.test.echo?" + std::string(10000, '1'));
    // Two chunks of 0xa = 10 bytes each. Neither passes 16 on its own, but their 20-byte total
    // does, so the cap applies to the sum.
    const std::string chunked =
        "POST /api/json/zozodi.api.test.echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "a\r\n[1,2,3,4,5\r\na\r\n,6,7,8,9,0\r\n0\r\n\r\n";
    struct {
        const char* name;
        std::string request;
        HttpApiLimits limits;
        std::string reply;
    } cases[] = {
        {"headers at the cap", atHeaderCap, {}, jsonReply(200, "OK", success("null"))},
        {"headers over the cap", overHeaderCap, {}, tooLarge},
        {"request line over the cap", longUrl, {}, tooLarge},
        {"declared body over the default cap",
         "POST /api/json HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n{", {}, tooLarge},
        {"body at a small cap", post("/api/json/zozodi.api.test.echo", "[1,2,3,4,5,6,7]"), small,
         jsonReply(200, "OK", success("[1,2,3,4,5,6,7]"))},
        {"declared body over a small cap", post("/api/json/zozodi.api.test.echo", "[1,2,3,4,5,6,7,8]"),
         small, tooLarge},
        {"chunked body over a small cap", chunked, small, tooLarge},
    };
    // The declared-length case sends only "{": a Content-Length over the cap is refused without
    // waiting for the body.
    for (const auto& c : cases) {
        EXPECT_EQ(serve(c.request, c.limits), c.reply) << c.name;
    }
}

TEST_F(HttpApiRequestHandlerTest, ServesABodyOfTheFullDefaultSize) {
    // Two bytes on each side of (cap - 4) characters give a body of exactly defaultMaxBodyBytes,
    // which is still served.
    std::string body = "[\"" + std::string(HttpApiLimits::defaultMaxBodyBytes - 4, 'z') + "\"]";
    std::string reply = serve(post("/api/json/zozodi.api.test.bytes", body));
    EXPECT_EQ(reply, jsonReply(200, "OK", success("3"), "abc"));
}

TEST_F(HttpApiRequestHandlerTest, EventCommandsOverHttp) {
    auto& queue = zozodi::CApiEventQueue::instance();
    // Posts one event so that receive has something to return.
    queue.post("TestEvent", Json::Value(Json::objectValue));
    // Read after the post, and the expected reply shows the event carrying this same timestamp.
    const std::string now = std::to_string(queue.currentTimestamp());
    EXPECT_EQ(serve(post("/api/json", "{\"method\":\"zozodi.api.events.currentTimestamp\"}")),
              jsonReply(200, "OK", success(now)));
    // A minTimestamp equal to the event's timestamp still returns it, so the bound is inclusive;
    // timeout 0 answers at once.
    EXPECT_EQ(serve(post("/api/json/zozodi.api.events.receive",
                         "{\"minTimestamp\":" + now + ",\"timeout\":0}")),
              jsonReply(200, "OK",
                        success("[{\"eventType\":\"TestEvent\",\"timestamp\":" + now + "}]")));
    // A timestamp of another type is ignored: every event of the run answers.
    std::string all = serve(post("/api/json/zozodi.api.events.receive",
                                 "{\"minTimestamp\":\"x\",\"timeout\":0}"));
    // Looks for the event stamped 1 to show that the filter was dropped.
    EXPECT_NE(all.find("\"timestamp\":1}"), std::string::npos) << all;
    // Numbers a 32-bit count cannot hold are the caller's error.
    const std::string outOfRange = jsonReply(
        500, "Internal Server Error",
        error("invalidArguments", "<minTimestamp> and <timeout> must be numbers from 0 to 4294967295"));
    // Each value falls outside 0 to 4294967295: below zero (-1, -5, -0.5), 2^32 = 4294967296,
    // 1e300 and 2^64 - 1. The failure is a 500 carrying invalidArguments.
    for (const char* args : {"{\"minTimestamp\":-1,\"timeout\":0}", "{\"timeout\":-5}",
                             "{\"timeout\":4294967296}", "{\"minTimestamp\":1e300,\"timeout\":0}",
                             "{\"minTimestamp\":-0.5,\"timeout\":0}", "{\"timeout\":18446744073709551615}"}) {
        EXPECT_EQ(serve(post("/api/json/zozodi.api.events.receive", args)), outOfRange) << args;
    }
    // The top of the range is allowed, and a fractional timeout of 0.5 is accepted. The answer is
    // an empty array.
    EXPECT_EQ(serve(post("/api/json/zozodi.api.events.receive",
                         "{\"minTimestamp\":4294967295,\"timeout\":0.5}")),
              jsonReply(200, "OK", success("[]")));
}

TEST_F(HttpApiRequestHandlerTest, RefusesJsonNestedTooDeeplyOrFollowedByText) {
    // depth opening brackets followed by depth closing ones; for example, nested(2) is "[[]]".
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // depth copies of "%5B", the escaped form of "[", for use in a query.
    auto escaped = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += "%5B";
        return text;
    };
    // Expected refusal, echoing at most the first 1024 characters of the text.
    auto invalid = [](const std::string& text) {
        return jsonReply(400, "Bad Request",
                         error("invalidJson", "Invalid JSON data: " + text.substr(0, 1024)));
    };
    // The limit is 64 levels: 64 brackets pass and 65 fail, and 63 objects around one array also
    // make 64. Brackets inside strings do not count. Text or a second value after the first is
    // refused, but a trailing // comment is accepted.
    const struct {
        const char* name;
        std::string request;
        std::string reply;
    } cases[] = {
        {"63 levels", post("/api/json/zozodi.api.test.echo", nested(63)),
         jsonReply(200, "OK", success(nested(63)))},
        {"64 levels", post("/api/json/zozodi.api.test.echo", nested(64)),
         jsonReply(200, "OK", success(nested(64)))},
        {"64 levels of objects around a number",
         post("/api/json/zozodi.api.test.echo",
              [] {
                  // Builds 63 nested {"a": openings around [1] and then closes them, 64 levels in
                  // all.
                  std::string text;
                  for (int i = 0; i < 63; ++i) text += "{\"a\":";
                  return text + "[1]" + std::string(63, '}');
              }()),
         jsonReply(200, "OK", success([] {
                       std::string text;
                       for (int i = 0; i < 63; ++i) text += "{\"a\":";
                       return text + "[1]" + std::string(63, '}');
                   }()))},
        {"65 levels", post("/api/json/zozodi.api.test.echo", nested(65)), invalid(nested(65))},
        {"100000 levels", post("/api/json/zozodi.api.test.echo", nested(100000)),
         invalid(nested(100000))},
        {"400 open brackets", post("/api/json", std::string(400, '[')), invalid(std::string(400, '['))},
        {"400 escaped brackets in a query", get("/api/json?" + escaped(400)),
         invalid(std::string(400, '['))},
        {"brackets inside strings do not count",
         post("/api/json/zozodi.api.test.echo", "[\"" + std::string(100, '[') + "\"]"),
         jsonReply(200, "OK", success("[\"" + std::string(100, '[') + "\"]"))},
        {"text after the value", post("/api/json/zozodi.api.test.echo", "{} xyz"), invalid("{} xyz")},
        {"a second value", post("/api/json/zozodi.api.test.echo", "{}{}"), invalid("{}{}")},
        {"a comment after the value", post("/api/json/zozodi.api.test.echo", "[1] // note\n"),
         jsonReply(200, "OK", success("[1]"))},
    };
    for (const auto& c : cases) EXPECT_EQ(serve(c.request), c.reply) << c.name;
}

TEST_F(HttpApiRequestHandlerTest, RefusesRequestsOfWebPagesFromOtherOrigins) {
    // Reply for a refused web request, whether the page's origin is missing, unlisted or opaque.
    const std::string refused = jsonReply(403, "Forbidden", error("forbidden", "origin not allowed"));
    const std::string served = jsonReply(200, "OK", success("null"));
    // What browsers send with a request for an image, a form and a script's
    // fetch; curl sends none of it.
    const std::string image =
        "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n"
        "Referer: https://evil.example/page.html\r\n";
    const std::string form =
        "Origin: https://evil.example\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n"
        "Sec-Fetch-Dest: document\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    const std::string fetch =
        "Origin: https://app.example\r\nSec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: cors\r\n"
        "Sec-Fetch-Dest: empty\r\n";
    auto request = [](const std::string& method, const std::string& headers) {
        return method + " /api/json/zozodi.api.test.echo HTTP/1.1\r\nHost: 127.0.0.1:5588\r\n" + headers +
               (method == "POST" ? "Content-Length: 0\r\n" : "") + "\r\n";
    };
    HttpApiLimits listed;
    // One allowed origin; the list affects both the origin check and the policy document.
    listed.origins = {"https://app.example"};
    // Served: requests with no fetch headers at all, with Sec-Fetch-Site none or same-origin, or
    // with a listed Origin written in any case. Refused: cross-site and same-site requests without
    // a listed origin, Origin null, and two Origin fields. The policy document is refused too when
    // a cross-site page asks for it.
    const struct {
        const char* name;
        std::string request;
        HttpApiLimits limits;
        std::string reply;
    } cases[] = {
        {"curl", request("GET", "User-Agent: curl/7.88\r\nAccept: */*\r\n"), {}, served},
        {"image", request("GET", image), {}, refused},
        {"image with an origin listed", request("GET", image), listed, refused},
        {"form", request("POST", form), {}, refused},
        {"form with another origin listed", request("POST", form), listed, refused},
        {"fetch", request("POST", fetch), {}, refused},
        {"fetch from a listed origin", request("POST", fetch), listed, served},
        {"listed origin in other case", request("GET", "Origin: HTTPS://APP.example\r\n"), listed, served},
        {"an opaque origin", request("GET", "Origin: null\r\n"), {}, refused},
        {"same-site is another site", request("GET", "Sec-Fetch-Site: same-site\r\n"), {}, refused},
        {"typed into the address bar", request("GET", "Sec-Fetch-Site: none\r\n"), {}, served},
        {"same origin", request("GET", "Sec-Fetch-Site: same-origin\r\n"), {}, served},
        {"two origins", request("GET", "Origin: https://app.example\r\nOrigin: https://app.example\r\n"),
         listed, refused},
        {"the policy for a web page too", "GET /clientaccesspolicy.xml HTTP/1.1\r\n" + image + "\r\n", {},
         refused},
        {"the policy for a program", get("/clientaccesspolicy.xml"), listed,
         policyReply({"https://app.example"})},
    };
    for (const auto& c : cases) EXPECT_EQ(serve(c.request, c.limits), c.reply) << c.name;
    // The document lists the origins, quoted for XML, and never "*".
    std::string policy = CHttpApiRequestHandlerProc::accessPolicy({"https://a.example", "x\"<&"});
    EXPECT_NE(policy.find("<domain uri=\"https://a.example\"/>"), std::string::npos) << policy;
    EXPECT_NE(policy.find("<domain uri=\"x&quot;&lt;&amp;\"/>"), std::string::npos) << policy;
    // With no origins the document has no domain element at all.
    EXPECT_EQ(CHttpApiRequestHandlerProc::accessPolicy({}).find("<domain"), std::string::npos);
}

TEST_F(HttpApiRequestHandlerTest, AdmitsOnlyKnownHostsAndTheToken) {
    const std::string forbidden =
        jsonReply(403, "Forbidden", error("forbidden", "host not allowed"));
    const std::string unauthorized =
        jsonReply(401, "Unauthorized", error("unauthorized", "missing or wrong token"));
    const std::string served = jsonReply(200, "OK", success("null"));
    auto request = [](const std::string& headers) {
        return "GET /api/json/zozodi.api.test.echo HTTP/1.1\r\n" + headers + "\r\n";
    };
    // configuredHost admits one extra name, matched in any case.
    HttpApiLimits named;
    named.configuredHost = "nav.example";
    HttpApiLimits guarded;
    // Setting a token turns on the Authorization check.
    guarded.token = "s3cret";
    // Served: no Host, localhost in any case and with a port, IPv4 and bracketed IPv6 literals,
    // and the configured name. The header name and the Bearer scheme match in any case, but the
    // token must match exactly: a prefix, a longer value and the Basic scheme are all refused.
    const struct {
        const char* name;
        std::string request;
        HttpApiLimits limits;
        std::string reply;
    } cases[] = {
        {"no Host header", request(""), {}, served},
        {"localhost with port", request("Host: LocalHost:5588\r\n"), {}, served},
        {"IPv4 literal", request("Host: 192.168.1.4:80\r\n"), {}, served},
        {"IPv6 literal", request("Host: [::1]:5588\r\n"), {}, served},
        {"configured name", request("Host: NAV.example\r\n"), named, served},
        {"another name", request("Host: evil.example\r\n"), named, forbidden},
        {"a name without configuration", request("Host: nav.example\r\n"), {}, forbidden},
        {"two Host fields", request("Host: localhost\r\nHost: evil.example\r\n"), {}, forbidden},
        {"policy needs the host too", "GET /clientaccesspolicy.xml HTTP/1.1\r\nHost: evil\r\n\r\n", {}, forbidden},
        {"right token", request("Authorization: Bearer s3cret\r\n"), guarded, served},
        {"scheme in other case", request("authorization: bearer s3cret\r\n"), guarded, served},
        {"missing token", request(""), guarded, unauthorized},
        {"wrong token", request("Authorization: Bearer s3cres\r\n"), guarded, unauthorized},
        {"token prefix", request("Authorization: Bearer s3c\r\n"), guarded, unauthorized},
        {"token with more", request("Authorization: Bearer s3crets\r\n"), guarded, unauthorized},
        {"other scheme", request("Authorization: Basic s3cret\r\n"), guarded, unauthorized},
    };
    for (const auto& c : cases) EXPECT_EQ(serve(c.request, c.limits), c.reply) << c.name;
}

// '+' stays as it is and hex digits of either case decode. %00 yields a zero byte inside the
// string, and any cut or non-hex escape makes the whole result empty.
TEST(UrlDecodeTest, DecodesEscapesAndRefusesMalformedOnes) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"/api/json", "/api/json"},
        {"a+b%20c", "a+b c"},
        {"%7b%7D", "{}"},
        {"%00x", std::string("\0x", 2)},
        {"%", ""},
        {"abc%4", ""},
        {"%G1", ""},
        {"%1g", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(zozodi::urlDecode(c.in), c.out) << c.in;
}

}  // namespace
