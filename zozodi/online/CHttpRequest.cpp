/*
 * Runs HTTP GET and POST transfers on one libcurl easy handle, which init restricts to http and
 * https. Each transfer sets its target and empties the previous results. It then points the header
 * and body callbacks at stack contexts that cap what is kept and watch the abort flag, builds a
 * header list and hands it to perform. perform runs the transfer, turns a cap overflow into its
 * own error text, and detaches and frees the list.
 */
#include "zozodi/online/CHttpRequest.h"

#include <algorithm>
#include <string_view>

#include "platform/log.h"
#include "zozodi/online/HttpLibrary.h"
#include "zozodi/online/HttpLogText.h"
#include "zozodi/online/HttpReplyHeaders.h"

namespace zozodi {

namespace {

// Passed as CURLOPT_MAXREDIRS, so a chain of more redirects than this fails the transfer.
constexpr long maxRedirects = 5;
// Neither a reply's redirect nor a service address may lead anywhere else
// (file://, ftp://, ...).
constexpr const char* allowedProtocols = "http,https";

// CString holds no NUL, so CR and LF are what could end a header line early
// and smuggle a second one in.
bool isOneLine(std::string_view line) { return line.find_first_of("\r\n") == std::string_view::npos; }

std::string_view bytesView(const CDynArray<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.begin()), bytes.size()};
}

}  // namespace

// Where one stream of a transfer goes; built on the stack per transfer.
struct CHttpRequest::ReceiveContext {
    Bytes* target = nullptr;
    // The request's abort flag, read before each chunk is kept.
    const std::atomic<bool>* abort = nullptr;
    size_t cap = 0;
    // Bytes appended so far; append never lets it pass cap.
    size_t received = 0;
    // Set when a chunk did not fit, so perform can tell a cap from other write failures.
    bool overflow = false;
};

// Both constructors go through init. A handle that init could not make or restrict stays null, and
// every later setOption then fails with CURLE_BAD_FUNCTION_ARGUMENT.
CHttpRequest::CHttpRequest() { init(); }

CHttpRequest::CHttpRequest(const CString& url) : m_Url(url) { init(); }

CHttpRequest::~CHttpRequest() {
    if (m_Curl) curl_easy_cleanup(m_Curl);
}

void CHttpRequest::init() {
    // curl_easy_init would initialise the library itself, but not safely
    // beside other threads; the program does it once at start-up.
    initHttpLibrary();
    m_Curl = curl_easy_init();
    if (!m_Curl) {
        platform::log_printf("CHttpRequest: no transfer handle");
        return;
    }
    // Transfers run on worker threads: no signals for time-outs.
    const bool safe = setOption(CURLOPT_NOSIGNAL, 1L) && setOption(CURLOPT_PROTOCOLS_STR, allowedProtocols) &&
                      setOption(CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols) &&
                      setOption(CURLOPT_DEFAULT_PROTOCOL, "http") && setOption(CURLOPT_UNRESTRICTED_AUTH, 0L);
    // The && chain stops at the first refused option, and m_LastResult keeps that option's result
    // for the log line.
    if (!safe) {
        // A handle that could be sent to any protocol is worse than none.
        platform::log_printf("CHttpRequest: cannot restrict the transfer handle: %s", getErrorText().c_str());
        curl_easy_cleanup(m_Curl);
        m_Curl = nullptr;
    }
}

template <class T>
bool CHttpRequest::setOption(CURLoption option, T value) {
    // Clearing the detail makes getErrorText describe this option's result rather than an earlier
    // transfer's failure.
    m_ErrorDetail.clear();
    m_LastResult = m_Curl ? curl_easy_setopt(m_Curl, option, value) : CURLE_BAD_FUNCTION_ARGUMENT;
    return m_LastResult == CURLE_OK;
}

bool CHttpRequest::setBasicAuth(const CString& credentials, unsigned long scheme) {
    // The scheme goes first, and when it is refused the credentials are never handed to the
    // handle.
    return setOption(CURLOPT_HTTPAUTH, scheme) && setOption(CURLOPT_USERPWD, credentials.c_str());
}

bool CHttpRequest::setTimeout(long seconds) { return setOption(CURLOPT_TIMEOUT, seconds); }

bool CHttpRequest::setConnectTimeout(long seconds) { return setOption(CURLOPT_CONNECTTIMEOUT, seconds); }

bool CHttpRequest::setHttp11() { return setOption(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)); }

// Lines stay until clearHeaders: get and postText send them and then clear them, while post
// neither sends nor clears them.
void CHttpRequest::addHeader(const CString& line) { m_ExtraHeaders.pushBack(line); }

void CHttpRequest::clearHeaders() { m_ExtraHeaders.freeStorage(); }

CString CHttpRequest::getErrorText() const {
    if (!m_ErrorDetail.empty()) return CString::fromBytes(m_ErrorDetail);
    return CString(curl_easy_strerror(static_cast<CURLcode>(m_LastResult)));
}

CString CHttpRequest::getContentType() const {
    return CString::fromBytes(headerValue(finalResponseHeaders(bytesView(m_Headers)), "Content-Type"));
}

// With a body sink set, the body is read from the sink rather than from the request's own buffer.
std::string CHttpRequest::bodyText() const { return std::string(bytesView(m_BodySink ? *m_BodySink : m_Body)); }

size_t CHttpRequest::append(char* data, size_t size, size_t count, void* context) {
    auto* c = static_cast<ReceiveContext*>(context);
    // Any count but the one offered fails the transfer.
    if (c->abort->load()) return 0;
    const size_t bytes = size * count;
    // min keeps room at zero should received ever exceed cap. E.g. cap 100, received 90, a 30-byte
    // chunk: room is 10, those 10 bytes are kept and received becomes 100. overflow is then set,
    // and returning 0 ends the transfer with a write error.
    const size_t room = c->cap - std::min(c->cap, c->received);
    if (bytes > room) {
        c->target->append(reinterpret_cast<const uint8_t*>(data), room);
        c->received += room;
        c->overflow = true;
        return 0;
    }
    c->target->append(reinterpret_cast<const uint8_t*>(data), bytes);
    c->received += bytes;
    return bytes;
}

// Runs at least once a second while a transfer runs, also while nothing
// arrives, so that an abort ends a transfer that waits on a silent server.
int CHttpRequest::progressTrampoline(void* request, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                     curl_off_t ulnow) {
    auto* self = static_cast<CHttpRequest*>(request);
    // Any non-zero return makes libcurl abort the transfer, and an abort is checked before the
    // progress sink is asked.
    if (self->m_Abort.load()) return 1;
    if (!self->m_Progress) return 0;
    return self->m_Progress->onProgress(static_cast<double>(dltotal), static_cast<double>(dlnow),
                                        static_cast<double>(ultotal), static_cast<double>(ulnow)) != 0;
}

bool CHttpRequest::setTarget(const CString& url) { return setOption(CURLOPT_URL, url.c_str()); }

// A body sink is not emptied here, so a transfer appends after whatever the sink already holds.
void CHttpRequest::resetResults() {
    m_Headers.freeStorage();
    m_Body.freeStorage();
    m_StatusCode = 0;
}

bool CHttpRequest::followRedirects() {
    return setOption(CURLOPT_FOLLOWLOCATION, 1L) && setOption(CURLOPT_MAXREDIRS, maxRedirects);
}

bool CHttpRequest::prepareStreams(ReceiveContext& header, ReceiveContext& body, IHttpProgressSink* progress) {
    // Brace initialisation leaves received at 0 and overflow false. The handle keeps both
    // contexts' addresses, so they must live in the caller's frame until perform returns.
    header = ReceiveContext{&m_Headers, &m_Abort, m_HeaderCap};
    body = ReceiveContext{m_BodySink ? m_BodySink : &m_Body, &m_Abort, m_BodyCap};
    m_Progress = progress;
    return setOption(CURLOPT_HEADERDATA, static_cast<void*>(&header)) &&
           setOption(CURLOPT_HEADERFUNCTION, &append) && setOption(CURLOPT_WRITEDATA, static_cast<void*>(&body)) &&
           setOption(CURLOPT_WRITEFUNCTION, &append) && setOption(CURLOPT_NOPROGRESS, 0L) &&
           setOption(CURLOPT_XFERINFOFUNCTION, &progressTrampoline) &&
           setOption(CURLOPT_XFERINFODATA, static_cast<void*>(this));
}

bool CHttpRequest::appendHeaderText(curl_slist*& list, const CString& text) const {
    std::string_view rest = text.view();
    // Splits at ';'. E.g. "A: 1;;B: 2" gives "A: 1", then an empty piece that is skipped, then "B:
    // 2" with nothing left. On a line break, the pieces already appended stay in the list for the
    // caller to free.
    while (!rest.empty()) {
        const size_t end = std::min(rest.find(';'), rest.size());
        const std::string piece(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // A lone ';' or an empty piece is no header line.
        if (piece.empty()) continue;
        if (!isOneLine(piece)) return false;
        list = curl_slist_append(list, piece.c_str());
    }
    return true;
}

bool CHttpRequest::appendExtraHeaders(curl_slist*& list) const {
    for (const CString& line : m_ExtraHeaders) {
        if (!isOneLine(line.view())) return false;
        list = curl_slist_append(list, line.c_str());
    }
    return true;
}

void CHttpRequest::refuseHeaders() {
    m_LastResult = CURLE_BAD_FUNCTION_ARGUMENT;
    m_ErrorDetail = "a request header line holds a line break; nothing was sent";
    platform::log_printf("CHttpRequest: %s", m_ErrorDetail.c_str());
}

bool CHttpRequest::perform(curl_slist* list, const ReceiveContext& header, const ReceiveContext& body,
                           const char* what, const CString& url) {
    // perform owns list from here and frees it on every path, including when an option is refused.
    // The body cap also goes to libcurl, which refuses a reply announcing a larger body with
    // CURLE_FILESIZE_EXCEEDED.
    bool done = false;
    if (setOption(CURLOPT_HTTPHEADER, list) &&
        setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_BodyCap))) {
        m_LastResult = curl_easy_perform(m_Curl);
        long status = 0;
        // The code is read even after a failure, and it stays 0 when no response line arrived.
        if (curl_easy_getinfo(m_Curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
            m_StatusCode = static_cast<int>(status);
        // A callback that hit a cap returned 0, which libcurl reports as a write error. That error
        // is renamed CURLE_FILESIZE_EXCEEDED, and the detail names the headers when both streams
        // overflowed.
        if (m_LastResult != CURLE_OK && (header.overflow || body.overflow)) {
            m_LastResult = CURLE_FILESIZE_EXCEEDED;
            m_ErrorDetail = "reply too large: " + std::string(header.overflow ? "headers" : "body") + " over " +
                            std::to_string(header.overflow ? header.cap : body.cap) + " bytes";
        } else if (m_LastResult == CURLE_FILESIZE_EXCEEDED) {
            m_ErrorDetail = "reply too large: announced body over " + std::to_string(body.cap) + " bytes";
        }
        done = m_LastResult == CURLE_OK;
        if (!done)
            platform::log_printf("CHttpRequest::%s( %s ): %s", what, urlForLog(url.view()).c_str(),
                                 getErrorText().c_str());
    }
    // The handle must not keep pointers to what this transfer owned.
    curl_easy_setopt(m_Curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(list);
    // Cleared so that a later transfer made without a sink never calls this one's.
    m_Progress = nullptr;
    return done;
}

bool CHttpRequest::get(const CString& url, IHttpProgressSink* progress) {
    if (!setTarget(url)) return false;
    // Results are emptied only after the target is accepted, so a refused URL leaves the earlier
    // reply readable.
    resetResults();
    ReceiveContext header, body;
    // A post before may have left the handle posting.
    if (!setOption(CURLOPT_HTTPGET, 1L) || !followRedirects() || !prepareStreams(header, body, progress))
        return false;
    curl_slist* list = nullptr;
    bool done = false;
    if (appendExtraHeaders(list))
        done = perform(list, header, body, "get", url);
    else {
        curl_slist_free_all(list);
        refuseHeaders();
    }
    clearHeaders();
    return done;
}

bool CHttpRequest::post(const CString& url, const CHttpPostRequest& request) {
    if (!setTarget(url)) return false;
    resetResults();
    ReceiveContext header, body;
    if (!setHttp11() || !prepareStreams(header, body, nullptr) || !followRedirects() || !setOption(CURLOPT_POST, 1L))
        return false;
    // A null buffer is allowed only with length 0, and it is then sent as an empty body.
    if (!request.data && request.length > 0) {
        m_LastResult = CURLE_BAD_FUNCTION_ARGUMENT;
        return false;
    }
    curl_slist* list = nullptr;
    if (!appendHeaderText(list, request.headerText)) {
        curl_slist_free_all(list);
        refuseHeaders();
        return false;
    }
    // The size first: the handle may still hold the size of an earlier post.
    if (!setOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.length)) ||
        !setOption(CURLOPT_POSTFIELDS, request.data ? request.data : "")) {
        curl_slist_free_all(list);
        return false;
    }
    return perform(list, header, body, "post", url);
}

bool CHttpRequest::postText(const CString& url, const CString& headerText, const CString& text) {
    // An empty URL means the one given at construction.
    const CString target = url.empty() ? m_Url : url;
    if (!setTarget(target)) return false;
    resetResults();
    ReceiveContext header, body;
    if (!setHttp11() || !prepareStreams(header, body, nullptr) || !followRedirects() || !setOption(CURLOPT_POST, 1L))
        return false;
    curl_slist* list = nullptr;
    if (!appendHeaderText(list, headerText) || !appendExtraHeaders(list)) {
        curl_slist_free_all(list);
        refuseHeaders();
        clearHeaders();
        return false;
    }
    // The length is byteSize() less one. libcurl reads the bytes from text itself, which, being
    // the caller's, lives through perform.
    if (!setOption(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.byteSize() - 1)) ||
        !setOption(CURLOPT_POSTFIELDS, text.c_str())) {
        curl_slist_free_all(list);
        return false;
    }
    const bool done = perform(list, header, body, "postText", target);
    clearHeaders();
    return done;
}

}  // namespace zozodi
