/*
 * Wraps one statement of a CSQLiteDB. prepare() and open() compile the text through the
 * connection, open() also takes the first step, and next() walks further rows while keeping the
 * step code that eof() reads. Binding and column reads go straight to SQLite on the held handle.
 * Stepping goes through CSQLiteDB::step, which can finalize the statement and null m_stmt, so
 * later calls check the handle first and fail with false, SQLITE_ERROR or zero values.
 */
#include "zozodi/base/CSQLiteRecordset.h"

#include "platform/log.h"

namespace zozodi {

CSQLiteRecordset::CSQLiteRecordset(const char* sql, CSQLiteDB* db) { open(sql, db); }

CSQLiteRecordset::~CSQLiteRecordset() { close(); }

// Shared guard for the binders, step and reset: it logs the operation name so a call on a dead
// statement leaves a trace.
bool CSQLiteRecordset::valid(const char* operation) const {
    if (m_db && m_stmt) return true;
    platform::log_printf("CSQLiteRecordset::%s(): invalid db/statement", operation);
    return false;
}

bool CSQLiteRecordset::prepare(const char* sql, CSQLiteDB* db) {
    // Finalizes any earlier statement first, so one object can be reused for a new text.
    close();
    m_db = db;
    if (!m_db) return false;
    // An empty text prepares into no statement: nothing to run.
    return m_db->prepare(sql, &m_stmt) && m_stmt;
}

bool CSQLiteRecordset::open(const char* sql, CSQLiteDB* db) {
    if (!prepare(sql, db)) {
        m_colNames.clear();
        return false;
    }
    // On a failing code the step has already finalized the statement and nulled m_stmt, so
    // readColumnNames then collects no names.
    m_lastStep = m_db->step(m_stmt);
    readColumnNames();
    return CSQLiteDB::ok(m_lastStep);
}

void CSQLiteRecordset::readColumnNames() {
    m_colNames.clear();
    if (!m_db || !m_stmt) return;
    int n = m_db->count(m_stmt);
    for (int i = 0; i < n; ++i) m_colNames.push_back(m_db->colName(m_stmt, i));
}

int CSQLiteRecordset::next() {
    m_lastStep = step();
    return m_lastStep;
}

int CSQLiteRecordset::step() {
    if (!valid("step")) return SQLITE_ERROR;
    return m_db->step(m_stmt);
}

int CSQLiteRecordset::columnType(int i) {
    if (!m_db || !m_stmt) return SQLITE_NULL;
    return sqlite3_column_type(m_stmt, i);
}

bool CSQLiteRecordset::reset() {
    if (!valid("reset")) return false;
    // Both calls always run, so the bindings are cleared even when the reset reports the last
    // step's error.
    int a = sqlite3_reset(m_stmt);
    int b = sqlite3_clear_bindings(m_stmt);
    return a == SQLITE_OK && b == SQLITE_OK;
}

void CSQLiteRecordset::close() {
    // Without a db the handle is only dropped, not finalized.
    if (m_db && m_stmt) sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_colNames.clear();
}

bool CSQLiteRecordset::bindInt(int index, int value) {
    return valid("bindInt") && sqlite3_bind_int(m_stmt, index, value) == SQLITE_OK;
}

bool CSQLiteRecordset::bindInt64(int index, int64_t value) {
    return valid("bindInt64") && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool CSQLiteRecordset::bindDouble(int index, double value) {
    return valid("bindDouble") && sqlite3_bind_double(m_stmt, index, value) == SQLITE_OK;
}

bool CSQLiteRecordset::bindText(int index, const char* utf8) {
    // A null text binds as empty; SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's
    // buffer may go away right after the call.
    return valid("bindText") && sqlite3_bind_text(m_stmt, index, utf8 ? utf8 : "", -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

int CSQLiteRecordset::columnInt(int i) const { return m_stmt ? sqlite3_column_int(m_stmt, i) : 0; }
int64_t CSQLiteRecordset::columnInt64(int i) const { return m_stmt ? sqlite3_column_int64(m_stmt, i) : 0; }
double CSQLiteRecordset::columnDouble(int i) const { return m_stmt ? sqlite3_column_double(m_stmt, i) : 0.0; }

CString CSQLiteRecordset::columnText(int i) const {
    if (!m_stmt) return CString();
    return CString(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)));
}

}  // namespace zozodi
