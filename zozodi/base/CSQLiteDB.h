#pragma once
// One open SQLite connection. Errors are result codes and log lines, never
// exceptions. A damaged database, one that SQLite reports as corrupt (11)
// or as not a database (26: a truncated file, an overwritten header) on
// opening, preparing or stepping, is moved aside as "<name>_corrupt_<date>"
// and replaced by a new empty one, so the program always starts; the owners
// of the data recreate their tables (replacements() tells them). A locked
// database or any other failure leaves the file alone.
//
// Values always go into statements as bound parameters (CSQLiteRecordset);
// table names, which cannot be bound, come only from the program's own
// constants.
#include <sqlite3.h>

#include <string>

#include "zozodi/base/CPath.h"

namespace zozodi {

class CSQLiteDB {
public:
    CSQLiteDB() = default;
    virtual ~CSQLiteDB();
    CSQLiteDB(const CSQLiteDB&) = delete;
    CSQLiteDB& operator=(const CSQLiteDB&) = delete;

    // Opens (creating when missing) the database at a device path. The
    // caller tells success by isOpen().
    void open(const CString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    const CPath& path() const { return m_path; }

    // "BEGIN", "COMMIT", "ROLLBACK"; 0 when there is no connection.
    int begin();
    int commit();
    int rollback();

    // False without a connection or when SQLite rejects the text; an empty
    // text prepares successfully into no statement.
    bool prepare(const char* sql, sqlite3_stmt** statement);
    // One statement run to its first result and finalized: the finalize
    // code, or the code of the prepare or step that failed.
    int execute(const char* sql);
    // The code and SQLite's message of the last prepare or step that
    // failed (kept also when the failure closed the connection).
    int lastError() const { return m_LastError; }
    const std::string& lastErrorMessage() const { return m_LastErrorMessage; }
    // Steps once. A code other than 0, 100, 101 finalizes the statement and
    // nulls the caller's handle; 11 also replaces the database.
    int step(sqlite3_stmt*& statement);
    int count(sqlite3_stmt* statement);
    CString colName(sqlite3_stmt* statement, int i);
    // A table (not an index or view) of that name in the main or the
    // temporary schema.
    bool tableExists(const CString& name);

    static bool ok(int code) { return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE; }

    // Whether a result code says that the file is damaged.
    static bool damaged(int code) {
        return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB;
    }

    // Moves the database file aside under the dated corrupt name and opens
    // a new empty one at the path. When the file cannot be moved, the
    // connection stays closed rather than run on the damaged file.
    void replaceCorruptDb();
    // How often this object has replaced a damaged database.
    unsigned replacements() const { return m_Replacements; }
    // Where the last damaged file went; empty before any replacement.
    const CPath& lastSetAside() const { return m_LastSetAside; }

private:
    void closeHandle();
    void setLastError(int code, const char* message);

    CPath m_path;
    sqlite3* m_db = nullptr;
    unsigned m_Replacements = 0;
    CPath m_LastSetAside;
    int m_LastError = SQLITE_OK;
    std::string m_LastErrorMessage;
};

}  // namespace zozodi
