#pragma once
// Application events: what screens, the window and the remote control ask of
// the application object (change the current screen, close or show the
// program, finish the start-up, change the screen density), and the events
// screens send one another (back, start-up dialogs, screenshot).
//
// The posting operations may be called on any thread: they only post to
// mainEQ, and everything happens when the main thread dispatches it.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

// "zozodi.event.closeapp"
class CCloseAppEvent : public CEvent {
    ZOZODI_CLASS(CCloseAppEvent)
};

// "zozodi.event.showapp": shows (1) or hides (0) the window.
class CShowAppEvent : public CEvent {
    ZOZODI_CLASS(CShowAppEvent)
public:
    uint8_t m_bShow = 1;
};

// "zozodi.event.changeroot"
class CChangeRootEvent : public CEvent {
    ZOZODI_CLASS(CChangeRootEvent)
public:
    enum Action : int32_t {
        none = 0,
        change = 1,  // deactivate the current root and the stack, activate the target
        enter = 2,   // suspend and stack the current root, activate the target
        leave = 3,   // back to the root below
        unwind = 4,  // back to the bottom of the stack
    };

    int32_t m_Action = none;
    const CClassInfo* m_RootClass = nullptr;  // null for leave and unwind
    CRefPtr<CEvent> m_Argument;               // posted into the root that becomes current
};

// "zozodi.event.settings.back": the transition key of screens for going back.
class CSettingsBackEvent : public CEvent {
    ZOZODI_CLASS(CSettingsBackEvent)
public:
    CSettingsBackEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.screensize": the chosen screen diagonal in inches.
class CScreenSizeEvent : public CEvent {
    ZOZODI_CLASS(CScreenSizeEvent)
public:
    float m_Diagonal = 0.0f;
};

// "zozodi.event.screensizeopen"
class CScreenSizeOpenEvent : public CEvent {
    ZOZODI_CLASS(CScreenSizeOpenEvent)
public:
    CScreenSizeOpenEvent() { m_Flags |= flagStateMachine; }
    int32_t m_Value = 0;
};

// "zozodi.event.selectdeviceopen"
class CSelectDeviceOpenEvent : public CEvent {
    ZOZODI_CLASS(CSelectDeviceOpenEvent)
public:
    CSelectDeviceOpenEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.finit": the start-up has finished; the application builds its screens.
class CFinitEvent : public CEvent {
    ZOZODI_CLASS(CFinitEvent)
public:
    CFinitEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.next_dlg": on to the next page of the start-up wizard.
class CNextDlgEvent : public CEvent {
    ZOZODI_CLASS(CNextDlgEvent)
public:
    CNextDlgEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.wzd.apply": a setting of the current wizard page was applied.
class CWzdApplyEvent : public CEvent {
    ZOZODI_CLASS(CWzdApplyEvent)
public:
    CWzdApplyEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.event.capture_screen": the map screen takes a screenshot.
class CCaptureScreenEvent : public CEvent {
    ZOZODI_CLASS(CCaptureScreenEvent)
public:
    CCaptureScreenEvent() { m_Flags |= flagStateMachine; }
};

void postCloseApp();
// The argument may be empty; it is posted into the root that becomes current.
void postChangeRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument);
void postEnterRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument);
void postLeaveRoot(const CRefPtr<CEvent>& argument);
void postUnwindRoot(const CRefPtr<CEvent>& argument);

// Installs a handler on mainEQ for the given event classes.
void installMainHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes);

// Tells remote-control clients that a custom button was pressed (nothing for
// an empty id). The remote-control layer sits above this one and connects
// the poster; until it does, nothing is posted.
using CustomButtonPoster = void (*)(const char* buttonId);
void setCustomButtonPoster(CustomButtonPoster poster);
void postCustomButtonPressed(const CString& buttonId);

}  // namespace zozodi
