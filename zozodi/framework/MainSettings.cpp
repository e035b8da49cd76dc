/*
 * Holds the settings row singleton and a singly linked chain of listeners. The view and day/night
 * setters store the value and then call each listener.
 */
#include "zozodi/framework/MainSettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

// Uses the profile singleton.
MainSettings::MainSettings() : MainSettings(CProfile::instance()) {}

MainSettings::MainSettings(CProfile& profile) : CSettingsStruct(profile) {}

MainSettings& MainSettings::instance() {
    static MainSettings settings;
    return settings;
}

void MainSettings::addListener(MainSettingsListener* listener) {
    if (!listener) return;
    // Pushed at the front, so the most recently added listener is told first.
    listener->m_pNextListener = m_pListeners;
    m_pListeners = listener;
}

void MainSettings::removeListener(MainSettingsListener* listener) {
    // Walking the links themselves lets removal of the head need no special case.
    for (MainSettingsListener** link = &m_pListeners; *link; link = &(*link)->m_pNextListener) {
        if (*link == listener) {
            *link = listener->m_pNextListener;
            // Nested notifications each skip past the removed listener if it was their next.
            for (NotifyWalk* walk = m_pWalks; walk; walk = walk->outer)
                if (walk->next == listener) walk->next = listener->m_pNextListener;
            // Cleared so the listener can be added again.
            listener->m_pNextListener = nullptr;
            return;
        }
    }
}

template <class Call>
void MainSettings::notify(Call&& call) {
    // The next listener is taken before each call, so nothing is read from
    // a listener once it was called: it may remove or delete itself there.
    NotifyWalk walk{m_pListeners, m_pWalks};
    m_pWalks = &walk;
    struct Unlink {
        NotifyWalk*& walks;
        NotifyWalk& walk;
        ~Unlink() { walks = walk.outer; }
    } unlink{m_pWalks, walk};
    while (MainSettingsListener* listener = walk.next) {
        walk.next = listener->m_pNextListener;
        call(*listener);
    }
}

void MainSettings::setDayNightMode(int v) {
    // Listeners are told even when the value did not change.
    m_DayNightMode.set(v);
    notify([v](MainSettingsListener& l) { l.dayNightModeChanged(v); });
}

void MainSettings::setView3D(int v) {
    m_View3D.set(v);
    notify([v](MainSettingsListener& l) { l.view3DChanged(v); });
}

}  // namespace zozodi
