#pragma once
// The store of the user's settings: settings.db with its table "Profiles"
// and one table per record class. One profile is active; it is created the
// first time anything is saved and never changed afterwards. A table of
// profiles none of which is active is repaired when opened: the first
// profile becomes the active one.
//
// Every database operation, the record chain and the field values are
// guarded by the profile lock (re-entrant). A save that fails (read-only or
// full database, a failed commit) rolls back and leaves every record as
// dirty as it was, so the next save writes the same changes again.
//
// A damaged settings.db is moved aside by the database wrapper. The profile
// then recreates its tables on the new file at once and writes again every
// record it holds values of, so that the session's settings survive.
#include <atomic>
#include <cstdint>
#include <string>

#include "navcore/mutex.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CSQLiteDB.h"

namespace zozodi {

class CAutosaveSettingsProc;
class CSettingsStruct;
class CStructList;

class CProfile {
public:
    CProfile();
    // Stops autosave and closes the database; does not save.
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    // The program's profile, created on first use.
    static CProfile& instance();

    // Opens the database (relative names below the program folder) and
    // reads the active profile. Does nothing once a profile id is known.
    void Init(const CPath& fileName);

    bool loadStruct(CSettingsStruct* record);
    bool loadList(CStructList* list);
    // Writes one dirty record, storing the profile row first when there is
    // none yet. False when a statement failed; the record then stays dirty.
    // True when there was nothing to write.
    bool saveStruct(CSettingsStruct* record);
    // Writes the profile row and every dirty record in one transaction.
    // False when anything could not be stored (it is kept for the next call).
    bool saveAll();
    // Why the last saveAll failed, as the database said it; empty after a
    // save that worked.
    std::string lastSaveError() const;

    // Above 0 starts or retunes the "AutosaveSettings" thread; 0 or below
    // stops it.
    void setAutosavePeriod(float seconds);
    // Stops autosave, closes the database and deletes its file. Records keep
    // their values in memory. From then on saves store nothing and answer
    // success (logged once), and autosave does not start again: the next
    // start is a first run.
    void reset();
    bool isReset();

    void registerStruct(CSettingsStruct* record);
    void unregisterStruct(CSettingsStruct* record);
    // Puts a registered record directly after `anchor` in the chain.
    void linkAfter(CSettingsStruct* record, CSettingsStruct* anchor);

    CSQLiteDB& db() { return m_Db; }
    int64_t profileId() const { return m_ProfileId; }
    const CString& profileName() const { return m_Name; }
    const CPath& dbPath() const { return m_DbPath; }
    navcore::CMutex& lock() { return m_Lock; }
    CSettingsStruct* firstStruct() const { return m_pFirst; }

    // Set by any thread that changes a value, taken by the saving one.
    bool recordsChanged() const { return m_bRecordsChanged.load(); }
    void setRecordsChanged() { m_bRecordsChanged.store(true); }
    // The running autosave, null while autosave is off.
    CAutosaveSettingsProc* autosave() const { return m_Autosave.get(); }

private:
    void stopAutosave();
    // After the wrapper replaced a damaged file: the tables again, and every
    // record that holds values marked for writing.
    void adoptReplacedDb();
    bool createProfilesTable();
    // Repairs a table of profiles none of which is active.
    void activateFirstProfile();
    bool insertProfileRow();
    bool saveChangedRecords();
    bool saveAllOnce();
    // Keeps the reason of the first failure of a save.
    void noteSaveFailure();
    // True (and logged the first time) once the profile was reset.
    bool refusedAfterReset();
    bool writeStruct(CSettingsStruct* record);
    bool insertRecord(CSettingsStruct* record, const std::string& name);
    bool updateRecord(CSettingsStruct* record, const std::string& name);
    bool rowExists(const std::string& name, int64_t rowId);
    bool createTable(CSettingsStruct* record, const std::string& name);
    bool rowMatches(const CSettingsStruct* record, class CSQLiteRecordset& row);
    void dropTable(const std::string& name);

    int64_t m_ProfileId = 0;
    CString m_Name;
    CSQLiteDB m_Db;
    CSettingsStruct* m_pFirst = nullptr;
    CRefPtr<CAutosaveSettingsProc> m_Autosave;
    std::atomic<bool> m_bRecordsChanged{false};
    bool m_bReset = false;
    bool m_bResetLogged = false;
    mutable navcore::CMutex m_Lock;
    CPath m_DbPath;
    unsigned m_DbReplacements = 0;
    std::string m_LastSaveError;
};

}  // namespace zozodi
