#include "zozodi/framework/MainSettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

MainSettings::MainSettings() : MainSettings(CProfile::instance()) {}

MainSettings::MainSettings(CProfile& profile) : CSettingsStruct(profile) {}

MainSettings& MainSettings::instance() {
    static MainSettings settings;
    return settings;
}

void MainSettings::addListener(MainSettingsListener* listener) {
    listener->m_pNextListener = m_pListeners;
    m_pListeners = listener;
}

void MainSettings::removeListener(MainSettingsListener* listener) {
    for (MainSettingsListener** link = &m_pListeners; *link; link = &(*link)->m_pNextListener) {
        if (*link == listener) {
            *link = listener->m_pNextListener;
            listener->m_pNextListener = nullptr;
            return;
        }
    }
}

void MainSettings::setDayNightMode(int v) {
    m_DayNightMode.set(v);
    for (MainSettingsListener* l = m_pListeners; l; l = l->m_pNextListener) l->dayNightModeChanged(v);
}

void MainSettings::setView3D(int v) {
    m_View3D.set(v);
    for (MainSettingsListener* l = m_pListeners; l; l = l->m_pNextListener) l->view3DChanged(v);
}

}  // namespace zozodi
