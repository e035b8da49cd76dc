#include "zozodi/bookmarks/BookmarkImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include <sqlite3.h>

#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/base/SQLiteFileGuard.h"

namespace zozodi {
namespace {

// The old file's rows joined as the previous version kept them. The column
// names are not qualified: each lives in exactly one of the two tables,
// whichever way a file splits them.
// At most one row beyond the limit is read, to tell a file that holds more.
std::string joinRows(int64_t limit) {
    return "CREATE TEMP TABLE bm_import AS SELECT Name, Latitude, Longitude, Type, Description, Address, Phone, "
           "PlaySound, SoundFileName, Favorite FROM src.POI_LIST_STRINGS_TBL a INNER JOIN src.POI_LIST_TBL b ON "
           "a.POI_ID = b.rowid LIMIT " +
           std::to_string(limit + 1);
}
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS dst.bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT "
    "NULL, lon REAL NOT NULL)";
// A row is taken when it has a name and a numeric position.
#define BM_GOOD_ROW                                                                                 \
    "(Name IS NOT NULL AND coalesce(CAST(Latitude AS REAL) = Latitude, 0) AND coalesce(CAST(Longitude " \
    "AS REAL) = Longitude, 0))"
const char* const kCountSkipped = "SELECT count(*) FROM temp.bm_import WHERE NOT " BM_GOOD_ROW;
const char* const kCopyRows =
    "INSERT INTO dst.bmmain(name,lat,lon,type,desc,address,phone,play_sound,sound_filename,favorite) SELECT Name, "
    "CAST(Latitude AS REAL), CAST(Longitude AS REAL), COALESCE(Type, 'wp:default'), Description, Address, Phone, "
    "PlaySound, SoundFileName, Favorite FROM temp.bm_import WHERE " BM_GOOD_ROW " ORDER BY rowid";
#undef BM_GOOD_ROW
const char* const kCreateMarker =
    "CREATE TABLE IF NOT EXISTS dst.bmimport (file TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL)";

// The seven columns that carry the rest of the old data, added behind the
// store's four when missing.
struct ExtraColumn {
    const char* name;
    const char* definition;
};
const ExtraColumn kExtraColumns[] = {
    {"type", "ALTER TABLE dst.bmmain ADD COLUMN type TEXT NOT NULL DEFAULT 'wp:default'"},
    {"desc", "ALTER TABLE dst.bmmain ADD COLUMN desc TEXT"},
    {"address", "ALTER TABLE dst.bmmain ADD COLUMN address TEXT"},
    {"phone", "ALTER TABLE dst.bmmain ADD COLUMN phone TEXT"},
    {"play_sound", "ALTER TABLE dst.bmmain ADD COLUMN play_sound INTEGER DEFAULT 0"},
    {"sound_filename", "ALTER TABLE dst.bmmain ADD COLUMN sound_filename TEXT"},
    {"favorite", "ALTER TABLE dst.bmmain ADD COLUMN favorite INTEGER DEFAULT 0"},
};

// One statement with bound values; failures keep SQLite's message.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_Db(db) {
        m_Rc = sqlite3_prepare_v2(db, sql, -1, &m_Stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_Stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& text(int index, const std::string& value) {
        if (m_Rc == SQLITE_OK) m_Rc = sqlite3_bind_text(m_Stmt, index, value.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    Statement& int64(int index, int64_t value) {
        if (m_Rc == SQLITE_OK) m_Rc = sqlite3_bind_int64(m_Stmt, index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error, whose text `error` keeps (the
    // connection's text goes with the statement).
    int step() {
        if (m_Rc != SQLITE_OK && m_Rc != SQLITE_ROW) return fail();
        m_Rc = m_Stmt ? sqlite3_step(m_Stmt) : SQLITE_ERROR;
        if (m_Rc != SQLITE_ROW && m_Rc != SQLITE_DONE) return fail();
        return m_Rc;
    }
    const std::string& error() const { return m_Error; }
    bool run() {
        int rc = step();
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    int64_t column(int i) const { return sqlite3_column_int64(m_Stmt, i); }
    std::string columnText(int i) const {
        const unsigned char* t = sqlite3_column_text(m_Stmt, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    int fail() {
        if (m_Error.empty()) m_Error = sqlite3_errmsg(m_Db);
        return m_Rc;
    }

    sqlite3* m_Db;
    sqlite3_stmt* m_Stmt = nullptr;
    int m_Rc;
    std::string m_Error;
};

// A read-only URI for a file name, so that SQLite never writes the old
// file (not even a journal); '%', '?', '#' and the like are escaped.
std::string readOnlyUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=ro";
}

struct FileStamp {
    bool valid = false;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

FileStamp stampOf(const std::string& native) {
    struct stat st {};
    FileStamp stamp;
    if (::stat(native.c_str(), &st) != 0) return stamp;
    stamp.valid = true;
    stamp.size = st.st_size;
    stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// The time an import may take: the old file's tables may be views that
// never end.
class ImportClock {
public:
    explicit ImportClock(std::chrono::milliseconds limit)
        : m_Until(std::chrono::steady_clock::now() + limit) {}
    // SQLite's progress handler: non-zero interrupts the statement.
    static int check(void* self) {
        auto* clock = static_cast<ImportClock*>(self);
        if (std::chrono::steady_clock::now() < clock->m_Until) return 0;
        clock->m_Expired = true;
        return 1;
    }
    bool expired() const { return m_Expired; }

private:
    std::chrono::steady_clock::time_point m_Until;
    bool m_Expired = false;
};

struct Outcome {
    bool ok = false;
    bool importedBefore = false;
    std::string message;
    int64_t imported = 0;
    int64_t skipped = -1;  // -1 until counted
};

class Connection {
public:
    ~Connection() {
        if (db) sqlite3_close_v2(db);
    }
    sqlite3* db = nullptr;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Outcome runImport(const CPath& oldFile, const std::string& oldNative, const std::string& newNative,
                  const BookmarkImportLimits& limits) {
    Outcome out;
    Connection c;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(":memory:", &c.db, flags, nullptr) != SQLITE_OK) {
        out.message = c.db ? sqlite3_errmsg(c.db) : "out of memory";
        return out;
    }
    ImportClock clock(limits.time);
    sqlite3_progress_handler(c.db, 1000, &ImportClock::check, &clock);
    const FileStamp stamp = stampOf(oldNative);
    const std::string name = oldFile.getFileName().str();

    // Paths are bound, never pasted into the text.
    for (const auto& [sql, path] : {std::pair<const char*, std::string>{"ATTACH DATABASE ? AS src", readOnlyUri(oldNative)},
                                    {"ATTACH DATABASE ? AS dst", newNative}}) {
        Statement attach(c.db, sql);
        if (!attach.text(1, path).run()) {
            out.message = attach.error();
            return out;
        }
    }
    if (!exec(c.db, "BEGIN")) {
        out.message = sqlite3_errmsg(c.db);
        return out;
    }
    std::string failed;
    const auto fail = [&] {
        out.message = failed.empty() ? sqlite3_errmsg(c.db) : failed;
        if (clock.expired())
            out.message = "reading it took longer than " + std::to_string(limits.time.count()) + " ms";
        exec(c.db, "ROLLBACK");
        return out;
    };

    Statement hasMarker(c.db, "SELECT count(*) FROM dst.sqlite_master WHERE type = 'table' AND name = 'bmimport'");
    if (hasMarker.step() != SQLITE_ROW) return failed = hasMarker.error(), fail();
    if (hasMarker.column(0) > 0) {
        Statement seen(c.db, "SELECT count(*) FROM dst.bmimport WHERE file = ? AND size = ? AND mtime = ?");
        seen.text(1, name).int64(2, stamp.size).int64(3, stamp.mtimeNs);
        if (seen.step() != SQLITE_ROW) return failed = seen.error(), fail();
        if (seen.column(0) > 0) {
            exec(c.db, "ROLLBACK");
            out.ok = true;
            out.importedBefore = true;
            return out;
        }
    }

    if (!exec(c.db, joinRows(limits.rows).c_str())) return fail();
    {
        Statement rows(c.db, "SELECT count(*) FROM temp.bm_import");
        if (rows.step() != SQLITE_ROW) return failed = rows.error(), fail();
        if (rows.column(0) > limits.rows)
            return failed = "it holds more than " + std::to_string(limits.rows) + " rows", fail();
    }
    if (!exec(c.db, kCreateTable)) return fail();
    std::set<std::string> columns;
    {
        Statement info(c.db, "PRAGMA dst.table_info(bmmain)");
        int rc;
        while ((rc = info.step()) == SQLITE_ROW) columns.insert(info.columnText(1));
        if (rc != SQLITE_DONE) return failed = info.error(), fail();
    }
    for (const ExtraColumn& extra : kExtraColumns)
        if (!columns.count(extra.name) && !exec(c.db, extra.definition)) return fail();

    {
        Statement skipped(c.db, kCountSkipped);
        if (skipped.step() != SQLITE_ROW) return failed = skipped.error(), fail();
        out.skipped = skipped.column(0);
    }
    if (!exec(c.db, kCopyRows)) return fail();
    out.imported = sqlite3_changes(c.db);
    if (!exec(c.db, kCreateMarker)) return fail();
    Statement marker(c.db, "INSERT INTO dst.bmimport (file, size, mtime) VALUES (?, ?, ?)");
    if (!marker.text(1, name).int64(2, stamp.size).int64(3, stamp.mtimeNs).run()) return failed = marker.error(), fail();
    if (!exec(c.db, "COMMIT")) return fail();
    out.ok = true;
    return out;
}

// The file a path stands for, links resolved, when it is a regular file
// (or, with `mayBeNew`, not there yet); else false with the reason.
bool usableFile(const std::string& native, bool mayBeNew, std::string& resolved, std::string& reason) {
    int error = 0;
    if (!platform::resolve_file_path(native, resolved, &error)) {
        reason = platform::file_error_text(error);
        return false;
    }
    // Opened without waiting, so that a FIFO is told at once.
    const int fd = platform::open_regular_file(resolved, O_RDONLY, 0, &error);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (mayBeNew && error == ENOENT) return true;
    reason = platform::file_error_text(error);
    return false;
}

// Copy, then delete: the old file leaves its place only once its copy is
// in "backup" (a copy of the same name there is replaced).
void moveToBackup(const CPath& oldFile) {
    CPath backup(oldFile.getDirectory());
    backup.append(CString("backup"));
    create_directory(backup);
    CPath target = backup;
    target.append(oldFile.getFileName());
    if (!copy_file(oldFile, target)) {
        platform::log_printf("ImportBookmarkWF3(): %s could not be copied to %s; it stays", oldFile.c_str(),
                             target.c_str());
        return;
    }
    if (!delete_file(oldFile))
        platform::log_printf("ImportBookmarkWF3(): %s could not be deleted after its copy to %s", oldFile.c_str(),
                             target.c_str());
}

}  // namespace

bool ImportBookmarkWF3(const CString& oldFile, const CString& newDatabase, const BookmarkImportLimits& limits) {
    platform::log_printf("ImportBookmarkWF3(): %s - %s", oldFile.c_str(), newDatabase.c_str());
    CPath from(oldFile);
    from.makeAbsolute();
    CPath to(newDatabase);
    to.makeAbsolute();
    // A link to nothing or a loop of links is there too: it is refused
    // below with its reason rather than passed over.
    struct stat entry {};
    if (::lstat(native_path(from).c_str(), &entry) != 0) {
        platform::log_printf("ImportBookmarkWF3() fails: %s doesn''t excist", from.c_str());
        return true;
    }
    install_sqlite_file_guard();
    std::string oldNative, newNative, refused;
    if (!usableFile(native_path(from), false, oldNative, refused)) {
        platform::log_printf("ImportBookmarkWF3() fails: %s is left where it is: %s", from.c_str(), refused.c_str());
        return false;
    }
    if (!usableFile(native_path(to), true, newNative, refused)) {
        platform::log_printf("ImportBookmarkWF3() fails: the bookmarks cannot go into %s: %s; %s is left where it is",
                             to.c_str(), refused.c_str(), from.c_str());
        return false;
    }
    struct stat st {};
    const bool storeExisted = ::stat(newNative.c_str(), &st) == 0;
    // The bookmarks are the user's own: a new store is readable by its
    // owner only (SQLite would make it 0644).
    if (!storeExisted) {
        const int fd = ::open(newNative.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    const Outcome outcome = runImport(from, oldNative, newNative, limits);
    if (!outcome.ok) {
        // A failed import leaves no empty store behind.
        if (!storeExisted && ::stat(newNative.c_str(), &st) == 0 && st.st_size == 0) ::unlink(newNative.c_str());
        platform::log_printf("ImportBookmarkWF3() fails: %s", outcome.message.c_str());
        if (outcome.skipped >= 0)
            platform::log_printf("ImportBookmarkWF3(): nothing imported, %lld rows would have been skipped",
                                 static_cast<long long>(outcome.skipped));
        return false;
    }
    if (outcome.importedBefore)
        platform::log_printf("ImportBookmarkWF3(): %s was imported before", from.c_str());
    else
        platform::log_printf("ImportBookmarkWF3(): %lld bookmarks imported, %lld rows skipped",
                             static_cast<long long>(outcome.imported), static_cast<long long>(outcome.skipped));
    moveToBackup(from);
    return true;
}

}  // namespace zozodi
