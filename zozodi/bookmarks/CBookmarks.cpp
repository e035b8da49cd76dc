#include "zozodi/bookmarks/CBookmarks.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "platform/log.h"
#include "zozodi/bookmarks/BookmarkFieldLock.h"
#include "zozodi/bookmarks/BookmarkImport.h"

namespace zozodi {
namespace {

using Guard = navcore::Mutex_guard;

const char* const kCreateTable =
    "CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT NULL, lon REAL "
    "NOT NULL)";
// The columns by name: a table made by an older import may hold more, in
// any place behind these.
const char* const kLoad = "SELECT id, name, lat, lon FROM bmmain ORDER BY name";
const char* const kUpdate = "UPDATE bmmain SET name = ?, lat = ?, lon = ? WHERE id = ?";
const char* const kInsert = "INSERT INTO bmmain (name,lat,lon) VALUES (?,?,?)";
const char* const kDelete = "DELETE FROM bmmain WHERE id = ?";

// The list's order: the bytes of the UTF-8 names, a prefix first. SQLite's
// default collation orders "ORDER BY name" the same way.
int compareNames(const CString& a, const CString& b) {
    return std::strcmp(a.c_str(), b.c_str());
}

CString errorText(CSQLiteDB& db, int rc) {
    if (db.handle() && sqlite3_errcode(db.handle()) != SQLITE_OK) return CString(sqlite3_errmsg(db.handle()));
    return CString(sqlite3_errstr(rc));
}

}  // namespace

CBookmarks& CBookmarks::instance() {
    static CBookmarks store;
    return store;
}

CBookmarks::CBookmarks() = default;

CBookmarks::~CBookmarks() {
    // No save may run while the statements and the connection go.
    m_Autosave.stop();
    Guard guard(m_Lock);
    m_Update.close();
    m_Insert.close();
    m_Delete.close();
    m_Db.close();
    clearList();
}

void CBookmarks::open(const CString& path) {
    ImportBookmarkWF3(CString("waypoints.wpa"), path);
    Guard guard(m_Lock);
    if (m_Opened) {
        // Opened again (a second start in one process): the new file's
        // rows replace what the old one held.
        m_Update.close();
        m_Insert.close();
        m_Delete.close();
        m_Db.close();
        clearList();
        m_PendingDeletes.clear();
        m_Ready = false;
        m_Loaded = false;
        m_UnusableLogged = false;
    }
    m_Path = CPath(path);
    m_Path.makeAbsolute();
    m_Opened = true;
    m_SeenReplacements = m_Db.replacements();
    connect();
}

// Opens the connection when there is none, makes sure the table is there
// and whole, reads its rows once and prepares the statements. False while
// the file cannot be used; the next save tries again.
bool CBookmarks::connect() {
    if (m_Ready && m_Db.isOpen()) return true;
    m_Ready = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!m_Db.isOpen()) m_Db.open(m_Path);
        noticeReplacement();
        if (!m_Db.isOpen()) break;
        const bool exists = m_Db.tableExists(CString("bmmain"));
        if (noticeReplacement()) continue;
        if (exists) {
            if (!checkColumns()) continue;  // set aside: a new, empty file
            if (!m_Loaded) load();
            if (noticeReplacement()) continue;
        } else if (!createTable()) {
            if (noticeReplacement()) continue;
            break;
        } else {
            m_Loaded = true;
        }
        if (!prepareStatements()) {
            if (noticeReplacement()) continue;
            break;
        }
        m_Ready = true;
        m_UnusableLogged = false;
        return true;
    }
    if (!m_UnusableLogged) {
        platform::log_printf("CBookmarks: %s cannot be used (%s); the bookmarks are kept in memory", m_Path.c_str(),
                             m_Db.handle()                         ? sqlite3_errmsg(m_Db.handle())
                             : !m_Db.lastErrorMessage().empty() ? m_Db.lastErrorMessage().c_str()
                                                                 : "not open");
        m_UnusableLogged = true;
    }
    return false;
}

// A "bmmain" without one of the four columns the store reads and writes is
// damaged: the file goes aside like any other damaged database. Columns
// beyond those are kept and never touched.
bool CBookmarks::checkColumns() {
    CSQLiteRecordset info;
    if (!info.open("PRAGMA table_info(bmmain)", &m_Db)) return true;  // unreadable now: left alone
    std::set<std::string> columns;
    for (; !info.eof(); info.next()) columns.insert(info.columnText(1).str());
    for (const char* needed : {"id", "name", "lat", "lon"}) {
        if (columns.count(needed)) continue;
        platform::log_printf("CBookmarks: the table bmmain of %s has no column %s", m_Path.c_str(), needed);
        info.close();
        m_Update.close();
        m_Insert.close();
        m_Delete.close();
        m_Db.replaceCorruptDb();
        noticeReplacement();
        return false;
    }
    return true;
}

bool CBookmarks::createTable() {
    const int rc = m_Db.execute(kCreateTable);
    if (!CSQLiteDB::ok(rc)) return false;
    return true;
}

// Reads the rows aside and links them in at once; rows read before a
// failure are kept (and written back should the file be replaced).
void CBookmarks::load() {
    std::vector<CRefPtr<CBookmark>> rows;
    CSQLiteRecordset load;
    bool whole = load.open(kLoad, &m_Db);
    for (; whole && !load.eof(); whole = CSQLiteDB::ok(load.next())) {
        CRefPtr<CBookmark> bookmark(new CBookmark());
        bookmark->m_Id = load.columnInt64(0);
        bookmark->m_Name = load.columnText(1);
        bookmark->m_Lat = static_cast<float>(load.columnDouble(2));
        bookmark->m_Lon = static_cast<float>(load.columnDouble(3));
        rows.push_back(std::move(bookmark));
    }
    load.close();
    if (!rows.empty() && !m_Head) {
        // Linked aside, then published at once: a screen walking the list
        // sees it empty or whole.
        for (size_t i = 1; i < rows.size(); ++i) {
            rows[i - 1]->m_Next = rows[i];
            rows[i]->m_Prev = rows[i - 1];
        }
        BookmarkFieldGuard fields;
        m_Head = rows.front();
        m_Tail = rows.back();
        m_Count = rows.size();
    } else {
        // Bookmarks added while the file could not be read are already in
        // the list: each row goes to its sorted place.
        for (const CRefPtr<CBookmark>& row : rows) {
            linkAtTail(row.get());
            relinkSorted(row.get());
        }
    }
    if (whole || m_Db.replacements() != m_SeenReplacements) m_Loaded = true;
}

bool CBookmarks::prepareStatements() {
    return m_Update.prepare(kUpdate, &m_Db) && m_Insert.prepare(kInsert, &m_Db) && m_Delete.prepare(kDelete, &m_Db);
}

// After the wrapper has replaced a damaged file: the new one is empty, so
// every bookmark held becomes new and is written at the next write.
bool CBookmarks::noticeReplacement() {
    if (m_Db.replacements() == m_SeenReplacements) return false;
    m_SeenReplacements = m_Db.replacements();
    platform::log_printf("CBookmarks: damaged store set aside as %s", m_Db.lastSetAside().c_str());
    m_Ready = false;
    m_Loaded = true;
    m_PendingDeletes.clear();
    BookmarkFieldGuard fields;
    for (CBookmark* b = m_Head.get(); b; b = b->m_Next.get()) {
        b->m_Id = 0;
        b->m_Modified = true;
    }
    return true;
}

CRefPtr<CBookmark> CBookmarks::first() const {
    BookmarkFieldGuard fields;
    return m_Head;
}

size_t CBookmarks::count() const {
    Guard guard(m_Lock);
    return m_Count;
}

CRefPtr<CBookmark> CBookmarks::add(RoutePoint position, const CString& name) {
    Guard guard(m_Lock);
    CRefPtr<CBookmark> bookmark(new CBookmark());
    bookmark->m_Lat = position.lat;
    bookmark->m_Lon = position.lon;
    bookmark->m_Name = name;
    bookmark->m_Modified = true;
    linkAtTail(bookmark.get());
    relinkSorted(bookmark.get());
    save();
    return bookmark;
}

void CBookmarks::rename(const CRefPtr<CBookmark>& bookmark, const CString& name) {
    if (!bookmark) return;
    Guard guard(m_Lock);
    {
        BookmarkFieldGuard fields;
        bookmark->m_Name = name;
        bookmark->m_Modified = true;
    }
    // A bookmark no longer in the list keeps its new name only.
    bool listed = false;
    for (CBookmark* b = m_Head.get(); b && !listed; b = b->m_Next.get()) listed = b == bookmark.get();
    if (listed) relinkSorted(bookmark.get());
}

void CBookmarks::remove(const CRefPtr<CBookmark>& bookmark) {
    if (!bookmark) return;
    Guard guard(m_Lock);
    bool listed = false;
    for (CBookmark* b = m_Head.get(); b && !listed; b = b->m_Next.get()) listed = b == bookmark.get();
    if (!listed) return;
    unlink(bookmark.get());
    --m_Count;
    if (bookmark->m_Id != 0) m_PendingDeletes.push_back(bookmark->m_Id);
    save();
}

bool CBookmarks::save() {
    Guard guard(m_Lock);
    platform::log_printf("CBookmarks::save(): begin");
    if (!m_Opened) {
        // Nothing was ever read or stored: only changes can be lost.
        bool pending = !m_PendingDeletes.empty();
        for (CBookmark* b = m_Head.get(); b && !pending; b = b->m_Next.get()) pending = b->m_Modified;
        if (pending) platform::log_printf("CBookmarks::save(): failed: the store is not open");
        return !pending;
    }
    if (!connect()) {
        platform::log_printf("CBookmarks::save(): failed: %s cannot be used", m_Path.c_str());
        return false;
    }
    if (writePending()) return true;
    // A file found damaged while writing has been replaced by an empty one:
    // everything held goes into it now.
    if (noticeReplacement() && connect()) return writePending();
    return false;
}

// One transaction with every pending change; ids and flags change only
// once it has committed.
bool CBookmarks::writePending() {
    struct Written {
        CBookmark* bookmark;
        int64_t newId;
    };
    std::vector<Written> written;
    int rc = m_Db.begin();
    bool good = CSQLiteDB::ok(rc);
    if (good) {
        for (int64_t id : m_PendingDeletes) {
            if (!m_Delete.handle() && !m_Delete.prepare(kDelete, &m_Db)) {
                good = false;
                break;
            }
            m_Delete.bindInt64(1, id);
            rc = m_Delete.step();
            if (!CSQLiteDB::ok(rc)) {
                good = false;
                break;
            }
            m_Delete.reset();
        }
    }
    for (CBookmark* b = good ? m_Head.get() : nullptr; b; b = b->m_Next.get()) {
        if (!b->m_Modified) continue;
        CSQLiteRecordset& statement = b->m_Id != 0 ? m_Update : m_Insert;
        // A statement the wrapper finalized after a failure is prepared again.
        if (!statement.handle() && !statement.prepare(b->m_Id != 0 ? kUpdate : kInsert, &m_Db)) {
            good = false;
            break;
        }
        statement.bindText(1, b->m_Name);
        statement.bindDouble(2, static_cast<double>(b->m_Lat));
        statement.bindDouble(3, static_cast<double>(b->m_Lon));
        if (b->m_Id != 0) statement.bindInt64(4, b->m_Id);
        rc = statement.step();
        if (!CSQLiteDB::ok(rc)) {
            good = false;
            break;
        }
        statement.reset();
        written.push_back({b, b->m_Id != 0 ? b->m_Id : sqlite3_last_insert_rowid(m_Db.handle())});
    }
    if (good) {
        rc = m_Db.commit();
        good = CSQLiteDB::ok(rc);
    }
    if (!good) {
        const CString message = errorText(m_Db, rc);
        // A commit refused as busy leaves the transaction open.
        if (m_Db.handle() && !sqlite3_get_autocommit(m_Db.handle())) m_Db.rollback();
        platform::log_printf("CBookmarks::save(): failed %s", message.c_str());
        // A file SQLite could only open for reading: the next save opens it
        // again, so that it writes once the file may be written.
        if (m_Db.handle() && sqlite3_db_readonly(m_Db.handle(), "main") == 1) {
            m_Update.close();
            m_Insert.close();
            m_Delete.close();
            m_Db.close();
            m_Ready = false;
        }
        if (CSQLiteDB::damaged(rc) && m_Db.replacements() == m_SeenReplacements) {
            m_Update.close();
            m_Insert.close();
            m_Delete.close();
            m_Db.replaceCorruptDb();
        }
        return false;
    }
    {
        BookmarkFieldGuard fields;
        for (const Written& w : written) {
            w.bookmark->m_Id = w.newId;
            w.bookmark->m_Modified = false;
        }
    }
    m_PendingDeletes.clear();
    platform::log_printf("CBookmarks::save(): ok");
    return true;
}

void CBookmarks::setAutosaveInterval(float seconds) {
    m_Autosave.setInterval(seconds, [this] { trySave(); });
}

// The autosave never waits for the store: a thread that holds it may be the
// one stopping the autosave.
void CBookmarks::trySave() {
    navcore::Unique_lock lock(m_Lock, std::try_to_lock);
    if (!lock) return;
    save();
}

void CBookmarks::linkAtTail(CBookmark* bookmark) {
    BookmarkFieldGuard fields;
    bookmark->m_Prev = m_Tail;
    bookmark->m_Next = nullptr;
    if (m_Tail)
        m_Tail->m_Next = bookmark;
    else
        m_Head = bookmark;
    m_Tail = bookmark;
    ++m_Count;
}

void CBookmarks::unlink(CBookmark* bookmark) {
    BookmarkFieldGuard fields;
    CRefPtr<CBookmark> keep(bookmark);
    CRefPtr<CBookmark> prev = std::move(bookmark->m_Prev);
    CRefPtr<CBookmark> next = std::move(bookmark->m_Next);
    if (prev)
        prev->m_Next = next;
    else
        m_Head = next;
    if (next)
        next->m_Prev = prev;
    else
        m_Tail = prev;
}

// Moves a listed bookmark to its sorted place: towards the head while its
// predecessor sorts after it, else towards the tail while its successor
// sorts before it. Equal names never pass each other.
void CBookmarks::relinkSorted(CBookmark* bookmark) {
    CRefPtr<CBookmark> keep(bookmark);
    CBookmark* after = bookmark->m_Prev.get();  // the new predecessor
    while (after && compareNames(after->m_Name, bookmark->m_Name) > 0) after = after->m_Prev.get();
    CBookmark* before = nullptr;  // the new successor, when moving towards the tail
    bool towardsTail = after == bookmark->m_Prev.get();
    if (towardsTail) {
        CBookmark* next = bookmark->m_Next.get();
        if (!next || compareNames(next->m_Name, bookmark->m_Name) >= 0) return;
        while (next && compareNames(next->m_Name, bookmark->m_Name) < 0) next = next->m_Next.get();
        before = next;
    }
    CRefPtr<CBookmark> keepAfter(after), keepBefore(before);
    unlink(bookmark);
    BookmarkFieldGuard fields;
    if (!towardsTail) {
        // Insert behind `after` (at the head when null).
        CRefPtr<CBookmark> next = after ? after->m_Next : m_Head;
        bookmark->m_Prev = after;
        bookmark->m_Next = next;
        if (after)
            after->m_Next = bookmark;
        else
            m_Head = bookmark;
        if (next)
            next->m_Prev = bookmark;
        else
            m_Tail = bookmark;
        return;
    }
    // Insert in front of `before` (at the tail when null).
    CRefPtr<CBookmark> prev = before ? before->m_Prev : m_Tail;
    bookmark->m_Next = before;
    bookmark->m_Prev = prev;
    if (before)
        before->m_Prev = bookmark;
    else
        m_Tail = bookmark;
    if (prev)
        prev->m_Next = bookmark;
    else
        m_Head = bookmark;
}

void CBookmarks::clearList() {
    // The links count both ways: they are cut one by one so that every
    // bookmark can go, also those the screens still hold.
    BookmarkFieldGuard fields;
    CRefPtr<CBookmark> b = std::move(m_Head);
    m_Tail = nullptr;
    while (b) {
        CRefPtr<CBookmark> next = std::move(b->m_Next);
        b->m_Prev = nullptr;
        b = std::move(next);
    }
    m_Count = 0;
}

}  // namespace zozodi
