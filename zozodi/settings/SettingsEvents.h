#pragma once
// The events through which the settings pages are opened, confirmed and
// left. Every one drives a state machine (the flag is set by its
// constructor); an event made by its factory carries the default values
// below, the posting code passes the real ones.
#include <cstdint>
#include <functional>

#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.quite_wf": the user confirmed quitting (the quit dialog's
// Yes, the apply page's Quit). One shared instance: quit_event().
class CQuitEvent : public CEvent {
    ZOZODI_CLASS(CQuitEvent)
public:
    CQuitEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.openlist": the main page's Extra opens the list of
// further settings pages. One shared instance: settings_open_list_event().
class CSettingsOpenListEvent : public CEvent {
    ZOZODI_CLASS(CSettingsOpenListEvent)
public:
    CSettingsOpenListEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.languages": the main page's languages button opens
// the language page; that page posts it again to return.
class CSettingsLanguagesEvent : public CEvent {
    ZOZODI_CLASS(CSettingsLanguagesEvent)
public:
    CSettingsLanguagesEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.apply": a change that takes effect only after a
// restart asks for confirmation. The apply page keeps the callback and calls
// it with 1 (quit and apply) or 0 (cancel); empty from the factory.
class CSettingsApplyEvent : public CEvent {
    ZOZODI_CLASS(CSettingsApplyEvent)
public:
    using Callback = std::function<void(int32_t)>;
    CSettingsApplyEvent() { m_Flags |= flagStateMachine; }
    explicit CSettingsApplyEvent(Callback callback) : m_Callback(std::move(callback)) {
        m_Flags |= flagStateMachine;
    }
    Callback m_Callback;
};

// "zozodi.event.autoscale": opens the auto-scale page; the flag is 1 from
// the factory and from the settings list.
class CAutoScaleEvent : public CEvent {
    ZOZODI_CLASS(CAutoScaleEvent)
public:
    CAutoScaleEvent() : CAutoScaleEvent(1) {}
    explicit CAutoScaleEvent(uint8_t flag) : m_Flag(flag) { m_Flags |= flagStateMachine; }
    uint8_t m_Flag = 1;
};

// "zozodi.event.resetsettings": opens the reset page.
class CResetSettingsEvent : public CEvent {
    ZOZODI_CLASS(CResetSettingsEvent)
public:
    CResetSettingsEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.routecolor": opens the route colour page.
class CRouteColorEvent : public CEvent {
    ZOZODI_CLASS(CRouteColorEvent)
public:
    CRouteColorEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.inetconnopen": opens the internet connection page.
class CInetConnOpenEvent : public CEvent {
    ZOZODI_CLASS(CInetConnOpenEvent)
public:
    CInetConnOpenEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.mapiconset": opens the map icon set page.
class CMapIconSetEvent : public CEvent {
    ZOZODI_CLASS(CMapIconSetEvent)
public:
    CMapIconSetEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.settings.voiceguidanceset": opens the voice set page.
class CVoiceGuidanceSetEvent : public CEvent {
    ZOZODI_CLASS(CVoiceGuidanceSetEvent)
public:
    CVoiceGuidanceSetEvent() { m_Flags |= flagStateMachine; }
};

// The shared instances, made before main and released at exit.
const CRefPtr<CEvent>& quit_event();
const CRefPtr<CEvent>& settings_open_list_event();

}  // namespace zozodi
