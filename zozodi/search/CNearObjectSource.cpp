/*
 * Feeds the address list with the objects nearest the current position, read from a cursor made
 * once in the constructor for either a text or a category. fill and item hand out pages through
 * fetch, which ends the list for good when the cursor runs out or throws. matching adds a filter
 * on the item labels, so only items whose labels hold every word count toward a page.
 */
#include "zozodi/search/CNearObjectSource.h"

#include <cfloat>
#include <exception>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/name_match.h"
#include "navcore/store2/path_geometry.h"
#include "platform/log.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

using navcore::Geo_point;
using navcore::Global_dataset;
using navcore::Map_name;
using navcore::Map_objects;
using navcore::obj_id;

namespace {

// Takes the host position in map units and converts it to latitude and longitude for the near
// searches.
Geo_point host_position() {
    navcore::Map_point p = navcore::current_map_position();
    return navcore::map_point_to_geo(p.x, p.y);
}

}  // namespace

CNearObjectSource::CNearObjectSource(const CString& text) : m_Position(host_position()) {
    // The largest double is passed as the distance argument.
    m_pResult = CHierarchyMan::SearchNear(m_Position, text, DBL_MAX);
    m_Title = text;
}

std::unique_ptr<CNearObjectSource> CNearObjectSource::matching(const CString& text) {
    auto source = std::make_unique<CNearObjectSource>(text);
    source->m_bMatchText = true;
    // The words of the text, as the keyword search cuts them.
    CString word;
    // Separators only end words, so two separators in a row, or one at either end, add no empty
    // word. Each word is kept both as typed and lower-cased.
    auto addWord = [&] {
        if (word.empty()) return;
        CString lowered = word;
        lowered.makeLower();
        source->m_Keywords.emplace_back(std::string_view(word.c_str()), std::string_view(lowered.c_str()));
        word.clear();
    };
    for (size_t i = 0, n = text.length(); i < n; ++i) {
        const uint32_t ch = text.charAt(i);
        if (CHierarchyMan::IsSeparator(ch))
            addWord();
        else
            word.appendChar(ch);
    }
    addWord();
    return source;
}

CNearObjectSource::CNearObjectSource(obj_id category) : m_Position(host_position()) {
    m_pResult = CHierarchyMan::SearchCategoryNear(m_Position, category, DBL_MAX);
    m_Title = navcore::tag_display_name(category).c_str();
}

bool CNearObjectSource::fill(CAddressList& list) {
    // Clears the exhausted flag and the items, then fetches the first page from wherever the
    // cursor now stands.
    m_bExhausted = false;
    list.m_Items.freeStorage();
    return fetch(list, pageSize);
}

Hier_search_item* CNearObjectSource::item(CAddressList& list, int32_t index) {
    // The int64 casts let a size below 2 compare as a negative number. Example: with 10 items
    // held, asking for index 8 or 9 fetches the next 10 first.
    if (!m_bExhausted && int64_t(index) >= int64_t(list.m_Items.size()) - 2) fetch(list, pageSize);
    return list.at(index);
}

bool CNearObjectSource::fetch(CAddressList& list, int32_t n) {
    // A map closed under the list ends it; the screens page on to nothing.
    try {
        fetchFromCursor(list, n);
    } catch (const std::exception& e) {
        platform::log_printf("address search: reading the objects near the position failed: %s", e.what());
        m_bExhausted = true;
    }
    return list.m_Items.size() > 0;
}

void CNearObjectSource::fetchFromCursor(CAddressList& list, int32_t n) {
    navcore::Shared_ptr<Global_dataset> dataset = navcore::install_map_dataset();
    Map_objects& objects = dataset->objects();
    const obj_id language = navcore::address_language(*dataset);
    const navcore::Map_point here = navcore::geo_to_map_point(m_Position.lon, m_Position.lat);
    // Only items that are kept count toward n, so with the text filter one call may step the
    // cursor over many objects.
    for (int32_t added = 0; added < n && !m_bExhausted;) {
        if (!m_pResult || !m_pResult->step()) {
            m_bExhausted = true;
            break;
        }
        Hier_search_item item;
        item.id = m_pResult->current_id();
        const navcore::Map_path& path = objects.get_path(m_pResult->current_item().path_id);
        // A path without a hierarchy object stands for itself: its own name,
        // and no ancestors.
        const std::vector<Map_name>& names =
            item.id != navcore::invalid_obj_id ? objects.get_hier_obj(item.id).names : path.names;
        if (!names.empty()) {
            navcore::String full;
            dataset->format_name(names.front(), navcore::name_full, full);
            item.label = full.c_str();
        }
        if (m_bMatchText && !navcore::all_keywords_in_words(m_Keywords, item.label.view())) continue;
        // An object whose path encloses the position sorts first with key 0; any other sorts by
        // its distance, cut to an int32.
        item.sortKey = path.encloses(here) ? 0 : int32_t(navcore::distance_to_path(path, m_Position));
        std::vector<navcore::String> ancestors;
        if (item.id != navcore::invalid_obj_id &&
            navcore::collect_hier_ancestor_names(*dataset, item.id, ancestors, language))
            item.text = CString::fromBytes(navcore::joined_names(ancestors));
        list.m_Items.pushBack(item);
        ++added;
    }
}

}  // namespace zozodi
