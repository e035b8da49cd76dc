#pragma once
// The online services' HTTP client: one libcurl easy handle, one transfer
// at a time (a GET, a POST of a binary block or of a text), the response
// headers and body collected in memory.
//
// Rules every transfer keeps:
// - Redirects are followed (at most 5), over http and https only, and basic
//   credentials never follow one to another host or port.
// - Status and content type are the final response's; the header array
//   holds the lines of every response received.
// - Replies are bounded: past the body or header cap nothing more is kept
//   and the transfer fails (the bytes before the cap stay).
// - A request header line with a line break is never sent.
// - Credentials and header lines are never logged; logged URLs carry no
//   user information.
//
// `abort` may be called from any thread while a transfer runs; everything
// else belongs to the thread that owns the object.
#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/online/IHttpProgressSink.h"

namespace zozodi {

// A POST of a binary block: request header lines separated by ';' and the
// bytes (not owned; they must live until the transfer returns).
struct CHttpPostRequest {
    CString headerText;
    const void* data = nullptr;
    size_t length = 0;
};

class CHttpRequest {
public:
    using Bytes = CDynArray<uint8_t>;
    static constexpr size_t defaultBodyCap = size_t(16) << 20;
    static constexpr size_t defaultHeaderCap = size_t(64) << 10;

    CHttpRequest();
    // `url` serves postText calls with an empty URL.
    explicit CHttpRequest(const CString& url);
    ~CHttpRequest();
    // An object whose transfer handle could not be created, as a failed
    // libcurl allocation leaves it (for tests of that path).
    struct NoTransferHandle {};
    explicit CHttpRequest(NoTransferHandle) {}
    CHttpRequest(const CHttpRequest&) = delete;
    CHttpRequest& operator=(const CHttpRequest&) = delete;

    // Options: each stores libcurl's result and returns whether it is
    // CURLE_OK. Without a transfer handle they give false and result 43.
    // `credentials` is "user:password"; `scheme` a CURLAUTH_ value.
    bool setBasicAuth(const CString& credentials, unsigned long scheme = CURLAUTH_BASIC);
    bool setTimeout(long seconds);
    bool setConnectTimeout(long seconds);
    bool setHttp11();

    // Extra request header lines ("Name: value") for the next get or
    // postText, sent after the header text's lines; one-shot.
    void addHeader(const CString& line);
    void clearHeaders();
    const CDynArray<CString>& extraHeaders() const { return m_ExtraHeaders; }

    // Body bytes go to `sink` (not owned) instead of the own body array;
    // null restores the own array. A transfer clears only the own arrays:
    // the sink's owner empties it.
    void setBodySink(Bytes* sink) { m_BodySink = sink; }
    void setBodyCap(size_t bytes) { m_BodyCap = bytes; }
    void setHeaderCap(size_t bytes) { m_HeaderCap = bytes; }

    // Makes the running transfer (and every later one, until clearAbort)
    // fail at its next received bytes.
    void abort() noexcept { m_Abort.store(true); }
    void clearAbort() noexcept { m_Abort.store(false); }

    // The last result, as text for the log.
    CString getErrorText() const;
    int getLastResult() const { return m_LastResult; }

    // Transfers: true when every option and the transfer succeeded (an HTTP
    // error status is a successful transfer). A URL without a scheme is
    // fetched over http.
    bool get(const CString& url, IHttpProgressSink* progress = nullptr);
    // The object's extra headers take no part.
    bool post(const CString& url, const CHttpPostRequest& request);
    // `headerText`: header lines separated by ';'. An empty URL means the
    // constructor's.
    bool postText(const CString& url, const CString& headerText, const CString& body);

    // Results of the last transfer.
    int getStatusCode() const { return m_StatusCode; }
    CString getContentType() const;
    const Bytes& responseHeaders() const { return m_Headers; }
    const Bytes& responseBody() const { return m_Body; }
    // The body bytes (of the sink when one is set) as text: exactly the
    // bytes received, so that a parser of the text never reads beyond them.
    std::string bodyText() const;

private:
    struct ReceiveContext;
    static size_t append(char* data, size_t size, size_t count, void* context);
    static int progressTrampoline(void* sink, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                  curl_off_t ulnow);

    void init();
    template <class T>
    bool setOption(CURLoption option, T value);
    bool setTarget(const CString& url);
    void resetResults();
    // Points the header and body streams and the progress callback at this
    // transfer's contexts and sink.
    bool prepareStreams(ReceiveContext& header, ReceiveContext& body, IHttpProgressSink* progress);
    bool followRedirects();
    // Appends the pieces of a ';'-separated header text; false when one
    // holds a line break.
    bool appendHeaderText(curl_slist*& list, const CString& text) const;
    bool appendExtraHeaders(curl_slist*& list) const;
    bool perform(curl_slist* list, const ReceiveContext& header, const ReceiveContext& body, const char* what,
                 const CString& url);
    void refuseHeaders();

    Bytes m_Headers;
    Bytes m_Body;
    Bytes* m_BodySink = nullptr;
    IHttpProgressSink* m_Progress = nullptr;  // of the running transfer
    CString m_Url;
    CDynArray<CString> m_ExtraHeaders;
    CURL* m_Curl = nullptr;
    int m_LastResult = CURLE_OK;
    // Why the last result is what it is, where libcurl's text would not say.
    std::string m_ErrorDetail;
    int m_StatusCode = 0;
    size_t m_BodyCap = defaultBodyCap;
    size_t m_HeaderCap = defaultHeaderCap;
    std::atomic<bool> m_Abort{false};
};

}  // namespace zozodi
