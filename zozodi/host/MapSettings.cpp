/*
 * Finds and switches the active per-map record of a settings list, under the lock of the list's
 * profile. getActive takes the first record whose active flag is set, and appends one when none
 * is. setActive moves the flag to the record of a path: it reuses an active record that has no
 * path, or appends a new record.
 */
#include "zozodi/host/MapSettings.h"

#include <cstring>

#include "zozodi/framework/CProfile.h"

namespace zozodi {

MapSettings::MapSettings(CProfile& profile) : CSettingsStruct(profile) {}

MapSettingsList::MapSettingsList() : CStructList() {}
MapSettingsList::MapSettingsList(CProfile& profile) : CStructList(profile) {}

MapSettings* MapSettings::getActive(MapSettingsList& list) {
    navcore::Mutex_guard guard(list.profile().lock());
    for (int i = 0; i < list.m_Count; ++i) {
        MapSettings* record = list.at(i);
        if (record && record->m_Active.get() != 0) return record;
    }
    auto* record = static_cast<MapSettings*>(list.addStruct());
    record->m_Active.set(1);
    return record;
}

MapSettings* MapSettings::setActive(MapSettingsList& list, const CString& path) {
    navcore::Mutex_guard guard(list.profile().lock());
    MapSettings* active = getActive(list);
    if (active->m_Path.get().empty()) {
        active->m_Path.set(path);
        return active;
    }
    for (int i = 0; i < list.m_Count; ++i) {
        MapSettings* record = list.at(i);
        if (!record || std::strcmp(record->m_Path.get().c_str(), path.c_str()) != 0) continue;
        if (record != active) {
            active->m_Active.set(0);
            record->m_Active.set(1);
        }
        return record;
    }
    // Example: A is active and setActive(B) finds no B row, so the loop ends, a B row is appended,
    // A's flag drops to 0 and B's rises to 1.
    auto* record = static_cast<MapSettings*>(list.addStruct());
    record->m_Path.set(path);
    active->m_Active.set(0);
    record->m_Active.set(1);
    return record;
}

}  // namespace zozodi
