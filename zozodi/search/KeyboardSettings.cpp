/*
 * Keeps one settings record per offered keyboard layout in the profile database, in step with the
 * layouts loaded by KeyboardLayouts, and remembers which record is in use. The single list is
 * built on first use of instance(): rows naming no loaded layout are deleted, the rest are loaded,
 * and an empty list gets three default records. makeCurrent caches the in-use name and index;
 * activeName and activeIndex fill that cache from the records' Active field on their first call
 * and select the matching layout then. Also implements the caption and toggling of the sort-mode
 * switch.
 */
#include "zozodi/search/KeyboardSettings.h"

#include <string>

#include "platform/log.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace zozodi {

namespace {

using Guard = navcore::Mutex_guard;

bool sameName(const CString& a, const CString& b) { return a.view() == b.view(); }

}  // namespace

KeyboardSettings::KeyboardSettings() = default;
KeyboardSettings::KeyboardSettings(CProfile& profile) : CSettingsStruct(profile) {}

KeyboardSettingsList& KeyboardSettingsList::instance() {
    // Function-local static: built on the first call, over the profile and layout singletons, so
    // the constructor's clean-up, load and defaults run once per process.
    static KeyboardSettingsList list(CProfile::instance(), KeyboardLayouts::instance());
    return list;
}

KeyboardSettingsList::KeyboardSettingsList(CProfile& profile, KeyboardLayouts& layouts)
    : CStructList(profile), m_pLayouts(&layouts) {
    // Stale rows go before load, so the loaded list never holds an entry for a missing layout, and
    // the defaults are added only when nothing is left.
    removeStaleRows();
    load();
    if (m_Count == 0) addDefaults();
}

CSettingsStruct* KeyboardSettingsList::createItem() { return new KeyboardSettings(profile()); }

void KeyboardSettingsList::removeStaleRows() {
    const int32_t layouts = m_pLayouts->count();
    // With no layouts loaded nothing is deleted, rather than every row.
    if (layouts == 0) return;
    // The names come from "default.layout", which is not ours to trust:
    // they are bound, never written into the statement.
    std::string sql = "DELETE FROM KeyboardSettings WHERE Field1 NOT IN (";
    // One placeholder per layout: three layouts give "NOT IN (?,?,?)".
    for (int32_t i = 0; i < layouts; ++i) sql += i ? ",?" : "?";
    sql += ")";
    // The profile lock is held across the check, prepare and step, as for every settings write.
    Guard guard(profile().lock());
    CSQLiteDB& db = profile().db();
    if (!db.isOpen() || !db.tableExists(CString("KeyboardSettings"))) return;
    CSQLiteRecordset statement;
    if (!statement.prepare(sql.c_str(), &db)) return;
    // Placeholders are numbered from 1, so layout i binds to placeholder i + 1.
    for (int32_t i = 0; i < layouts; ++i) statement.bindText(i + 1, m_pLayouts->layout(i)->name);
    const int rc = statement.step();
    // A failed delete is only logged; load then reads the stale rows too.
    if (!CSQLiteDB::ok(rc)) platform::log_printf("KeyboardSettingsList: stale rows not removed (%d)", rc);
}

void KeyboardSettingsList::addDefaults() {
    const char* const* names = KeyboardLayouts::defaultNames();
    for (int i = 0; i < KeyboardLayouts::kDefaultCount; ++i) {
        // Appended in defaultNames order with Order 0, 1, 2; only the second is in use.
        auto* record = static_cast<KeyboardSettings*>(addStruct());
        record->m_Name.set(CString(names[i]));
        record->m_Order.set(i);
        record->m_Active.set(i == 1 ? 1 : 0);
    }
}

void KeyboardSettingsList::makeCurrent(const CString& name, int index) {
    m_CurrentName = name;
    m_CurrentIndex = index;
}

void KeyboardSettingsList::setActiveByName(const CString& name, bool keep) {
    // A name no entry has leaves the choice as it was: the user's layout
    // is not switched off for a layout that cannot be offered.
    bool known = false;
    for (int i = 0; i < m_Count && !known; ++i) known = sameName(at(i)->m_Name.get(), name);
    if (!known) {
        // The index is one past the last entry, e.g. 3 for three entries; no record is written.
        if (keep) makeCurrent(name, m_Count);
        return;
    }
    for (int i = 0; i < m_Count; ++i) {
        KeyboardSettings* entry = at(i);
        const CString entryName = entry->m_Name.get();
        // Each entry of that name is marked; with duplicates the last one is cached.
        if (sameName(entryName, name)) {
            entry->m_Active.set(1);
            makeCurrent(name, i);
        } else if (entry->m_Active.get() == 1) {
            entry->m_Active.set(0);
        }
    }
}

// An index outside 0..m_Count-1 clears every entry and leaves the cache as it was.
void KeyboardSettingsList::setActiveByIndex(int index) {
    for (int i = 0; i < m_Count; ++i) {
        KeyboardSettings* entry = at(i);
        if (i == index) {
            entry->m_Active.set(1);
            makeCurrent(entry->m_Name.get(), i);
        } else if (entry->m_Active.get() == 1) {
            entry->m_Active.set(0);
        }
    }
}

void KeyboardSettingsList::promoteLayout(const CString& name) {
    int found = -1;
    for (int i = 0; i < m_Count && found < 0; ++i)
        if (sameName(at(i)->m_Name.get(), name)) found = i;
    // The entry moves to just after the first: [A, B, C, D] with D found gives [A, D, B, C]; found
    // at 0 it stays first.
    if (found > 0) {
        moveAfter(at(found - 1), at(0));
    } else if (found < 0) {
        // A new entry goes in at position 0 with only its name set.
        auto* record = static_cast<KeyboardSettings*>(insertStruct(0));
        record->m_Name.set(name);
    }
    setActiveByName(name, false);
}

CString KeyboardSettingsList::activeName() {
    // A cached name returns without selecting a layout; selectByName runs only when the cache is
    // filled.
    if (!m_CurrentName.empty()) return m_CurrentName;
    for (int i = 0; i < m_Count; ++i) {
        KeyboardSettings* entry = at(i);
        if (entry->m_Active.get() == 1) {
            makeCurrent(entry->m_Name.get(), i);
            m_pLayouts->selectByName(m_CurrentName);
            return m_CurrentName;
        }
    }
    // No entry in use: "Ru" is cached, marked in use if an entry has that name, and selected.
    const CString fallback("Ru");
    m_CurrentName = fallback;
    setActiveByName(fallback, false);
    m_pLayouts->selectByName(fallback);
    return m_CurrentName;
}

int KeyboardSettingsList::activeIndex() {
    // Unlike activeName there is no fallback: stays -1 while no entry is in use.
    if (m_CurrentIndex >= 0) return m_CurrentIndex;
    for (int i = 0; i < m_Count; ++i) {
        KeyboardSettings* entry = at(i);
        if (entry->m_Active.get() == 1) {
            makeCurrent(entry->m_Name.get(), i);
            m_pLayouts->selectByName(m_CurrentName);
            break;
        }
    }
    return m_CurrentIndex;
}

const CString& CSortModeSwitch::caption() const {
    static const CString captions[2] = {CString("T_ID_SORT_DISTANCE"), CString("T_ID_SORT_ALPHABET")};
    static const CString fallback;
    // Modes 0 and 1 index the captions; any other mode gets the empty static, which keeps the
    // returned reference valid.
    return m_Mode == byDistance || m_Mode == byName ? captions[m_Mode] : fallback;
}

CSortModeSwitch::Mode CSortModeSwitch::press() {
    const Mode applied = m_Mode;
    if (m_Mode != none) m_Mode = m_Mode == byDistance ? byName : byDistance;
    return applied;
}

}  // namespace zozodi
