#pragma once
// The item events of the bookmark and track screens: a page hands the
// bookmark or track it shows to the next page with them (show on the map,
// edit the name, delete). Each carries its item as a counted reference;
// none when made.
#include <cstdint>

#include "zozodi/bookmarks/CBookmark.h"
#include "zozodi/bookmarks/CTrack.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

// The events of one item type.
template <class Item>
class CItemEvent : public CEvent {
public:
    CItemEvent() { m_Flags |= flagStateMachine; }
    CRefPtr<Item> m_Item;
};

// "zozodi.event.bookmark.show_on_map". The bookmark list reuses one shared
// instance for every tap; the address search's Add bookmark makes its own
// with came-from-search 1, which makes Back on the map leave the screen.
class CBookmarkShowOnMapEvent : public CItemEvent<CBookmark> {
    ZOZODI_CLASS(CBookmarkShowOnMapEvent)
public:
    int32_t m_CameFromSearch = 0;
};
// "zozodi.event.bookmark.edit"
class CBookmarkEditEvent : public CItemEvent<CBookmark> {
    ZOZODI_CLASS(CBookmarkEditEvent)
};
// "zozodi.event.bookmark.delete"
class CBookmarkDeleteEvent : public CItemEvent<CBookmark> {
    ZOZODI_CLASS(CBookmarkDeleteEvent)
};
// "zozodi.event.tracker.show_on_map"
class CTrackerShowOnMapEvent : public CItemEvent<CTrack> {
    ZOZODI_CLASS(CTrackerShowOnMapEvent)
};
// "zozodi.event.tracker.edit"
class CTrackerEditEvent : public CItemEvent<CTrack> {
    ZOZODI_CLASS(CTrackerEditEvent)
};
// "zozodi.event.tracker.delete"
class CTrackerDeleteEvent : public CItemEvent<CTrack> {
    ZOZODI_CLASS(CTrackerDeleteEvent)
};

// The shared show-on-map event of the bookmark list; made on first use and
// kept to exit.
CRefPtr<CBookmarkShowOnMapEvent> bookmark_show_on_map_event_instance();

// The bookmark / track an item event carries; null for any other event.
CRefPtr<CBookmark> event_bookmark(CEvent* event);
CRefPtr<CTrack> event_track(CEvent* event);

}  // namespace zozodi
