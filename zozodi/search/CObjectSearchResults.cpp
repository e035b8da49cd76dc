#include "zozodi/search/CObjectSearchResults.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "navcore/assert.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

using navcore::obj_id;

namespace {

CString category_name(obj_id tag) {
    if (tag == navcore::invalid_obj_id) return CString("Other");
    return CString(navcore::tag_display_name(tag).c_str());
}

CString counted(const CString& text, size_t count) {
    CString out;
    out.format("%s (%d)", text.c_str(), int(count));
    return out;
}

using Obj_id_set = std::unordered_set<obj_id, navcore::Obj_id_hash>;

// Hash sets have no stable order; rows and entries follow the ids.
std::vector<obj_id> in_id_order(const Obj_id_set& ids) {
    std::vector<obj_id> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

CObjectSearchResults& CObjectSearchResults::instance() {
    static CObjectSearchResults results;
    return results;
}

CObjectSearchResults::CObjectSearchResults() {
    make_text_id(m_AddressTag, "T_ID_ADDRESS_TAG");
    make_text_id(m_AddressesTag, "T_ID_ADDRESSES_TAG");
    make_text_id(m_BuildingsShort, "T_ID_BUILDINGS_SHORT");
}

CObjectSearchResults::~CObjectSearchResults() {
    release_text_id(m_AddressTag);
    release_text_id(m_AddressesTag);
    release_text_id(m_BuildingsShort);
}

void CObjectSearchResults::search(const CString& text) {
    m_text = text;
    m_result = CHierarchyMan::Search(text, navcore::invalid_obj_id);
    m_bGrouped = false;
    m_bExhausted = false;
}

bool CObjectSearchResults::getNextChars(CDynArray<int>& out) const {
    if (!m_result) return false;
    std::set<std::uint32_t> chars = m_result->next_chars();
    out.freeStorage();
    for (std::uint32_t c : chars) out.pushBack(int(c));
    return !out.empty();
}

int CObjectSearchResults::getCount() const {
    if (!m_result) return -1;
    navcore::Shared_ptr<navcore::Name_cursor> cursor = m_result->item_cursor();
    NAVCORE_ASSERT(cursor.get() != nullptr);
    return cursor->exact_count();
}

void CObjectSearchResults::groupCategories() {
    if (!m_result || m_bGrouped) return;
    m_bGrouped = true;
    appendCategoryRows(m_result->matched_tags());
}

bool CObjectSearchResults::fetch(int32_t n) {
    if (!m_result) return true;
    navcore::Shared_ptr<navcore::Name_cursor> cursor = m_result->item_cursor();
    if (!cursor) return m_bExhausted = true;
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    for (int32_t i = 0; i < n; ++i) {
        if (!cursor->step()) return m_bExhausted = true;
        const obj_id id = cursor->current_id();
        // A copy: the name lives in the dataset's cache while its search does.
        const navcore::Map_hier_name* cached = dataset->hier_names().find(id);
        if (!cached) continue;
        const navcore::Map_hier_name name = *cached;
        appendNameRow(id, name, cursor->current_item());
    }
    return false;
}

void CObjectSearchResults::appendCategoryRows(const std::set<obj_id>& tags) {
    std::vector<obj_id> ordered(tags.begin(), tags.end());
    std::sort(ordered.begin(), ordered.end(), navcore::tag_display_name_less);
    for (obj_id tag : ordered) {
        Object_search_group row;
        row.id = tag;
        row.name = category_name(tag);
        row.categoryRow = true;
        m_Rows.pushBack(row);
    }
}

void CObjectSearchResults::categoryEntries(const navcore::Hier_search_record& record,
                                           const navcore::Map_hier_name& name, CDynArray<Hier_search_head>& entries) {
    const Obj_id_set tags = navcore::tags_of_name(record, name);
    for (obj_id tag : in_id_order(tags)) {
        const size_t objects = navcore::objects_of_name(record, name, tag).size();
        Hier_search_head entry;
        entry.id = tag;
        entry.label = category_name(tag);
        if (tags.size() > 1 || objects > 1) entry.label = counted(entry.label, objects);
        entries.pushBack(entry);
    }
}

void CObjectSearchResults::appendNameRow(obj_id nameId, const navcore::Map_hier_name& name,
                                         const navcore::Hier_search_record& record) {
    Object_search_group row;
    row.id = nameId;
    row.name = name.display_name.c_str();
    row.record = record;
    if (record.house_numbers.empty()) {
        categoryEntries(record, name, row.entries);
        m_Rows.pushBack(row);
        return;
    }
    // A house-number query: the street's own name when every matched street
    // is named alike, followed by the numbers found.
    navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
    const obj_id language = navcore::address_language(*dataset);
    navcore::String common;
    bool found = false, allEqual = true;
    for (obj_id object : in_id_order(record.matched_objects)) {
        navcore::Map_name record_name;
        if (!navcore::hier_obj_name_record(*dataset, object, language, record_name)) continue;
        navcore::String brief = dataset->formatted_name(record_name, navcore::name_brief);
        if (!found) {
            common = brief;
            found = true;
        } else if (brief != common) {
            allEqual = false;
            break;
        }
    }
    if (found && allEqual) row.name = common.c_str();
    const bool single = record.lowest_house_number == record.highest_house_number;
    row.name += ", ";
    row.name += record.lowest_house_number.c_str();
    if (!single) {
        row.name += "\u2013";
        row.name += record.highest_house_number.c_str();
    }
    CString label = text_id_string(single ? m_AddressTag : m_AddressesTag);
    if (record.matched_objects.size() >= 2) label = counted(label, record.matched_objects.size());
    if (allEqual) {
        Hier_search_head entry;
        entry.id = navcore::invalid_obj_id;
        entry.label = label;
        row.entries.pushBack(entry);
    } else {
        categoryEntries(record, name, row.entries);
    }
    m_Rows.pushBack(row);
}

void CObjectSearchResults::reset() {
    m_Rows.freeStorage();
    m_text.clear();
}

}  // namespace zozodi
