#pragma once
// The events that move the address search from page to page and carry what
// one page found to the next. Every class is a state-machine event.
//
// Most have one shared instance, made on first use and kept to exit: a
// poster writes every field it relies on and posts the same object again,
// so a handler never keeps state in one. Posting a shared instance twice
// before the queue runs delivers it twice with the payload written last.
// The coordinate event is made anew for every posting, so that two
// positions posted together both arrive; the keyword-to-addresses event is
// made only by name.
#include <cstdint>

#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/search/HierSearchItem.h"

namespace zozodi {

// "zozodi.addrsrch.request.event": start a search of the typed text, or of
// the typed coordinate when the flag is 1.
class CAddrSrchRequestEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchRequestEvent)
public:
    CAddrSrchRequestEvent() { m_Flags |= flagStateMachine; }
    CString m_Text;
    int32_t m_bCoordinate = 0;
};

// "zozodi.addrsrch.found.event": the keyword search found results.
class CAddrSrchFoundEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchFoundEvent)
public:
    CAddrSrchFoundEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.addrsrch.notfound.event": nothing found, or a typed coordinate
// out of range.
class CAddrSrchNotFoundEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchNotFoundEvent)
public:
    CAddrSrchNotFoundEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.addrsrch.coord.found.event": a typed coordinate, degrees north
// and east.
class CAddrSrchCoordFoundEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchCoordFoundEvent)
public:
    CAddrSrchCoordFoundEvent() { m_Flags |= flagStateMachine; }
    CAddrSrchCoordFoundEvent(float lat, float lon) : CAddrSrchCoordFoundEvent() {
        m_Lat = lat;
        m_Lon = lon;
    }
    float m_Lat = 0;
    float m_Lon = 0;
};

// "zozodi.addrsrch.keyword_to_nn_keyword.event": list the keyword results
// as addresses by distance.
class CAddrSrchKeywordToNNKeywordEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchKeywordToNNKeywordEvent)
public:
    CAddrSrchKeywordToNNKeywordEvent() { m_Flags |= flagStateMachine; }
};

// "zozodi.addrsrch.select_object.event": the index of the chosen keyword
// result.
class CAddrSrchSelectObjectEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchSelectObjectEvent)
public:
    CAddrSrchSelectObjectEvent() { m_Flags |= flagStateMachine; }
    int32_t m_Index = -1;
};

// "zozodi.addrsrch.tag_to_address_list.event": the objects of a chosen
// category.
class CAddrSrchTagToAddressListEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchTagToAddressListEvent)
public:
    CAddrSrchTagToAddressListEvent() { m_Flags |= flagStateMachine; }
    navcore::obj_id m_Object = navcore::invalid_obj_id;
};

// "zozodi.addrsrch.to_address_list.event": the addresses of a chosen
// result within one of its types.
class CAddrSrchToAddressListEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchToAddressListEvent)
public:
    CAddrSrchToAddressListEvent() { m_Flags |= flagStateMachine; }
    navcore::obj_id m_Object = navcore::invalid_obj_id;
    navcore::obj_id m_TypeEntry = navcore::invalid_obj_id;
    navcore::Hier_search_record m_Record;
};

// "zozodi.addrsrch.showonmap.event": a copy of the chosen address.
class CAddrSrchShowOnMapEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchShowOnMapEvent)
public:
    CAddrSrchShowOnMapEvent() { m_Flags |= flagStateMachine; }
    Hier_search_item m_Item;
};

// "zozodi.event.addrsrch.checkdelayedautosearch": the time (ms) of the last
// change of the typed text while an automatic search is pending; 0 for
// none.
class CAddrSrchCheckDelayedAutoSearchEvent : public CEvent {
    ZOZODI_CLASS(CAddrSrchCheckDelayedAutoSearchEvent)
public:
    CAddrSrchCheckDelayedAutoSearchEvent() { m_Flags |= flagStateMachine; }
    int64_t m_KeystrokeTime = 0;
};

// "zozodi.address_search.houses.request.event": the house numbers of a
// street, starting from a text.
class CHousesRequestEvent : public CEvent {
    ZOZODI_CLASS(CHousesRequestEvent)
public:
    CHousesRequestEvent() { m_Flags |= flagStateMachine; }
    navcore::obj_id m_Street = navcore::invalid_obj_id;
    CString m_Text;
};

// "zozodi.address_search.houses.on_map.event": a copy of the chosen house
// (its id, number and record) and its street.
class CHousesOnMapEvent : public CEvent {
    ZOZODI_CLASS(CHousesOnMapEvent)
public:
    CHousesOnMapEvent() { m_Flags |= flagStateMachine; }
    Hier_search_head m_House;
    navcore::obj_id m_Street = navcore::invalid_obj_id;
};

// "zozodi.address_search.houses.list.event": the street and the typed text,
// between the house list and the house input, both ways.
class CHousesListEvent : public CEvent {
    ZOZODI_CLASS(CHousesListEvent)
public:
    CHousesListEvent() { m_Flags |= flagStateMachine; }
    navcore::obj_id m_Parent = navcore::invalid_obj_id;
    CString m_Text;
};

// The shared instances.
CRefPtr<CAddrSrchRequestEvent> request_event_instance();
CRefPtr<CAddrSrchFoundEvent> found_event_instance();
CRefPtr<CAddrSrchNotFoundEvent> notfound_event_instance();
CRefPtr<CAddrSrchSelectObjectEvent> select_object_event_instance();
CRefPtr<CAddrSrchTagToAddressListEvent> tag_to_address_list_event_instance();
CRefPtr<CAddrSrchToAddressListEvent> to_address_list_event_instance();
CRefPtr<CAddrSrchShowOnMapEvent> showonmap_event_instance();
CRefPtr<CAddrSrchCheckDelayedAutoSearchEvent> checkdelayedautosearch_event_instance();
CRefPtr<CHousesRequestEvent> houses_request_event_instance();
CRefPtr<CHousesOnMapEvent> houses_on_map_event_instance();
CRefPtr<CHousesListEvent> houses_list_event_instance();

}  // namespace zozodi
