#pragma once
// CHttpApiRequestHandlerProc: the protocol side of one accepted
// remote-control connection: reads HTTP/1.x requests, finds the command and
// its JSON arguments in each, runs the command through the dispatcher and
// writes one response per request.
//
// A connection serves one request and closes ("Connection: close"; bytes
// after the request are not served), unless the client asks with
// "Connection: keep-alive": then the answer says "Connection: keep-alive"
// and the connection serves the next request (pipelined ones in order).
// Clients that read until the connection closes keep working unchanged.
//
// Two ways to drive it: run() serves the connection on the calling thread
// (blocking); the server (CHttpApiServerProc) instead feeds the bytes its
// event loop receives, has serveRequest() run on one of its workers and
// sends the reply that collects in reply() without a thread waiting.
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "zozodi/api/ApiParkedWait.h"
#include "zozodi/api/HttpApiReply.h"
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
    // whole request (headers and body) requestTimeoutMs after the
    // connection began to wait for it (accepted, or the previous answer
    // sent), is dropped without an answer; so is one that takes no byte of
    // its answer for idleTimeoutMs. Slow clients hold a connection, never a
    // worker, and not for long.
    uint32_t idleTimeoutMs = 10000;
    uint32_t requestTimeoutMs = 10000;
};

// Requests being worked on (a command running, or its answer being made):
// the server's workers count them; a connection waiting for its request, a
// parked long-poll or an answer on its way counts not.
std::atomic<int32_t>& http_api_requests_in_flight();
// A handler served by run() leaves the count through here.
void http_api_leave_slot();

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

    // Serves the connection on this thread until it closes, closes the
    // socket and leaves the in-flight count; always 0.
    int run() override;

    // ---- driven by the server's event loop
    enum class Progress {
        needMore,      // the request is not complete yet
        requestReady,  // a whole request waits for serveRequest()
        replyReady,    // a refusal (too large, malformed) is in reply(); close after it
    };
    // Parses received bytes. Bytes behind a whole request are kept for the
    // next one (resume()).
    Progress feed(const char* data, size_t length);
    // After an answer on a kept-alive connection: starts the next request
    // and parses the bytes kept from before.
    Progress resume();
    // Bytes behind the last request wait for resume().
    bool hasPendingBytes() const { return !m_Pending.empty(); }
    // Answers the request feed() reported: the answer goes into reply(), or
    // the command parks its wait (parkedWait()). Runs on a worker.
    void serveRequest();
    // Answers a parked wait that ended. Runs on a worker.
    void finishParkedWait(ApiParkedWait::End end);
    // Lets commands park their waits (the event loop's server does).
    void allowParking(bool allow) { m_ParkingAllowed = allow; }
    // The wait a command parked while serveRequest() ran; empty otherwise.
    std::optional<ApiParkedWait>& parkedWait() { return m_Parked; }
    // The answer, whole or in part still to send.
    HttpApiReply& reply() { return m_Reply; }
    // Whether the connection stays open once the answer is sent.
    bool keepAlive() const { return m_KeepAlive; }
    // The server refuses to keep the connection (it stops, or has too many).
    // The event loop calls it while a worker may be serving the connection.
    void refuseKeepAlive() { m_KeepAliveAllowed.store(false); }
    int socket() const { return m_Socket; }
    // Ends the sending side, drops unread bytes and closes the socket.
    void closeSocket();

    // Answers one parsed request into reply(); the outcome of the command
    // call or the access policy, false after a request error.
    bool handleRequest(int method, std::string_view path, std::string_view query,
                       std::string_view body);
    bool callMethodHandler1(const CString& name, const Json::Value& args, Json::Value& result,
                            CString& contentType, CString& extraHeaders,
                            std::vector<uint8_t>& body);
    // The answers, put into reply(); true.
    bool sendResponse(int code, const char* reason, const Json::Value& value,
                      std::vector<uint8_t> trailing, bool success);
    bool sendResponseRaw(int code, const char* reason, const char* contentType,
                         const char* extraHeaders, std::vector<uint8_t> body);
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

    Progress parse(const char* data, size_t length);
    // Forgets the request that was answered.
    void startNextRequest();
    // Sends the refusal and returns false when the request may not be served.
    bool admit();
    // The answer of a command call (steps after the command ran).
    void answerCommand(bool ok, const Json::Value& result, const CString& contentType,
                       const CString& extraHeaders, std::vector<uint8_t> bytes);
    const char* connectionHeader() const { return m_KeepAlive ? "keep-alive" : "close"; }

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
    bool m_RequestReady = false;
    bool m_KeepAlive = false;
    std::atomic<bool> m_KeepAliveAllowed{true};
    bool m_ParkingAllowed = false;
    // Bytes received behind the request being served.
    std::string m_Pending;
    std::optional<ApiParkedWait> m_Parked;
    HttpApiReply m_Reply;
};

}  // namespace zozodi
