/*
 * Ties the track upload to the traffic service's callbacks: registered as a listener for its whole
 * lifetime, it stops the track worker when the service reports idle and starts it once data has
 * arrived.
 */
#include "zozodi/online/CTrackUploadStarter.h"

#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/CMainTrackTransfer.h"

namespace zozodi {

CTrackUploadStarter::CTrackUploadStarter(CMainJamTransfer& traffic, CMainTrackTransfer& track)
    : m_Traffic(traffic), m_Track(track) {
    // Registering here and removing in the destructor keep the service from calling a destroyed
    // listener.
    m_Traffic.add(this);
}

CTrackUploadStarter::~CTrackUploadStarter() { m_Traffic.remove(this); }

void CTrackUploadStarter::onStatus(int code) {
    const int state = m_Traffic.getState();
    if (code == 1 && state == CMainJamTransfer::kIdle) {
        if (m_Track.isRunning()) m_Track.stop();
    } else if (code == 0 && state == CMainJamTransfer::kDataReceived) {
        if (!m_Track.hasWorker()) m_Track.start();
    }
}

}  // namespace zozodi
