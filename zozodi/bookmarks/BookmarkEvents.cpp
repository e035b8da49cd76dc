/*
 * Registers the six bookmark and tracker event classes under their names. Also gives one shared
 * show-on-map event, and helpers that take the item out of any of the three bookmark or three
 * tracker events.
 */
#include "zozodi/bookmarks/BookmarkEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CBookmarkShowOnMapEvent, CEvent, "zozodi.event.bookmark.show_on_map")
ZOZODI_REGISTER_CLASS(CBookmarkEditEvent, CEvent, "zozodi.event.bookmark.edit")
ZOZODI_REGISTER_CLASS(CBookmarkDeleteEvent, CEvent, "zozodi.event.bookmark.delete")
ZOZODI_REGISTER_CLASS(CTrackerShowOnMapEvent, CEvent, "zozodi.event.tracker.show_on_map")
ZOZODI_REGISTER_CLASS(CTrackerEditEvent, CEvent, "zozodi.event.tracker.edit")
ZOZODI_REGISTER_CLASS(CTrackerDeleteEvent, CEvent, "zozodi.event.tracker.delete")

CRefPtr<CBookmarkShowOnMapEvent> bookmark_show_on_map_event_instance() {
    CBookmarkShowOnMapEvent::classInfo();  // outlives the instance
    // Made on the first call; every caller shares this one event object.
    static const CRefPtr<CBookmarkShowOnMapEvent> instance(new CBookmarkShowOnMapEvent());
    return instance;
}

// Tries each bookmark event type in turn. Any other event, a tracker event included, gives null.
CRefPtr<CBookmark> event_bookmark(CEvent* event) {
    if (auto* e = queryAs<CBookmarkShowOnMapEvent>(event)) return e->m_Item;
    if (auto* e = queryAs<CBookmarkEditEvent>(event)) return e->m_Item;
    if (auto* e = queryAs<CBookmarkDeleteEvent>(event)) return e->m_Item;
    return nullptr;
}

// The same for the three tracker events. A bookmark event gives null.
CRefPtr<CTrack> event_track(CEvent* event) {
    if (auto* e = queryAs<CTrackerShowOnMapEvent>(event)) return e->m_Item;
    if (auto* e = queryAs<CTrackerEditEvent>(event)) return e->m_Item;
    if (auto* e = queryAs<CTrackerDeleteEvent>(event)) return e->m_Item;
    return nullptr;
}

}  // namespace zozodi
