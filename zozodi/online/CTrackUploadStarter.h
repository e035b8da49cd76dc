#pragma once
// Starts the track upload when the traffic service has received data and
// stops it when that service goes idle. It only starts or stops the worker:
// the log-in and any account creation run on the track worker, never on
// the traffic worker under its listener lock.
#include "zozodi/online/IJamTransferListener.h"

namespace zozodi {

class CMainJamTransfer;
class CMainTrackTransfer;

class CTrackUploadStarter final : public IJamTransferListener {
public:
    CTrackUploadStarter(CMainJamTransfer& traffic, CMainTrackTransfer& track);
    ~CTrackUploadStarter() override;
    CTrackUploadStarter(const CTrackUploadStarter&) = delete;
    CTrackUploadStarter& operator=(const CTrackUploadStarter&) = delete;

    void onStatus(int code) override;

private:
    CMainJamTransfer& m_Traffic;
    CMainTrackTransfer& m_Track;
};

}  // namespace zozodi
