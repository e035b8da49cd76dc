#pragma once
// Told by the traffic service on its worker thread, with its listener lock
// held: onStatus with 0 (an attempt ended: status and last header fresh),
// 1 (the state or the retry count changed) or 2 (the region list is
// available); onProgress with the running download's counts.
namespace zozodi {

class IJamTransferListener {
public:
    virtual ~IJamTransferListener() = default;
    virtual void onStatus(int code) = 0;
    virtual void onProgress(double /*dltotal*/, double /*dlnow*/, double /*ultotal*/, double /*ulnow*/) {}
};

}  // namespace zozodi
