#pragma once
// The events that tell a screen's frames what happened to their root: it
// became current, stopped being current, was covered by a root entered above
// it, or came back on top. All are state-machine events without fields.
//
// One shared instance of each is built before main and kept to exit; the
// application posts these rather than new ones, so handlers must not keep
// state in them.
#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.activateroot"
class CActivateRootEvent : public CEvent {
    ZOZODI_CLASS(CActivateRootEvent)
public:
    CActivateRootEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.deactivateroot"
class CDeactivateRootEvent : public CEvent {
    ZOZODI_CLASS(CDeactivateRootEvent)
public:
    CDeactivateRootEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.suspendrootactivity"
class CSuspendRootActivityEvent : public CEvent {
    ZOZODI_CLASS(CSuspendRootActivityEvent)
public:
    CSuspendRootActivityEvent() { m_Flags = flagStateMachine; }
};

// "zozodi.event.resumerootactivity"
class CResumeRootActivityEvent : public CEvent {
    ZOZODI_CLASS(CResumeRootActivityEvent)
public:
    CResumeRootActivityEvent() { m_Flags = flagStateMachine; }
};

const CRefPtr<CEvent>& activate_root_event();
const CRefPtr<CEvent>& deactivate_root_event();
const CRefPtr<CEvent>& suspend_root_activity_event();
const CRefPtr<CEvent>& resume_root_activity_event();

}  // namespace zozodi
