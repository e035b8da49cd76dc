#pragma once
// Receives the progress of an HTTP download and may stop it.

namespace zozodi {

class IHttpProgressSink {
public:
    virtual ~IHttpProgressSink() = default;
    // Bytes expected and received so far, down and up (0 while unknown).
    // Any value but 0 aborts the transfer.
    virtual int onProgress(double dltotal, double dlnow, double ultotal, double ulnow) = 0;
};

}  // namespace zozodi
