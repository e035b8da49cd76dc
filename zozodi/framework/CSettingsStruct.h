#pragma once
// The base of every settings record: one row of the table named by getName
// in settings.db, belonging to the active profile. A record is constructed
// with its defaults, loads its row on the first read of a field, becomes
// dirty on a write and clean again when its row has been written.
//
// The profile keeps its records in one chain, in construction order; the
// items of a CStructList form a run of that chain (up to the item with
// m_bLast set). The chain, the flags and the field values are guarded by the
// profile lock.
#include <cstdint>
#include <vector>

namespace zozodi {

class CProfile;
class CSettingsField;

class CSettingsStruct {
public:
    // Registers the record with the profile (the program's one profile
    // unless a test gives its own).
    CSettingsStruct();
    explicit CSettingsStruct(CProfile& profile);
    virtual ~CSettingsStruct();
    CSettingsStruct(const CSettingsStruct&) = delete;
    CSettingsStruct& operator=(const CSettingsStruct&) = delete;

    // The table name: one of the program's own constant identifiers, never
    // outside input (it is written into the SQL text).
    virtual const char* getName() const = 0;

    // Writes the record now when it is dirty.
    void save();
    // Makes the next save write every field, defaults included: for a record
    // whose stored row itself means something, even when nothing was changed.
    void markAllChanged();
    // Whether the active profile holds a row for the record.
    bool existsInProfile();

    CProfile& profile() const { return *m_pProfile; }
    const std::vector<CSettingsField*>& fields() const { return m_Fields; }

    // State below is read and written under the profile lock.
    int64_t m_RowId = 0;
    CSettingsStruct* m_pNext = nullptr;
    bool m_bLast = false;
    bool m_bDirty = false;
    bool m_bLoaded = false;
    // True while the record is in the profile's chain.
    bool m_bRegistered = false;

private:
    friend class CSettingsField;
    void addField(CSettingsField* field);
    void removeField(CSettingsField* field);

    CProfile* m_pProfile;
    std::vector<CSettingsField*> m_Fields;
};

}  // namespace zozodi
