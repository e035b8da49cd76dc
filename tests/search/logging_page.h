#pragma once
// A page of the address search that only logs what the machine does to it
// and leaves the search on the device's Back key, for tests that walk the
// machine's table without the real pages.
#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CInputEvents.h"

namespace searchtest {

class LoggingPage : public zozodi::CFrameState {
public:
    explicit LoggingPage(const char* page) : m_Page(page) {}

    void enter(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        platform::log_printf("address search: page %s enter (%s)", m_Page, eventName(event));
    }
    void leave(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        platform::log_printf("address search: page %s leave (%s)", m_Page, eventName(event));
    }
    void onReenter(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        platform::log_printf("address search: page %s reenter (%s)", m_Page, eventName(event));
    }
    bool onKey(int32_t action, int32_t kind, int32_t code) override {
        using zozodi::CKeyboardEvent;
        if (action != CKeyboardEvent::kActionPressed || kind != CKeyboardEvent::kDeviceKey ||
            code != CKeyboardEvent::keyBack)
            return false;
        platform::log_printf("address search: page %s left on the Back key", m_Page);
        zozodi::postLeaveRoot(zozodi::CRefPtr<zozodi::CEvent>());
        return true;
    }
    const char* page() const { return m_Page; }

private:
    static const char* eventName(const zozodi::CRefPtr<zozodi::CEvent>& event) {
        const zozodi::CClassInfo* record = event ? event->getClass() : nullptr;
        return record && record->name ? record->name : "none";
    }
    const char* m_Page;
};

}  // namespace searchtest
