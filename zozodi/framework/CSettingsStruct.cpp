#include "zozodi/framework/CSettingsStruct.h"

#include <algorithm>

#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CSettingsField.h"

namespace zozodi {

CSettingsStruct::CSettingsStruct() : CSettingsStruct(CProfile::instance()) {}

CSettingsStruct::CSettingsStruct(CProfile& profile) : m_pProfile(&profile) { profile.registerStruct(this); }

CSettingsStruct::~CSettingsStruct() { m_pProfile->unregisterStruct(this); }

void CSettingsStruct::addField(CSettingsField* field) {
    navcore::Mutex_guard guard(m_pProfile->lock());
    m_Fields.push_back(field);
}

void CSettingsStruct::removeField(CSettingsField* field) {
    navcore::Mutex_guard guard(m_pProfile->lock());
    // The derived record is being destroyed (its fields go first): leave the
    // chain now, before an autosave could write a half-destroyed record.
    m_pProfile->unregisterStruct(this);
    m_Fields.erase(std::remove(m_Fields.begin(), m_Fields.end(), field), m_Fields.end());
}

void CSettingsStruct::save() { m_pProfile->saveStruct(this); }

void CSettingsStruct::markAllChanged() {
    navcore::Mutex_guard guard(m_pProfile->lock());
    // Loaded first, so that a stored row's values are what gets written.
    for (CSettingsField* f : m_Fields) {
        f->ensureLoaded();
        f->markChanged();
    }
}

bool CSettingsStruct::existsInProfile() {
    navcore::Mutex_guard guard(m_pProfile->lock());
    if (!m_bLoaded) m_bLoaded = m_pProfile->loadStruct(this);
    return m_bLoaded;
}

}  // namespace zozodi
