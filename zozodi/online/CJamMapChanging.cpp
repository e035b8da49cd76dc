/*
 * Reacts to the map dataset's events. On open it passes the base map id to the traffic service and
 * starts the service when the settings say so; when the map is about to be destroyed it stops a
 * running service.
 */
#include "zozodi/online/CJamMapChanging.h"

#include "platform/log.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/JamSettings.h"

namespace zozodi {

CJamMapChanging::CJamMapChanging(CMapDataset& host, CMainJamTransfer& service, JamSettings& settings)
    : m_Host(host), m_Service(service), m_Settings(settings) {
    m_Priority = 0;
    m_Host.addListener(this);
    m_Enabled = 1;
}

CJamMapChanging::~CJamMapChanging() { m_Host.removeListener(this); }

void CJamMapChanging::onMapDatasetEvent(int32_t event) {
    if (event == MapOpened) {
        m_Service.setMapId(CString::fromBytes(m_Host.baseMapId()));
        // A service already running is woken after its id changes; start is still called
        // afterwards when the setting is on.
        if (m_Service.isRunning()) m_Service.wake();
        platform::log_printf("CJamMapChanging: trying to run JamTransfer");
        if (m_Settings.isServiceOn()) m_Service.start();
    } else if (event == MapWillBeDestroyed) {
        platform::log_printf("CJamMapChanging: trying to stop JamTransfer");
        if (m_Service.isRunning()) m_Service.stop();
        platform::log_printf("CJamMapChanging: JamTransfer stopped");
    }
}

}  // namespace zozodi
