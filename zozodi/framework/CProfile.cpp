#include "zozodi/framework/CProfile.h"

#include <cmath>
#include <exception>
#include <vector>

#include "platform/log.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/CAutosaveSettingsProc.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace zozodi {
namespace {

using Guard = navcore::Mutex_guard;

// What a save may change on a record, kept so that a rolled-back save can
// give every record back the changes the database did not take.
struct RecordState {
    CSettingsStruct* record;
    int64_t rowId;
    bool dirty;
    bool loaded;
    std::vector<bool> changed;
};

std::vector<RecordState> dirtyRecords(CSettingsStruct* first) {
    std::vector<RecordState> states;
    for (CSettingsStruct* r = first; r; r = r->m_pNext) {
        if (!r->m_bDirty) continue;
        RecordState s{r, r->m_RowId, r->m_bDirty, r->m_bLoaded, {}};
        for (CSettingsField* f : r->fields()) s.changed.push_back(f->isChanged());
        states.push_back(std::move(s));
    }
    return states;
}

void restore(const std::vector<RecordState>& states) {
    for (const RecordState& s : states) {
        s.record->m_RowId = s.rowId;
        s.record->m_bDirty = s.dirty;
        s.record->m_bLoaded = s.loaded;
        const auto& fields = s.record->fields();
        for (size_t i = 0; i < fields.size() && i < s.changed.size(); ++i) fields[i]->setChanged(s.changed[i]);
    }
}

}  // namespace

CProfile::CProfile() = default;

CProfile::~CProfile() {
    stopAutosave();
    m_Db.close();
}

CProfile& CProfile::instance() {
    static CProfile profile;
    return profile;
}

void CProfile::Init(const CPath& fileName) {
    Guard guard(m_Lock);
    if (m_ProfileId != 0) return;
    m_DbPath = fileName;
    m_DbPath.makeAbsolute();
    m_Db.open(m_DbPath);
    if (!m_Db.isOpen()) return;
    if (!m_Db.tableExists("Profiles")) createProfilesTable();
    CSQLiteRecordset active("SELECT id,name FROM Profiles WHERE active <> 0", &m_Db);
    if (!active.eof()) {
        m_ProfileId = active.columnInt64(0);
        m_Name = active.columnText(1);
    }
    active.close();
    if (m_ProfileId == 0 && m_Db.isOpen()) activateFirstProfile();
    // Damage met while opening or reading the profile: the new file gets its
    // table now; nothing had been read into the records yet.
    if (m_Db.isOpen() && !m_Db.tableExists("Profiles")) createProfilesTable();
    m_DbReplacements = m_Db.replacements();
}

void CProfile::activateFirstProfile() {
    // Profiles without an active one: the save would add a second profile
    // of the same name, which the table refuses, on every run, and the
    // stored settings would never be read. The first profile is taken.
    CSQLiteRecordset first("SELECT id,name FROM Profiles ORDER BY id LIMIT 1", &m_Db);
    if (first.eof()) return;
    const int64_t id = first.columnInt64(0);
    const CString name = first.columnText(1);
    first.close();
    CSQLiteRecordset activate;
    if (!activate.prepare("UPDATE Profiles SET active=1 WHERE id=?", &m_Db) || !activate.bindInt64(1, id) ||
        activate.step() != SQLITE_DONE) {
        platform::log_printf("CProfile: no profile is active and profile %lld could not be made active",
                             static_cast<long long>(id));
        return;
    }
    m_ProfileId = id;
    m_Name = name;
    platform::log_printf("CProfile: no profile was active; profile %lld made active", static_cast<long long>(id));
}

bool CProfile::createProfilesTable() {
    return CSQLiteDB::ok(
        m_Db.execute("CREATE TABLE Profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) UNIQUE NOT NULL , "
                     "active INTEGER(1) NOT NULL DEFAULT 0)"));
}

void CProfile::adoptReplacedDb() {
    if (m_Db.replacements() == m_DbReplacements) return;
    m_DbReplacements = m_Db.replacements();
    if (!m_Db.isOpen()) return;
    platform::log_printf("CProfile: %s was damaged and replaced; writing the settings again", m_DbPath.c_str());
    if (!m_Db.tableExists("Profiles")) createProfilesTable();
    m_ProfileId = 0;
    for (CSettingsStruct* r = m_pFirst; r; r = r->m_pNext) {
        r->m_RowId = 0;
        // A record never read nor set holds only defaults: nothing to keep.
        if (!r->m_bLoaded && !r->m_bDirty) continue;
        for (CSettingsField* f : r->fields()) f->markChanged();
        r->m_bDirty = true;
    }
    m_bRecordsChanged = true;
}

void CProfile::registerStruct(CSettingsStruct* record) {
    Guard guard(m_Lock);
    if (record->m_bRegistered) return;
    record->m_pNext = nullptr;
    CSettingsStruct** link = &m_pFirst;
    while (*link) link = &(*link)->m_pNext;
    *link = record;
    record->m_bRegistered = true;
}

void CProfile::unregisterStruct(CSettingsStruct* record) {
    Guard guard(m_Lock);
    if (!record->m_bRegistered) return;
    for (CSettingsStruct** link = &m_pFirst; *link; link = &(*link)->m_pNext) {
        if (*link == record) {
            *link = record->m_pNext;
            break;
        }
    }
    record->m_pNext = nullptr;
    record->m_bRegistered = false;
}

void CProfile::linkAfter(CSettingsStruct* record, CSettingsStruct* anchor) {
    Guard guard(m_Lock);
    unregisterStruct(record);
    record->m_pNext = anchor->m_pNext;
    anchor->m_pNext = record;
    record->m_bRegistered = true;
}

bool CProfile::rowMatches(const CSettingsStruct* record, CSQLiteRecordset& row) {
    const auto& fields = record->fields();
    if (m_Db.count(row.handle()) != static_cast<int>(fields.size()) + 2) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (row.columnType(static_cast<int>(i) + 2) != CSettingsField::storageClass(fields[i]->type())) return false;
    return true;
}

void CProfile::dropTable(const std::string& name) {
    platform::log_printf("CProfile: table %s does not fit its record; dropping it", name.c_str());
    m_Db.execute(("DROP TABLE " + name).c_str());
}

bool CProfile::loadStruct(CSettingsStruct* record) {
    Guard guard(m_Lock);
    adoptReplacedDb();
    std::string name = record->getName();
    if (m_ProfileId == 0 || !m_Db.tableExists(name.c_str())) return false;
    std::string sql = "SELECT * FROM " + name +
                      (record->m_RowId != 0 ? " WHERE profileID = ? AND id = ?" : " WHERE profileID = ? LIMIT 1");
    CSQLiteRecordset row;
    if (!row.prepare(sql.c_str(), &m_Db)) return false;
    row.bindInt64(1, m_ProfileId);
    if (record->m_RowId != 0) row.bindInt64(2, record->m_RowId);
    if (row.next() != SQLITE_ROW) return false;
    if (!rowMatches(record, row)) {
        row.close();  // the table cannot be dropped under a running statement
        dropTable(name);
        return false;
    }
    if (record->m_RowId == 0) record->m_RowId = row.columnInt64(0);
    const auto& fields = record->fields();
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->read(row, static_cast<int>(i) + 2);
    return true;
}

bool CProfile::loadList(CStructList* list) {
    Guard guard(m_Lock);
    adoptReplacedDb();
    if (m_ProfileId == 0) return false;
    CSettingsStruct* item = list->createItem();
    item->m_bLast = true;
    list->m_pFirst = item;
    std::string name = item->getName();
    std::string sql = "SELECT * FROM " + name + " WHERE profileID = ?";
    if (list->orderColumn() >= 0) sql += " ORDER BY " + std::to_string(list->orderColumn());
    if (m_Db.tableExists(name.c_str())) {
        CSQLiteRecordset rows;
        bool fits = false;
        if (rows.prepare(sql.c_str(), &m_Db)) {
            rows.bindInt64(1, m_ProfileId);
            fits = rows.next() == SQLITE_ROW && rowMatches(item, rows);
            while (fits) {
                item->m_RowId = rows.columnInt64(0);
                const auto& fields = item->fields();
                for (size_t i = 0; i < fields.size(); ++i) fields[i]->read(rows, static_cast<int>(i) + 2);
                item->m_bLoaded = true;
                ++list->m_Count;
                if (rows.next() != SQLITE_ROW) break;
                CSettingsStruct* next = list->createItem();
                linkAfter(next, item);
                item->m_bLast = false;
                next->m_bLast = true;
                item = next;
            }
        }
        if (list->m_Count == 0) {
            rows.close();
            dropTable(name);
        }
    }
    if (list->m_Count == 0) {
        list->m_pFirst = nullptr;
        delete item;
        return false;
    }
    return true;
}

bool CProfile::createTable(CSettingsStruct* record, const std::string& name) {
    std::string sql = "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY AUTOINCREMENT, profileID INTEGER NOT NULL "
                                               "REFERENCES Profiles (id) ";
    const auto& fields = record->fields();
    for (size_t i = 0; i < fields.size(); ++i)
        sql += ", Field" + std::to_string(i) + " " + CSettingsField::sqlType(fields[i]->type());
    sql += ")";
    return CSQLiteDB::ok(m_Db.execute(sql.c_str()));
}

bool CProfile::rowExists(const std::string& name, int64_t rowId) {
    std::string sql = "SELECT count(id) FROM " + name + " WHERE profileID = ? AND id = ?";
    CSQLiteRecordset count;
    if (!count.prepare(sql.c_str(), &m_Db)) return false;
    count.bindInt64(1, m_ProfileId);
    count.bindInt64(2, rowId);
    return count.next() == SQLITE_ROW && count.columnInt64(0) > 0;
}

bool CProfile::insertRecord(CSettingsStruct* record, const std::string& name) {
    const auto& fields = record->fields();
    std::string sql = "INSERT INTO " + name + " (profileID";
    std::string values = " VALUES (?";
    for (size_t i = 0; i < fields.size(); ++i) {
        sql += ",Field" + std::to_string(i);
        values += ",?";
    }
    sql += ")" + values + ")";
    CSQLiteRecordset insert;
    if (!insert.prepare(sql.c_str(), &m_Db)) return false;
    bool bound = insert.bindInt64(1, m_ProfileId);
    for (size_t i = 0; i < fields.size(); ++i) bound = fields[i]->bind(insert, static_cast<int>(i) + 2) && bound;
    if (!bound || insert.step() != SQLITE_DONE) return false;
    // Only now is the value in the database: a failed step keeps every
    // change for the next save.
    for (CSettingsField* f : fields) f->setChanged(false);
    record->m_bDirty = false;
    record->m_RowId = sqlite3_last_insert_rowid(m_Db.handle());
    // The row holds exactly what is in memory; loading it again would only
    // replace values written since.
    record->m_bLoaded = true;
    return true;
}

bool CProfile::updateRecord(CSettingsStruct* record, const std::string& name) {
    const auto& fields = record->fields();
    std::string sql = "UPDATE " + name + " SET ";
    std::vector<CSettingsField*> changed;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i]->isChanged()) continue;
        if (!changed.empty()) sql += ", ";
        sql += "Field" + std::to_string(i) + " = ?";
        changed.push_back(fields[i]);
    }
    if (changed.empty()) {
        record->m_bDirty = false;
        return true;
    }
    sql += " WHERE profileID = ? AND id = ?";
    CSQLiteRecordset update;
    if (!update.prepare(sql.c_str(), &m_Db)) return false;
    bool bound = true;
    int parameter = 1;
    for (CSettingsField* f : changed) bound = f->bind(update, parameter++) && bound;
    bound = update.bindInt64(parameter++, m_ProfileId) && bound;
    bound = update.bindInt64(parameter, record->m_RowId) && bound;
    if (!bound || update.step() != SQLITE_DONE) return false;
    for (CSettingsField* f : changed) f->setChanged(false);
    record->m_bDirty = false;
    return true;
}

bool CProfile::saveStruct(CSettingsStruct* record) {
    Guard guard(m_Lock);
    if (refusedAfterReset()) return true;
    adoptReplacedDb();
    return writeStruct(record);
}

bool CProfile::writeStruct(CSettingsStruct* record) {
    if (!record->m_bDirty) return true;
    if (!m_Db.isOpen()) return false;
    // A record saved on its own before any full save: its row needs the
    // profile row first, or the save would silently store nothing.
    if (m_ProfileId == 0 && !insertProfileRow()) return false;
    std::string name = record->getName();
    if (!m_Db.tableExists(name.c_str())) {
        if (!createTable(record, name)) return false;
        return insertRecord(record, name);
    }
    if (record->m_RowId != 0 && rowExists(name, record->m_RowId)) return updateRecord(record, name);
    return insertRecord(record, name);
}

bool CProfile::insertProfileRow() {
    CSQLiteRecordset insert;
    if (!insert.prepare("INSERT INTO Profiles (name,active) VALUES (?,1)", &m_Db)) return false;
    if (!insert.bindText(1, m_Name) || insert.step() != SQLITE_DONE) return false;
    m_ProfileId = sqlite3_last_insert_rowid(m_Db.handle());
    return true;
}

bool CProfile::saveChangedRecords() {
    const unsigned replacements = m_Db.replacements();
    for (CSettingsStruct* r = m_pFirst; r; r = r->m_pNext) {
        // A file replaced in the middle holds none of this save's writes.
        if (!writeStruct(r) || m_Db.replacements() != replacements) return false;
    }
    return true;
}

bool CProfile::isReset() {
    Guard guard(m_Lock);
    return m_bReset;
}

bool CProfile::refusedAfterReset() {
    if (!m_bReset) return false;
    if (!m_bResetLogged) {
        m_bResetLogged = true;
        platform::log_printf("CProfile: the settings were reset; nothing is saved before the restart");
    }
    return true;
}

bool CProfile::saveAll() {
    Guard guard(m_Lock);
    // A save now would bring back a settings.db holding whatever records
    // happen to be dirty: the restart begins with the defaults instead.
    if (refusedAfterReset()) return true;
    const unsigned replacements = m_Db.replacements();
    m_LastSaveError.clear();
    bool saved = saveAllOnce();
    // Damage found during this save replaced the file: write everything
    // once more on the new one, so that a save at exit is not lost.
    if (!saved && m_Db.replacements() != replacements) {
        m_LastSaveError.clear();
        saved = saveAllOnce();
    }
    return saved;
}

std::string CProfile::lastSaveError() const {
    Guard guard(m_Lock);
    return m_LastSaveError;
}

void CProfile::noteSaveFailure() {
    // SQLite's text for the last failed call: "database or disk is full",
    // "attempt to write a readonly database", ...
    if (!m_LastSaveError.empty()) return;
    if (!m_Db.isOpen()) {
        m_LastSaveError = "the settings database " + native_path(m_DbPath) + " could not be opened";
        return;
    }
    const char* text = sqlite3_errmsg(m_Db.handle());
    m_LastSaveError = text && *text && sqlite3_errcode(m_Db.handle()) != SQLITE_OK ? text : "the database refused the write";
}

bool CProfile::saveAllOnce() {
    adoptReplacedDb();
    if (!m_Db.isOpen()) {
        noteSaveFailure();
        return false;
    }
    if (m_ProfileId == 0) {
        bool stored = false;
        try {
            stored = m_Db.begin() == SQLITE_OK && insertProfileRow() && m_Db.commit() == SQLITE_OK;
        } catch (const std::exception& e) {
            platform::log_printf("CProfile::saveAll(): %s", e.what());
        }
        if (!stored) {
            noteSaveFailure();
            m_Db.rollback();
            m_ProfileId = 0;
            platform::log_printf("CProfile::saveAll(): the profile could not be stored");
            // Without a profile row no record can be stored: keep every
            // change for the next save.
            return false;
        }
    }
    // Taken before the records are read: a change made while they are
    // written marks the profile again for the next save.
    if (!m_bRecordsChanged.exchange(false)) return true;
    std::vector<RecordState> before = dirtyRecords(m_pFirst);
    bool stored = false;
    try {
        stored = m_Db.begin() == SQLITE_OK && saveChangedRecords() && m_Db.commit() == SQLITE_OK;
    } catch (const std::exception& e) {
        platform::log_printf("CProfile::saveAll(): %s", e.what());
    }
    if (stored) return true;
    // The database took nothing of this save: every record gets its changes
    // back, so the next save writes them again.
    noteSaveFailure();
    m_Db.rollback();
    restore(before);
    m_bRecordsChanged.store(true);
    platform::log_printf("CProfile::saveAll(): settings could not be stored; kept for the next save");
    return false;
}

void CProfile::stopAutosave() {
    CRefPtr<CAutosaveSettingsProc> autosave;
    {
        Guard guard(m_Lock);
        autosave = std::move(m_Autosave);
    }
    // Outside the lock: stop() waits for a running save, which only ever
    // tries the lock.
    if (autosave) autosave->stop();
}

void CProfile::setAutosavePeriod(float seconds) {
    if (seconds <= 0 || isReset()) {
        stopAutosave();
        return;
    }
    // Kept below the "wait forever" value, so that any period still saves.
    double ms = static_cast<double>(seconds) * 1000.0;
    uint32_t periodMs = ms >= 4294967294.0 ? 4294967294u : static_cast<uint32_t>(std::lround(ms));
    Guard guard(m_Lock);
    if (m_Autosave) {
        m_Autosave->setPeriod(periodMs);
        return;
    }
    CRefPtr<CAutosaveSettingsProc> autosave(new CAutosaveSettingsProc(this, periodMs));
    if (!CThread::create(autosave.get(), "AutosaveSettings", true, 0, 0)) {
        autosave->stop();
        return;
    }
    m_Autosave = autosave;
}

void CProfile::reset() {
    if (m_DbPath.empty()) return;
    stopAutosave();
    Guard guard(m_Lock);
    m_bReset = true;
    m_Db.close();
    if (file_exists(m_DbPath) && !delete_file(m_DbPath))
        platform::log_printf("CProfile::reset(): %s could not be deleted", m_DbPath.c_str());
}

}  // namespace zozodi
