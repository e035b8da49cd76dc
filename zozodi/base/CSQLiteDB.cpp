#include "zozodi/base/CSQLiteDB.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/SQLiteFileGuard.h"

namespace zozodi {
namespace {

unsigned short_id(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// The databases hold the user's own data (last position, route points):
// a new file is made readable by its owner only. SQLite would make it
// 0644; it takes an empty file as a new database, and gives its journals
// the database's mode.
void createPrivately(const std::string& native) {
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// The file a database path stands for, links resolved; empty (and the
// reason in `reason`) when it is no database file the program may open: a
// loop of links, a link to nothing, a folder, a FIFO or a device.
std::string databaseFile(const std::string& native, std::string& reason) {
    std::string resolved;
    int error = 0;
    if (!platform::resolve_file_path(native, resolved, &error)) {
        reason = platform::file_error_text(error);
        return {};
    }
    struct stat st {};
    if (::stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = platform::file_error_text(S_ISDIR(st.st_mode) ? EISDIR : platform::not_a_regular_file);
        return {};
    }
    return resolved;
}

}  // namespace

CSQLiteDB::~CSQLiteDB() { close(); }

void CSQLiteDB::closeHandle() {
    // close_v2: statements still held by recordsets keep the connection
    // alive until they are finalized, instead of the close failing.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void CSQLiteDB::open(const CString& path) {
    close();
    install_sqlite_file_guard();
    m_path = path;
    std::string reason;
    const std::string native = databaseFile(native_path(m_path), reason);
    if (native.empty()) {
        // Left as it is: it may be the user's, and nothing is lost by
        // running without it.
        setLastError(SQLITE_CANTOPEN, reason.c_str());
        platform::log_printf("CSQLiteDB::open(%s): refused: %s", m_path.c_str(), reason.c_str());
        return;
    }
    createPrivately(native);
    int rc = sqlite3_open(native.c_str(), &m_db);
    if (rc == SQLITE_OK) {
        // SQLite reads the file only on first use: read its header and
        // schema now, so that damage is found (and mended) before the owner
        // looks for its tables.
        // (A locked file is no damage: its connection stays.)
        rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (!damaged(rc)) {
            platform::log_printf("CSQLiteDB::open(%s): db %08x", m_path.c_str(), short_id(m_db));
            return;
        }
    }
    platform::log_printf("CSQLiteDB::open(%s): failed (%d)", m_path.c_str(), rc);
    platform::log_printf("CSQLiteDB::close(): db %08x", short_id(m_db));
    closeHandle();
    if (damaged(rc)) replaceCorruptDb();
}

void CSQLiteDB::close() { closeHandle(); }

int CSQLiteDB::begin() { return m_db ? sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) : 0; }
int CSQLiteDB::commit() { return m_db ? sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) : 0; }
int CSQLiteDB::rollback() { return m_db ? sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) : 0; }

void CSQLiteDB::setLastError(int code, const char* message) {
    m_LastError = code;
    m_LastErrorMessage = message ? message : "";
}

bool CSQLiteDB::prepare(const char* sql, sqlite3_stmt** statement) {
    *statement = nullptr;
    if (!m_db) {
        platform::log_printf("CSQLiteDB::prepare(%s): no db", sql ? sql : "");
        setLastError(SQLITE_ERROR, "no database");
        return false;
    }
    int rc = sqlite3_prepare_v2(m_db, sql ? sql : "", -1, statement, nullptr);
    if (damaged(rc)) {
        // Preparing reads the schema: damage found there is mended as in a
        // step, and the statement is tried once more on the new database.
        // What SQLite said is kept: the connection goes with the mending.
        setLastError(rc, sqlite3_errmsg(m_db));
        platform::log_printf("CSQLiteDB::prepare(%s): damaged database (%d: %s)", sql ? sql : "", rc,
                             m_LastErrorMessage.c_str());
        *statement = nullptr;
        replaceCorruptDb();
        if (!m_db) return false;
        rc = sqlite3_prepare_v2(m_db, sql ? sql : "", -1, statement, nullptr);
    }
    if (rc != SQLITE_OK) {
        setLastError(rc, sqlite3_errmsg(m_db));
        platform::log_printf("CSQLiteDB::prepare(%s): failed (%d: %s)", sql ? sql : "", rc, m_LastErrorMessage.c_str());
        *statement = nullptr;
        return false;
    }
    return true;
}

int CSQLiteDB::execute(const char* sql) {
    if (!m_db) {
        setLastError(SQLITE_ERROR, "no database");
        return SQLITE_ERROR;
    }
    sqlite3_stmt* statement = nullptr;
    // The code of the failure that happened: SQLite's own code for the
    // connection is gone when a damaged database could not be replaced.
    if (!prepare(sql, &statement)) return m_LastError;
    int rc = step(statement);
    if (statement) return sqlite3_finalize(statement);
    return rc;
}

int CSQLiteDB::step(sqlite3_stmt*& statement) {
    if (!m_db || !statement) {
        platform::log_printf("CSQLiteDB::step(%08x): no db/stmt", short_id(statement));
        return SQLITE_ERROR;
    }
    int rc = sqlite3_step(statement);
    if (ok(rc)) return rc;
    setLastError(rc, sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
    statement = nullptr;
    if (damaged(rc)) {
        closeHandle();
        replaceCorruptDb();
    }
    return rc;
}

int CSQLiteDB::count(sqlite3_stmt* statement) {
    if (!m_db || !statement) {
        platform::log_printf("CSQLiteDB::count(%08x): no db/stmt", short_id(statement));
        return 1;
    }
    return sqlite3_data_count(statement);
}

CString CSQLiteDB::colName(sqlite3_stmt* statement, int i) {
    if (!m_db || !statement) {
        platform::log_printf("CSQLiteDB::colName(%08x): no db/stmt", short_id(statement));
        return CString();
    }
    return CString(sqlite3_column_name(statement, i));
}

bool CSQLiteDB::tableExists(const CString& name) {
    // The name is bound as a value, never pasted into the text.
    sqlite3_stmt* statement = nullptr;
    if (!prepare("SELECT name FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM sqlite_temp_master) "
                 "WHERE type='table' AND name=?",
                 &statement) ||
        !statement)
        return false;
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int rc = step(statement);
    if (statement) sqlite3_finalize(statement);
    return rc == SQLITE_ROW;
}

void CSQLiteDB::replaceCorruptDb() {
    closeHandle();
    CDateTime now;
    now.setLocalNow();
    CString name;
    name.format("%s_corrupt_%04d-%02d-%02d_%02d%02d", m_path.getFileName().c_str(), now.year, now.month, now.day,
                now.hour, now.minute);
    CPath aside = m_path;
    aside.setFileName(name);
    // A move never replaces a file: a second damage within the minute gets
    // a numbered name of its own.
    for (int n = 2; file_exists(aside) && n < 100; ++n) aside.setFileName(CString().format("%s_%d", name.c_str(), n));
    bool moved = move_file(m_path, aside);
    platform::log_printf("CSQLiteDB::replaceCorruptDb(%s): corrupt database; moving to %s (%s) and creating new db",
                         m_path.c_str(), aside.c_str(), moved ? "succeeded" : "failed");
    if (!moved) {
        // Opened again, the damaged file would fail (and be replaced) on
        // every statement.
        platform::log_printf("CSQLiteDB::replaceCorruptDb(%s): giving up", m_path.c_str());
        return;
    }
    // A journal left beside the new file would be rolled back into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        CString from = m_path + suffix;
        if (file_exists(from)) move_file(from, aside + suffix);
    }
    ++m_Replacements;
    m_LastSetAside = aside;
    createPrivately(native_path(m_path));
    int rc = sqlite3_open(native_path(m_path).c_str(), &m_db);
    if (rc != SQLITE_OK) {
        platform::log_printf("CSQLiteDB::replaceCorruptDb(%s): failed again, giving up (%d)", m_path.c_str(), rc);
        closeHandle();
    }
}

}  // namespace zozodi
