/*
 * Keeps the rows of the current object search in one shared store. search replaces the engine's
 * cursor, empties the rows and bumps m_Generation. item then lets the cursor prepare once on first
 * need, and pulls rows a page at a time when the last two held rows are reached, passing the store
 * itself to the cursor. Rows are either category rows or name rows with their per-category
 * entries. Readers keep the generation they saw, and search, adopt and reset each bump it, so old
 * readers get no rows.
 */
#include "zozodi/search/CObjectSearchResults.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/hier_query_result.h"
#include "zozodi/search/SearchEngine.h"

namespace zozodi {

using navcore::obj_id;

namespace {

CString category_name(obj_id tag) {
    // The invalid id stands for objects with no tag and is shown as "Other".
    if (tag == navcore::invalid_obj_id) return CString("Other");
    return CString(navcore::tag_display_name(tag).c_str());
}

// Appends the count in parentheses: "X" with 3 gives "X (3)".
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

// One store for the program, made on first use.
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

bool CObjectSearchResults::search(const CString& text, obj_id parent) {
    m_text = text;
    m_bGrouped = false;
    m_bExhausted = false;
    // The new cursor is made before the old one goes, as the engine expects.
    std::unique_ptr<IHierSearchCursor> cursor = search_engine().search(text, parent);
    m_pCursor = std::move(cursor);
    m_Rows.freeStorage();
    m_Rows.reserve(pageSize);
    // Bumping the generation makes item(generation, index) return null to any list still holding
    // the previous search.
    ++m_Generation;
    return true;
}

Object_search_group* CObjectSearchResults::item(int32_t index) {
    if (index < 0) return nullptr;
    // Example: with 10 rows held, asking for row 8 fetches first. Once fetch has set the exhausted
    // flag, no more fetching happens.
    if (!m_bExhausted && int64_t(index) >= int64_t(m_Rows.size()) - 2) {
        groupCategories();
        fetch(pageSize);
    }
    return size_t(index) < m_Rows.size() ? &m_Rows[size_t(index)] : nullptr;
}

Object_search_group* CObjectSearchResults::item(uint32_t generation, int32_t index) {
    return generation == m_Generation ? item(index) : nullptr;
}

bool CObjectSearchResults::getNextChars(CDynArray<int>& out) const {
    return m_pCursor ? m_pCursor->nextChars(out) : false;
}

void CObjectSearchResults::releaseCursor() {
    m_pCursor.reset();
    // Marking the store exhausted stops item from fetching, while the rows already held stay
    // readable.
    m_bExhausted = true;
}

// -1 means there is no cursor to count.
int CObjectSearchResults::getCount() const { return m_pCursor ? m_pCursor->matchCount() : -1; }

void CObjectSearchResults::groupCategories() {
    if (!m_pCursor || m_bGrouped) return;
    m_bGrouped = true;
    m_pCursor->prepare(*this);
}

bool CObjectSearchResults::fetch(int32_t n) {
    if (!m_pCursor) return m_bExhausted = true;
    // The cursor's return value is stored as the exhausted flag, so fetch reports whether the
    // search has ended, not whether rows were added.
    return m_bExhausted = m_pCursor->fetchRows(*this, n);
}

void CObjectSearchResults::appendCategoryRows(const std::set<obj_id>& tags) {
    std::vector<obj_id> ordered(tags.begin(), tags.end());
    // Category rows are ordered by their display names, not by their ids.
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
        // A lone tag with a single object is shown bare. Otherwise each tag carries its object
        // count, such as "X (1)" beside "Y (4)".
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
    // allEqual stays true when no matched object has a name record. The row then keeps the name's
    // display name and still gets the single address entry.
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
    // Example: numbers 5 to 9 add ", 5–9" after the name. Equal lowest and highest numbers add ",
    // 5" and select the singular address label.
    const bool single = record.lowest_house_number == record.highest_house_number;
    row.name += ", ";
    row.name += record.lowest_house_number.c_str();
    if (!single) {
        row.name += "\u2013";
        row.name += record.highest_house_number.c_str();
    }
    CString label = text_id_string(single ? m_AddressTag : m_AddressesTag);
    // The label carries the count only when two or more objects matched.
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

// Takes over the other store's cursor, rows and flags, but bumps this store's own generation so
// readers of its earlier rows stop. The other store is emptied and marked exhausted, so it fetches
// nothing more.
void CObjectSearchResults::adopt(CObjectSearchResults& other) {
    if (&other == this) return;
    m_text = other.m_text;
    m_bGrouped = other.m_bGrouped;
    m_bExhausted = other.m_bExhausted;
    m_pCursor = std::move(other.m_pCursor);
    m_Rows = std::move(other.m_Rows);
    ++m_Generation;
    other.reset();
    other.m_bExhausted = true;
}

// Empties the rows and text, and bumping the generation turns away readers of the dropped rows.
// The cursor and flags are kept.
void CObjectSearchResults::reset() {
    m_Rows.freeStorage();
    m_text.clear();
    ++m_Generation;
}

}  // namespace zozodi
