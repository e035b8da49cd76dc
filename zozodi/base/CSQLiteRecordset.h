#pragma once
// One prepared statement and a cursor over its rows. open() prepares and
// takes the first step; prepare() only prepares, for statements that are
// bound and then stepped. A failed step finalizes the statement: every later
// call fails cleanly (false, 1, eof).
#include <cstdint>
#include <vector>

#include <sqlite3.h>

#include "zozodi/base/CSQLiteDB.h"

namespace zozodi {

class CSQLiteRecordset {
public:
    CSQLiteRecordset() = default;
    CSQLiteRecordset(const char* sql, CSQLiteDB* db);
    virtual ~CSQLiteRecordset();
    CSQLiteRecordset(const CSQLiteRecordset&) = delete;
    CSQLiteRecordset& operator=(const CSQLiteRecordset&) = delete;

    bool open(const char* sql, CSQLiteDB* db);
    bool prepare(const char* sql, CSQLiteDB* db);
    // Steps and keeps the code (eof() reads it).
    int next();
    // Steps without keeping the code.
    int step();
    bool eof() const { return m_lastStep != SQLITE_ROW; }
    int lastStep() const { return m_lastStep; }
    int columnType(int i);
    // sqlite3_reset then sqlite3_clear_bindings.
    bool reset();
    void close();

    // 1-based parameter index.
    bool bindInt(int index, int value);
    bool bindInt64(int index, int64_t value);
    bool bindDouble(int index, double value);
    bool bindText(int index, const char* utf8);
    bool bindText(int index, const CString& text) { return bindText(index, text.c_str()); }

    // Columns of the first row (none when the query gave no row).
    size_t colCount() const { return m_colNames.size(); }
    const CString& colName(size_t i) const { return m_colNames[i]; }

    // 0-based column readers of the current row; 0 / "" without a statement.
    sqlite3_stmt* handle() const { return m_stmt; }
    int columnInt(int i) const;
    int64_t columnInt64(int i) const;
    double columnDouble(int i) const;
    CString columnText(int i) const;

private:
    bool valid(const char* operation) const;
    void readColumnNames();

    CSQLiteDB* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_lastStep = 0;
    std::vector<CString> m_colNames;
};

}  // namespace zozodi
