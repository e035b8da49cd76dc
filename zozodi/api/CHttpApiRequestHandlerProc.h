#pragma once
// CHttpApiRequestHandlerProc: serves one accepted remote-control connection:
// reads one HTTP/1.x request, finds the command and its JSON arguments in
// it, runs the command through the dispatcher, writes one response and
// closes the connection ("Connection: close"; bytes after the request are
// not served).
//
// Paths: /<any>/json[/<command>[/<unused>[/<arg>...]]]. The JSON text is the
// decoded query of a GET or the body of a POST: the arguments themselves
// when the path names the command, else {"method", "arguments"}. The fixed
// path "/clientaccesspolicy.xml" answers the access-policy document.
//
// Web pages must not run commands: a request that a browser sends for a
// page of another site (it carries an Origin, or a Sec-Fetch-Site other
// than "same-origin" or "none") is refused with 403 unless its origin is
// one of the configured origins. curl and programs send neither header.
//
// Replies are {"status": "success", "result": ...} or {"status": "fail",
// "error": {"code", "message"}}, then "\r\n\r\n", then (when a command left
// bytes) a zero byte and those bytes.
#include <http_parser.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CRunnable.h"
#include "zozodi/base/CString.h"

namespace zozodi {

class CApiDispatcher;

// Size caps of one request; beyond them the reply is 400 "invalidRequest"
// "request too large" and the connection closes.
struct HttpApiLimits {
    static constexpr size_t defaultMaxHeaderBytes = 8 * 1024;
    static constexpr size_t defaultMaxBodyBytes = 1024 * 1024;

    // The request line and the header fields, with their line ends.
    size_t maxHeaderBytes = defaultMaxHeaderBytes;
    size_t maxBodyBytes = defaultMaxBodyBytes;

    // The host the server was configured with. A request's Host header, when
    // there is one, must name it, a literal IP address or "localhost", so
    // that a web page cannot reach the server through a name of its own.
    std::string configuredHost;
    // When not empty, every request must carry "Authorization: Bearer <token>".
    std::string token;
    // The web origins ("scheme://host[:port]") whose pages may send requests
    // ("server origins"); none by default.
    std::vector<std::string> origins;

    // A client that sends nothing for idleTimeoutMs, or has not sent its
    // whole request (headers and body) requestTimeoutMs after connecting, is
    // dropped without an answer: slow clients must not hold one of the few
    // request slots.
    uint32_t idleTimeoutMs = 10000;
    uint32_t requestTimeoutMs = 10000;
};

// Connections accepted and not yet closed by their handler.
std::atomic<int32_t>& http_api_requests_in_flight();
// A handler leaves the count through here, which wakes a server that waits
// for a free slot.
void http_api_leave_slot();
// Waits until fewer than `limit` connections are in flight or `stop` is
// set. Whoever sets `stop` calls http_api_wake_slot_waiters() after it.
void http_api_wait_for_slot(int32_t limit, const std::atomic<bool>& stop);
void http_api_wake_slot_waiters();

class CHttpApiRequestHandlerProc : public CRunnable {
public:
    // The access-policy document served for "/clientaccesspolicy.xml": it
    // grants the configured origins and nobody else.
    static std::string accessPolicy(const std::vector<std::string>& origins);

    // Takes over the socket. Without a dispatcher the process's one is used.
    explicit CHttpApiRequestHandlerProc(int socket, const HttpApiLimits& limits = {},
                                        CApiDispatcher* dispatcher = nullptr);
    ~CHttpApiRequestHandlerProc() override;

    // The flag the server sets when it stops: a waiting command then ends.
    void setServerStopping(std::shared_ptr<const std::atomic<bool>> stopping) { m_ServerStopping = std::move(stopping); }

    // Serves the connection, closes the socket and leaves the in-flight
    // count; always 0.
    int run() override;

    // Answers one parsed request; the outcome of the last send, false after a
    // request error.
    bool handleRequest(int method, std::string_view path, std::string_view query,
                       std::string_view body);
    bool callMethodHandler1(const CString& name, const Json::Value& args, Json::Value& result,
                            CString& contentType, CString& extraHeaders,
                            std::vector<uint8_t>& body);
    bool sendResponse(int code, const char* reason, const Json::Value& value,
                      const std::vector<uint8_t>& trailing, bool success);
    bool sendResponseRaw(int code, const char* reason, const char* contentType,
                         const char* extraHeaders, const void* body, size_t length);
    bool sendError(int code, const char* reason, const char* errorCode, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

private:
    static int onMessageBegin(http_parser* parser);
    static int onUrl(http_parser* parser, const char* at, size_t length);
    static int onHeaderField(http_parser* parser, const char* at, size_t length);
    static int onHeaderValue(http_parser* parser, const char* at, size_t length);
    static int onHeadersComplete(http_parser* parser);
    static int onBody(http_parser* parser, const char* at, size_t length);
    static int onMessageComplete(http_parser* parser);

    // Feeds received bytes to the parser; false when the connection is done.
    bool feed(const char* data, size_t length);
    void closeSocket();
    // Sends the refusal and returns false when the request may not be served.
    bool admit();

    http_parser_settings m_Settings{};
    http_parser m_Parser{};
    int m_Socket;
    HttpApiLimits m_Limits;
    CApiDispatcher* m_Dispatcher;
    std::shared_ptr<const std::atomic<bool>> m_ServerStopping;
    std::string m_Url;
    std::string m_Body;
    // Only the header fields the access checks read are kept.
    enum class Field { other, host, authorization, origin, fetchSite };
    Field m_Field = Field::other;
    bool m_InFieldName = false;
    std::string m_FieldName;
    std::string m_Host;
    std::string m_Authorization;
    std::string m_Origin;
    std::string m_FetchSite;
    bool m_HasOrigin = false;
    bool m_HasFetchSite = false;
    bool m_HasHost = false;
    size_t m_HeaderBytes = 0;
    size_t m_BodyBytes = 0;
    bool m_HeadersComplete = false;
    bool m_TooLarge = false;
    bool m_Reading = true;
};

}  // namespace zozodi
