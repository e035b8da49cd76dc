/*
 * Serves one accepted HTTP connection of the remote-control API. run reads the socket under idle
 * and per-request deadlines and feeds the bytes to http_parser. The static callbacks reach this
 * object through m_Parser.data and collect the URL, the body and the Host, Authorization, Origin
 * and Sec-Fetch-Site headers. A finished request is checked by admit, then its JSON command is
 * dispatched, and the answer is built in m_Reply and sent before the next request is parsed. A
 * kept-alive connection continues from the bytes saved in m_Pending after startNextRequest resets
 * the per-request state. A command may instead park its wait, and finishParkedWait then builds the
 * answer.
 */
#include "zozodi/api/CHttpApiRequestHandlerProc.h"

#include <arpa/inet.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/api/ApiClientWatch.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/JsonText.h"
#include "zozodi/api/UrlDecode.h"
#include "zozodi/base/CrashReport.h"

namespace zozodi {
namespace {

// Size of each recv into run's stack buffer; a larger request arrives over several reads.
constexpr size_t receiveBufferBytes = 4096;
// Request text enters logs and error messages only this far.
constexpr size_t maxEchoedBytes = 1024;
constexpr size_t maxLoggedBytes = 256;

// Gives the precision for a %.*s conversion, so at most limit bytes are printed even from text
// that has no terminating zero.
int bounded(std::string_view text, size_t limit) {
    return static_cast<int>(std::min(text.size(), limit));
}

// Cuts a path at every "/"; a leading "/" gives an empty first segment.
std::vector<std::string_view> splitSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    size_t start = 0;
    // Example: "/api/json/foo" gives "", "api", "json" and "foo"; a trailing slash adds an empty
    // last segment.
    for (;;) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            segments.push_back(path.substr(start));
            return segments;
        }
        segments.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

// Indexes past the end read as empty, so callers need no size check.
std::string_view segmentAt(const std::vector<std::string_view>& segments, size_t index) {
    return index < segments.size() ? segments[index] : std::string_view();
}

// Whether a Host header value names an acceptable host.
bool hostAllowed(std::string_view value, const std::string& configured) {
    std::string host(value);
    // A bracketed IPv6 literal passes only when the text inside parses, and a port after ']' is
    // ignored; "[::1]:8080" tests "::1".
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        host = host.substr(1, close - 1);
        in6_addr v6;
        return inet_pton(AF_INET6, host.c_str(), &v6) == 1;
    }
    size_t colon = host.find(':');
    if (colon != std::string::npos) host.resize(colon);
    if (host.empty()) return false;
    in_addr v4;
    // Any IPv4 literal passes, and so does localhost; any other name passes only when it equals
    // the configured host, ignoring case.
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return true;
    if (strcasecmp(host.c_str(), "localhost") == 0) return true;
    return !configured.empty() && strcasecmp(host.c_str(), configured.c_str()) == 0;
}

// Compares without an early exit, so that the time taken does not tell how
// much of a guessed token was right.
bool sameSecret(std::string_view given, std::string_view expected) {
    // A length mismatch starts the result as nonzero, and the loop still walks all of given. The
    // modulo keeps each index inside expected when given is the longer of the two. An empty
    // expected is refused whatever is given.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % std::max<size_t>(expected.size(), 1)]);
    return difference == 0 && !expected.empty();
}

// Whether a browser sent the request from a page of another site.
bool fromAnotherSite(bool hasOrigin, bool hasFetchSite, const std::string& fetchSite) {
    // Any Origin header counts as another site, even one naming this server. Without it,
    // Sec-Fetch-Site values other than same-origin and none, such as cross-site, count.
    if (hasOrigin) return true;
    return hasFetchSite && strcasecmp(fetchSite.c_str(), "same-origin") != 0 &&
           strcasecmp(fetchSite.c_str(), "none") != 0;
}

// Matches exactly against the configured list, ignoring case. An empty origin never matches, so a
// request that has only a cross-site Sec-Fetch-Site is refused.
bool originListed(const std::string& origin, const std::vector<std::string>& origins) {
    for (const std::string& allowed : origins)
        if (!origin.empty() && strcasecmp(origin.c_str(), allowed.c_str()) == 0) return true;
    return false;
}

void logSocketError(const char* step) {
    // errno is saved before the logging calls can change it.
    int error = errno;
    platform::log_printf("CHttpApiRequestHandlerProc: error at %s: %s (%d)", step,
                         std::strerror(error), error);
}

}  // namespace

// Builds the access-policy XML with one domain element per configured origin. &, <, > and " are
// escaped so that each origin stays inside its attribute value. Access is granted to /api and its
// subpaths; with no origins the allow-from list is empty.
std::string CHttpApiRequestHandlerProc::accessPolicy(const std::vector<std::string>& origins) {
    std::string domains;
    for (const std::string& origin : origins) {
        domains += "        <domain uri=\"";
        for (char c : origin) {
            switch (c) {
                case '&': domains += "&amp;"; break;
                case '<': domains += "&lt;"; break;
                case '>': domains += "&gt;"; break;
                case '"': domains += "&quot;"; break;
                default: domains += c;
            }
        }
        domains += "\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><access-policy>  <cross-domain-access>    "
           "<policy>      <allow-from>" +
           domains +
           "      </allow-from>      "
           "<grant-to>        <resource path=\"/api\" include-subpaths=\"true\"/>      "
           "</grant-to>    </policy>  </cross-domain-access></access-policy>";
}

// A function-local static, created on first use and shared by all connections; each finished run
// takes one off it.
std::atomic<int32_t>& http_api_requests_in_flight() {
    static std::atomic<int32_t> count{0};
    return count;
}

void http_api_leave_slot() { http_api_requests_in_flight().fetch_sub(1); }

// A null dispatcher falls back to the shared instance.
CHttpApiRequestHandlerProc::CHttpApiRequestHandlerProc(int socket, const HttpApiLimits& limits,
                                                       CApiDispatcher* dispatcher)
    : m_Socket(socket),
      m_Limits(limits),
      m_Dispatcher(dispatcher ? dispatcher : &CApiDispatcher::instance()) {
    http_parser_settings_init(&m_Settings);
    m_Settings.on_message_begin = &onMessageBegin;
    m_Settings.on_url = &onUrl;
    m_Settings.on_header_field = &onHeaderField;
    m_Settings.on_header_value = &onHeaderValue;
    m_Settings.on_headers_complete = &onHeadersComplete;
    m_Settings.on_body = &onBody;
    m_Settings.on_message_complete = &onMessageComplete;
    http_parser_init(&m_Parser, HTTP_REQUEST);
    // This pointer is the only way the static callbacks reach the object, so it must be set before
    // the first execute.
    m_Parser.data = this;
    // A header cap of 0 would never let the parser see a byte.
    m_Limits.maxHeaderBytes = std::max<size_t>(m_Limits.maxHeaderBytes, 1);
}

CHttpApiRequestHandlerProc::~CHttpApiRequestHandlerProc() {
    closeSocket();
    platform::log_printf("~CHttpApiRequestHandlerProc()");
}

void CHttpApiRequestHandlerProc::closeSocket() {
    if (m_Socket >= 0) {
        // Unread request bytes would make the close reset the connection and
        // could cost the client the answer already sent: end the sending
        // side first and drop what has arrived.
        ::shutdown(m_Socket, SHUT_WR);
        // Draining is bounded to 16 non-blocking reads of 4096 bytes each, so a client that keeps
        // sending cannot hold up the close indefinitely.
        char sink[4096];
        for (int i = 0; i < 16 && ::recv(m_Socket, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
        }
        ::close(m_Socket);
        // Marks the socket closed, so the destructor after run does not close the descriptor a
        // second time.
        m_Socket = -1;
    }
}

int CHttpApiRequestHandlerProc::run() {
    char buffer[receiveBufferBytes];
    // Each request gets requestTimeoutMs in total, while each wait for more bytes lasts at most
    // idleTimeoutMs. With 30000 and 10000, a client that is silent for 10 s is dropped as idle,
    // and one that trickles bytes is dropped after 30 s.
    int64_t deadline = platform::tick_count_ms() + m_Limits.requestTimeoutMs;
    // Clamped because the send wait is an int, while the limit is unsigned.
    const int sendWaitMs = static_cast<int>(std::min<uint32_t>(m_Limits.idleTimeoutMs, INT32_MAX));
    Progress progress = resume();
    for (;;) {
        while (progress == Progress::needMore) {
            const int64_t left = deadline - platform::tick_count_ms();
            const int64_t wait = std::min<int64_t>(left, m_Limits.idleTimeoutMs);
            pollfd ready{m_Socket, POLLIN, 0};
            // Once the deadline has passed, poll is skipped and 0 is treated as a time-out.
            int polled = wait > 0 ? ::poll(&ready, 1, static_cast<int>(wait)) : 0;
            if (polled < 0) {
                if (errno == EINTR) continue;
                logSocketError("poll");
                break;
            }
            if (polled == 0) {
                // wait equals left only when the request deadline was the tighter of the two
                // bounds.
                platform::log_printf("CHttpApiRequestHandlerProc::run(): %s, dropping the connection",
                                     wait == left ? "the request took too long" : "the client is idle");
                break;
            }
            ssize_t received = ::recv(m_Socket, buffer, sizeof buffer, 0);
            if (received < 0) {
                if (errno == EINTR) continue;
                logSocketError("recv");
                break;
            }
            // Zero bytes means the client closed its side.
            if (received == 0) break;
            progress = feed(buffer, static_cast<size_t>(received));
        }
        // Reached on a socket error, a time-out or a close before a complete request; nothing is
        // answered.
        if (progress == Progress::needMore) break;
        // replyReady means a parse error or size refusal has already built the reply; only
        // requestReady runs a command.
        if (progress == Progress::requestReady) serveRequest();
        if (!m_Reply.sendAll(m_Socket, sendWaitMs)) {
            logSocketError("send");
            break;
        }
        // An error reply always ends the connection, and so does a request without keep-alive.
        if (progress == Progress::replyReady || !m_KeepAlive) break;
        // The next request gets a fresh deadline, and resume resets the request state and parses
        // any pipelined bytes.
        deadline = platform::tick_count_ms() + m_Limits.requestTimeoutMs;
        progress = resume();
    }
    platform::log_printf("CHttpApiRequestHandlerProc::run(): closing connection");
    closeSocket();
    // Every path out of the loop leaves the in-flight slot exactly once.
    http_api_leave_slot();
    platform::log_printf("CHttpApiRequestHandlerProc::run(): done");
    return 0;
}

CHttpApiRequestHandlerProc::Progress CHttpApiRequestHandlerProc::feed(const char* data, size_t length) {
    // A request in progress keeps what arrives behind it for the next one.
    if (m_RequestReady || !m_Pending.empty()) {
        m_Pending.append(data, length);
        // While a request waits to be served, new bytes are only queued. Otherwise the earlier
        // bytes are put in front of the new ones and parsed together.
        return m_RequestReady ? Progress::requestReady : resume();
    }
    return parse(data, length);
}

CHttpApiRequestHandlerProc::Progress CHttpApiRequestHandlerProc::resume() {
    if (m_RequestReady) startNextRequest();
    std::string pending;
    // Swapped out first, because parse may append the bytes after the next message back into
    // m_Pending.
    pending.swap(m_Pending);
    return pending.empty() ? Progress::needMore : parse(pending.data(), pending.size());
}

void CHttpApiRequestHandlerProc::startNextRequest() {
    // Clears the per-request state; the URL, body and body count are reset by onMessageBegin
    // instead.
    m_RequestReady = false;
    m_KeepAlive = false;
    m_Reply.clear();
    m_Parked.reset();
    m_Field = Field::other;
    m_InFieldName = false;
    m_FieldName.clear();
    m_Host.clear();
    m_Authorization.clear();
    m_Origin.clear();
    m_FetchSite.clear();
    m_HasOrigin = m_HasFetchSite = m_HasHost = false;
    m_HeaderBytes = 0;
    m_HeadersComplete = false;
    m_TooLarge = false;
    // Unpauses the parser that onMessageComplete paused, so that it accepts the next message.
    http_parser_pause(&m_Parser, 0);
}

CHttpApiRequestHandlerProc::Progress CHttpApiRequestHandlerProc::parse(const char* data, size_t length) {
    size_t offset = 0;
    while (offset < length) {
        size_t piece = length - offset;
        // Until the header ends, the parser sees no more than the cap allows,
        // so that the cap is exact whatever the reads deliver.
        if (!m_HeadersComplete) piece = std::min(piece, m_Limits.maxHeaderBytes - m_HeaderBytes);
        // The parser gets at most the remaining header allowance. With a cap of 8192 and 8000
        // used, only 192 bytes go through, and the check below refuses once 8192 is reached
        // without the end of the headers.
        size_t used = http_parser_execute(&m_Parser, &m_Settings, data + offset, piece);
        if (!m_HeadersComplete) m_HeaderBytes += used;
        // Checked before the error state, because a size refusal pauses or aborts the parser and
        // would otherwise be reported as malformed.
        if (m_TooLarge) {
            sendError(400, "Bad Request", "invalidRequest", "request too large");
            return Progress::replyReady;
        }
        // The parser paused at the message end, so used stops there; this check comes first, so
        // HPE_PAUSED is not taken for an error.
        if (m_RequestReady) {
            // Only a kept-alive connection serves what follows.
            if (m_KeepAlive) m_Pending.append(data + offset + used, length - offset - used);
            return Progress::requestReady;
        }
        // A shortfall in used without an error code also means that the parser stopped early.
        if (HTTP_PARSER_ERRNO(&m_Parser) != HPE_OK || used < piece) {
            // Only up to the first line end: the header fields may carry the
            // bearer token.
            std::string_view received(data, length);
            received = received.substr(0, received.find_first_of("\r\n"));
            platform::log_printf(
                "RequestHandlerProc::run(): parse error at offset %d in message %.*s",
                static_cast<int>(offset + used), bounded(received, maxLoggedBytes), data);
            sendError(400, "Bad Request", "invalidRequest", "malformed request: %s",
                      http_errno_description(HTTP_PARSER_ERRNO(&m_Parser)));
            return Progress::replyReady;
        }
        offset += used;
        // Reaching the cap exactly without the end of the headers is refused as well.
        if (!m_HeadersComplete && m_HeaderBytes >= m_Limits.maxHeaderBytes) {
            sendError(400, "Bad Request", "invalidRequest", "request too large");
            return Progress::replyReady;
        }
    }
    // Every byte was consumed and the message is not finished yet.
    return Progress::needMore;
}

int CHttpApiRequestHandlerProc::onMessageBegin(http_parser* parser) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    // Reset at the start of each parsed message, including a pipelined one.
    self->m_Url.clear();
    self->m_Body.clear();
    self->m_BodyBytes = 0;
    return 0;
}

int CHttpApiRequestHandlerProc::onUrl(http_parser* parser, const char* at, size_t length) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    self->m_Url.append(at, length);
    return 0;
}

int CHttpApiRequestHandlerProc::onHeaderField(http_parser* parser, const char* at,
                                              size_t length) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    // The parser may deliver a field name in several pieces; a new name starts only after a value
    // has been seen.
    if (!self->m_InFieldName) self->m_FieldName.clear();
    self->m_InFieldName = true;
    self->m_FieldName.append(at, length);
    return 0;
}

int CHttpApiRequestHandlerProc::onHeaderValue(http_parser* parser, const char* at,
                                              size_t length) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    // The first value piece after a name classifies the field, and later pieces of the same value
    // are appended to it.
    if (self->m_InFieldName) {
        self->m_InFieldName = false;
        const char* name = self->m_FieldName.c_str();
        self->m_Field = strcasecmp(name, "Host") == 0             ? Field::host
                        : strcasecmp(name, "Authorization") == 0  ? Field::authorization
                        : strcasecmp(name, "Origin") == 0          ? Field::origin
                        : strcasecmp(name, "Sec-Fetch-Site") == 0  ? Field::fetchSite
                                                                   : Field::other;
        // A repeated field is refused as a whole: its values are joined.
        if (self->m_Field == Field::host) {
            if (self->m_HasHost) self->m_Host += ',';
            self->m_HasHost = true;
        } else if (self->m_Field == Field::authorization && !self->m_Authorization.empty()) {
            self->m_Authorization += ',';
        } else if (self->m_Field == Field::origin) {
            if (self->m_HasOrigin) self->m_Origin += ',';
            self->m_HasOrigin = true;
        } else if (self->m_Field == Field::fetchSite) {
            if (self->m_HasFetchSite) self->m_FetchSite += ',';
            self->m_HasFetchSite = true;
        }
    }
    if (self->m_Field == Field::host) self->m_Host.append(at, length);
    if (self->m_Field == Field::authorization) self->m_Authorization.append(at, length);
    if (self->m_Field == Field::origin) self->m_Origin.append(at, length);
    if (self->m_Field == Field::fetchSite) self->m_FetchSite.append(at, length);
    return 0;
}

int CHttpApiRequestHandlerProc::onHeadersComplete(http_parser* parser) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    self->m_HeadersComplete = true;
    // A declared length beyond the cap is refused before its body is read.
    if (parser->content_length != ULLONG_MAX &&
        parser->content_length > self->m_Limits.maxBodyBytes) {
        self->m_TooLarge = true;
        // Pausing makes http_parser_execute return at once, so parse sees m_TooLarge before any
        // body is read.
        http_parser_pause(parser, 1);
    }
    return 0;
}

int CHttpApiRequestHandlerProc::onBody(http_parser* parser, const char* at, size_t length) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    // The running count also covers chunked bodies, which declare no length in advance.
    self->m_BodyBytes += length;
    if (self->m_BodyBytes > self->m_Limits.maxBodyBytes) {
        self->m_TooLarge = true;
        // A nonzero return aborts parsing with a callback error, which parse reports as too large
        // because m_TooLarge is checked first.
        return 1;
    }
    // The body is text: a zero byte ends what this piece adds.
    self->m_Body.append(at, strnlen(at, length));
    return 0;
}

int CHttpApiRequestHandlerProc::onMessageComplete(http_parser* parser) {
    auto* self = static_cast<CHttpApiRequestHandlerProc*>(parser->data);
    self->m_RequestReady = true;
    // Kept open only when the client asks for it in so many words: a client
    // of the one-request protocol may read its answer until the close.
    self->m_KeepAlive = self->m_KeepAliveAllowed && (parser->flags & F_CONNECTION_KEEP_ALIVE) != 0 &&
                        http_should_keep_alive(parser) != 0;
    // Stop before a pipelined second request.
    http_parser_pause(parser, 1);
    return 0;
}

void CHttpApiRequestHandlerProc::serveRequest() {
    if (!m_RequestReady) return;
    // The server may have refused since the request arrived.
    if (!m_KeepAliveAllowed) m_KeepAlive = false;
    std::string_view url(m_Url);
    std::string_view path;
    std::string_view query;
    http_parser_url parts;
    http_parser_url_init(&parts);
    // Only a URL that parses yields a path and a query. Otherwise both stay empty, and once
    // admitted the request is refused with 404.
    if (http_parser_parse_url(url.data(), url.size(), 0, &parts) == 0) {
        if (parts.field_set & (1 << UF_PATH))
            path = url.substr(parts.field_data[UF_PATH].off, parts.field_data[UF_PATH].len);
        if (parts.field_set & (1 << UF_QUERY))
            query = url.substr(parts.field_data[UF_QUERY].off, parts.field_data[UF_QUERY].len);
    }
    // Admission runs before any decoding or dispatch, and a refusal leaves its error in m_Reply.
    if (admit()) handleRequest(m_Parser.method, path, query, m_Body);
}

bool CHttpApiRequestHandlerProc::admit() {
    // A request without a Host header passes this check.
    if (m_HasHost && !hostAllowed(m_Host, m_Limits.configuredHost)) {
        sendError(403, "Forbidden", "forbidden", "host not allowed");
        return false;
    }
    if (fromAnotherSite(m_HasOrigin, m_HasFetchSite, m_FetchSite) &&
        !originListed(m_Origin, m_Limits.origins)) {
        platform::log_printf("CHttpApiRequestHandlerProc: refused a request of a web page (origin %.*s)",
                             bounded(m_Origin, maxLoggedBytes), m_Origin.c_str());
        sendError(403, "Forbidden", "forbidden", "origin not allowed");
        return false;
    }
    // With no token configured, every request that passes the host and origin checks is accepted.
    if (!m_Limits.token.empty()) {
        constexpr std::string_view scheme = "Bearer ";
        std::string_view given(m_Authorization);
        // The scheme is matched without regard to case, and "Bearer " with nothing after it fails.
        bool bearer = given.size() > scheme.size() &&
                      strncasecmp(given.data(), scheme.data(), scheme.size()) == 0;
        if (!bearer || !sameSecret(given.substr(scheme.size()), m_Limits.token)) {
            sendError(401, "Unauthorized", "unauthorized", "missing or wrong token");
            return false;
        }
    }
    return true;
}

bool CHttpApiRequestHandlerProc::handleRequest(int method, std::string_view rawPath,
                                               std::string_view rawQuery,
                                               std::string_view body) {
    // Path and query are decoded before matching, so percent-encoded segments count the same as
    // plain ones.
    std::string path = urlDecode(rawPath);
    std::string query = urlDecode(rawQuery);
    if (path == "/clientaccesspolicy.xml") {
        const std::string policy = accessPolicy(m_Limits.origins);
        return sendResponseRaw(200, "OK", "application/xml", "", std::vector<uint8_t>(policy.begin(), policy.end()));
    }
    std::vector<std::string_view> segments = splitSegments(path);
    // Segment 0 is empty because of the leading slash, so /api/json/<name> has "json" at index 2
    // and the name at index 3; segment 1 is not checked.
    if (segmentAt(segments, 2) != "json") {
        sendError(404, "Not Found", "invalidPath", "Invalid path (%.*s)", bounded(path, maxEchoedBytes),
                  path.c_str());
        return false;
    }
    std::string_view text;
    // GET reads the JSON from the query string and POST reads it from the body; when that text is
    // empty there are no arguments.
    if (method == HTTP_GET) {
        text = query;
    } else if (method == HTTP_POST) {
        text = body;
    } else {
        sendError(400, "Bad Request", "invalidHttpMethod", "Invalid HTTP method: %s",
                  http_method_str(static_cast<http_method>(method)));
        return false;
    }

    Json::Value args;
    std::string name(segmentAt(segments, 3));
    // Path form: "/api/json/cmd/x/a/b" gives the arguments ["a", "b"]. Segment 4 is skipped, and
    // any query or body is ignored.
    if (segments.size() > 5 && !segments[5].empty()) {
        args = Json::Value(Json::arrayValue);
        for (size_t i = 5; i < segments.size(); ++i) args.append(std::string(segments[i]));
    } else if (!text.empty()) {
        Json::Value parsed;
        if (!parseJsonText(text, parsed)) {
            sendError(400, "Bad Request", "invalidJson", "Invalid JSON data: %.*s", bounded(text, maxEchoedBytes),
                      text.data());
            return false;
        }
        // Without a name in the path, the JSON must be {"method": ..., "arguments": ...}; a
        // missing arguments member gives null.
        if (name.empty()) {
            if (!parsed.isObject() || !parsed.isMember("method") || !parsed["method"].isString()) {
                sendError(400, "Bad Request", "methodNotFound", "No method specified");
                return false;
            }
            name = parsed["method"].asString();
            args = parsed.get("arguments", Json::Value());
        } else {
            args = std::move(parsed);
        }
    }
    // Reached, for example, by /api/json/ with no text at all.
    if (name.empty()) {
        sendError(400, "Bad Request", "methodNotFound", "No method specified");
        return false;
    }
    // Only objects, arrays and null are passed on to the command.
    if (!args.isObject() && !args.isArray() && !args.isNull()) {
        sendError(400, "Bad Request", "invalidArguments", "Arguments should be passed as an JSON object");
        return false;
    }

    Json::Value result;
    CString contentType("application/json");
    CString extraHeaders;
    std::vector<uint8_t> bytes;
    // The command fills in result, contentType, extraHeaders and bytes. contentType starts as
    // JSON, so a command that leaves it alone answers inside the envelope.
    const bool ok = callMethodHandler1(CString::fromBytes(name), args, result, contentType, extraHeaders, bytes);
    // A parked wait answers when it ends (finishParkedWait).
    if (m_Parked) return true;
    answerCommand(ok, result, contentType, extraHeaders, std::move(bytes));
    return ok;
}

void CHttpApiRequestHandlerProc::answerCommand(bool ok, const Json::Value& result, const CString& contentType,
                                               const CString& extraHeaders, std::vector<uint8_t> bytes) {
    // A failure always answers with the JSON envelope and status fail, whatever content type the
    // command set.
    if (!ok) {
        sendResponse(500, "Internal Server Error", result, std::move(bytes), false);
    } else if (contentType == "application/json") {
        sendResponse(200, "OK", result, std::move(bytes), true);
    } else {
        // Any other content type sends the bytes as they are, with the command's extra headers,
        // and result is not sent.
        sendResponseRaw(200, "OK", contentType.c_str(), extraHeaders.c_str(), std::move(bytes));
    }
}

void CHttpApiRequestHandlerProc::finishParkedWait(ApiParkedWait::End end) {
    if (!m_Parked) return;
    // Moved out and reset before finish runs, so m_Parked is empty again even if finish throws.
    ApiParkedWait wait = std::move(*m_Parked);
    m_Parked.reset();
    Json::Value result;
    bool ok = false;
    try {
        ok = wait.finish(end, result);
    } catch (const std::exception& e) {
        result = Json::Value();
        result["code"] = "internalError";
        result["message"] = std::string("C++ exception: ") + e.what();
    }
    // A finished wait always answers as JSON, with no trailing bytes.
    answerCommand(ok, result, CString("application/json"), CString(), {});
}

bool CHttpApiRequestHandlerProc::callMethodHandler1(const CString& name, const Json::Value& args,
                                                    Json::Value& result, CString& contentType,
                                                    CString& extraHeaders,
                                                    std::vector<uint8_t>& body) {
    // A waiting command learns from the watch when its client hangs up, and
    // may leave its wait to the server.
    ApiClientWatch watch(m_Socket, m_ServerStopping.get(), m_ParkingAllowed ? &m_Parked : nullptr);
    try {
        return m_Dispatcher->callHttp(name, args, result, contentType, extraHeaders, body);
    } catch (const std::exception& e) {
        // A throwing command must not leave a wait parked, or handleRequest would skip sending the
        // error answer.
        m_Parked.reset();
        result = Json::Value();
        result["code"] = "internalError";
        result["message"] = std::string("C++ exception: ") + e.what();
    } catch (...) {
        m_Parked.reset();
        report_error(CString().format("remote-control command %s: exception of unknown type",
                                      name.c_str()),
                     true);
        result = Json::Value();
        result["code"] = "internalError";
        result["message"] = "Unspecified Win32 exception";
    }
    // Reached only after an exception, so the answer is a failure carrying an internalError
    // result.
    return false;
}

bool CHttpApiRequestHandlerProc::sendResponse(int code, const char* reason, const Json::Value& value,
                                              std::vector<uint8_t> trailing, bool success) {
    Json::Value envelope(Json::objectValue);
    envelope["status"] = success ? "success" : "fail";
    envelope[success ? "result" : "error"] = value;
    std::string text = compactJsonText(envelope);
    text += '\n';
    // The JSON text ends in a newline and a blank line. Content-Length adds a separating zero byte
    // plus the trailing bytes when there are any: 20 bytes of text and 100 trailing bytes give
    // 121.
    text += "\r\n\r\n";
    size_t length = text.size() + (trailing.empty() ? 0 : 1 + trailing.size());
    char header[256];
    int headerLength = std::snprintf(header, sizeof header,
                                     "HTTP/1.1 %d %s\r\nConnection: %s\r\n"
                                     "Content-Type: application/json;charset=UTF-8\r\n"
                                     "Content-Length: %zu\r\n\r\n",
                                     code, reason, connectionHeader(), length);
    m_Reply.clear();
    std::string& head = m_Reply.head();
    head.reserve(static_cast<size_t>(headerLength) + text.size() + 1);
    head.append(header, static_cast<size_t>(headerLength));
    head += text;
    if (!trailing.empty()) {
        head += '\0';
        // The zero byte ends the head, and the trailing bytes are kept apart as the reply body.
        m_Reply.body() = std::move(trailing);
    }
    return true;
}

bool CHttpApiRequestHandlerProc::sendResponseRaw(int code, const char* reason, const char* contentType,
                                                 const char* extraHeaders, std::vector<uint8_t> body) {
    m_Reply.clear();
    // extraHeaders goes in unchanged before the final blank line, so it must be empty or made of
    // lines that each end in \r\n.
    m_Reply.head() = CString()
                         .format("HTTP/1.1 %d %s\r\nConnection: %s\r\nContent-Type: %s\r\n"
                                 "Content-Length: %zu\r\n%s\r\n",
                                 code, reason, connectionHeader(), contentType, body.size(), extraHeaders)
                         .str();
    m_Reply.body() = std::move(body);
    return true;
}

bool CHttpApiRequestHandlerProc::sendError(int code, const char* reason, const char* errorCode,
                                           const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass measures using a copy of the list, because one vsnprintf uses a va_list up.
    // The second pass writes into a string of exactly that size, and the +1 is the terminating
    // zero that std::string already holds.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A format error gives a negative length and leaves the message empty.
    std::string message(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    va_end(args);
    Json::Value error(Json::objectValue);
    error["code"] = errorCode;
    error["message"] = message;
    return sendResponse(code, reason, error, {}, false);
}

}  // namespace zozodi
