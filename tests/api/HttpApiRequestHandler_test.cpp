#include <gtest/gtest.h>

#include <string>

#include "ApiTestCommands.h"
#include "ApiTestSupport.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/api/UrlDecode.h"

using apitest::jsonReply;
using zozodi::CHttpApiRequestHandlerProc;
using zozodi::HttpApiLimits;

namespace {

std::string policyReply() {
    std::string policy(CHttpApiRequestHandlerProc::accessPolicy);
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/xml\r\n"
           "Content-Length: 291\r\n\r\n" +
           policy;
}

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

std::string error(const std::string& code, const std::string& message) {
    return "{\"error\":{\"code\":\"" + code + "\",\"message\":\"" + message +
           "\"},\"status\":\"fail\"}";
}

std::string success(const std::string& result) {
    return "{\"result\":" + result + ",\"status\":\"success\"}";
}

class HttpApiRequestHandlerTest : public ::testing::Test {
protected:
    std::string serve(const std::string& request, const HttpApiLimits& limits = {}) {
        return apitest::serve(request, dispatcher, limits);
    }
    zozodi::CApiDispatcher dispatcher;
};

struct ReplyCase {
    const char* name;
    std::string request;
    std::string reply;
};

TEST_F(HttpApiRequestHandlerTest, AnswersEachRequestWithTheExactReply) {
    const std::string longJson = "[" + std::string(3000, 'x');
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
        {"malformed HTTP gets no answer", "GARBAGE\r\n\r\n", ""},
        {"incomplete request gets no answer", "GET /api/json HTTP/1.1\r\nHost: x\r\n", ""},
        {"a pipelined second request is not answered",
         get("/api/json/zozodi.api.test.echo?%5B1%5D") + get("/api/json/zozodi.api.test.echo?%5B2%5D"),
         jsonReply(200, "OK", success("[1]"))},
    };
    for (const ReplyCase& c : cases) {
        EXPECT_EQ(serve(c.request), c.reply) << c.name;
    }
}

TEST_F(HttpApiRequestHandlerTest, RefusesRequestsBeyondTheSizeCaps) {
    const std::string tooLarge =
        jsonReply(400, "Bad Request", error("invalidRequest", "request too large"));
    HttpApiLimits small;
    small.maxBodyBytes = 16;
    const std::string atHeaderCap = [] {
        // Request line and headers of exactly the cap are still served.
        std::string head = "GET /api/json/zozodi.api.test.echo HTTP/1.1\r\nX: ";
        std::string tail = "\r\n\r\n";
        return head + std::string(HttpApiLimits::defaultMaxHeaderBytes - head.size() - tail.size(), 'v') + tail;
    }();
    const std::string overHeaderCap =
        "GET /api/json/zozodi.api.test.echo HTTP/1.1\r\nX: " + std::string(9000, 'v') + "\r\n\r\n";
    const std::string longUrl = get("/api/json/zozodi.api.test.echo?" + std::string(10000, '1'));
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
    for (const auto& c : cases) {
        EXPECT_EQ(serve(c.request, c.limits), c.reply) << c.name;
    }
}

TEST_F(HttpApiRequestHandlerTest, ServesABodyOfTheFullDefaultSize) {
    std::string body = "[\"" + std::string(HttpApiLimits::defaultMaxBodyBytes - 4, 'z') + "\"]";
    std::string reply = serve(post("/api/json/zozodi.api.test.bytes", body));
    EXPECT_EQ(reply, jsonReply(200, "OK", success("3"), "abc"));
}

TEST_F(HttpApiRequestHandlerTest, EventCommandsOverHttp) {
    auto& queue = zozodi::CApiEventQueue::instance();
    queue.post("TestEvent", Json::Value(Json::objectValue));
    const std::string now = std::to_string(queue.currentTimestamp());
    EXPECT_EQ(serve(post("/api/json", "{\"method\":\"zozodi.api.events.currentTimestamp\"}")),
              jsonReply(200, "OK", success(now)));
    EXPECT_EQ(serve(post("/api/json/zozodi.api.events.receive",
                         "{\"minTimestamp\":" + now + ",\"timeout\":0}")),
              jsonReply(200, "OK",
                        success("[{\"eventType\":\"TestEvent\",\"timestamp\":" + now + "}]")));
    // A timestamp of another type is ignored: every event of the run answers.
    std::string all = serve(post("/api/json/zozodi.api.events.receive",
                                 "{\"minTimestamp\":\"x\",\"timeout\":0}"));
    EXPECT_NE(all.find("\"timestamp\":1}"), std::string::npos) << all;
    // A negative one cannot be converted: the command fails as an internal error.
    std::string negative = serve(post("/api/json/zozodi.api.events.receive",
                                      "{\"minTimestamp\":-1,\"timeout\":0}"));
    EXPECT_EQ(negative.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << negative;
    EXPECT_NE(negative.find("{\"error\":{\"code\":\"internalError\",\"message\":\"C++ exception: "),
              std::string::npos)
        << negative;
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
    HttpApiLimits named;
    named.configuredHost = "nav.example";
    HttpApiLimits guarded;
    guarded.token = "s3cret";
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
