/*
 * Logs each enter, leave and reenter of a placeholder page with the event's class name, and lets
 * the Back key leave the search.
 */
#include "zozodi/search/AddressSearchStandIns.h"

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CInputEvents.h"

namespace zozodi {

namespace {

const char* eventName(const CRefPtr<CEvent>& event) {
    // A null event, or a class record without a name, is logged as "none".
    const CClassInfo* record = event ? event->getClass() : nullptr;
    return record && record->name ? record->name : "none";
}

}  // namespace

void CAddrSrchStandInState::enter(CRefPtr<CEvent>& event) {
    platform::log_printf("address search: page %s enter (%s)", m_Page, eventName(event));
}

void CAddrSrchStandInState::leave(CRefPtr<CEvent>& event) {
    platform::log_printf("address search: page %s leave (%s)", m_Page, eventName(event));
}

void CAddrSrchStandInState::onReenter(CRefPtr<CEvent>& event) {
    platform::log_printf("address search: page %s reenter (%s)", m_Page, eventName(event));
}

bool CAddrSrchStandInState::onKey(int32_t action, int32_t kind, int32_t code) {
    // Only a press of the device's Back key is taken; every other key, and Back's release, is
    // passed on by returning false.
    if (action != CKeyboardEvent::kActionPressed || kind != CKeyboardEvent::kDeviceKey ||
        code != CKeyboardEvent::keyBack)
        return false;
    platform::log_printf("address search: page %s left on the Back key", m_Page);
    // Asks to leave the root with no event attached.
    postLeaveRoot(CRefPtr<CEvent>());
    return true;
}

}  // namespace zozodi
