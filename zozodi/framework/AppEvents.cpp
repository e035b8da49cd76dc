/*
 * Registers the application event classes and implements the posting helpers. Each root change
 * builds a CChangeRootEvent carrying an action, a target class and an argument, and posts it to
 * mainEQ. A custom-button press is forwarded through a function pointer that the upper layer
 * installs.
 */
#include "zozodi/framework/AppEvents.h"

#include <atomic>

#include "zozodi/framework/CEventQueue.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCloseAppEvent, CEvent, "zozodi.event.closeapp")
ZOZODI_REGISTER_CLASS(CShowAppEvent, CEvent, "zozodi.event.showapp")
ZOZODI_REGISTER_CLASS(CChangeRootEvent, CEvent, "zozodi.event.changeroot")
ZOZODI_REGISTER_CLASS(CSettingsBackEvent, CEvent, "zozodi.event.settings.back")
ZOZODI_REGISTER_CLASS(CScreenSizeEvent, CEvent, "zozodi.event.screensize")
ZOZODI_REGISTER_CLASS(CScreenSizeOpenEvent, CEvent, "zozodi.event.screensizeopen")
ZOZODI_REGISTER_CLASS(CSelectDeviceOpenEvent, CEvent, "zozodi.event.selectdeviceopen")
ZOZODI_REGISTER_CLASS(CFinitEvent, CEvent, "zozodi.event.finit")
ZOZODI_REGISTER_CLASS(CNextDlgEvent, CEvent, "zozodi.event.next_dlg")
ZOZODI_REGISTER_CLASS(CWzdApplyEvent, CEvent, "zozodi.event.wzd.apply")
ZOZODI_REGISTER_CLASS(CCaptureScreenEvent, CEvent, "zozodi.event.capture_screen")

namespace {

// Atomic because setCustomButtonPoster and postCustomButtonPressed may run on different threads;
// the release store pairs with the acquire load. Null until a poster is set.
std::atomic<CustomButtonPoster> g_customButtonPoster{nullptr};

// Shared by all four root helpers. leave and unwind pass a null class, because the target follows
// from the root stack.
void postChange(int32_t action, const CClassInfo* rootClass, const CRefPtr<CEvent>& argument) {
    CRefPtr<CChangeRootEvent> event(new CChangeRootEvent());
    event->m_Action = action;
    event->m_RootClass = rootClass;
    event->m_Argument = argument;
    mainEQ().post(CRefPtr<CEvent>(event));
}

}  // namespace

void postCloseApp() { mainEQ().post(CRefPtr<CEvent>(new CCloseAppEvent())); }

void postChangeRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument) {
    postChange(CChangeRootEvent::change, rootClass, argument);
}

void postEnterRoot(const CClassInfo* rootClass, const CRefPtr<CEvent>& argument) {
    postChange(CChangeRootEvent::enter, rootClass, argument);
}

void postLeaveRoot(const CRefPtr<CEvent>& argument) { postChange(CChangeRootEvent::leave, nullptr, argument); }

void postUnwindRoot(const CRefPtr<CEvent>& argument) { postChange(CChangeRootEvent::unwind, nullptr, argument); }

void installMainHandler(const CRefPtr<CEventHandler>& handler, int count, const CClassInfo* const* classes) {
    mainEQ().installHandler(handler, count, classes);
}

void setCustomButtonPoster(CustomButtonPoster poster) {
    g_customButtonPoster.store(poster, std::memory_order_release);
}

// With no poster installed, a press is dropped, not queued for later.
void postCustomButtonPressed(const CString& buttonId) {
    if (buttonId.empty()) return;
    if (CustomButtonPoster poster = g_customButtonPoster.load(std::memory_order_acquire)) poster(buttonId.c_str());
}

}  // namespace zozodi
