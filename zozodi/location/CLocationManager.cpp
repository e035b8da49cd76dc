#include "zozodi/location/CLocationManager.h"

namespace zozodi {

CLocationManager& CLocationManager::instance() {
    static CLocationManager manager;
    return manager;
}

bool CLocationManager::isRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

CLocationFix CLocationManager::lastFix() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fix;
}

void CLocationManager::providerStarted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = true;
    m_fix = CLocationFix();
}

void CLocationManager::providerStopped() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
}

void CLocationManager::updateFix(const CLocationFix& fix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fix = fix;
}

}  // namespace zozodi
