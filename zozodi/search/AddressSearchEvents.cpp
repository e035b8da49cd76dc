/*
 * Registers each address-search and keyboard event class under its name and hands out shared
 * instances. Each accessor returns the same object for the rest of the process, created on its
 * first call; the coordinate-found and keyword-to-nn-keyword events are registered but have no
 * accessor. The keyboard events' instances are served here too, beside the search's.
 */
#include "zozodi/search/AddressSearchEvents.h"

#include "zozodi/search/KeyboardEvents.h"

namespace zozodi {

// Each line ties a class to the name it is made and reported by; the names follow no single
// pattern and must be used exactly as written.
ZOZODI_REGISTER_CLASS(CAddrSrchRequestEvent, CEvent, "zozodi.addrsrch.request.event")
ZOZODI_REGISTER_CLASS(CAddrSrchFoundEvent, CEvent, "zozodi.addrsrch.found.event")
ZOZODI_REGISTER_CLASS(CAddrSrchNotFoundEvent, CEvent, "zozodi.addrsrch.notfound.event")
ZOZODI_REGISTER_CLASS(CAddrSrchCoordFoundEvent, CEvent, "zozodi.addrsrch.coord.found.event")
ZOZODI_REGISTER_CLASS(CAddrSrchKeywordToNNKeywordEvent, CEvent, "zozodi.addrsrch.keyword_to_nn_keyword.event")
ZOZODI_REGISTER_CLASS(CAddrSrchSelectObjectEvent, CEvent, "zozodi.addrsrch.select_object.event")
ZOZODI_REGISTER_CLASS(CAddrSrchTagToAddressListEvent, CEvent, "zozodi.addrsrch.tag_to_address_list.event")
ZOZODI_REGISTER_CLASS(CAddrSrchToAddressListEvent, CEvent, "zozodi.addrsrch.to_address_list.event")
ZOZODI_REGISTER_CLASS(CAddrSrchShowOnMapEvent, CEvent, "zozodi.addrsrch.showonmap.event")
ZOZODI_REGISTER_CLASS(CAddrSrchCheckDelayedAutoSearchEvent, CEvent, "zozodi.event.addrsrch.checkdelayedautosearch")
ZOZODI_REGISTER_CLASS(CHousesRequestEvent, CEvent, "zozodi.address_search.houses.request.event")
ZOZODI_REGISTER_CLASS(CHousesOnMapEvent, CEvent, "zozodi.address_search.houses.on_map.event")
ZOZODI_REGISTER_CLASS(CHousesListEvent, CEvent, "zozodi.address_search.houses.list.event")
ZOZODI_REGISTER_CLASS(CKeyboardLanguageSelectEvent, CEvent, "zozodi.keyboard.language.select.event")
ZOZODI_REGISTER_CLASS(CKeyboardActiveButtonsEvent, CEvent, "zozodi.keyboard.active_buttons.event")

namespace {

// One instance per process, made on first use; the class record is made
// first so that it outlives the instance.
template <class Event>
CRefPtr<Event> shared_instance() {
    Event::classInfo();
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe; the reference it holds keeps the instance alive until exit.
    static const CRefPtr<Event> instance(new Event());
    // Returns a new reference to the one instance, so every caller reads and writes the same
    // fields.
    return instance;
}

}  // namespace

// Each accessor instantiates the template for its own type, so each event type has its own single
// instance.
CRefPtr<CAddrSrchRequestEvent> request_event_instance() { return shared_instance<CAddrSrchRequestEvent>(); }
CRefPtr<CAddrSrchFoundEvent> found_event_instance() { return shared_instance<CAddrSrchFoundEvent>(); }
CRefPtr<CAddrSrchNotFoundEvent> notfound_event_instance() { return shared_instance<CAddrSrchNotFoundEvent>(); }
CRefPtr<CAddrSrchSelectObjectEvent> select_object_event_instance() {
    return shared_instance<CAddrSrchSelectObjectEvent>();
}
CRefPtr<CAddrSrchTagToAddressListEvent> tag_to_address_list_event_instance() {
    return shared_instance<CAddrSrchTagToAddressListEvent>();
}
CRefPtr<CAddrSrchToAddressListEvent> to_address_list_event_instance() {
    return shared_instance<CAddrSrchToAddressListEvent>();
}
CRefPtr<CAddrSrchShowOnMapEvent> showonmap_event_instance() { return shared_instance<CAddrSrchShowOnMapEvent>(); }
CRefPtr<CAddrSrchCheckDelayedAutoSearchEvent> checkdelayedautosearch_event_instance() {
    return shared_instance<CAddrSrchCheckDelayedAutoSearchEvent>();
}
CRefPtr<CHousesRequestEvent> houses_request_event_instance() { return shared_instance<CHousesRequestEvent>(); }
CRefPtr<CHousesOnMapEvent> houses_on_map_event_instance() { return shared_instance<CHousesOnMapEvent>(); }
CRefPtr<CHousesListEvent> houses_list_event_instance() { return shared_instance<CHousesListEvent>(); }
// The keyboard event classes come from the keyboard events header, but their shared instances are
// made here like the search's.
CRefPtr<CKeyboardLanguageSelectEvent> keyboard_language_select_event_instance() {
    return shared_instance<CKeyboardLanguageSelectEvent>();
}
CRefPtr<CKeyboardActiveButtonsEvent> active_buttons_event_instance() {
    return shared_instance<CKeyboardActiveButtonsEvent>();
}

}  // namespace zozodi
